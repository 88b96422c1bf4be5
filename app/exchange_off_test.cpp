// A build without tinygltf and tinyobjloader: it configures saying glTF and
// OBJ are off, converts MD2 and scripts as any build does, and a glTF or
// OBJ output says they are off.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/test_support.h"

namespace {

// Single quotes keep the shell from splitting or expanding a path; the text must hold no single
// quote itself.
std::string quoted(const std::string& text) { return "'" + text + "'"; }

// The result is -1 when the command could not be started or was ended by a signal, which no exit
// status can equal.
int shell(const std::string& command) {
  const int raw = std::system(command.c_str());
  return raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

TEST(ExchangeOff, BuildWithoutTheLibrariesConvertsAndSaysSo) {
  ScopedTempDir build;
  const std::string log = build.file("build.log");
  ASSERT_EQ(0, shell(quoted(MD2SCRIPT_CMAKE) + " -S " + quoted(MD2SCRIPT_SOURCE_DIR) + " -B " +
                     quoted(build.path()) +
                     " -DMD2SCRIPT_EXCHANGE=OFF -DMD2SCRIPT_TESTS=OFF -DCMAKE_BUILD_TYPE=Release >" + quoted(log) +
                     " 2>&1"))
      << readFile(log);
  // This has to be read before the build step, which writes its output over the same log.
  EXPECT_NE(std::string::npos, readFile(log).find("glTF and OBJ: off (MD2SCRIPT_EXCHANGE=OFF)")) << readFile(log);
  ASSERT_EQ(0, shell(quoted(MD2SCRIPT_CMAKE) + " --build " + quoted(build.path()) + " --target md2script -j4 >" +
                     quoted(log) + " 2>&1"))
      << readFile(log);
  const std::string program = build.file("md2script");

  ScopedTempDir work, reference;
  const std::string example = MD2SCRIPT_SOURCE_DIR "/examples/box.txt";
  // The output lands in the current directory, so each program runs in a directory of its own and
  // the two box.md2 files can be compared.
  ASSERT_EQ(0, shell("cd " + quoted(work.path()) + " && " + quoted(program) + " --no-wait " + quoted(example) +
                     " >/dev/null"));
  ASSERT_EQ(0, runProgram({"--no-wait", example}, reference.path()).exitStatus);
  EXPECT_EQ(readFile(reference.file("box.md2")), readFile(work.file("box.md2")));
  // The comparison above would also hold for two empty files, so this makes sure there was
  // something to compare.
  EXPECT_FALSE(readFile(work.file("box.md2")).empty());

  for (const char* output : {"box.glb", "box.gltf", "box.obj"}) {
    SCOPED_TRACE(output);
    // The redirection follows the cd, so err is created in the work directory and replaced on each
    // turn.
    const int status = shell("cd " + quoted(work.path()) + " && " + quoted(program) + " --no-wait " +
                             quoted(example) + " -o " + output + " 2>err");
    EXPECT_EQ(1, status);
    EXPECT_EQ("md2script: glTF and OBJ are off: this md2script was built without tinygltf and tinyobjloader (install "
              "libtinygltf-dev, nlohmann-json3-dev and libtinyobjloader-dev, then build it again)\n",
              readFile(work.file("err")));
    EXPECT_EQ("", readFile(work.file(output)));
  }
}

}  // namespace
