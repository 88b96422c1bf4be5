// The MDX frame reader: its header, the GL command list turned into the MD2
// form, and its refusals.
#include "formats/readers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "model/gl_commands.h"
#include "platform/status.h"
#include "tests/check_models.h"
#include "tests/model_files.h"
#include "tests/test_support.h"

namespace {

int32_t readBytes(const std::string& bytes, int32_t frame, Model& model, std::string* reason = nullptr) {
  const Result read = readMdxFrameBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), frame, model);
  if (reason) *reason = read.reason;
  return read.status;
}

FixtureCommand command(bool fan, int vertices) {
  FixtureCommand c{fan, {}};
  for (int i = 0; i < vertices; ++i) {
    c.entries.push_back({0.125f * static_cast<float>(i), 0.5f, i % 3});
  }
  return c;
}

TEST(MdxReader, TurnsTheListIntoTheMd2Form) {
  struct Case {
    const char* what;
    std::vector<FixtureCommand> commands;
    size_t storedWords;
    size_t md2Words;
  };
  const Case cases[] = {
      {"one fan of 3", {command(true, 3)}, 12, 11},
      {"a strip of 4, then a fan of 3", {command(false, 4), command(true, 3)}, 26, 24},
      {"a list that starts with 0", {}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ModelFixture f = workedExample();
    f.commands = c.commands;
    ASSERT_EQ(c.storedWords, glWords(f, true).size());
    Model m;
    ASSERT_EQ(kOk, readBytes(mdxFile(f), 0, m));
    EXPECT_EQ(c.md2Words, m.glCmds.size());
    // The MD2 form of the same commands, its 0 word last.
    EXPECT_EQ(glWords(f, false), m.glCmds);
    EXPECT_FALSE(m.frames[0].name);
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
  ASSERT_EQ(3, m.vertexCount());
  EXPECT_EQ(1013, m.frames[0].vertices[0].x);
  EXPECT_EQ(-3.25f, m.frames[0].vertices[0].y);
  EXPECT_EQ(255, m.frames[0].vertices[2].z);
  EXPECT_FALSE(m.frames[0].name);
}

TEST(MdxReader, EndsAListWithoutItsZeroWord) {
  ModelFixture f = workedExample();
  std::vector<uint32_t> words = glWords(f, true);
  words.pop_back();
  Model m;
  ASSERT_EQ(kOk, readBytes(mdxFile(f, {}, &words), 0, m));
  EXPECT_EQ(glWords(f, false), m.glCmds);
  EXPECT_EQ(11u, m.glCmds.size());
}

TEST(MdxReader, RefusesBadFilesWithTheirStatus) {
  const ModelFixture f = workedExample();
  const std::string good = mdxFile(f);
  auto withList = [&](std::function<void(std::vector<uint32_t>&)> change) {
    std::vector<uint32_t> words = glWords(f, true);
    change(words);
    return mdxFile(f, {}, &words);
  };
  auto withHeader = [&](std::function<void(MdxHeader&)> change) { return mdxFile(f, change); };
  // Where the checker finds what a row plants: the frame and the GL list
  // of the worked example, after its header and one skin.
  constexpr int64_t kFrame = 92 + 64, kList = kFrame + 40 + 4 * 3;
  // The rows every format shares are in the readers' common table; these
  // concern the MDX header and list alone.
  const Refusal cases[] = {
      {"MD2 file", md2File(f), 0, kNotMdx, "not an MDX file",
       {"ident", 0}},
      {"version 8", withHeader([](MdxHeader& h) { h.version = 8; }), 3, kBadMdxVersion, "unsupported MDX version 8",
       {"version", 4}},
      {"count and no room for the unused word",
       withList([](std::vector<uint32_t>& w) { w.back() = intWord(-3); }), 0, kCorruptFile,
       "GL command 2 at word 11 (count -3) runs past the end of the list of 12 words",
       {"gl-count", kList + 4 * 11}},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    expectRefusal(readMdxFrameBytes, c.bytes, c.frame, c.status, c.reason);
    EXPECT_EQ("", plantedFaultProblem(c.bytes, good, c.fault, "mdx"));
  }
}

// Every cut of a two-frame file, and every header word the reader uses set
// to each hostile value, either loads or is refused with a reason; what
// loads keeps every index inside its table.
TEST(MdxReader, SurvivesDamagedFiles) {
  ModelFixture f = workedExample();
  f.frames.push_back(f.frames[0]);
  f.commands.push_back({false, {{0, 0, 2}, {0.5f, 0.5f, 1}, {1, 1, 0}, {0.25f, 0.75f, 2}}});
  size_t loaded = 0, refused = 0;
  for (const std::string& bytes : damagedCopies(mdxFile(f), 2, 22)) {
    for (int32_t frame : {0, 1}) {
      Model m;
      std::string reason;
      const int32_t status = readBytes(bytes, frame, m, &reason);
      if (status != kOk) {
        ++refused;
        EXPECT_LT(status, 0);
        EXPECT_FALSE(reason.empty());
        EXPECT_TRUE(m.glCmds.empty() && m.frames.empty());
        continue;
      }
      ++loaded;
      ASSERT_EQ(1u, m.frames.size());
      for (const ModelVertex& v : m.frames[0].vertices) EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
      // The MD2 form: commands inside the list, each index in the table,
      // and the one 0 word last.
      GlCommandWalker walk(m.glCmds);
      for (GlCommand c; walk.next(c);) {
        for (size_t e = 0; e < c.corners; ++e) EXPECT_LT(static_cast<size_t>(c.vertex(e)), m.vertexCount());
      }
      EXPECT_EQ(GlListEnd::kZero, walk.end());
      EXPECT_EQ(m.glCmds.size(), walk.position() + 1);
    }
  }
  EXPECT_GT(loaded, 100u);
  EXPECT_GT(refused, 100u);
}

TEST(MdxReader, ReadsThroughAFile) {
  ScopedTempDir dir;
  const ModelFixture f = workedExample();
  writeFile(dir.file("model.mdx"), mdxFile(f).substr(0, 92 + 64 + 40 + 8));  // cut in vertex 2
  Model m;
  ASSERT_EQ(kOk, readMdxFrame(dir.file("model.mdx"), 0, m).status);
  EXPECT_EQ(1, m.frames[0].vertices[1].x);
  EXPECT_EQ(-0.5f, m.frames[0].vertices[2].x);  // missing bytes read as zero
  EXPECT_EQ(std::vector<uint32_t>{0}, m.glCmds);
  Model fresh;
  EXPECT_EQ(kEmptyName, readMdxFrame("", 0, fresh).status);
  EXPECT_EQ(kNotFound, readMdxFrame(dir.file("none.mdx"), 0, fresh).status);
}

}  // namespace

namespace {

TEST(MdxReader, ReadsEveryFrame) {
  ModelFixture f = workedExample();
  f.frames.push_back(f.frames[0]);
  f.frames[1].translate[0] = 1000;
  const std::string bytes = mdxFile(f);
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  Model m;
  const Result read = readMdxFramesBytes(data, bytes.size(), m);
  ASSERT_EQ(kOk, read.status) << read.reason;
  ASSERT_EQ(2u, m.frames.size());
  EXPECT_EQ(glWords(f, false), m.glCmds);
  EXPECT_EQ(12.5f, m.frames[0].vertices[0].x);
  EXPECT_EQ(1013.0f, m.frames[1].vertices[0].x);
  EXPECT_FALSE(m.frames[1].name);
  Model none;
  const std::string noFrames = mdxFile(f, [](MdxHeader& h) { h.numFrames = 0; });
  const Result noneRead =
      readMdxFramesBytes(reinterpret_cast<const unsigned char*>(noFrames.data()), noFrames.size(), none);
  EXPECT_EQ(kFrameOutOfRange, noneRead.status);
  EXPECT_EQ("file has no frames", noneRead.reason);
}

}  // namespace
