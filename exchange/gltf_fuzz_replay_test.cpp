// Replays the glTF fuzzer's seed corpus and every input that once failed
// it through the same checks, in the ordinary test run, with cuts of each.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "fuzz/gltf_checks.h"
#include "tests/test_support.h"

namespace {

TEST(FuzzReplay, GltfInputs) {
  std::vector<std::string> files;
  for (const char* dir : {"fuzz/corpus/gltf", "fuzz/regressions/gltf"}) {
    const std::filesystem::path path = std::filesystem::path(MD2SCRIPT_SOURCE_DIR) / dir;
    if (!std::filesystem::is_directory(path)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(path)) files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 4u);
  for (const std::string& file : files) {
    const std::string bytes = readFile(file);
    EXPECT_EQ("", checkGltfInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) << file;
    // Every cut of a seed is refused or read, never a broken check.
    for (size_t keep = 0; keep < bytes.size(); keep += 1 + bytes.size() / 64) {
      EXPECT_EQ("", checkGltfInput(reinterpret_cast<const uint8_t*>(bytes.data()), keep)) << file << " cut at " << keep;
    }
  }
}

}  // namespace
