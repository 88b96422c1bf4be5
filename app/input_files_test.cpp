// Inputs through the built program: each is opened once, without blocking,
// and only a regular file is read; a read error fails the run.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <string>

#include "tests/model_files.h"
#include "tests/test_support.h"

namespace {

const std::string kScript =
    "MetaSkinSize 8 8\nmdlSub a\n{\nglMethod fan\n0 0 0 0 0\n1 0 0 8 0\n0 1 0 0 8\n}\n";

// The trace's lines that name `name` in quotes.
std::vector<std::string> linesNaming(const std::string& trace, const std::string& name) {
  std::vector<std::string> lines;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);) {
    if (line.find("\"" + name + "\"") != std::string::npos && line.compare(0, 6, "execve") != 0) {
      lines.push_back(line);
    }
  }
  return lines;
}

void writeInputs(const ScopedTempDir& dir) {
  writeFile(dir.file("a.txt"), kScript);
  writeFile(dir.file("m.md2"), md2File(workedExample()));
  writeFile(dir.file("m.mdx"), mdxFile(workedExample()));
}

TEST(InputFiles, EachInputIsOpenedOnceWithoutBlockingAndNeverLookedUpAgain) {
  if (!straceAvailable()) GTEST_SKIP() << "strace is not installed";
  for (const char* input : {"a.txt", "m.md2", "m.mdx"}) {
    SCOPED_TRACE(input);
    ScopedTempDir dir;
    writeInputs(dir);
    ASSERT_EQ(0, runUnderStrace("-e trace=%file", {"--no-wait", input}, dir.path()));
    const std::vector<std::string> lines = linesNaming(readFile(dir.file("trace")), input);
    ASSERT_EQ(1u, lines.size()) << testing::PrintToString(lines);
    EXPECT_EQ(0u, lines[0].find("openat(")) << lines[0];
    EXPECT_NE(std::string::npos, lines[0].find("O_NONBLOCK")) << lines[0];
  }
}

TEST(InputFiles, AReadErrorFailsTheRunAndWritesNothing) {
  struct Case {
    const char* input;
    const char* target;  // a symbolic link to it, or null for a model file
    const char* inject;  // strace fault injection, or null
  };
  const Case cases[] = {
      // /proc/self/mem is a regular file of length 0 that fails to read at 0.
      {"mem.md2", "/proc/self/mem", nullptr},
      {"mem.mdx", "/proc/self/mem", nullptr},
      {"m.md2", nullptr, "pread64:error=EIO:when=2"},
      {"m.mdx", nullptr, "pread64:error=EIO:when=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    ScopedTempDir dir;
    writeInputs(dir);
    if (c.target) {
      ASSERT_EQ(0, symlink(c.target, dir.file(c.input).c_str()));
    }
    std::string err;
    int status;
    if (c.inject) {
      if (!straceAvailable()) continue;
      // -P: only the model's own reads count, not the dynamic loader's.
      status = runUnderStrace("-P '" + dir.file(c.input) + "' -e trace=pread64 -e inject=" + c.inject,
                              {"--no-wait", c.input}, dir.path());
      err = readFile(dir.file("err"));
    } else {
      const ProgramResult result = runProgram({"--no-wait", c.input}, dir.path());
      status = result.exitStatus;
      err = result.err;
    }
    EXPECT_EQ(1, status);
    EXPECT_EQ("md2script: " + std::string(c.input) + ": read error: Input/output error\n", err);
    EXPECT_EQ("", readFile(dir.file("outscript.txt")));
  }
}

// Several scripts compiled into one model: a read error in any of them is
// told with the system's text too.
TEST(InputFiles, AReadErrorInOneOfSeveralScriptsFailsTheRun) {
  if (!straceAvailable()) GTEST_SKIP() << "strace is not installed";
  ScopedTempDir dir;
  writeFile(dir.file("a.txt"), kScript);
  writeFile(dir.file("b.txt"), kScript);
  // -f: the scripts are read on worker threads.
  const int status = runUnderStrace("-f -P '" + dir.file("b.txt") + "' -e trace=read -e inject=read:error=EIO",
                                    {"--no-wait", "a.txt", "b.txt"}, dir.path());
  EXPECT_EQ(1, status);
  EXPECT_EQ("md2script: b.txt: read error: Input/output error\n", readFile(dir.file("err")));
  EXPECT_EQ("", readFile(dir.file("tris.md2")));
}

TEST(InputFiles, OnlyARegularFileIsRead) {
  for (const char* input : {"fifo.txt", "fifo.md2", "null.md2", "dir.mdx"}) {
    SCOPED_TRACE(input);
    ScopedTempDir dir;
    mkfifo(dir.file("fifo.txt").c_str(), 0644);
    mkfifo(dir.file("fifo.md2").c_str(), 0644);
    symlink("/dev/null", dir.file("null.md2").c_str());
    mkdir(dir.file("dir.mdx").c_str(), 0755);
    const ProgramResult result = runProgram({"--no-wait", input}, dir.path());
    EXPECT_EQ(1, result.exitStatus);
    EXPECT_EQ("md2script: " + std::string(input) + ": no such file, or not a regular file\n", result.err);
  }
}

}  // namespace
