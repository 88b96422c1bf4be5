// The body of the checker's fuzz harness, shared with the replay test.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Any bytes as a model file: checked under every profile and under the
// file's default, and summarised. The findings must be sorted, lie inside
// the file or at its end, carry a known rule, a message and the severity
// of their effect, agree with the engine's verdict, and add up to the
// counts; no rule may list more than its limit; the summary must stay
// within the header's counts; and every JSON text must parse. Returns ""
// when every check held, or a text naming the first broken one.
std::string checkCheckerInput(const uint8_t* data, size_t size);

// True when `text` is one JSON value followed by the reports' line end, with every string
// valid UTF-8.
bool isJsonLine(const std::string& text);
