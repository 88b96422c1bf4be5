// A build without the picture libraries: it configures saying pictures are
// off, converts as any build does, and --preview and --uv say they are off.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/test_support.h"

namespace {

// Single quotes make the shell take spaces, `$` and the like literally; the text must hold no
// single quote of its own, which would end the quoting early.
std::string quoted(const std::string& text) { return "'" + text + "'"; }

// Gives the command's own exit status, decoded from the wait status that system() returns (exit 1
// arrives as 256 on Linux), or -1 if it could not be started or was ended by a signal.
int shell(const std::string& command) {
  const int raw = std::system(command.c_str());
  return raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

TEST(PicturesOff, BuildWithoutThemConvertsAndSaysSo) {
  ScopedTempDir build;
  const std::string log = build.file("build.log");
  const std::string configure = quoted(MD2SCRIPT_CMAKE) + " -S " + quoted(MD2SCRIPT_SOURCE_DIR) + " -B " +
                                quoted(build.path()) +
                                " -DMD2SCRIPT_PICTURES=OFF -DMD2SCRIPT_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >" +
                                quoted(log) + " 2>&1";
  ASSERT_EQ(0, shell(configure)) << readFile(log);
  // Checked before the build step, whose `>` empties the same log.
  EXPECT_NE(std::string::npos, readFile(log).find("Pictures (--preview, --uv): off")) << readFile(log);
  ASSERT_EQ(0, shell(quoted(MD2SCRIPT_CMAKE) + " --build " + quoted(build.path()) + " --target md2script -j4 >" +
                     quoted(log) + " 2>&1"))
      << readFile(log);
  const std::string program = build.file("md2script");

  // Both runs write box.md2 into their current directory, so each gets its own and the two results
  // can be compared.
  ScopedTempDir work, reference;
  const std::string example = MD2SCRIPT_SOURCE_DIR "/examples/box.txt";
  ASSERT_EQ(0, shell("cd " + quoted(work.path()) + " && " + quoted(program) + " --no-wait " + quoted(example) +
                     " >/dev/null"));
  ASSERT_EQ(0, runProgram({"--no-wait", example}, reference.path()).exitStatus);
  EXPECT_EQ(readFile(reference.file("box.md2")), readFile(work.file("box.md2")));

  for (const char* option : {"--preview", "--uv"}) {
    SCOPED_TRACE(option);
    // `2>err` starts the file afresh each round, so the exact comparison below sees this option's
    // message alone.
    const int status = shell("cd " + quoted(work.path()) + " && " + quoted(program) + " --no-wait " + option +
                             " p.png " + quoted(example) + " 2>err");
    // A failed run, not the 2 of a usage error: the options are still recognised.
    EXPECT_EQ(1, status);
    EXPECT_EQ("md2script: pictures are off: this md2script was built without zlib (install zlib1g-dev and "
              "libstb-dev, then build it again)\n",
              readFile(work.file("err")));
    EXPECT_EQ("", readFile(work.file("p.png")));
  }
}

}  // namespace
