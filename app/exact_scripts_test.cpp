// Exact scripts through the built program: every frame out and back gives
// the model's own bytes, and an edit changes only what it touches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/exact_conversion.h"
#include "formats/md2_layout.h"
#include "platform/lines.h"
#include "tests/test_support.h"

namespace {

// A model made with the conventions of Quake II's own model compiler:
// texture coordinates at pixel centres, a triangle block in an order and
// rotation of its own, an st entry no corner carries, vertices 3 and 4 at
// one position with two normals (4 drawn, 3 used by nothing), and grids
// that are not tight around the positions. Two frames; frame 1 moves
// vertex 1.
std::string qdataModel() {
  std::string out;
  auto i32 = [&](int32_t v) {
    for (int b = 0; b < 4; ++b) out.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * b)) & 0xFF));
  };
  auto i16 = [&](int v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
  };
  auto f32 = [&](float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    i32(static_cast<int32_t>(bits));
  };
  const int st[5][2] = {{1, 1}, {6, 1}, {6, 6}, {1, 6}, {7, 7}};
  const int tris[2][6] = {{2, 0, 4, 2, 0, 3}, {0, 1, 2, 0, 1, 2}};
  struct Corner {
    int vertex, st;
  };
  const Corner fans[2][3] = {{{0, 0}, {1, 1}, {2, 2}}, {{0, 0}, {2, 2}, {4, 3}}};
  const int frames = 2, vertices = 5, glWords = 2 * (1 + 3 * 3) + 1;
  const int frameSize = 40 + 4 * vertices;
  const int ofsSt = 68 + 64, ofsTris = ofsSt + 4 * 5, ofsFrames = ofsTris + 12 * 2;
  const int ofsGl = ofsFrames + frameSize * frames, ofsEnd = ofsGl + 4 * glWords;
  for (int word : {kMd2Ident, kMd2Version, 8, 8, frameSize, 1, vertices, 5, 2, glWords, frames, 68, ofsSt, ofsTris,
                   ofsFrames, ofsGl, ofsEnd}) {
    i32(word);
  }
  std::string skin = "models/q/skin.pcx";
  skin.resize(64, '\0');
  out += skin;
  for (const auto& p : st) i16(p[0]), i16(p[1]);
  for (const auto& t : tris) {
    for (int k = 0; k < 6; ++k) i16(t[k]);
  }
  const unsigned char bytes[frames][vertices][4] = {
      {{10, 10, 10, 1}, {20, 10, 10, 2}, {20, 20, 10, 3}, {10, 20, 10, 4}, {10, 20, 10, 7}},
      {{10, 10, 10, 1}, {30, 10, 12, 2}, {20, 20, 10, 3}, {10, 20, 10, 4}, {10, 20, 10, 7}}};
  for (int f = 0; f < frames; ++f) {
    for (float s : {0.5f, 0.25f, 0.125f}) f32(s);
    for (float t : {-1.0f, -2.0f, 0.5f}) f32(t);
    std::string name = f == 0 ? "stand01" : "run01";
    name.resize(16, '\0');
    out += name;
    for (const auto& v : bytes[f]) out.append(reinterpret_cast<const char*>(v), 4);
  }
  for (const auto& fan : fans) {
    i32(-3);
    for (const Corner& c : fan) {
      f32((st[c.st][0] + 0.5f) / 8);
      f32((st[c.st][1] + 0.5f) / 8);
      i32(c.vertex);
    }
  }
  i32(0);
  return out;
}

// The blocks of an MD2 file by name, for comparing two files block by
// block.
struct Blocks {
  std::string counts, skins, st, tris, frames, gl;
};

Blocks blocksOf(const std::string& file) {
  const Md2Header h = readMd2Header(ByteReader(reinterpret_cast<const unsigned char*>(file.data()), file.size()));
  auto part = [&](int32_t offset, int64_t size) {
    return offset >= 0 && size >= 0 && static_cast<size_t>(offset) + static_cast<size_t>(size) <= file.size()
               ? file.substr(static_cast<size_t>(offset), static_cast<size_t>(size))
               : std::string("(outside the file)");
  };
  Blocks b;
  b.counts = file.substr(8, 36);  // skin size, frame size and counts
  b.skins = part(h.ofsSkins, 64 * h.numSkins);
  b.st = part(h.ofsSt, 4 * h.numSt);
  b.tris = part(h.ofsTris, 12 * h.numTris);
  b.frames = part(h.ofsFrames, int64_t{h.frameSize} * h.numFrames);
  b.gl = part(h.ofsGlCmds, 4 * int64_t{h.numGlCmds});
  return b;
}

// Every frame out as exact scripts, then all of them back into one model.
ProgramResult roundTrip(const std::string& dir, const std::string& model, const std::string& back) {
  ProgramResult out = runProgram({"--no-wait", "--all-frames", "--exact", "-o", "frames", model}, dir);
  EXPECT_EQ(0, out.exitStatus) << out.err;
  std::vector<std::string> scripts;
  for (const auto& entry : std::filesystem::directory_iterator(dir + "/frames")) {
    scripts.push_back("frames/" + entry.path().filename().string());
  }
  std::sort(scripts.begin(), scripts.end());
  std::vector<std::string> arguments = {"--no-wait", "-o", back};
  arguments.insert(arguments.end(), scripts.begin(), scripts.end());
  return runProgram(arguments, dir);
}

TEST(ExactScripts, EveryFrameOutAndBackGivesTheSameFile) {
  std::vector<std::string> models;
  for (const std::string& name : realModels()) models.push_back(realModelPath(name));
  ScopedTempDir fixtureDir;
  writeFile(fixtureDir.file("qdata.md2"), qdataModel());
  models.push_back(fixtureDir.file("qdata.md2"));
  ASSERT_GE(models.size(), 1u);
  for (const std::string& model : models) {
    SCOPED_TRACE(model);
    ScopedTempDir dir;
    const ProgramResult back = roundTrip(dir.path(), model, "back.md2");
    ASSERT_EQ(0, back.exitStatus) << back.err;
    EXPECT_EQ("", back.err);
    EXPECT_TRUE(readFile(model) == readFile(dir.file("back.md2"))) << "the files differ";
  }
}

TEST(ExactScripts, OneFrameOutAndBackGivesThatFramesBlocks) {
  ScopedTempDir dir;
  const std::string model = qdataModel();
  writeFile(dir.file("q.md2"), model);
  const ProgramResult out = runProgram({"--no-wait", "--exact", "q.md2", "run01"}, dir.path());
  ASSERT_EQ(0, out.exitStatus) << out.err;
  const std::string script = readFile(dir.file("outscript.txt"));
  for (const char* line : {"MetaPixelCentres\r\n", "MetaGrid 0.5 0.25 0.125 -1 -2 0.5\r\n", "MetaVertex 3 10 20 10 4\r\n",
                           "MetaSt 4 7 7\r\n", "MetaTriangle 2 0 4 2 0 3\r\n"}) {
    EXPECT_NE(std::string::npos, script.find(line)) << line;
  }
  const ProgramResult compiled = runProgram({"--no-wait", "-o", "one.md2", "outscript.txt"}, dir.path());
  ASSERT_EQ(0, compiled.exitStatus) << compiled.err;
  const Blocks original = blocksOf(model), one = blocksOf(readFile(dir.file("one.md2")));
  EXPECT_EQ(original.skins, one.skins);
  EXPECT_EQ(original.st, one.st);
  EXPECT_EQ(original.tris, one.tris);
  EXPECT_EQ(original.gl, one.gl);
  EXPECT_EQ(original.frames.substr(60, 60), one.frames);  // frame 1's record
}

// One edit of frame 0's script each: what it changes in the compiled
// model, and every block it must leave as it was.
TEST(ExactScripts, AnEditChangesOnlyWhatItTouches) {
  struct Edit {
    const char* what;
    const char* from;  // a line of the script
    const char* to;
    bool refused;
    const char* message;  // part of standard error
    // Bytes of frame 0's record (from its start) that may change; the
    // other blocks and frames stay byte for byte unless listed.
    std::vector<size_t> frameBytes;
    bool stChanges, glChanges, gridChanges;
    // The same edit in frame 1's script, for what every frame shares.
    const char* from1 = nullptr;
    const char* to1 = nullptr;
  };
  // Frame 0 of the fixture: vertex 1 at bytes 20 10 10 (4.5 0.5 1.75 on its
  // grid), its corner at skin pixels 6 1.
  const Edit edits[] = {
      {"a moved vertex", "      9.00000     0.50000     1.75000      6   1      1     1",
       "      9.00000     0.75000     1.75000      6   1      1     1", false, "",
       // vertex 1's y byte, and the normals of its triangle's vertices 0 1 2
       {40 + 4 * 1 + 1, 40 + 4 * 0 + 3, 40 + 4 * 1 + 3, 40 + 4 * 2 + 3}, false, false, false},
      {"a moved corner pixel", "      9.00000     0.50000     1.75000      6   1      1     1",
       "      9.00000     0.50000     1.75000      5   1      1     1", false, "", {}, true, true, false,
       "     14.00000     0.50000     2.00000      6   1      1     1",
       "     14.00000     0.50000     2.00000      5   1      1     1"},
      {"one of a split pair moved apart", "      4.00000     3.00000     1.75000      1   6      4     3",
       "      4.00000     3.25000     1.75000      1   6      4     3", false, "",
       // vertex 4's y byte (vertex 3, at the same place, keeps its own),
       // and the normals of its triangle's vertices 0 2 4
       {40 + 4 * 4 + 1, 40 + 4 * 0 + 3, 40 + 4 * 2 + 3, 40 + 4 * 4 + 3}, false, false, false},
      {"two corners of one vertex moved apart", "      4.00000     0.50000     1.75000      1   1      0     0",
       "      5.00000     0.50000     1.75000      1   1      0     0", true,
       "every corner of one vertex moves with it", {}, false, false, false},
      {"a vertex moved outside the grid", "      9.00000     0.50000     1.75000      6   1      1     1",
       "    900.00000     0.50000     1.75000      6   1      1     1", false, "lies outside the frame's grid",
       {}, false, false, true},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.what);
    ScopedTempDir dir;
    const std::string model = qdataModel();
    writeFile(dir.file("q.md2"), model);
    ASSERT_EQ(0, runProgram({"--no-wait", "--all-frames", "--exact", "-o", "frames", "q.md2"}, dir.path()).exitStatus);
    const std::string first = dir.file("frames/000_stand01.txt");
    std::string script = readFile(first);
    const size_t at = script.find(edit.from);
    ASSERT_NE(std::string::npos, at) << script;
    script.replace(at, std::strlen(edit.from), edit.to);
    writeFile(first, script);
    if (edit.from1) {
      const std::string second = dir.file("frames/001_run01.txt");
      std::string other = readFile(second);
      const size_t at1 = other.find(edit.from1);
      ASSERT_NE(std::string::npos, at1) << other;
      other.replace(at1, std::strlen(edit.from1), edit.to1);
      writeFile(second, other);
    }
    const ProgramResult back = runProgram(
        {"--no-wait", "-o", "back.md2", "frames/000_stand01.txt", "frames/001_run01.txt"}, dir.path());
    EXPECT_NE(std::string::npos, back.err.find(edit.message)) << back.err;
    if (edit.refused) {
      EXPECT_EQ(1, back.exitStatus);
      EXPECT_NE(std::string::npos, back.err.find("frames/000_stand01.txt line ")) << back.err;
      EXPECT_FALSE(std::filesystem::exists(dir.file("back.md2")));
      continue;
    }
    ASSERT_EQ(0, back.exitStatus) << back.err;
    const Blocks before = blocksOf(model), after = blocksOf(readFile(dir.file("back.md2")));
    EXPECT_EQ(before.counts, after.counts);
    EXPECT_EQ(before.skins, after.skins);
    EXPECT_EQ(before.tris, after.tris);
    EXPECT_EQ(edit.stChanges, before.st != after.st);
    EXPECT_EQ(edit.glChanges, before.gl != after.gl);
    // Frame 1 stays as it was, always.
    EXPECT_EQ(before.frames.substr(60), after.frames.substr(60));
    const std::string frame0 = before.frames.substr(0, 60), edited = after.frames.substr(0, 60);
    EXPECT_EQ(edit.gridChanges, frame0.substr(0, 24) != edited.substr(0, 24));
    if (edit.gridChanges) continue;
    for (size_t b = 0; b < 60; ++b) {
      const bool mayChange = std::find(edit.frameBytes.begin(), edit.frameBytes.end(), b) != edit.frameBytes.end();
      if (!mayChange) {
        EXPECT_EQ(frame0[b], edited[b]) << "byte " << b << " of frame 0";
      }
    }
    if (!edit.frameBytes.empty()) {
      EXPECT_NE(frame0[edit.frameBytes[0]], edited[edit.frameBytes[0]]);
    }
  }
}

}  // namespace

namespace {

// --into with a frame's own script, plain or exact: unchanged, the file
// stays byte for byte; with one vertex moved, only that vertex's bytes and
// the normals of the vertices it shares a GL triangle with change.
TEST(ExactScripts, IntoChangesOnlyWhatTheScriptMoved) {
  for (const bool exact : {false, true}) {
    SCOPED_TRACE(exact ? "exact" : "plain");
    ScopedTempDir dir;
    const std::string model = qdataModel();
    writeFile(dir.file("q.md2"), model);
    std::vector<std::string> convert = {"--no-wait", "q.md2", "1"};
    if (exact) convert.insert(convert.begin() + 1, "--exact");
    ASSERT_EQ(0, runProgram(convert, dir.path()).exitStatus);
    ProgramResult into = runProgram({"--no-wait", "--into", "q.md2", "outscript.txt", "1"}, dir.path());
    ASSERT_EQ(0, into.exitStatus) << into.err;
    EXPECT_TRUE(model == readFile(dir.file("q.md2"))) << "an unchanged script changed the file";

    // Frame 1's vertex 1 at bytes 30 10 12: x 14, y 0.5, z 2; y moved to
    // 0.75, one step up.
    std::string script = readFile(dir.file("outscript.txt"));
    const std::string from = "     14.00000     0.50000     2.00000", to = "     14.00000     0.75000     2.00000";
    const size_t at = script.find(from);
    ASSERT_NE(std::string::npos, at) << script;
    script.replace(at, from.size(), to);
    writeFile(dir.file("outscript.txt"), script);
    into = runProgram({"--no-wait", "--into", "q.md2", "outscript.txt", "1"}, dir.path());
    ASSERT_EQ(0, into.exitStatus) << into.err;
    const std::string after = readFile(dir.file("q.md2"));
    ASSERT_EQ(model.size(), after.size());
    const size_t record = 68 + 64 + 4 * 5 + 12 * 2 + 60;  // frame 1
    // Vertex 1's y byte, and the normals of GL triangle (0, 1, 2): vertices
    // 3 and 4 and every other byte of the file stay.
    const std::vector<size_t> mayChange = {record + 40 + 4 + 1, record + 40 + 3, record + 40 + 4 + 3,
                                           record + 40 + 8 + 3};
    for (size_t b = 0; b < model.size(); ++b) {
      if (std::find(mayChange.begin(), mayChange.end(), b) != mayChange.end()) continue;
      EXPECT_EQ(model[b], after[b]) << "byte " << b;
    }
    EXPECT_EQ(11, static_cast<unsigned char>(after[mayChange[0]]));
  }
}

}  // namespace

namespace {

// A plain conversion says, one line each, what compiling its scripts back
// changes; an exact one has nothing to say.
TEST(ExactScripts, PlainConversionsSayWhatTheirCompileChanges) {
  struct Case {
    std::string model;
    std::vector<std::string> plainLines;  // parts of standard error, one line each
  };
  std::vector<Case> cases = {
      {"qdata.md2",
       {"qdata.md2: 6 of 6 texture points lie at pixel centres; written as whole pixels they move by half a pixel; "
        "--exact keeps them\n",
        // Frame 0 spans its x and y bytes 10 to 20 and has one z: on a
        // tight box its positions stay. Frame 1's x 4 9 14 puts 9 at 127.5
        // steps of the tight grid, stored at 128: 0.0196 off, 0.04 of its
        // step of 0.5.
        "qdata.md2: 1 of 2 frames are stored on grids wider than their positions; compiled back on a tight box the "
        "positions move by up to 0.04 of a step; --exact keeps the grid\n"}}};
  for (const std::string& name : realModels()) {
    if (name == "sydney.md2") {
      cases.push_back({realModelPath(name),
                       {": 1047 of 1047 texture points lie at pixel centres",
                        ": 2 vertices share their position with another one (in 4 of 198 frames, at most); compiled "
                        "back they merge into 1 and lose their own normals; --exact keeps them apart\n"}});
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    ScopedTempDir dir;
    writeFile(dir.file("qdata.md2"), qdataModel());
    const ProgramResult plain = runProgram({"--no-wait", "--all-frames", "-o", "plain", c.model}, dir.path());
    ASSERT_EQ(0, plain.exitStatus) << plain.err;
    for (std::string line : c.plainLines) {
      // A whole line ends with the system's line end.
      if (line.back() == '\n') line.replace(line.size() - 1, 1, kSystemLineEnd);
      EXPECT_NE(std::string::npos, plain.err.find(line)) << plain.err;
    }
    EXPECT_EQ(c.plainLines.size() + 1, static_cast<size_t>(std::count(plain.err.begin(), plain.err.end(), '\n')))
        << plain.err;
    const ProgramResult exact = runProgram({"--no-wait", "--all-frames", "--exact", "-o", "exact", c.model}, dir.path());
    ASSERT_EQ(0, exact.exitStatus);
    EXPECT_EQ(1, std::count(exact.err.begin(), exact.err.end(), '\n')) << exact.err;  // "N scripts written"
  }
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

// The vertices that merge: those the GL list uses at one position, a
// negative zero the same as zero, counted per frame, the frame with the
// most named.
TEST(ExactScripts, PlainConversionsCountTheVerticesThatMerge) {
  const float positions[2][7][3] = {
      // Three at one position, two at another (one of them -0), one alone,
      // one unused at the alone one's position.
      {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {0, 0, 0}, {-0.0f, 0, 0}, {5, 5, 5}, {5, 5, 5}},
      // Only a pair, 0 and 3.
      {{1, 2, 3}, {9, 9, 9}, {1, 2, 5}, {1, 2, 3}, {0, 0, 1}, {5, 5, 6}, {5, 5, 6}},
  };
  Model model;
  model.skinWidth = model.skinHeight = 8;
  model.glCmds.push_back(static_cast<uint32_t>(-6));
  for (uint32_t v = 0; v < 6; ++v) model.glCmds.insert(model.glCmds.end(), {0, 0, v});
  model.glCmds.push_back(0);
  for (int f = 0; f < 2; ++f) {
    Frame frame;
    for (const auto& p : positions[f]) {
      ModelVertex v;
      v.x = p[0], v.y = p[1], v.z = p[2];
      frame.vertices.push_back(v);
    }
    setBounds(frame);
    model.frames.push_back(frame);
  }
  const std::string merged =
      "5 vertices share their position with another one (in 2 of 2 frames, at most); compiled back they merge into "
      "2 and lose their own normals; --exact keeps them apart";
  std::vector<std::string> warnings;
  addExactnessWarnings(model, warnings);
  EXPECT_NE(warnings.end(), std::find(warnings.begin(), warnings.end(), merged)) << joined(warnings);
  // One frame alone: its own count, without the frames.
  model.frames.erase(model.frames.begin());
  warnings.clear();
  addExactnessWarnings(model, warnings);
  const std::string pair =
      "2 vertices share their position with another one; compiled back they merge into 1 and lose their own "
      "normals; --exact keeps them apart";
  EXPECT_NE(warnings.end(), std::find(warnings.begin(), warnings.end(), pair)) << joined(warnings);
}

}  // namespace
