// Script number formatting: the column table, the exponent and wide-value
// forms, and the locale-free seven-digit text against "%.7g".
#include "scriptout/format_number.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "compiler/script_lines.h"
#include "platform/text_to_number.h"

namespace {

struct Case {
  float value;
  const char* text;
};

TEST(FormatScriptNumber, WritesVertexColumns) {
  const Case cases[] = {
      {12.5f, "   12.50000"},
      {-3.25f, "   -3.25000"},
      {-0.5f, "   -0.50000"},
      {16, "   16.00000"},
      {255, "  255.00000"},
      {-128, " -128.00000"},
      {0, "    0.00000"},
      {-0.0f, "   -0.00000"},
      {0.1f, "    0.10000"},
      {1.0f / 3, "    0.33333"},
      {2.0f / 3, "    0.66666"},  // cut, not rounded
      {12345.5f, "12345.50000"},
      {-1234.5f, "-1234.50000"},
      // The integer part comes from the seven-digit text, not from the
      // value truncated: 12.99999999 prints as "13".
      {std::nextafter(13.0f, 0.0f), "   13.00000"},
      {-std::nextafter(13.0f, 0.0f), "  -13.00000"},
      {std::nextafter(1.0f, 0.0f), "    0.99999"},  // "0.9999999", cut
      // Too wide for the field: widened, nothing dropped.
      {123456.5f, "123456.50000"},
      {-12345.5f, "-12345.50000"},
      {-999999.5f, "-999999.50000"},  // "%.7g" keeps the .5
      // Exponent forms: below 1e-4 as zero, from 1e7 as a whole number.
      {0.00001f, "    0.00000"},
      {-0.000015f, "   -0.00000"},
      {1.5e-38f, "    0.00000"},
      {0.0001f, "    0.00010"},  // still fixed notation
      {12345678, "12345680.00000"},
      {10000000, "10000000.00000"},
      {-2.5e9f, "-2500000000.00000"},
      {3.4e38f, "340000000000000000000000000000000000000.00000"},
      {9999999, "9999999.00000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.text, formatScriptNumber(c.value, 5, 5));
  }
}

TEST(FormatScriptNumber, WritesPixelColumnsAndOtherWidths) {
  struct WidthCase {
    float value;
    int intWidth, decimals;
    const char* text;
  };
  const WidthCase cases[] = {
      {128, 3, 0, "128"}, {5, 3, 0, "  5"},    {0, 3, 0, "  0"},      {-5, 3, 0, " -5"},
      {1000, 3, 0, "1000"}, {-100, 3, 0, "-100"}, {1e8f, 3, 0, "100000000"},
      {2.75f, 0, 2, ".75"}, {2.75f, 2, 0, " 2"}, {2.0f, 0, 0, ""},    {0.125f, 1, 1, "0.1"},
  };
  for (const WidthCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.text, formatScriptNumber(c.value, c.intWidth, c.decimals));
  }
}

// Bit patterns spread over every exponent, plus the neighbourhoods where
// the notation or the digit count changes.
std::vector<float> sampleFloats() {
  std::vector<float> values;
  std::mt19937 random(12345);
  for (int i = 0; i < 400000; ++i) {
    uint32_t bits = random();
    float v;
    std::memcpy(&v, &bits, sizeof v);
    if (std::isfinite(v)) values.push_back(v);
  }
  for (int e = -46; e <= 38; ++e) {
    float p = std::pow(10.0f, static_cast<float>(e));
    float down = p, up = p;
    for (int k = 0; k < 40; ++k) {
      values.push_back(down);
      values.push_back(-up);
      down = std::nextafter(down, 0.0f);
      up = std::nextafter(up, std::numeric_limits<float>::infinity());
    }
  }
  for (int i = -300000; i <= 300000; ++i) values.push_back(static_cast<float>(i) / 64.0f);
  values.push_back(std::numeric_limits<float>::denorm_min());
  values.push_back(std::numeric_limits<float>::max());
  values.push_back(-0.0f);
  return values;
}

TEST(SevenDigitText, MatchesPrintfOverManyValues) {
  size_t mismatches = 0;
  for (float v : sampleFloats()) {
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.7g", static_cast<double>(v));
    if (sevenDigitText(v) != expected && ++mismatches <= 10) {
      ADD_FAILURE() << "value " << expected << " gives " << sevenDigitText(v);
    }
  }
  EXPECT_EQ(0u, mismatches);
}

// Where the integer shortcut works, from 2^-14 to 2^24 in magnitude: every
// 797th float, and halves, quarters and eighths of whole numbers, whose
// eighth significant digit is often an exact tie, ties going to even.
TEST(SevenDigitText, MatchesPrintfAcrossTheVertexRange) {
  std::vector<float> values;
  for (uint32_t bits = 113u << 23; bits < 151u << 23; bits += 797) {
    float v;
    std::memcpy(&v, &bits, sizeof v);
    values.push_back(v);
    values.push_back(-v);
  }
  for (int denominator : {2, 4, 8}) {
    for (int64_t n = 999000; n < 10001000; n += 37) values.push_back(static_cast<float>(n) / denominator);
    for (int64_t n = 99000; n < 101000; ++n) values.push_back(-static_cast<float>(n) / denominator);
  }
  size_t mismatches = 0;
  for (float v : values) {
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.7g", static_cast<double>(v));
    if (sevenDigitText(v) != expected && ++mismatches <= 10) {
      ADD_FAILURE() << "value " << expected << " gives " << sevenDigitText(v);
    }
  }
  EXPECT_EQ(0u, mismatches);
}

// The column rule written out on the text snprintf gives for "%.7g": the
// integer part before the point (the mantissa's digits and zeros for an
// exponent form, "0" or "-0" below 1e-4), right-aligned and widened; the
// digits after it padded and cut.
std::string columnFromPrintf(float value, int intWidth, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.7g", static_cast<double>(value));
  const std::string text = buffer;
  std::string integer, fraction;
  const size_t e = text.find('e');
  if (!std::isfinite(value)) {
    integer = text;
  } else if (e != std::string::npos) {
    const bool negative = text[0] == '-';
    const int exponent = std::atoi(text.c_str() + e + 1);
    if (exponent < 0) {
      integer = negative ? "-0" : "0";
    } else {
      std::string digits;
      for (size_t i = negative ? 1 : 0; i < e; ++i) {
        if (text[i] != '.') digits.push_back(text[i]);
      }
      digits.resize(std::max(digits.size(), static_cast<size_t>(exponent) + 1), '0');
      integer = (negative ? "-" : "") + digits;
    }
  } else {
    const size_t point = text.find('.');
    integer = text.substr(0, point);
    if (point != std::string::npos) fraction = text.substr(point + 1);
  }
  std::string out;
  if (intWidth > 0) out = std::string(std::max(0, intWidth - static_cast<int>(integer.size())), ' ') + integer;
  if (decimals > 0 && std::isfinite(value)) {
    fraction.resize(static_cast<size_t>(decimals), '0');
    out += "." + fraction;
  }
  return out;
}

TEST(FormatScriptNumber, MatchesTheRuleOnPrintfTextOverManyValues) {
  struct Width { int intWidth, decimals; };
  const Width widths[] = {{5, 5}, {3, 0}, {0, 2}, {1, 1}, {7, 9}, {0, 0}, {40, 40}};
  const std::vector<float> sample = sampleFloats();
  std::vector<float> values;
  for (size_t i = 0; i < sample.size(); i += 3) values.push_back(sample[i]);
  for (int64_t n = -2000000; n <= 2000000; n += 61) values.push_back(static_cast<float>(n) / 128);
  size_t mismatches = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    const float v = values[i];
    // Every value in the vertex and pixel columns, a share in the others.
    const size_t widthsTried = i % 8 == 0 ? std::size(widths) : 2;
    for (size_t k = 0; k < widthsTried; ++k) {
      const Width& w = widths[k];
      const std::string expected = columnFromPrintf(v, w.intWidth, w.decimals);
      const std::string text = formatScriptNumber(v, w.intWidth, w.decimals);
      if (text != expected && ++mismatches <= 10) {
        ADD_FAILURE() << sevenDigitText(v) << " at " << w.intWidth << "," << w.decimals << " gives \""
                      << text << "\", not \"" << expected << "\"";
      }
    }
  }
  EXPECT_EQ(0u, mismatches);
}

// Every column the writer can produce is a number the script compiler
// reads back: shaped as a number token, and worth the value to within its
// seven digits and the cut to five decimals (magnitudes below 1e-4 are
// written as zero).
TEST(FormatScriptNumber, ReadsBackThroughTheCompiler) {
  size_t failures = 0;
  for (float v : sampleFloats()) {
    std::string text = formatScriptNumber(v, 5, 5);
    text.erase(0, text.find_first_not_of(' '));
    std::string token = text;
    const double back = textToNumber(text);
    const double magnitude = std::fabs(static_cast<double>(v));
    const double tolerance = magnitude < 1e-4 ? 1e-4 : 1e-5 + magnitude * 1e-6;
    if ((!isNumberToken(token) || !(std::fabs(back - v) <= tolerance)) && ++failures <= 10) {
      ADD_FAILURE() << "value " << sevenDigitText(v) << " writes " << text;
    }
  }
  EXPECT_EQ(0u, failures);
}

TEST(FormatScriptNumber, LeavesNonFiniteValuesAsTheirText) {
  EXPECT_EQ("  inf", formatScriptNumber(std::numeric_limits<float>::infinity(), 5, 5));
  EXPECT_EQ("nan", formatScriptNumber(std::numeric_limits<float>::quiet_NaN(), 3, 0));
}

}  // namespace
