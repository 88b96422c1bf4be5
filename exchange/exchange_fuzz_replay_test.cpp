// Replays the glTF and OBJ fuzzers' seed corpora and every input that once
// failed them through the same checks, in the ordinary test run, with cuts
// of each.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "fuzz/gltf_checks.h"
#include "fuzz/obj_checks.h"
#include "tests/test_support.h"

namespace {

using Check = std::string (*)(const uint8_t*, size_t);

// Every file of the harness's corpus and regressions, whole and cut short
// at 64 places: each is refused or read, never a broken check.
void replay(const std::string& harness, Check check, size_t atLeast) {
  std::vector<std::string> files;
  for (const std::string& dir : {"fuzz/corpus/" + harness, "fuzz/regressions/" + harness}) {
    const std::filesystem::path path = std::filesystem::path(MD2SCRIPT_SOURCE_DIR) / dir;
    if (!std::filesystem::is_directory(path)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(path)) files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), atLeast);
  for (const std::string& file : files) {
    const std::string bytes = readFile(file);
    EXPECT_EQ("", check(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) << file;
    for (size_t keep = 0; keep < bytes.size(); keep += 1 + bytes.size() / 64) {
      EXPECT_EQ("", check(reinterpret_cast<const uint8_t*>(bytes.data()), keep)) << file << " cut at " << keep;
    }
  }
}

TEST(FuzzReplay, GltfInputs) { replay("gltf", checkGltfInput, 4); }

TEST(FuzzReplay, ObjInputs) { replay("obj", checkObjInput, 4); }

}  // namespace
