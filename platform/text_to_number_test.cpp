// textToNumber and roundToInt32.
#include "platform/text_to_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

TEST(TextToNumber, ReadsEachNotation) {
  struct Case { const char* text; double value; };
  const Case cases[] = {
      {"&H1F", 31}, {"&hff", 255}, {"&b101", 5}, {"&B2", 0}, {"&o17", 15}, {"&17", 15},
      {"&9", 0}, {"&Hz", 0}, {"&HFFFFFFFFFFFFFFFF", -1}, {"&H10000000000000001", 1},
      {"1d3", 1000}, {"2D-1", 0.2}, {"1e3", 1000}, {"1E+2", 100}, {"1e", 1}, {"1e+", 1},
      {"  2.5", 2.5}, {"12abc", 12}, {"", 0}, {"   ", 0}, {"-", 0}, {"+", 0}, {".", 0},
      {"5.", 5}, {".5", 0.5}, {"-.5", -0.5}, {"+7", 7}, {"1.2.3", 1.2}, {"--1", 0},
      {"-0", -0.0}, {"1,5", 1}, {"&", 0}, {"\t5", 0},
      // No infinity or NaN words, no hexadecimal floats.
      {"inf", 0}, {"INFINITY", 0}, {"nan", 0}, {"0x10", 0}, {"0x1p3", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const double value = textToNumber(c.text);
    EXPECT_EQ(c.value, value);
    EXPECT_EQ(std::signbit(c.value), std::signbit(value));
  }
}

TEST(TextToNumber, OverflowGivesInfinityAndUnderflowZero) {
  EXPECT_EQ(HUGE_VAL, textToNumber("1e400"));
  EXPECT_EQ(-HUGE_VAL, textToNumber("-1d999999999999999999"));
  EXPECT_EQ(0.0, textToNumber("1e-400"));
  EXPECT_EQ(4.9406564584124654e-324, textToNumber("4.9406564584124654e-324"));
  EXPECT_EQ(1e22, textToNumber(std::string(10000, '0') + "1e22"));
}

TEST(RoundToInt32, RoundsTiesToEvenAndRefusesTheOutOfRange) {
  struct Case { double value; int32_t rounded; };
  const Case cases[] = {
      {2.5, 2}, {3.5, 4}, {-0.4, 0}, {-0.5, 0}, {-1.5, -2}, {0.5, 0}, {1.5, 2},
      {2147483647.0, 2147483647}, {2147483647.4, 2147483647}, {2147483647.5, INT32_MIN},
      {-2147483648.0, INT32_MIN}, {-2147483648.5, INT32_MIN}, {-2147483649.0, INT32_MIN},
      {1e300, INT32_MIN}, {HUGE_VAL, INT32_MIN}, {-HUGE_VAL, INT32_MIN}, {NAN, INT32_MIN},
      {65536, 65536}, {-1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(c.rounded, roundToInt32(c.value));
  }
}

}  // namespace
