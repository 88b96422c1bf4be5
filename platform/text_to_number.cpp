// textToNumber: scans the number's shape itself and hands only the scanned
// decimal prefix to the standard conversion, so that no locale, infinity
// word or hexadecimal float can change what a script means.
#include "platform/text_to_number.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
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

// Powers of ten that are exact doubles.
constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
bool isExponentMark(char c) { return c == 'e' || c == 'E' || c == 'd' || c == 'D'; }

// The full conversion of an unsigned decimal prefix, kept out of line so
// that the common short numbers pay nothing for its text.
__attribute__((noinline)) double readDecimal(std::string_view prefix) {
  std::string number(prefix);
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
  return value;
}

// The digits from p on appended to m, four at a time while four bytes are
// left, then one at a time; where the digits end. Used for the fraction,
// which in scripts runs to five or more digits (the whole part is mostly
// one or two, too short for a word to pay).
inline const char* gatherFraction(const char* p, const char* const end, uint64_t& m) {
  while (end - p >= 4) {
    uint32_t word;
    std::memcpy(&word, p, sizeof word);
    // With bytes b0 (the first) to b3: no high bit in b + 0x46 (no byte above
    // "9") nor in b - 0x30 (none below "0") means four digits; the first
    // byte that is no digit always sets one, whatever follows it.
    const uint32_t values = word - 0x30303030u;
    if (((word + 0x46464646u) | values) & 0x80808080u) break;
    const uint32_t pairs = values * 10 + (values >> 8);  // 10 b0 + b1 in byte 0, 10 b2 + b3 in byte 2
    m = m * 10000 + (pairs & 0xFF) * 100 + ((pairs >> 16) & 0xFF);
    p += 4;
  }
  for (; p != end && static_cast<unsigned char>(*p - '0') <= 9; ++p) m = m * 10 + static_cast<unsigned>(*p - '0');
  return p;
}

// Every other text: leading blanks, "&" forms, exponents and numbers too
// long for the shortcut; out of line, so that the common numbers above pay
// nothing for the registers and stack this needs.
__attribute__((noinline)) double readNumber(std::string_view text) {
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
  const size_t mantissaStart = pos;
  // The digits are gathered on the way for the exact shortcut below; past
  // 19 of them the sum may wrap, and the shortcut is not taken.
  uint64_t mantissa = 0;
  auto gatherDigits = [&] {
    const char* p = text.data() + pos;
    const char* const end = text.data() + text.size();
    uint64_t m = mantissa;
    for (; p != end; ++p) {
      const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
      if (digit > 9) break;
      m = m * 10 + digit;
    }
    mantissa = m;
    pos = static_cast<size_t>(p - text.data());
  };
  gatherDigits();
  size_t digits = pos - mantissaStart;
  size_t fractionDigits = 0;
  if (pos < text.size() && text[pos] == '.') {
    const size_t fractionStart = ++pos;
    gatherDigits();
    fractionDigits = pos - fractionStart;
    digits += fractionDigits;
  }
  if (digits == 0) return 0;
  size_t end = pos;
  int exponent = 0;
  bool exponentFits = true;
  if (pos < text.size() && isExponentMark(text[pos])) {
    size_t exp = pos + 1;
    bool exponentNegative = false;
    if (exp < text.size() && (text[exp] == '+' || text[exp] == '-')) exponentNegative = text[exp++] == '-';
    if (exp < text.size() && isDigit(text[exp])) {
      for (; exp < text.size() && isDigit(text[exp]); ++exp) {
        if (exponent < 100000) {
          exponent = exponent * 10 + (text[exp] - '0');
        } else {
          exponentFits = false;
        }
      }
      if (exponentNegative) exponent = -exponent;
      end = exp;
    }
  }

  // Exact shortcut: a mantissa of at most 2^53 and a power of ten of at most
  // 10^22 are both exact doubles, so one multiplication or division rounds
  // once, correctly, to the same double as the full conversion.
  if (exponentFits && digits <= 19 && mantissa <= (uint64_t{1} << 53)) {
    const int scale = exponent - static_cast<int>(fractionDigits);
    if (scale >= -22 && scale <= 22) {
      const double m = static_cast<double>(mantissa);
      const double value = scale < 0 ? m / kPowersOfTen[-scale] : m * kPowersOfTen[scale];
      return negative ? -value : value;
    }
  }

  const double value = readDecimal(text.substr(mantissaStart, end - mantissaStart));
  return negative ? -value : value;
}


}  // namespace

double textToNumber(std::string_view text) {
  // The form scripts hold most, [sign] digits [. digits] and nothing else,
  // short enough for the exact shortcut below, in one pass; any other text
  // takes the general reading after it.
  {
    const char* p = text.data();
    const char* const end = p + text.size();
    const bool negative = p != end && *p == '-';
    if (p != end && (*p == '-' || *p == '+')) ++p;
    const char* const first = p;
    uint64_t m = 0;
    for (; p != end && static_cast<unsigned char>(*p - '0') <= 9; ++p) m = m * 10 + static_cast<unsigned>(*p - '0');
    size_t digits = static_cast<size_t>(p - first), fraction = 0;
    if (p != end && *p == '.') {
      const char* const point = ++p;
      p = gatherFraction(p, end, m);
      fraction = static_cast<size_t>(p - point);
      digits += fraction;
    }
    // At most 19 digits, so also at most 19 fraction digits: a power of ten
    // in the table.
    if (p == end && digits - 1 < 19 && m <= (uint64_t{1} << 53)) {
      const double value = static_cast<double>(m) / kPowersOfTen[fraction];
      return negative ? -value : value;
    }
  }
  return readNumber(text);
}

bool isNumberText(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  if (pos == text.size()) return false;
  if (text[pos] == '&' && text.size() - pos > 1) {
    ++pos;
    int base = 8;
    switch (text[pos]) {
      case 'B': case 'b': base = 2; ++pos; break;
      case 'H': case 'h': base = 16; ++pos; break;
      case 'O': case 'o': ++pos; break;
      default: break;
    }
    const size_t first = pos;
    while (pos < text.size() && digitValue(text[pos]) < base) ++pos;
    return pos > first && pos == text.size();
  }
  if (text[pos] == '+' || text[pos] == '-') ++pos;
  size_t digits = 0;
  for (; pos < text.size() && isDigit(text[pos]); ++pos) ++digits;
  if (pos < text.size() && text[pos] == '.') {
    for (++pos; pos < text.size() && isDigit(text[pos]); ++pos) ++digits;
  }
  if (digits == 0) return false;
  if (pos < text.size() && isExponentMark(text[pos])) {
    ++pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    const size_t first = pos;
    while (pos < text.size() && isDigit(text[pos])) ++pos;
    if (pos == first) return false;
  }
  return pos == text.size();
}

int32_t roundToInt32(double value) {
  if (!(value >= -2147483648.5 && value <= 2147483647.5)) return INT32_MIN;
  double rounded = std::nearbyint(value);  // the default mode: nearest, ties to even
  if (rounded < -2147483648.0 || rounded > 2147483647.0) return INT32_MIN;
  return static_cast<int32_t>(rounded);
}
