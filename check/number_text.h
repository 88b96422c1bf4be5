// Float values as the checker's reports write them, fast: the text of
// printf's "%g" (six significant digits), and the shortest "%.Ng" that
// reads back as the same float. Both give printf's bytes exactly.
#pragma once
#include <string>

// printf("%g", value).
std::string generalText(float value);

// printf("%.Ng", value) for the least N from 1 to 9 whose text reads back
// as `value` (9 digits always do).
std::string shortestText(float value);
