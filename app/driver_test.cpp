// The command line, the choice of conversion and the exit statuses, through
// the built program.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/test_support.h"

namespace {

const std::string kScript =
    "MetaSkinSize 8 8\nmdlSub a\n{\nglMethod fan\n0 0 0 0 0\n1 0 0 8 0\n0 1 0 0 8\n}\n";

TEST(Driver, UsageErrorsExitTwoWithoutOutput) {
  ScopedTempDir dir;
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {""}, {"--no-wait"}, {"", "3"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    ProgramResult result = runProgram(args, dir.path());
    EXPECT_EQ(2, result.exitStatus);
    EXPECT_EQ("", result.out);
    EXPECT_EQ(0u, result.err.find("md2script: usage: md2script")) << result.err;
  }
}

TEST(Driver, HelpAndVersionWinOverAConversion) {
  ScopedTempDir dir;
  writeFile(dir.file("a.txt"), kScript);
  for (const char* option : {"-h", "--help"}) {
    ProgramResult result = runProgram({"a.txt", option}, dir.path());
    EXPECT_EQ(0, result.exitStatus);
    EXPECT_NE(std::string::npos, result.out.find("--no-wait"));
    EXPECT_EQ("", result.err);
  }
  ProgramResult version = runProgram({"--version", "a.txt"}, dir.path());
  EXPECT_EQ(0, version.exitStatus);
  EXPECT_EQ(0u, version.out.find("md2script "));
  EXPECT_EQ(std::string::npos, readFile(dir.file("tris.md2")).find("IDP2"));
}

TEST(Driver, ChoosesTheConversionByTheWholeUpperCasedExtension) {
  ScopedTempDir dir;
  mkdir(dir.file("dir.old").c_str(), 0755);
  struct Case { const char* name; bool compiles; };
  const Case cases[] = {
      {"a.txt", true}, {"b.TXT", true}, {"c.Txt", true}, {"txt", true},
      {"model", false}, {"m.txt.bak", false}, {"m.", false}, {"dir.old/model", false},
      {"m.txt ", false}, {"m.tx", false}, {"m.txtx", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(dir.file(c.name), kScript);
    ProgramResult result = runProgram({"--no-wait", c.name}, dir.path());
    if (c.compiles) {
      EXPECT_EQ(0, result.exitStatus);
      EXPECT_EQ(0u, result.out.find("         ID: IDP2\r\n"));
      EXPECT_EQ("", result.err);
    } else {
      EXPECT_EQ(1, result.exitStatus);
      EXPECT_EQ("Format unsupported\r\n", result.out);
      EXPECT_EQ("", result.err);
    }
  }
}

TEST(Driver, InputProblemsAreReportedOnStandardError) {
  ScopedTempDir dir;
  mkdir(dir.file("folder.txt").c_str(), 0755);
  symlink("nowhere.txt", dir.file("dangling.txt").c_str());
  for (const char* name : {"missing.txt", "folder.txt", "dangling.txt", "/dev/null/x.txt"}) {
    SCOPED_TRACE(name);
    ProgramResult result = runProgram({name, "--no-wait"}, dir.path());
    EXPECT_EQ(1, result.exitStatus);
    EXPECT_EQ("", result.out);
    EXPECT_EQ("md2script: " + std::string(name) + ": no such file, or not a regular file\n", result.err);
  }
}

TEST(Driver, ExtraArgumentsAndAFrameAreIgnoredForScripts) {
  ScopedTempDir dir;
  writeFile(dir.file("a.txt"), kScript);
  ProgramResult result = runProgram({"a.txt", "-1", "extra", "--no-wait", "more"}, dir.path());
  EXPECT_EQ(0, result.exitStatus);
  EXPECT_EQ("", result.err);
  EXPECT_EQ(0u, readFile(dir.file("tris.md2")).find("IDP2"));
}

}  // namespace
