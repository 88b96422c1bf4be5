// The MDX frame reader: its header, the GL command list turned into the MD2
// form, and its refusals.
#include "formats/mdx_reader.h"

#include <gtest/gtest.h>

#include "model/status.h"
#include "tests/model_files.h"
#include "tests/test_support.h"

namespace {

int32_t readBytes(const std::string& bytes, int32_t frame, Model& model, std::string* reason = nullptr) {
  return readMdxFrameBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), frame, model,
                           reason);
}

GlCommand command(bool fan, int vertices) {
  GlCommand c{fan, {}};
  for (int i = 0; i < vertices; ++i) {
    c.entries.push_back({0.125f * static_cast<float>(i), 0.5f, i % 3});
  }
  return c;
}

TEST(MdxReader, TurnsTheListIntoTheMd2Form) {
  struct Case {
    const char* what;
    std::vector<GlCommand> commands;
    size_t storedWords;
    uint16_t numGlCmds;
  };
  const Case cases[] = {
      {"one fan of 3", {command(true, 3)}, 12, 10},
      {"a strip of 4, then a fan of 3", {command(false, 4), command(true, 3)}, 26, 23},
      {"a list that starts with 0", {}, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ModelFixture f = workedExample();
    f.commands = c.commands;
    ASSERT_EQ(c.storedWords, glWords(f, true).size());
    Model m;
    ASSERT_EQ(kOk, readBytes(mdxFile(f), 0, m));
    EXPECT_EQ(c.numGlCmds, m.numGlCmds);
    // The MD2 form of the same commands, its 0 word after numGlCmds.
    EXPECT_EQ(glWords(f, false), m.glCmds);
    EXPECT_FALSE(m.frameName);
  }
}

TEST(MdxReader, LoadsTheFrameLikeTheMd2Reader) {
  ModelFixture f = workedExample();
  f.frames.push_back(f.frames[0]);
  f.frames[1].translate[0] = 1000;
  f.skins.push_back("second.pcx");
  Model m;
  ASSERT_EQ(kOk, readBytes(mdxFile(f), 1, m));
  EXPECT_EQ(256, m.skinWidth);
  EXPECT_EQ(128, m.skinHeight);
  ASSERT_EQ(2, m.numSkins);
  EXPECT_EQ("second.pcx", skinNameText(m, 1));
  ASSERT_EQ(3, m.numVertices);
  EXPECT_EQ(1013, m.vertices[0].x);
  EXPECT_EQ(-3.25f, m.vertices[0].y);
  EXPECT_EQ(255, m.vertices[2].z);
  EXPECT_FALSE(m.frameName);
}

TEST(MdxReader, EndsAListWithoutItsZeroWord) {
  ModelFixture f = workedExample();
  std::vector<uint32_t> words = glWords(f, true);
  words.pop_back();
  Model m;
  ASSERT_EQ(kOk, readBytes(mdxFile(f, {}, &words), 0, m));
  EXPECT_EQ(glWords(f, false), m.glCmds);
  EXPECT_EQ(10, m.numGlCmds);
}

TEST(MdxReader, RefusesBadFilesWithTheirStatus) {
  const ModelFixture f = workedExample();
  const std::string good = mdxFile(f);
  auto withList = [&](std::function<void(std::vector<uint32_t>&)> change) {
    std::vector<uint32_t> words = glWords(f, true);
    change(words);
    return mdxFile(f, {}, &words);
  };
  auto withHeader = [&](std::function<void(MdxWords&)> change) { return mdxFile(f, change); };
  struct Case {
    const char* what;
    std::string bytes;
    int32_t frame;
    int32_t status;
    std::string reason;
  };
  const Case cases[] = {
      {"MD2 file", md2File(f), 0, kNotMdx, "not an MDX file"},
      {"empty file", "", 0, kNotMdx, "not an MDX file"},
      {"version 8", withHeader([](MdxWords& h) { h[1] = 8; }), 3, kBadMdxVersion, "unsupported MDX version 8"},
      {"frame equal to numFrames", good, 1, kFrameOutOfRange, "frame 1 out of range, file has 1 frame (0)"},
      {"numFrames in word 9", withHeader([](MdxWords& h) { h[9] = 3; }), 3, kFrameOutOfRange,
       "frame 3 out of range, file has 3 frames (0-2)"},
      {"numGlCmds -1", withHeader([](MdxWords& h) { h[8] = -1; }), 0, kCorruptFile,
       "GL command word count -1 cannot be real"},
      {"numVertices huge", withHeader([](MdxWords& h) { h[6] = 0x7fffffff; }), 0, kCorruptFile,
       "vertex count 2147483647 cannot be real"},
      {"negative frame offset", withHeader([](MdxWords& h) { h[15] = -4; }), 0, kCorruptFile,
       "frame offset -4 is negative"},
      {"count runs past the list", withList([](std::vector<uint32_t>& w) { w[0] = intWord(4); }), 0,
       kCorruptFile, "GL command 1 at word 0 (count 4) runs past the end of the list of 12 words"},
      {"count and no room for the unused word",
       withList([](std::vector<uint32_t>& w) { w.back() = intWord(-3); }), 0, kCorruptFile,
       "GL command 2 at word 11 (count -3) runs past the end of the list of 12 words"},
      {"vertex index past numVertices", withList([](std::vector<uint32_t>& w) { w[4] = 3; }), 0, kCorruptFile,
       "GL command 1 uses vertex 3, file has 3 vertices (0-2)"},
      {"NaN s", withList([](std::vector<uint32_t>& w) { w[8] = 0xffc00000; }), 0, kCorruptFile,
       "GL command 1 has a texture coordinate that is not finite"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Model m;
    std::string reason;
    EXPECT_EQ(c.status, readBytes(c.bytes, c.frame, m, &reason));
    EXPECT_EQ(c.reason, reason);
    EXPECT_TRUE(m.glCmds.empty());
    EXPECT_EQ(0, m.numVertices);
  }
}

TEST(MdxReader, ReadsThroughAFile) {
  ScopedTempDir dir;
  const ModelFixture f = workedExample();
  writeFile(dir.file("model.mdx"), mdxFile(f).substr(0, 92 + 64 + 40 + 8));  // cut in vertex 2
  Model m;
  ASSERT_EQ(kOk, readMdxFrame(dir.file("model.mdx"), 0, m));
  EXPECT_EQ(1, m.vertices[1].x);
  EXPECT_EQ(-0.5f, m.vertices[2].x);  // missing bytes read as zero
  EXPECT_EQ(0, m.numGlCmds);
  Model fresh;
  EXPECT_EQ(kEmptyName, readMdxFrame("", 0, fresh));
  EXPECT_EQ(kNotFound, readMdxFrame(dir.file("none.mdx"), 0, fresh));
}

}  // namespace
