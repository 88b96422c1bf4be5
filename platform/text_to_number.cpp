// textToNumber: scans the number's shape itself and hands only the scanned
// decimal prefix to the standard conversion, so that no locale, infinity
// word or hexadecimal float can change what a script means.
#include "platform/text_to_number.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

double readBasedNumber(std::string_view text) {
  // text starts with "&" and has at least two characters.
  size_t pos = 1;
  int base = 8;
  switch (text[1]) {
    case 'B': case 'b': base = 2; pos = 2; break;
    case 'H': case 'h': base = 16; pos = 2; break;
    case 'O': case 'o': base = 8; pos = 2; break;
    default: break;  // octal digits start right after "&"
  }
  uint64_t value = 0;  // unsigned so that overflow wraps without fault
  for (; pos < text.size() && digitValue(text[pos]) < base; ++pos) {
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digitValue(text[pos]));
  }
  return static_cast<double>(static_cast<int64_t>(value));
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isExponentMark(char c) { return c == 'e' || c == 'E' || c == 'd' || c == 'D'; }

}  // namespace

double textToNumber(std::string_view text) {
  size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  text.remove_prefix(start);
  if (text.empty()) return 0;
  if (text.size() > 1 && text[0] == '&') return readBasedNumber(text);

  // Scan the longest prefix: [sign] digits [. digits] [exponent], where the
  // mantissa needs at least one digit and the exponent needs digits to count.
  size_t pos = 0;
  bool negative = false;
  if (text[pos] == '+' || text[pos] == '-') negative = text[pos++] == '-';
  size_t mantissaStart = pos;
  size_t digits = 0;
  while (pos < text.size() && isDigit(text[pos])) ++pos, ++digits;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    while (pos < text.size() && isDigit(text[pos])) ++pos, ++digits;
  }
  if (digits == 0) return 0;
  size_t end = pos;
  if (pos < text.size() && isExponentMark(text[pos])) {
    size_t exp = pos + 1;
    if (exp < text.size() && (text[exp] == '+' || text[exp] == '-')) ++exp;
    if (exp < text.size() && isDigit(text[exp])) {
      while (exp < text.size() && isDigit(text[exp])) ++exp;
      end = exp;
    }
  }

  std::string number(text.substr(mantissaStart, end - mantissaStart));
  for (char& c : number) {
    if (c == 'd' || c == 'D') c = 'e';
  }
  double value = 0;
  auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // from_chars leaves the value alone on overflow and underflow; strtod
    // gives the infinity or the (possibly subnormal) result we want.
    value = std::strtod(number.c_str(), nullptr);
  }
  return negative ? -value : value;
}

int32_t roundToInt32(double value) {
  if (!(value >= -2147483648.5 && value <= 2147483647.5)) return INT32_MIN;
  double rounded = std::nearbyint(value);  // the default mode: nearest, ties to even
  if (rounded < -2147483648.0 || rounded > 2147483647.0) return INT32_MIN;
  return static_cast<int32_t>(rounded);
}
