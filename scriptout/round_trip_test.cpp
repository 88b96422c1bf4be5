// The round trip MD2 -> script -> MD2 -> script: the same GL commands and
// texture coordinates, every vertex within one quantisation step, on real
// models, on a model at the engine limits, and through the built program.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "formats/md2_writer.h"
#include "formats/readers.h"
#include "model/gl_commands.h"
#include "platform/status.h"
#include "scriptout/script_writer.h"
#include "tests/model_files.h"
#include "tests/test_support.h"

namespace {


const unsigned char* bytesOf(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

struct Entry {
  double u, v;  // skin pixels
  float position[3];
};
struct Command {
  int32_t count;
  std::vector<Entry> entries;
};

// The commands of a loaded frame, each vertex looked up by its index.
std::vector<Command> commandsOf(const Model& m) {
  std::vector<Command> commands;
  GlCommandWalker walk(m.glCmds);
  for (GlCommand g; walk.next(g);) {
    Command c{g.count, {}};
    for (size_t k = 0; k < g.corners; ++k) {
      const ModelVertex& p = m.frames[0].vertices.at(static_cast<size_t>(g.vertex(k)));
      c.entries.push_back({std::nearbyint(static_cast<double>(m.skinWidth) * g.s(k)),
                           std::nearbyint(static_cast<double>(m.skinHeight) * g.t(k)),
                           {p.x, p.y, p.z}});
    }
    commands.push_back(c);
  }
  return commands;
}

struct RoundTrip {
  Model first, second;   // the original frame and the frame read back
  std::string script1, script2;
  std::string md2;       // the recompiled file
  float scale[3] = {0, 0, 0};  // of the recompiled frame: one quantisation step
};

// Runs the whole trip in memory; the checks are the caller's.
void roundTrip(const std::string& original, RoundTrip& t) {
  ASSERT_EQ(kOk, readMd2FrameBytes(bytesOf(original), original.size(), 0, t.first).status);
  std::vector<std::string> warnings;
  t.script1 = scriptText(t.first, &warnings);
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  Model compiled;
  std::string report;
  ASSERT_EQ(kOk, compileText(t.script1, compiled, report)) << report;
  t.md2 = encodeMd2(compiled, makeMd2Header(compiled));
  const ByteReader file(bytesOf(t.md2), t.md2.size());
  const size_t frame = static_cast<size_t>(readMd2Header(file).ofsFrames);
  for (int a = 0; a < 3; ++a) t.scale[a] = file.f32(frame + 4 * a);
  ASSERT_EQ(kOk, readMd2FrameBytes(bytesOf(t.md2), t.md2.size(), 0, t.second).status);
  t.script2 = scriptText(t.second);
}

// Same commands in the same order, same kinds, lengths and pixels; every
// position within one step of the new frame's scale, plus what the text
// cuts off (seven digits, five decimals; below 1e-4 it is written as 0).
void expectSameFrame(const RoundTrip& t) {
  const std::vector<Command> a = commandsOf(t.first), b = commandsOf(t.second);
  ASSERT_FALSE(a.empty());
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(t.first.skinWidth, t.second.skinWidth);
  EXPECT_EQ(t.first.skinHeight, t.second.skinHeight);
  EXPECT_EQ(t.first.frames[0].name, t.second.frames[0].name);
  size_t bad = 0;
  for (size_t c = 0; c < a.size(); ++c) {
    ASSERT_EQ(a[c].count, b[c].count) << "command " << c;
    for (size_t e = 0; e < a[c].entries.size(); ++e) {
      const Entry &x = a[c].entries[e], &y = b[c].entries[e];
      bool same = x.u == y.u && x.v == y.v;
      for (int k = 0; k < 3; ++k) {
        const double p = x.position[k];
        const double cut = std::fabs(p) < 1e-4 ? 1e-4 : 1e-5 + std::fabs(p) * 1e-6;
        same = same && std::fabs(double{y.position[k]} - p) <= double{t.scale[k]} + cut;
      }
      if (!same && ++bad <= 5) ADD_FAILURE() << "command " << c << " entry " << e << " differs";
    }
  }
  EXPECT_EQ(0u, bad);
}

// The two scripts differ at most in the x y z columns.
void expectSameScriptShape(const std::string& s1, const std::string& s2) {
  size_t p1 = 0, p2 = 0, lines = 0;
  while (p1 < s1.size() && p2 < s2.size()) {
    const size_t e1 = s1.find("\r\n", p1), e2 = s2.find("\r\n", p2);
    std::string l1 = s1.substr(p1, e1 - p1), l2 = s2.substr(p2, e2 - p2);
    if (l1.size() == 48 && l2.size() == 48) {  // vertex lines: keep u and v
      l1 = l1.substr(38);
      l2 = l2.substr(38);
    }
    if (l1 != l2 && ++lines <= 5) ADD_FAILURE() << "line " << l1 << " became " << l2;
    p1 = e1 + 2;
    p2 = e2 + 2;
  }
  EXPECT_EQ(0u, lines);
  EXPECT_EQ(s1.size() - p1, s2.size() - p2);
}

TEST(RoundTrip, KeepsRealModels) {
  const std::vector<std::string> names = realModels();
  if (names.empty()) GTEST_SKIP() << "no MD2 files in " << kRealModelsDir << " (install assimp-testmodels)";
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    RoundTrip t;
    roundTrip(readFile(realModelPath(name)), t);
    expectSameFrame(t);
    expectSameScriptShape(t.script1, t.script2);
  }
}

// The built program on the same files: MD2 -> outscript.txt -> tris.md2 ->
// outscript.txt gives the scripts of the in-memory trip, byte for byte.
TEST(RoundTrip, KeepsRealModelsThroughTheProgram) {
  const std::vector<std::string> names = realModels();
  if (names.empty()) GTEST_SKIP() << "no MD2 files in " << kRealModelsDir << " (install assimp-testmodels)";
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    RoundTrip t;
    roundTrip(readFile(realModelPath(name)), t);
    ScopedTempDir dir;
    ASSERT_EQ(0, runProgram({"--no-wait", realModelPath(name)}, dir.path()).exitStatus);
    EXPECT_EQ(t.script1, readFile(dir.file("outscript.txt")));
    ProgramResult compiled = runProgram({"--no-wait", "outscript.txt"}, dir.path());
    ASSERT_EQ(0, compiled.exitStatus) << compiled.out << compiled.err;
    EXPECT_EQ(t.md2, readFile(dir.file("tris.md2")));
    ASSERT_EQ(0, runProgram({"--no-wait", "tris.md2"}, dir.path()).exitStatus);
    EXPECT_EQ(t.script2, readFile(dir.file("outscript.txt")));
  }
}

// 2048 vertices on a 64 x 32 grid, 31 strips of 128 vertices and 95 fans of
// 4: 4096 triangles and a list of 13171 words.
ModelFixture engineLimitModel() {
  ModelFixture f;
  f.skinWidth = 256;
  f.skinHeight = 128;
  f.skins = {"models/monsters/limit/skin.pcx"};
  FixtureFrame frame;
  frame.scale[0] = 0.5f;
  frame.scale[1] = 0.25f;
  frame.scale[2] = 0.1f;
  frame.translate[0] = -16;
  frame.translate[1] = -32.125f;
  frame.translate[2] = 5;
  frame.name = "limit";
  auto index = [](int i, int j) { return j * 64 + i; };
  for (int j = 0; j < 32; ++j) {
    for (int i = 0; i < 64; ++i) {
      frame.vertices.push_back({static_cast<uint8_t>(i * 4 + 1), static_cast<uint8_t>(j * 8),
                                static_cast<uint8_t>((i * 7 + j * 13) % 256), 0});
    }
  }
  frame.vertices[index(5, 5)].x = 255;  // the x range reaches its last byte
  f.frames = {frame};
  auto entry = [&](int i, int j) { return FixtureCorner{i / 64.0f + 0.7f / 256, j / 32.0f + 0.3f / 128, index(i, j)}; };
  for (int j = 0; j < 31; ++j) {
    FixtureCommand strip{false, {}};
    for (int i = 0; i < 64; ++i) {
      strip.entries.push_back(entry(i, j));
      strip.entries.push_back(entry(i, j + 1));
    }
    f.commands.push_back(strip);
  }
  for (int k = 0; k < 95; ++k) {
    const int i = k % 63, j = k / 63;
    f.commands.push_back({true, {entry(i, j), entry(i + 1, j), entry(i + 1, j + 1), entry(i, j + 1)}});
  }
  return f;
}

TEST(RoundTrip, KeepsAModelAtTheEngineLimits) {
  const ModelFixture f = engineLimitModel();
  RoundTrip t;
  roundTrip(md2File(f), t);
  ASSERT_EQ(13171, t.first.glCmds.size());
  expectSameFrame(t);
  expectSameScriptShape(t.script1, t.script2);
  const Md2Header header = readMd2Header(ByteReader(bytesOf(t.md2), t.md2.size()));
  EXPECT_EQ(2048, header.numVertices);
  EXPECT_EQ(4096, header.numTris);
  EXPECT_EQ(13171, header.numGlCmds);
}

// What a user does: convert, edit one vertex line, compile, and find the
// vertex moved in the new file.
TEST(RoundTrip, CarriesAnEditedVertexIntoTheNewFile) {
  ScopedTempDir dir;
  writeFile(dir.file("model.md2"), md2File(workedExample()));
  ASSERT_EQ(0, runProgram({"--no-wait", "model.md2"}, dir.path()).exitStatus);
  std::string script = readFile(dir.file("outscript.txt"));
  const std::string before = "     12.50000    -3.25000     0.00000    128  32";
  const std::string after = "     20.00000    -3.25000     0.00000    128  32";
  ASSERT_NE(std::string::npos, script.find(before));
  script.replace(script.find(before), before.size(), after);
  writeFile(dir.file("edited.txt"), script);
  ProgramResult compiled = runProgram({"--no-wait", "edited.txt"}, dir.path());
  ASSERT_EQ(0, compiled.exitStatus) << compiled.out;
  Model m;
  ASSERT_EQ(kOk, readMd2Frame(dir.file("tris.md2"), 0, m).status);
  const std::vector<Command> commands = commandsOf(m);
  ASSERT_EQ(1u, commands.size());
  const float step = 20.5f / 255;
  EXPECT_NEAR(20.0, commands[0].entries[0].position[0], step);
  EXPECT_NEAR(1.0, commands[0].entries[1].position[0], step);
  EXPECT_NEAR(-3.25, commands[0].entries[0].position[1], 1e-6);
  EXPECT_EQ("stand01", *m.frames[0].name);
}

}  // namespace
