// One frame of an MD2 file replaced from a pose, without the program: every
// byte outside the frame's record kept, the name field kept byte for byte,
// unused vertices kept, and poses that do not fit the frame refused.
#include "compiler/frame_replacement.h"

#include <gtest/gtest.h>

#include <cmath>

#include "compiler/sub_model.h"
#include "formats/frame_record.h"
#include "formats/readers.h"
#include "scriptout/script_writer.h"
#include "tests/model_files.h"

namespace {

// Two frames of five vertices; a fan and a strip share vertex 0 (corners 0
// and 3), and vertex 4 is placed by no corner.
ModelFixture fiveVertices() {
  ModelFixture f;
  f.skins = {"skin.pcx"};
  FixtureFrame a;
  a.name = "stand";
  a.scale[0] = 0.5f, a.translate[2] = -8;
  a.vertices = {{10, 0, 0, 4}, {0, 20, 0, 5}, {0, 0, 30, 6}, {9, 9, 0, 1}, {7, 7, 7, 99}};
  FixtureFrame b = a;
  b.name = "run";
  b.vertices[0].x = 40;
  f.frames = {a, b};
  f.commands = {{true, {{0.25f, 0.5f, 0}, {0.5f, 0.5f, 1}, {0.5f, 1, 2}}},
                {false, {{0.25f, 0.5f, 0}, {0.5f, 1, 2}, {1, 1, 3}}}};
  return f;
}

const unsigned char* bytesOf(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// The pose a script written from frame `frame` of `file` compiles to.
ScriptPose poseOfScript(const std::string& file, int32_t frame) {
  Model m;
  EXPECT_TRUE(readMd2FrameBytes(bytesOf(file), file.size(), frame, m).ok());
  const std::string script = scriptText(m);
  MemoryScriptSource source(script);
  ScriptPose pose;
  const Result compiled = compilePoseSource(source, pose);
  EXPECT_TRUE(compiled.ok()) << compiled.reason;
  return pose;
}

// The corners of the pose numbered in `corners` (in list order) moved to x.
void moveCorners(ScriptPose& pose, const std::vector<size_t>& corners, float x) {
  size_t corner = 0;
  SubModelWalker walk(pose.commands);
  for (SubModelCommand c; walk.next(c);) {
    for (size_t k = 0; k < c.corners; ++k, ++corner) {
      for (size_t wanted : corners) {
        if (wanted == corner) pose.commands[c.wordOf(k)] = floatBits(x);
      }
    }
  }
}

TEST(ReplaceFrame, ChangesOnlyTheFramesRecordAndKeepsItsNameBytes) {
  std::string file = md2File(fiveVertices());
  const Md2Header header = readMd2Header(ByteReader(bytesOf(file), file.size()));
  const size_t start = static_cast<size_t>(header.ofsFrames + header.frameSize);
  // Bytes after the name's end are kept as they are.
  file[start + kFrameNameOffset + 6] = 'x';
  ScriptPose pose = poseOfScript(file, 1);
  moveCorners(pose, {0, 3}, 100);
  FrameReplacement out;
  const Result made = replaceFrame(bytesOf(file), file.size(), 1, pose, "m.md2", "s.txt", out);
  ASSERT_TRUE(made.ok()) << made.reason;
  ASSERT_EQ(file.size(), out.bytes.size());
  EXPECT_EQ(start, out.recordOffset);
  EXPECT_EQ(file.substr(start + kFrameNameOffset, kFrameNameSize),
            out.bytes.substr(start + kFrameNameOffset, kFrameNameSize));
  EXPECT_EQ(file.substr(start + static_cast<size_t>(header.frameSize)),
            out.bytes.substr(start + static_cast<size_t>(header.frameSize)));
  EXPECT_EQ(file.substr(0, start), out.bytes.substr(0, start));
  EXPECT_NE(file, out.bytes);

  Model back;
  ASSERT_TRUE(readMd2FramesBytes(bytesOf(out.bytes), out.bytes.size(), back).ok());
  const Frame& frame = back.frames[1];
  EXPECT_EQ("run", *frame.name);
  // The moved vertex and the others within half a step of the new grid.
  const float expected[5][3] = {{100, 0, -8}, {0, 20, -8}, {0, 0, 22}, {4.5f, 9, -8}, {3.5f, 7, -1}};
  for (size_t v = 0; v < 5; ++v) {
    const float p[3] = {frame.vertices[v].x, frame.vertices[v].y, frame.vertices[v].z};
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(expected[v][a], p[a], frame.scale[a] / 2 + 1e-5) << v << " " << a;
  }
  // Vertex 4, which no corner places, keeps its normal index; the others
  // get theirs from the new faces.
  EXPECT_EQ(99, frame.vertices[4].normalIndex);
  EXPECT_EQ(out.frame.vertices[0].normalIndex, frame.vertices[0].normalIndex);
  EXPECT_EQ(100, out.frame.vertices[0].x);
  // Frame 0 is untouched.
  Model before;
  ASSERT_TRUE(readMd2FramesBytes(bytesOf(file), file.size(), before).ok());
  EXPECT_EQ(before.frames[0].vertices[0].x, back.frames[0].vertices[0].x);
}

TEST(ReplaceFrame, RefusesWhatDoesNotFitTheFrame) {
  const std::string file = md2File(fiveVertices());
  ScriptPose good = poseOfScript(file, 1);
  // Vertex 0's two corners at different places.
  ScriptPose torn = good;
  moveCorners(torn, {3}, 100);
  ScriptPose longer = poseOfScript(md2File([] {
    ModelFixture f = fiveVertices();
    f.commands[0].entries.push_back({0.25f, 1, 3});
    return f;
  }()), 1);
  ModelFixture damagedFixture = fiveVertices();
  damagedFixture.frames[1].scale[0] = std::nanf("");
  const std::string damaged = md2File(damagedFixture);
  struct Case {
    const std::string* bytes;
    size_t frame;
    const ScriptPose* pose;
    int32_t status;
    std::string reasonStart;
  };
  const Case cases[] = {
      {&file, 2, &good, kFrameOutOfRange, "m.md2: no frame 2"},
      {&damaged, 1, &good, kCorruptFile, "m.md2: frame 1 decodes vertex 0"},
      {&file, 1, &longer, kScriptError, "s.txt line 11: fan of 4 corners where m.md2 has 3"},
      {&file, 1, &torn, kScriptError, "s.txt line 17: vertex 0 of m.md2 at 100 0 -8 where line 12 puts it at 20 0 -8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reasonStart);
    FrameReplacement out;
    const Result r = replaceFrame(bytesOf(*c.bytes), c.bytes->size(), c.frame, *c.pose, "m.md2", "s.txt", out);
    EXPECT_EQ(c.status, r.status);
    EXPECT_EQ(0u, r.reason.find(c.reasonStart)) << r.reason;
  }
}

}  // namespace
