// Script number formatting from the seven-digit text of a value.
#include "scriptout/format_number.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Whole numbers below 10^7 in magnitude, such as skin pixels, are their
// own seven-digit text. Returns its length, or 0 for any other value.
size_t wholeNumberText(float value, char text[24]) {
  if (!(value >= -9999999.0f && value <= 9999999.0f && value != 0 &&
        static_cast<float>(static_cast<int32_t>(value)) == value)) {
    return 0;
  }
  const int32_t whole = static_cast<int32_t>(value);
  uint32_t rest = static_cast<uint32_t>(whole < 0 ? -whole : whole);
  char reversed[8];
  size_t count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  size_t length = 0;
  if (whole < 0) text[length++] = '-';
  while (count > 0) text[length++] = reversed[--count];
  return length;
}

// The seven significant digits of mantissa / 2^shift (a float's value,
// 2^-14 to 2^24 in magnitude, `biased` its exponent field) and the decimal
// exponent E of the first: digits * 10^(E - 6) is the value rounded to
// seven digits, ties to even. False when E lies outside -5 to 6.
bool sevenDigits(uint64_t mantissa, int shift, int biased, uint64_t& digits, int& exponent) {
  static constexpr uint64_t kTens[] = {1,           10,           100,           1000,
                                       10000,       100000,       1000000,       10000000,
                                       100000000,   1000000000,   10000000000,   100000000000};
  // 10^6 <= value * 10^(6 - E) < 10^7. The binary exponent times log10(2)
  // (1233 / 4096) is within one of E.
  exponent = (biased - 127) * 1233 / 4096;
  uint64_t scaled;
  for (;;) {
    if (exponent > 6 || exponent < -5) return false;
    scaled = mantissa * kTens[6 - exponent];
    if (scaled >= kTens[7] << shift) {
      ++exponent;
    } else if (scaled < kTens[6] << shift) {
      --exponent;
    } else {
      break;
    }
  }
  digits = scaled >> shift;
  if (shift > 0) {
    const uint64_t rest = scaled & ((uint64_t{1} << shift) - 1);
    const uint64_t half = uint64_t{1} << (shift - 1);
    if (rest > half || (rest == half && (digits & 1) != 0)) ++digits;
  }
  if (digits == kTens[7]) {  // rounded up to the next power of ten
    digits = kTens[6];
    ++exponent;
  }
  return true;
}

// The text of digits * 10^(exponent - 6) in fixed notation, trailing zeros
// of the fraction left out, after `length` characters already in `text`.
size_t fixedNotation(uint64_t digits, int exponent, char text[24], size_t length) {
  // The seven digits, by division by constants.
  const uint32_t high = static_cast<uint32_t>(digits) / 10000, low = static_cast<uint32_t>(digits) % 10000;
  const char seven[7] = {static_cast<char>('0' + high / 100),       static_cast<char>('0' + high / 10 % 10),
                         static_cast<char>('0' + high % 10),        static_cast<char>('0' + low / 1000),
                         static_cast<char>('0' + low / 100 % 10),   static_cast<char>('0' + low / 10 % 10),
                         static_cast<char>('0' + low % 10)};
  int last = 6;  // the last digit kept
  const int integerDigits = exponent >= 0 ? exponent + 1 : 0;
  while (last >= integerDigits && seven[last] == '0') --last;
  if (exponent >= 0) {
    for (int i = 0; i < integerDigits; ++i) text[length++] = seven[i];
    if (last >= integerDigits) text[length++] = '.';
    for (int i = integerDigits; i <= last; ++i) text[length++] = seven[i];
  } else {
    text[length++] = '0';
    text[length++] = '.';
    for (int i = exponent + 1; i < 0; ++i) text[length++] = '0';
    for (int i = 0; i <= last; ++i) text[length++] = seven[i];
  }
  return length;
}

// "%.7g" for the values a model's vertices hold, from the float's bits in
// integer arithmetic: a float of 2^-14 up to 2^24 in magnitude is M * 2^-s
// (M of 24 bits, s from 0 to 37), so its value times 10^k (k up to 11) is
// the integer M * 10^k over 2^s, which rounds to seven digits exactly, ties
// to even, as printf does. Writes the text and returns its length; returns
// 0 for every other value and for results in exponent notation, which the
// general path writes.
size_t fixedSevenDigitText(float value, char text[24]) {
  if (const size_t length = wholeNumberText(value, text)) return length;
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const bool negative = (bits >> 31) != 0;
  const int biased = static_cast<int>((bits >> 23) & 0xFF);
  size_t length = 0;
  if (negative) text[length++] = '-';
  if (biased == 0 && (bits & 0x7FFFFF) == 0) {
    text[length++] = '0';
    return length;
  }
  if (biased < 127 - 14 || biased >= 127 + 24) return 0;
  const uint64_t mantissa = (bits & 0x7FFFFF) | 0x800000;
  uint64_t digits;
  int exponent;
  if (!sevenDigits(mantissa, 150 - biased, biased, digits, exponent)) return 0;
  if (exponent > 6 || exponent < -4) return 0;  // exponent notation
  return fixedNotation(digits, exponent, text, length);
}

}  // namespace

std::string sevenDigitText(float value) {
  char fixed[24];
  if (const size_t length = fixedSevenDigitText(value, fixed)) return std::string(fixed, length);
  // to_chars with seven digits in general form is "%.7g" in the C locale
  // (checked against snprintf over many values in the tests).
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, static_cast<double>(value),
                                    std::chars_format::general, 7);
  return std::string(text, result.ptr);
}

namespace {

constexpr char kBlanks[] = "                                ";  // 32
constexpr char kZeros[] = "00000000000000000000000000000000";

// Writes the column of a sign, the integer digits integer[0, intLength)
// and the fraction digits after them, fraction[0, decimals) (each buffer
// holds 16 characters, "0" past its digits). Copies of fixed length, so
// that no call is made for a few bytes; `out` has room for
// kMaxWrittenColumn characters, intWidth and decimals are at most 32.
size_t writeColumn(char* out, bool negative, const char* integer, int intLength, const char* fraction,
                   int intWidth, int decimals) {
  char* at = out;
  if (intWidth > 0) {
    const int pad = intWidth - intLength - (negative ? 1 : 0);
    std::memcpy(at, kBlanks, 32);
    if (pad > 0) at += pad;
    *at = '-';
    at += negative ? 1 : 0;
    std::memcpy(at, integer, 16);
    at += intLength;
  }
  if (decimals > 0) {
    *at++ = '.';
    std::memcpy(at, kZeros, 32);
    std::memcpy(at, fraction, 16);
    at += decimals;
  }
  return static_cast<size_t>(at - out);
}

}  // namespace

size_t writeScriptNumber(char* out, float value, int intWidth, int decimals) {
  // The steps of formatScriptNumber straight from the value's digits, for
  // the values in fixed notation (every vertex coordinate and pixel of a
  // real model): the seven-digit text is never built.
  if (intWidth > 32 || decimals > 32) return 0;
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const bool negative = (bits >> 31) != 0;
  const int biased = static_cast<int>((bits >> 23) & 0xFF);
  // The digits, "0" after them: integer digits first, then those of the
  // fraction from digits + 16.
  char digits[48];
  std::memcpy(digits, kZeros, 32);
  std::memcpy(digits + 16, kZeros, 32);
  if (biased == 0 && (bits & 0x7FFFFF) == 0) {  // 0 and -0
    return writeColumn(out, negative, digits, 1, digits + 16, intWidth, decimals);
  }
  const float magnitude = negative ? -value : value;
  if (magnitude <= 9999999.0f && static_cast<float>(static_cast<int32_t>(magnitude)) == magnitude) {
    // A whole number below 10^7 is its own seven-digit text.
    uint32_t rest = static_cast<uint32_t>(magnitude);
    int length = 1;
    for (uint32_t tens = 10; length < 7 && rest >= tens; tens *= 10) ++length;
    for (int i = length - 1; i >= 0; --i) digits[i] = static_cast<char>('0' + rest % 10), rest /= 10;
    return writeColumn(out, negative, digits, length, digits + 16, intWidth, decimals);
  }
  if (biased < 127 - 14 || biased >= 127 + 24) return 0;
  uint64_t seven;
  int exponent;
  if (!sevenDigits((bits & 0x7FFFFF) | 0x800000, 150 - biased, biased, seven, exponent)) return 0;
  if (exponent > 6 || exponent < -4) return 0;  // exponent notation: the general path
  // The seven digits, by division by constants, placed so that the point
  // falls at digits + 16: after E + 1 of them, or after -E - 1 zeros
  // before them.
  char* const first = digits + 15 - exponent;
  const uint32_t high = static_cast<uint32_t>(seven) / 10000, low = static_cast<uint32_t>(seven) % 10000;
  first[0] = static_cast<char>('0' + high / 100);
  first[1] = static_cast<char>('0' + high / 10 % 10);
  first[2] = static_cast<char>('0' + high % 10);
  first[3] = static_cast<char>('0' + low / 1000);
  first[4] = static_cast<char>('0' + low / 100 % 10);
  first[5] = static_cast<char>('0' + low / 10 % 10);
  first[6] = static_cast<char>('0' + low % 10);
  const int intLength = exponent >= 0 ? exponent + 1 : 1;
  return writeColumn(out, negative, digits + 16 - intLength, intLength, digits + 16, intWidth, decimals);
}

void appendScriptNumber(std::string& out, float value, int intWidth, int decimals) {
  char column[kMaxWrittenColumn];
  const size_t length = writeScriptNumber(column, value, intWidth, decimals);
  if (length == 0) {
    out += formatScriptNumber(value, intWidth, decimals);
  } else {
    out.append(column, length);
  }
}

std::string formatScriptNumber(float value, int intWidth, int decimals) {
  char column[kMaxWrittenColumn];
  if (const size_t length = writeScriptNumber(column, value, intWidth, decimals)) {
    return std::string(column, length);
  }

  const std::string text = sevenDigitText(value);
  std::string integer;
  std::string fraction;  // digits after the point
  const size_t e = text.find('e');
  if (!std::isfinite(value)) {
    integer = text;
  } else if (e != std::string::npos) {
    const bool negative = text[0] == '-';
    const int exponent = std::atoi(text.c_str() + e + 1);
    if (exponent < 0) {
      integer = negative ? "-0" : "0";
    } else {
      // The mantissa's digits, point removed, then zeros up to the exponent.
      std::string digits;
      for (size_t i = negative ? 1 : 0; i < e; ++i) {
        if (text[i] != '.') digits.push_back(text[i]);
      }
      if (static_cast<int>(digits.size()) < exponent + 1) digits.append(exponent + 1 - digits.size(), '0');
      integer = (negative ? "-" : "") + digits;
    }
  } else {
    const size_t point = text.find('.');
    integer = text.substr(0, point);
    if (point != std::string::npos) fraction = text.substr(point + 1);
  }

  std::string out;
  if (intWidth > 0) {
    if (static_cast<int>(integer.size()) < intWidth) out.append(intWidth - integer.size(), ' ');
    out += integer;
  }
  if (decimals > 0 && std::isfinite(value)) {
    fraction.resize(static_cast<size_t>(decimals), '0');
    out += '.';
    out += fraction;
  }
  return out;
}
