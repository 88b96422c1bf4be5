// glTF and OBJ models through the program: what each output form writes,
// usage errors, nothing written on a failure, and every glTF and OBJ file
// of Assimp's test models converted or refused with one line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "check/model_check.h"
#include "exchange/gltf_fixture.h"
#include "formats/readers.h"
#include "platform/lines.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

// A triangle, flat along no axis, that turns about glTF's Y over one second.
std::string turningTriangle() {
  GltfFixture f;
  const int node = f.meshNode({{"attributes", {{"POSITION", f.floats({0, 0, 0, 1, 0, 1, 0, 1, 0}, "VEC3")}}}});
  const float h = 0.70710678f;
  f.channel("turn", node, "rotation", {0, 1}, {0, 0, 0, 1, 0, h, 0, h}, "VEC4");
  return f.glb();
}

TEST(ImportCommand, AGlbBecomesAnMd2FileOfEveryFrameCheckedAsWritten) {
  ScopedTempDir dir;
  writeFile(dir.file("t.glb"), turningTriangle());
  ProgramResult r = runProgram({"--no-wait", "t.glb", "-o", "t.md2", "--skin-size", "64", "32", "--skin", "t.pcx"},
                               dir.path());
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_NE(r.out.find("numFrames: 11"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "");  // a sound model: no finding, no warning
  Model model;
  ASSERT_TRUE(readMd2Frames(dir.file("t.md2"), model).ok());
  EXPECT_EQ(model.frames.size(), 11u);
  EXPECT_EQ(*model.frames[10].name, "turn11");
  EXPECT_EQ(model.skinWidth, 64);
  EXPECT_EQ(skinNameText(model, 0), "t.pcx");

  // Without -o: "tris.md2"; with --fps, frames at that rate.
  r = runProgram({"--no-wait", "t.glb", "--fps", "4"}, dir.path());
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  ASSERT_TRUE(readMd2Frames(dir.file("tris.md2"), model).ok());
  EXPECT_EQ(model.frames.size(), 5u);
  EXPECT_NE(r.err.find("warning: t.glb: no texture"), std::string::npos) << r.err;
}

TEST(ImportCommand, ScriptsOfOneOrEveryFrame) {
  ScopedTempDir dir;
  writeFile(dir.file("t.glb"), turningTriangle());
  ProgramResult r = runProgram({"--no-wait", "t.glb", "-o", "t.txt"}, dir.path());
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_NE(readFile(dir.file("t.txt")).find("MetaFrameName turn01"), std::string::npos);
  EXPECT_NE(r.err.find("the first of 11 frames written as a script"), std::string::npos) << r.err;

  // FRAME picks the frame by the rule an MD2 input's follows: a number
  // (rounded, ties to even) or a frame's name; after an OBJ sequence too.
  writeFile(dir.file("a.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  writeFile(dir.file("b.obj"), "v 0 0 0\nv 3 0 0\nv 0 1 0\nf 1 2 3\n");
  const struct {
    std::vector<std::string> inputs;
    const char* frame;
    const char* name;  // the script's frame name
  } chosen[] = {
      {{"t.glb"}, "4", "turn05"},
      {{"t.glb"}, "2.5", "turn03"},
      {{"t.glb"}, "turn09", "turn09"},
      {{"a.obj", "b.obj"}, "1", "b"},
      {{"a.obj", "b.obj"}, "a", "a"},
  };
  for (const auto& c : chosen) {
    std::vector<std::string> arguments = {"--no-wait", "-o", "f.txt"};
    arguments.insert(arguments.end(), c.inputs.begin(), c.inputs.end());
    arguments.push_back(c.frame);
    r = runProgram(arguments, dir.path());
    ASSERT_EQ(r.exitStatus, 0) << c.frame << " " << r.err;
    const std::string text = readFile(dir.file("f.txt"));
    EXPECT_NE(text.find(std::string("MetaFrameName ") + c.name + "\r\n"), std::string::npos) << c.frame;
    EXPECT_EQ(r.err.find("the first of"), std::string::npos) << r.err;
  }
  // The chosen frame's positions: b.obj's vertex at x = 3 in frame 1 only.
  EXPECT_EQ(readFile(dir.file("f.txt")).find(" 3.00000 "), std::string::npos);
  r = runProgram({"--no-wait", "-o", "f.txt", "a.obj", "b.obj", "1"}, dir.path());
  EXPECT_NE(readFile(dir.file("f.txt")).find(" 3.00000 "), std::string::npos) << readFile(dir.file("f.txt"));
  // A frame the model lacks: one line, as for an MD2 input, nothing written.
  r = runProgram({"--no-wait", "-o", "g.txt", "t.glb", "11"}, dir.path());
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_NE(r.err.find("md2script: t.glb: frame 11 out of range, file has 11 frames (0-10)" + std::string(kSystemLineEnd)),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(dir.file("g.txt")));

  r = runProgram({"--no-wait", "--all-frames", "t.glb", "-o", "frames"}, dir.path());
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir.file("frames/000_turn01.txt")));
  EXPECT_TRUE(fs::exists(dir.file("frames/010_turn11.txt")));
  // The scripts compile back into the same frames.
  std::vector<std::string> arguments = {"--no-wait", "-o", "back.md2"};
  for (int i = 0; i < 11; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "frames/%03d_turn%02d.txt", i, i + 1);
    arguments.push_back(name);
  }
  r = runProgram(arguments, dir.path());
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  Model a, b;
  ASSERT_TRUE(readMd2Frames(dir.file("back.md2"), b).ok());
  r = runProgram({"--no-wait", "t.glb", "-o", "t.md2"}, dir.path());
  ASSERT_TRUE(readMd2Frames(dir.file("t.md2"), a).ok());
  ASSERT_EQ(a.frames.size(), b.frames.size());
  for (size_t f = 0; f < a.frames.size(); ++f) {
    for (size_t v = 0; v < a.vertexCount(); ++v) {
      EXPECT_NEAR(a.frames[f].vertices[v].x, b.frames[f].vertices[v].x, 1e-3) << f;
      EXPECT_NEAR(a.frames[f].vertices[v].y, b.frames[f].vertices[v].y, 1e-3) << f;
    }
  }
}

TEST(ImportCommand, UsageErrorsAndFailuresWriteNothing) {
  ScopedTempDir dir;
  writeFile(dir.file("t.glb"), turningTriangle());
  writeFile(dir.file("cut.glb"), turningTriangle().substr(0, 100));
  writeFile(dir.file("a.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  writeFile(dir.file("b.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nf 1 2 3\nf 2 4 3\n");
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* err;  // the start of standard error
  } cases[] = {
      {{"t.glb", "--fps", "0"}, 2, "md2script: --fps takes a number of frames a second above 0"},
      {{"t.glb", "--skin-size", "64"}, 2, "md2script: option \"--skin-size\" needs W H"},
      {{"t.glb", "--skin-size", "64", "0"}, 2, "md2script: --skin-size takes a width and a height from 1 to 65535"},
      {{"a.obj", "--mesh", "x"}, 2, "md2script: --mesh picks a mesh of a glTF model"},
      {{"t.glb", "--report"}, 2, "md2script: --report does nothing when converting a glTF or OBJ model"},
      {{"cut.glb"}, 1, "md2script: cut.glb: "},
      {{"a.obj", "b.obj"}, 1, "md2script: b.obj: 2 triangles where a.obj has 1\n"},
      {{"t.glb", "--mesh", "none"}, 1, "md2script: t.glb: no mesh named \"none\" in the scene (meshes: \"mesh\")\n"},
      {{"--all-frames", "m.md2", "--fps", "5"}, 2, "md2script: --all-frames and --fps cannot be combined"},
      {{"t.glb", "3"}, 2, "md2script: FRAME chooses the frame written as a script (-o OUT.txt)"},
      {{"--all-frames", "t.glb", "3"}, 2, "md2script: --all-frames takes no FRAME"},
      {{"a.obj", "7", "b.obj"}, 2, "md2script: unexpected argument \"b.obj\" after the frame"},
      // An output of another format's extension would hold MD2 bytes.
      {{"t.glb", "-o", "out.glb"}, 2,
       "md2script: -o out.glb: a glTF or OBJ model becomes an MD2 file (-o OUT.md2) or a script (-o OUT.txt)"},
      {{"a.obj", "-o", "out.obj"}, 2, "md2script: -o out.obj: a glTF or OBJ model becomes an MD2 file"},
      {{"t.glb", "-o", "out.md2.bak"}, 2, "md2script: -o out.md2.bak: a glTF or OBJ model becomes an MD2 file"},
  };
  for (const Case& c : cases) {
    // -o out.md2 unless the case names its own output.
    const bool named = std::find(c.arguments.begin(), c.arguments.end(), "-o") != c.arguments.end();
    std::vector<std::string> arguments = {"--no-wait"};
    if (!named) arguments.insert(arguments.end(), {"-o", "out.md2"});
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const ProgramResult r = runProgram(arguments, dir.path());
    // A whole line ends with the system's line end.
    std::string err = c.err;
    if (!err.empty() && err.back() == '\n') err.replace(err.size() - 1, 1, kSystemLineEnd);
    EXPECT_EQ(r.exitStatus, c.status) << c.arguments.front() << " " << r.err;
    EXPECT_EQ(r.err.rfind(err, 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(fs::exists(dir.file("out.md2"))) << c.arguments.front();
  }
  for (const char* name : {"out.glb", "out.obj", "out.md2.bak"}) EXPECT_FALSE(fs::exists(dir.file(name))) << name;
}

// Every glTF and OBJ file of Assimp's test models: converted into an MD2
// file this program reads back, or refused with one line naming the file;
// never a crash. Some are named with what they must give.
TEST(ImportCommand, AssimpTestModelsConvertOrAreRefusedWithOneLine) {
  const fs::path root = "/usr/share/assimp/models";
  if (!fs::is_directory(root / "glTF2")) GTEST_SKIP() << "assimp-testmodels is not installed";
  const std::map<std::string, std::string> expected = {
      {"AnimatedMorphCube.gltf", "ok"},
      {"simple_skin.gltf", "ok"},
      {"BoxTextured.glb", "ok"},
      {"Mesh_PrimitiveMode_00.gltf", "no triangles"},  // points
      {"Mesh_PrimitiveMode_04.gltf", "ok"},  // a strip
      {"Mesh_PrimitiveMode_05.gltf", "ok"},  // a fan
      {"Mesh_PrimitiveMode_06.gltf", "ok"},  // triangles
      {"Mesh_PrimitiveMode_08.gltf", "no triangles"},  // lines, with indices
      {"Mesh_PrimitiveMode_11.gltf", "ok"},  // a strip, with indices
      {"Mesh_PrimitiveMode_12.gltf", "ok"},  // a fan, with indices
      {"IndexOutOfRange.gltf", "index 255 out of range"},
      {"AllIndicesOutOfRange.gltf", "out of range"},
      {"BoxWithInfinites.glb", "not finite"},
      {"RecursiveNodes.gltf", "its own ancestor"},
      {"spider.obj", "ok"},
      {"box.obj", "ok"},
      {"empty.obj", "no faces"},
  };
  ScopedTempDir dir;
  size_t converted = 0, refused = 0, named = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string extension = entry.path().extension().string();
    if (extension != ".gltf" && extension != ".glb" && extension != ".obj") continue;
    if (entry.path().generic_string().find("/glTF/") != std::string::npos) continue;  // glTF 1.0, below
    // With forward slashes on every system, as the program is given it.
    const std::string file = entry.path().generic_string();
    SCOPED_TRACE(file);
    fs::remove(dir.file("out.md2"));
    const ProgramResult r = runProgram({"--no-wait", file, "-o", "out.md2"}, dir.path());
    ASSERT_TRUE(r.exitStatus == 0 || r.exitStatus == 1) << r.exitStatus << " " << r.err;
    const auto want = expected.find(entry.path().filename().string());
    if (r.exitStatus == 0) {
      ++converted;
      Model model;
      EXPECT_TRUE(readMd2Frames(dir.file("out.md2"), model).ok());
    } else {
      ++refused;
      EXPECT_FALSE(fs::exists(dir.file("out.md2")));
      // Warnings may come first; the failure is the last line, one line.
      const std::string last = r.err.substr(r.err.rfind('\n', r.err.size() - 2) + 1);
      EXPECT_EQ(last.rfind("md2script: " + file + ": ", 0), 0u) << r.err;
    }
    if (want != expected.end()) {
      ++named;
      if (want->second == "ok") {
        EXPECT_EQ(r.exitStatus, 0) << r.err;
      } else {
        EXPECT_EQ(r.exitStatus, 1);
        EXPECT_NE(r.err.find(want->second), std::string::npos) << r.err;
      }
    }
  }
  EXPECT_EQ(named, expected.size());
  EXPECT_GT(converted, 20u);
  EXPECT_GT(refused, 5u);
  // glTF 1.0 files are refused as such.
  const ProgramResult old = runProgram({"--no-wait", (root / "glTF/TwoBoxes/TwoBoxes.gltf").string()}, dir.path());
  EXPECT_EQ(old.exitStatus, 1);
}

}  // namespace
