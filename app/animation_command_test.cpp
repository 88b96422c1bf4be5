// Frames out as scripts: the names they get.
#include "app/animation_command.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(FrameScriptName, IsNumberedAndSafeOnEveryFileSystem) {
  struct Case {
    size_t index, count;
    std::optional<std::string> name;
    const char* expected;
  };
  const Case cases[] = {
      {0, 198, std::string("stand01"), "000_stand01.txt"},
      {197, 198, std::string("death308"), "197_death308.txt"},
      {7, 1, std::string("run-3.b"), "007_run-3.b.txt"},
      {999, 1000, std::string("x"), "999_x.txt"},
      {5, 1001, std::string("x"), "0005_x.txt"},
      {65534, 65535, std::string("x"), "65534_x.txt"},
      {2, 10, std::nullopt, "002.txt"},
      {2, 10, std::string(""), "002.txt"},
      {1, 3, std::string("a b/c\\d:e*f?\"<>|"), "001_a_b_c_d_e_f_____.txt"},
      {1, 3, std::string("\xC3\xA9t\xC3\xA9\x01"), "001___t___.txt"},
      {1, 3, std::string(".."), "001_...txt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, frameScriptName(c.index, c.count, c.name));
  }
}

TEST(FrameScriptName, SortsInFrameOrder) {
  for (size_t count : {9, 198, 1000, 1001, 12000}) {
    std::vector<std::string> names;
    // The frame name that sorts first must not overtake a lower number.
    for (size_t i = 0; i < count; ++i) names.push_back(frameScriptName(i, count, i % 2 ? "~" : "-"));
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << count;
  }
}

}  // namespace
