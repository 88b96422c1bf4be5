// Replays the poses fuzzer's seeds and findings through its check, in the
// ordinary test run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/pose_checks.h"
#include "tests/test_support.h"

namespace {

std::string check(const std::string& bytes) {
  return checkPosesInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

TEST(FuzzReplay, PoseInputs) {
  std::vector<std::string> files;
  for (const char* dir : {"fuzz/corpus/poses", "fuzz/regressions/poses"}) {
    const std::filesystem::path path = std::filesystem::path(MD2SCRIPT_SOURCE_DIR) / dir;
    if (!std::filesystem::is_directory(path)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(path)) files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  for (const std::string& file : files) EXPECT_EQ("", check(readFile(file))) << file;
}

// One script taken twice, two poses of one model, and two that differ:
// none breaks a check.
TEST(FuzzReplay, PoseCheckTakesPairsAndSingleScripts) {
  const std::string a = "MetaSkinSize 8 8\nmdlSub a\n{\nglMethod fan\n0 0 0 0 0\n1 0 0 8 0\n0 1 0 0 8\n}\n";
  const std::string b = "MetaSkinSize 8 8\nmdlSub a\n{\nglMethod fan\n0 0 0 0 0\n2 0 0 8 0\n0 1 0 0 8\n}\n";
  EXPECT_EQ("", check(a));
  EXPECT_EQ("", check(a + std::string(1, '\0') + b));
  EXPECT_EQ("", check(a + std::string(1, '\0') + "MetaSkinSize 4 4\n"));
}

}  // namespace
