// textToNumber and roundToInt32.
#include "platform/text_to_number.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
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

// Decimal texts of every shape a script may hold, each read by textToNumber
// and by strtod (after "d" becomes "e"), which must give the same double
// bit for bit: the shortcut for short mantissas and small exponents must
// round exactly as the full conversion does.
TEST(TextToNumber, AgreesWithStrtodOnDecimalTexts) {
  std::mt19937_64 random(1220);
  auto digits = [&](int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text.push_back(static_cast<char>('0' + random() % 10));
    return text;
  };
  std::vector<std::string> texts = {"9007199254740992", "9007199254740993", "9007199254740993.0",
                                    "18446744073709551615", "18446744073709551616", "1e22", "1e23",
                                    "0.0000000000000000000001", "123456789012345678e-22",
                                    "4503599627370497.5", "0.1", "2.5e-22", "1e-23", "-0.0e5"};
  for (int n = 0; n < 200000; ++n) {
    std::string text;
    if (random() % 4 == 0) text += random() % 2 ? "-" : "+";
    const int length = 1 + static_cast<int>(random() % 22);
    const int point = static_cast<int>(random() % (length + 2));  // past the end: no point
    std::string body = digits(length);
    if (random() % 3 == 0) body.replace(0, random() % (length + 1), std::string(random() % 4, '0'));
    if (point <= length) body.insert(std::min(body.size(), static_cast<size_t>(point)), ".");
    text += body;
    if (random() % 3 == 0) {
      text += "eEdD"[random() % 4];
      if (random() % 2) text += random() % 2 ? "-" : "+";
      text += std::to_string(random() % 40);
    }
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    std::string c = text;
    for (char& ch : c) {
      if (ch == 'd' || ch == 'D') ch = 'e';
    }
    // No digit before the exponent: no number, reads as 0 (strtod's sign of
    // that 0 differs between C libraries).
    if (c.find_first_of("0123456789") >= c.find_first_of("eE")) continue;
    const double expected = std::strtod(c.c_str(), nullptr);
    const double value = textToNumber(text);
    ASSERT_EQ(0, std::memcmp(&expected, &value, sizeof value)) << text << " gives " << value;
  }
}

// Texts over digits, points, commas, signs, exponent marks, the bytes next
// to the digits ("/" and ":") and bytes above 127, each read as it stands
// and after a blank, which only the general reading accepts: the two must
// agree bit for bit. Fraction digits are read four bytes at a time, and a
// byte next to the digits in such a word is where that could go wrong.
TEST(TextToNumber, ShortTextsReadAsTheGeneralReadingDoes) {
  static const char kBytes[] = "0123456789.,-+eEdD /:\x00\x80\xB9\xBA\xFF";
  const std::string alphabet(kBytes, sizeof kBytes - 1);
  auto check = [](const std::string& text) {
    const double value = textToNumber(text);
    const double general = textToNumber(" " + text);
    ASSERT_EQ(0, std::memcmp(&value, &general, sizeof value)) << "\"" << text << "\" gives " << value;
  };
  // Every text of up to three bytes, and each after "1." (a fraction).
  for (char a : alphabet) {
    for (char b : alphabet) {
      for (char c : alphabet) {
        check(std::string{a, b, c});
        check(std::string("1.") + a + b + c);
      }
    }
  }
  // Longer ones at random, most bytes digits.
  std::mt19937_64 random(77);
  std::string text;
  for (int n = 0; n < 300000; ++n) {
    const size_t length = 4 + random() % 9;
    text = random() % 2 ? "-0." : "";
    for (size_t i = 0; i < length; ++i) {
      text.push_back(random() % 4 != 0 ? static_cast<char>('0' + random() % 10) : alphabet[random() % alphabet.size()]);
    }
    check(text);
  }
  EXPECT_EQ(1234567.8, textToNumber("1234567.8"));
  EXPECT_EQ(-0.12345678, textToNumber("-.12345678"));
  EXPECT_EQ(2.25, textToNumber("2.25:1"));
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

namespace {

// The whole-text shape that the frame argument and option parsing rely on:
// a text is a number only when textToNumber reads all of it.
TEST(IsNumberText, AcceptsOnlyAWholeNumber) {
  struct Case { const char* text; bool number; };
  const Case cases[] = {
      {"0", true},     {"-1", true},     {"+7", true},    {"2.5", true},   {"5.", true},
      {".5", true},    {"-.5", true},    {"1e3", true},   {"1D-2", true},  {"  3", true},
      {"&H1F", true},  {"&b101", true},  {"&17", true},   {"&o7", true},   {"99999999999", true},
      {"", false},     {"   ", false},   {"-", false},    {"+", false},    {".", false},
      {"1e", false},   {"1e+", false},   {"3 ", false},   {"12abc", false}, {"1.2.3", false},
      {"&", false},    {"&H", false},    {"&9", false},   {"&B2", false},  {"--1", false},
      {"nan", false},  {"inf", false},   {"0x10", false}, {"1,5", false},  {"-q", false},
      {"\t5", false},  {"abc", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.number, isNumberText(c.text));
  }
}

}  // namespace
