// The fast float texts give printf's bytes: on floats of every exponent
// from random bits, on values at the edges of the fast paths (powers of ten
// and two, ties at the sixth digit, the largest that round up), and on the
// special values.
#include "check/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

std::string printfG(float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::string printfShortest(float value) {
  char text[64];
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (std::strtof(text, nullptr) == value) break;
  }
  return text;
}

float fromBits(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::vector<float> edgeValues() {
  std::vector<float> values = {0.0f, -0.0f, 1.0f, -1.0f, 123456.5f, 999999.5f, 999999.4f, 99999.95f, 0.0001f,
                               0.00009999995f, 1e-5f, 1e-12f, 9.9999995e-13f, 1e6f, 999999.0f, 100000.0f,
                               0.1f, 0.5f, 16777216.0f, 3.4028235e38f, 1.4e-45f, 1.17549435e-38f,
                               std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::quiet_NaN(), -3.45679e-30f, 1.83685f, 0.12549f};
  for (int e = -45; e <= 38; ++e) {
    const float p = std::pow(10.0f, static_cast<float>(e));
    values.insert(values.end(), {p, std::nextafter(p, 0.0f), std::nextafter(p, std::numeric_limits<float>::infinity()), -p});
  }
  for (int e = -149; e <= 127; ++e) {
    const float p = std::ldexp(1.0f, e);
    values.insert(values.end(), {p, std::nextafter(p, 0.0f), std::nextafter(p, std::numeric_limits<float>::infinity())});
  }
  return values;
}

TEST(NumberText, GivesPrintfsTextForEdgeValues) {
  for (float v : edgeValues()) {
    EXPECT_EQ(printfG(v), generalText(v)) << printfG(v);
    if (std::isfinite(v)) {
      EXPECT_EQ(printfShortest(v), shortestText(v)) << printfShortest(v);
    }
  }
}

TEST(NumberText, GivesPrintfsTextForFloatsOfEveryExponent) {
  std::mt19937 random(12345);
  for (int i = 0; i < 200000; ++i) {
    const float v = fromBits(static_cast<uint32_t>(random()));
    if (std::isnan(v)) continue;
    ASSERT_EQ(printfG(v), generalText(v)) << printfG(v);
    if (std::isfinite(v)) {
      ASSERT_EQ(printfShortest(v), shortestText(v)) << printfShortest(v);
    }
  }
  // The range models use most: scales and positions of a few units.
  std::uniform_real_distribution<float> units(-300.0f, 300.0f);
  for (int i = 0; i < 200000; ++i) {
    const float v = units(random) / static_cast<float>(1 << (i % 12));
    ASSERT_EQ(printfG(v), generalText(v)) << printfG(v);
    ASSERT_EQ(printfShortest(v), shortestText(v)) << printfShortest(v);
  }
}

}  // namespace
