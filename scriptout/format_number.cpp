// Script number formatting from the seven-digit text of a value.
#include "scriptout/format_number.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

std::string sevenDigitText(float value) {
  // to_chars with seven digits in general form is "%.7g" in the C locale
  // (checked against snprintf over many values in the tests).
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, static_cast<double>(value),
                                    std::chars_format::general, 7);
  return std::string(text, result.ptr);
}

std::string formatScriptNumber(float value, int intWidth, int decimals) {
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
