// The one way a script's numbers are written: aligned columns built from a
// value's seven-significant-digit text.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// The value's text as "%.7g" gives it in the C locale: at most seven
// significant digits, fixed notation for decimal exponents -4 to 6,
// exponent notation otherwise, trailing zeros dropped, "-0" for negative
// zero. Never depends on the user's locale.
std::string sevenDigitText(float value);

// `value` as script text: the integer part of its seven-digit text
// right-aligned in `intWidth` characters (widened, never cut, when it is
// longer), then, unless `decimals` is 0, "." and the first `decimals` digits
// after the text's point, padded with "0" and cut, not rounded. An
// `intWidth` of 0 leaves the integer part out. Exponent forms are written as
// plain decimals: below 1e-4 in magnitude as 0 ("-0" when negative), from
// 1e7 up as the whole number of the seven-digit value. Every finite value
// gives text the script compiler reads back; infinities and NaN give their
// "%.7g" text right-aligned.
std::string formatScriptNumber(float value, int intWidth, int decimals);

// Appends formatScriptNumber(value, intWidth, decimals) to `out`.
void appendScriptNumber(std::string& out, float value, int intWidth, int decimals);

// Writes formatScriptNumber(value, intWidth, decimals) into `out`, which has
// room for kMaxWrittenColumn characters, and returns its length, when the
// value's seven-digit text is in fixed notation and both widths are at most
// 32; returns 0, having written nothing useful, otherwise.
constexpr size_t kMaxWrittenColumn = 96;
size_t writeScriptNumber(char* out, float value, int intWidth, int decimals);
