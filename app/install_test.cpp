// `cmake --install` into a fresh prefix: the program, its manual page, the
// language reference and the examples land there, and the installed program
// runs on its own. A configure step without GoogleTest still builds it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/test_support.h"

namespace {

struct Shell {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs `command` with /bin/sh in `dir`, stdin from /dev/null.
Shell runShell(const std::string& command, const ScopedTempDir& dir) {
  const std::string full = "cd '" + dir.path() + "' && " + command + " </dev/null >'" +
                           dir.file(".out") + "' 2>'" + dir.file(".err") + "'";
  Shell shell;
  const int raw = std::system(full.c_str());
  shell.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  shell.out = readFile(dir.file(".out"));
  shell.err = readFile(dir.file(".err"));
  return shell;
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

TEST(Install, InstalledProgramAndManualPageWork) {
  ScopedTempDir prefix;
  Shell install = runShell(quoted(MD2SCRIPT_CMAKE) + " --install " + quoted(MD2SCRIPT_BUILD_DIR) +
                               " --prefix " + quoted(prefix.path()),
                           prefix);
  ASSERT_EQ(0, install.status) << install.out << install.err;

  const std::string program = prefix.path() + "/" MD2SCRIPT_INSTALL_BINDIR "/md2script";
  const std::string manual = prefix.path() + "/" MD2SCRIPT_INSTALL_MANDIR "/man1/md2script.1";
  struct stat info {};
  ASSERT_EQ(0, stat(program.c_str(), &info)) << program;
  EXPECT_TRUE(info.st_mode & S_IXUSR);
  EXPECT_EQ(readFile(MD2SCRIPT_SOURCE_DIR "/md2script.1"), readFile(manual));
  const std::string docs = prefix.path() + "/" MD2SCRIPT_INSTALL_DOCDIR;
  EXPECT_EQ(readFile(MD2SCRIPT_SOURCE_DIR "/docs/script-language.md"), readFile(docs + "/script-language.md"));
  for (const char* example : {"box.txt", "cart.txt", "cylinder.txt", "pillars.txt"}) {
    EXPECT_EQ(readFile(std::string(MD2SCRIPT_SOURCE_DIR "/examples/") + example),
              readFile(docs + "/examples/" + example))
        << example;
  }

  ScopedTempDir work;
  Shell version = runShell(quoted(program) + " --version", work);
  EXPECT_EQ(0, version.status);
  EXPECT_EQ("md2script 1.0.0\n", version.out);

  // The installed program compiles an example to the same file as the
  // built one.
  const std::string example = MD2SCRIPT_SOURCE_DIR "/examples/box.txt";
  Shell compiled = runShell(quoted(program) + " --no-wait " + quoted(example), work);
  EXPECT_EQ(0, compiled.status) << compiled.err;
  EXPECT_EQ("", compiled.err);
  ScopedTempDir reference;
  ProgramResult built = runProgram({"--no-wait", example}, reference.path());
  ASSERT_EQ(0, built.exitStatus);
  EXPECT_EQ(built.out, compiled.out);
  const std::string bytes = readFile(work.file("box.md2"));
  EXPECT_EQ(712u, bytes.size());
  EXPECT_EQ(readFile(reference.file("box.md2")), bytes);

  // The manual page is well-formed roff, where groff is at hand to say so.
  if (std::system("command -v groff >/dev/null 2>&1") == 0) {
    Shell lint = runShell("groff -man -ww -z " + quoted(manual), work);
    EXPECT_EQ(0, lint.status);
    EXPECT_EQ("", lint.err);
  }
}

// The README's first command on a machine with only cmake and a compiler:
// the configure step says the tests are skipped, the build type defaults to
// Release, and the program builds and runs.
TEST(Install, WithoutGoogleTestTheProgramStillBuilds) {
  ScopedTempDir build;
  Shell configure = runShell(quoted(MD2SCRIPT_CMAKE) + " -S " + quoted(MD2SCRIPT_SOURCE_DIR) + " -B " +
                                 quoted(build.path()) + " -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON",
                             build);
  ASSERT_EQ(0, configure.status) << configure.out << configure.err;
  EXPECT_NE(std::string::npos, configure.out.find("GoogleTest not found (install libgtest-dev): the tests are skipped"))
      << configure.out;
  EXPECT_NE(std::string::npos, readFile(build.file("CMakeCache.txt")).find("CMAKE_BUILD_TYPE:STRING=Release\n"));
  Shell make = runShell(quoted(MD2SCRIPT_CMAKE) + " --build " + quoted(build.path()) + " --target md2script -j4", build);
  ASSERT_EQ(0, make.status) << make.out << make.err;
  Shell version = runShell(quoted(build.file("md2script")) + " --version", build);
  EXPECT_EQ(0, version.status);
  EXPECT_EQ("md2script 1.0.0\n", version.out);
}

}  // namespace
