// The one conversion of text to a number, and the rounding of a number to an
// integer, ties to even.
#pragma once
#include <cstdint>
#include <string_view>

// Reads a number the way scripts and the frame argument write it:
//  - leading blanks (byte 32) are skipped; empty text gives 0;
//  - "&B", "&H", "&O" (either case) followed by digits of that base, or "&"
//    followed by octal digits, is a whole number accumulated in a wrapping
//    signed 64-bit integer;
//  - otherwise, after reading "D"/"d" as "E"/"e", the longest prefix shaped
//    as a decimal number (sign, digits with at most one point, exponent)
//    gives the value; no such prefix gives 0.
// Infinity and NaN words and hexadecimal floats are not read. A prefix too
// large for a double gives an infinity.
double textToNumber(std::string_view text);

// True when the whole of `text` has one of the shapes above, after its
// leading blanks: "&" forms with at least one digit of their base, or a
// decimal number with at least one mantissa digit and, when an exponent mark
// is present, exponent digits. Empty text, trailing characters, "1e", "." and
// "-" are not numbers.
bool isNumberText(std::string_view text);

// Rounds to the nearest integer, ties to even. A value outside the signed
// 32-bit range, or not a number, gives -2147483648.
int32_t roundToInt32(double value);
