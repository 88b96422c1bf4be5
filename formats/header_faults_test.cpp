// Faults that are the same in either format: each row sets words of the
// worked example's header by name, or changes its frame, and the MD2 and
// the MDX reader refuse it alike, with the same status and reason, while
// the checker finds the fault where each format's layout puts it.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "formats/md2_layout.h"
#include "formats/readers.h"
#include "platform/status.h"
#include "tests/check_models.h"
#include "tests/model_files.h"

namespace {

using Words = std::vector<std::pair<std::string, int32_t>>;

// `header` with each named word set.
template <typename Header, size_t N>
void setWords(Header& header, const std::array<HeaderEntry<Header>, N>& table, const Words& words) {
  for (const auto& [name, value] : words) {
    size_t i = 0;
    while (i < N && table[i].name != name) ++i;
    ASSERT_LT(i, N) << name;
    header.*table[i].field = value;
  }
}

TEST(HeaderFaults, BothReadersRefuseTheSameWordsAlike) {
  const ModelFixture f = workedExample();
  struct Case {
    const char* what;
    Words words;
    int32_t frame;
    int32_t status;
    std::string reason;
    PlantedFault md2;  // as the checker reports each format
    PlantedFault mdx;
    float scaleZ = 1;  // of the frame; an offset of its fault counts from the frame's start
  };
  const Case cases[] = {
      {"frame equal to numFrames", {}, 1, kFrameOutOfRange, "frame 1 out of range, file has 1 frame (0)",
       kNoPlantedFault, kNoPlantedFault},
      {"numFrames 0", {{"numFrames", 0}}, 0, kFrameOutOfRange, "frame 0 out of range, file has no frames",
       {"num-frames", 40}, kNoPlantedFault},
      {"numFrames huge", {{"numFrames", 0x7fffffff}}, 0, kCorruptFile, "frame count 2147483647 cannot be real",
       {"block-bounds", 40}, {"block-bounds", 36}},
      {"numGlCmds -1", {{"numGlCmds", -1}}, 0, kCorruptFile, "GL command word count -1 cannot be real",
       {"count", 36}, {"count", 32}},
      {"numGlCmds huge", {{"numGlCmds", 0x7fffffff}}, 0, kCorruptFile,
       "GL command word count 2147483647 cannot be real", {"block-bounds", 36}, {"block-bounds", 32}},
      {"numSkins -1", {{"numSkins", -1}}, 0, kCorruptFile, "skin count -1 cannot be real", {"count", 20},
       {"count", 20}},
      {"numSkins 65536", {{"numSkins", 65536}}, 0, kCorruptFile, "skin count 65536 cannot be real",
       {"num-skins", 20}, {"block-bounds", 20}},
      {"17 skins", {{"numSkins", 17}}, 0, kCorruptFile, "file has 17 skins, a model holds at most 16",
       {"block-bounds", 20}, {"block-bounds", 20}},
      {"numVertices 65536", {{"numVertices", 65536}}, 0, kCorruptFile, "vertex count 65536 cannot be real",
       {"num-vertices", 24}, {"block-bounds", 24}},
      {"no vertices", {{"numVertices", 0}}, 0, kCorruptFile, "GL command 1 uses vertex 0, file has no vertices",
       {"num-vertices", 24}, {"frame-size", 16}},
      {"negative skin offset", {{"ofsSkins", -1}}, 0, kCorruptFile, "skin offset -1 is negative",
       {"block-bounds", 44}, {"block-bounds", 52}},
      {"negative GL offset", {{"ofsGlCmds", -8}}, 0, kCorruptFile, "GL command offset -8 is negative",
       {"block-bounds", 60}, {"block-bounds", 64}},
      // 255 * 3e38 overflows a float.
      {"overflowing scale", {}, 0, kCorruptFile,
       "frame 0 decodes vertex 1 to a position that is not finite (corrupt scale or translate)",
       {"frame-not-finite", 8}, {"frame-not-finite", 8}, 3e38f},
  };
  const std::string goodMd2 = md2File(f), goodMdx = mdxFile(f);
  // Where the frame starts: after the header and the one skin.
  const int64_t md2Frame = kMd2HeaderSize + kMd2SkinRecordSize, mdxFrame = kMdxHeaderSize + kMd2SkinRecordSize;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ModelFixture changed = f;
    changed.frames[0].scale[2] = c.scaleZ;
    const bool inFrame = c.scaleZ != 1;
    const std::string md2 = md2File(changed, [&](Md2Header& h) { setWords(h, kMd2HeaderWords, c.words); });
    const std::string mdx = mdxFile(changed, [&](MdxHeader& h) { setWords(h, kMdxHeaderWords, c.words); });
    expectRefusal(readMd2FrameBytes, md2, c.frame, c.status, c.reason);
    expectRefusal(readMdxFrameBytes, mdx, c.frame, c.status, c.reason);
    const PlantedFault md2Fault{c.md2.rule, c.md2.offset + (inFrame ? md2Frame : 0)};
    const PlantedFault mdxFault{c.mdx.rule, c.mdx.offset + (inFrame ? mdxFrame : 0)};
    EXPECT_EQ("", plantedFaultProblem(md2, goodMd2, md2Fault, "quake2"));
    EXPECT_EQ("", plantedFaultProblem(mdx, goodMdx, mdxFault, "mdx"));
  }
}

}  // namespace
