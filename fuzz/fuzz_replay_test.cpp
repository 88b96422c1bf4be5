// Replays the fuzzers' seed corpora and every input that once failed a
// fuzzer through the same checks, in the ordinary test run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "check/check_report.h"
#include "fuzz/checker_checks.h"
#include "fuzz/fuzz_checks.h"
#include "fuzz/skin_checks.h"
#include "tests/test_support.h"

namespace {

using Check = std::string (*)(const uint8_t*, size_t);

// The files under the source tree's `relative` directories, sorted.
std::vector<std::string> filesIn(std::initializer_list<const char*> relative) {
  std::vector<std::string> files;
  for (const char* dir : relative) {
    const std::filesystem::path path = std::filesystem::path(MD2SCRIPT_SOURCE_DIR) / dir;
    if (!std::filesystem::is_directory(path)) continue;
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
      if (entry.is_regular_file()) files.push_back(entry.path().string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

void replay(Check check, std::initializer_list<const char*> dirs) {
  const std::vector<std::string> files = filesIn(dirs);
  ASSERT_FALSE(files.empty()) << "no inputs found under " << MD2SCRIPT_SOURCE_DIR;
  for (const std::string& file : files) {
    const std::string bytes = readFile(file);
    EXPECT_EQ("", check(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) << file;
  }
}

TEST(FuzzReplay, ScriptInputs) {
  replay(checkScriptInput, {"fuzz/corpus/script", "fuzz/regressions/script", "examples"});
}

TEST(FuzzReplay, Md2Inputs) { replay(checkMd2Input, {"fuzz/corpus/md2", "fuzz/regressions/md2"}); }

TEST(FuzzReplay, MdxInputs) { replay(checkMdxInput, {"fuzz/corpus/mdx", "fuzz/regressions/mdx"}); }

TEST(FuzzReplay, CheckerInputs) {
  replay(checkCheckerInput, {"fuzz/corpus/check", "fuzz/corpus/md2", "fuzz/corpus/mdx", "fuzz/regressions/check"});
}

TEST(FuzzReplay, SkinInputs) { replay(checkSkinInput, {"fuzz/corpus/skin", "fuzz/regressions/skin"}); }

// The checker harness's JSON test must be able to fail.
TEST(FuzzReplay, CheckerJsonTestRefusesMalformedText) {
  // Good lines end as the reports end them: LF, or CR LF on Windows.
  for (const char* good : {"{}", "{\"a\":[1,-2.5e+3,\"\\u00e9\",null,true]}"}) {
    EXPECT_TRUE(isJsonLine(good + reportLineEnd())) << good;
  }
  for (const char* bad : {"{\"a\":}\n", "{\"a\":1}", "[1,]\n", "\"\x01\"\n", "\"\xff\"\n",
                          "{\"a\":01}\n", "{\"a\":\"\\q\"}\n", "nul\n"}) {
    EXPECT_FALSE(isJsonLine(bad)) << bad;
  }
}

}  // namespace
