// Formatting floats as "%g" does, from their decimal digits.
#include "check/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// "%.<precision>g" of a number whose significant decimal digits are
// digits[0, count) (count <= precision, implicitly followed by zeros) and
// whose first digit stands for 10^exponent: fixed notation when the
// exponent is from -4 to precision - 1, else scientific, trailing zeros of
// the fraction dropped.
std::string gLayout(bool negative, const char* digits, int count, int exponent, int precision) {
  while (count > 1 && digits[count - 1] == '0') --count;
  std::string out = negative ? "-" : "";
  if (exponent < -4 || exponent >= precision) {
    out += digits[0];
    if (count > 1) out.append(".").append(digits + 1, static_cast<size_t>(count - 1));
    char tail[16];  // room for any int, so the compiler sees no truncation
    std::snprintf(tail, sizeof tail, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return out + tail;
  }
  if (exponent < 0) {
    out.append("0.").append(static_cast<size_t>(-exponent - 1), '0').append(digits, static_cast<size_t>(count));
    return out;
  }
  for (int i = 0; i <= exponent; ++i) out += i < count ? digits[i] : '0';
  if (count > exponent + 1) out.append(".").append(digits + exponent + 1, static_cast<size_t>(count - exponent - 1));
  return out;
}

// 10^k for k from 0 to 17, each exact in long double; a float times one of
// them is exact too (24 bits times at most 40 of 5^k).
constexpr long double kPowers[] = {1e0L, 1e1L, 1e2L, 1e3L, 1e4L, 1e5L, 1e6L, 1e7L, 1e8L,
                                   1e9L, 1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L};

// The six significant digits of |value| rounded as printf rounds (to
// nearest, ties to even) and the exponent of the first, where both come
// from exact arithmetic: a value from 1e-12 to below 1e6. False otherwise.
bool sixDigits(float value, char* digits, int& exponent) {
  const long double m = std::fabs(static_cast<long double>(value));
  int binary = 0;
  std::frexp(value, &binary);
  exponent = static_cast<int>(std::floor((binary - 1) * 0.30102999566398120));
  for (int tries = 0; tries < 3; ++tries) {
    const int k = 5 - exponent;
    if (k < 0 || k > 17) return false;
    const long double scaled = m * kPowers[k];
    if (scaled < 1e5L) {
      --exponent;
    } else if (scaled >= 1e6L) {
      ++exponent;
    } else {
      long double whole = std::nearbyint(scaled);
      if (whole >= 1e6L) {
        whole = 1e5L;
        ++exponent;
      }
      unsigned long n = static_cast<unsigned long>(whole);
      for (int i = 5; i >= 0; --i, n /= 10) digits[i] = static_cast<char>('0' + n % 10);
      return true;
    }
  }
  return false;
}

}  // namespace

std::string generalText(float value) {
  char digits[6];
  int exponent = 0;
  if (std::isfinite(value) && value != 0 && sixDigits(value, digits, exponent)) {
    return gLayout(std::signbit(value), digits, 6, exponent, 6);
  }
  char text[32];
  const std::to_chars_result r = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
  return std::string(text, r.ptr);
}

std::string shortestText(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  // The shortest digits that read back are the correctly rounded ones of
  // their length, except at a power of two, whose interval below is half
  // the one above: there the rounded digits of that length may not read
  // back, so the lengths are tried in turn.
  if (std::isfinite(value) && value != 0 && (bits & 0x7fffff) != 0) {
    char text[32];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::scientific);
    *r.ptr = '\0';
    const char* at = text + (text[0] == '-' ? 1 : 0);
    const char* e = static_cast<const char*>(std::memchr(at, 'e', static_cast<size_t>(r.ptr - at)));
    char digits[16];
    int count = 0;
    for (const char* c = at; c < e; ++c) {
      if (*c != '.') digits[count++] = *c;
    }
    return gLayout(text[0] == '-', digits, count, std::atoi(e + 1), count);
  }
  char text[48];
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (std::strtof(text, nullptr) == value) break;
  }
  return text;
}
