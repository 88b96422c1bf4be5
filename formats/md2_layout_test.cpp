// The header codec: every word where the file formats put it, under its
// name, and a header read back as it was written.
#include "formats/md2_layout.h"

#include <gtest/gtest.h>

#include <set>

namespace {

template <typename Header, size_t N>
void expectWordsInFileOrder(const std::array<HeaderEntry<Header>, N>& words,
                            const std::vector<std::pair<std::string, size_t>>& known) {
  // Each field set to its own word number, written, read from its bytes.
  Header h;
  for (size_t i = 0; i < N; ++i) h.*words[i].field = static_cast<int32_t>(1000 + i);
  std::string bytes;
  ByteWriter w(bytes);
  writeHeader(w, h);
  ASSERT_EQ(4 * N, bytes.size());
  const ByteReader r(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  std::set<std::string> names;
  for (size_t i = 0; i < N; ++i) {
    EXPECT_EQ(static_cast<int32_t>(1000 + i), r.i32(4 * i)) << words[i].name;
    names.insert(words[i].name);
  }
  EXPECT_EQ(N, names.size());
  for (const auto& [name, offset] : known) {
    SCOPED_TRACE(name);
    size_t i = 0;
    while (i < N && words[i].name != name) ++i;
    ASSERT_LT(i, N);
    EXPECT_EQ(offset, 4 * i);
  }
}

TEST(HeaderCodec, PutsEveryWordWhereTheFormatHasIt) {
  expectWordsInFileOrder(kMd2HeaderWords, {{"ident", 0}, {"version", 4}, {"frameSize", 16}, {"numVertices", 24},
                                           {"numGlCmds", 36}, {"numFrames", 40}, {"ofsSkins", 44},
                                           {"ofsFrames", 56}, {"ofsGlCmds", 60}, {"ofsEnd", 64}});
  expectWordsInFileOrder(kMdxHeaderWords, {{"ident", 0}, {"numVertices", 24}, {"numTris", 28}, {"numGlCmds", 32},
                                           {"numFrames", 36}, {"ofsSkins", 52}, {"ofsTris", 56},
                                           {"ofsFrames", 60}, {"ofsGlCmds", 64}, {"ofsEnd", 88}});
}

TEST(HeaderCodec, ReadsBackWhatItWrites) {
  Md2Header h;
  h.ident = kMd2Ident;
  h.version = 0x0A0B0C0D;
  h.numFrames = -7;
  h.ofsEnd = INT32_MIN;
  std::string bytes;
  ByteWriter w(bytes);
  writeHeader(w, h);
  const Md2Header back = readMd2Header(ByteReader(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
  EXPECT_EQ(kMd2Ident, back.ident);
  EXPECT_EQ(-7, back.numFrames);
  EXPECT_EQ(INT32_MIN, back.ofsEnd);
  EXPECT_EQ(std::string("IDP2"), bytes.substr(0, 4));
  // A header cut short reads its missing words as zero.
  const MdxHeader cut = readMdxHeader(ByteReader(reinterpret_cast<const unsigned char*>(bytes.data()), 6));
  EXPECT_EQ(kMd2Ident, cut.ident);
  EXPECT_EQ(0x0C0D, cut.version);
  EXPECT_EQ(0, cut.numFrames);
  // The frame layout takes the fields both formats share.
  MdxHeader mdx;
  mdx.numGlCmds = 5;
  mdx.ofsFrames = 92;
  const FrameLayout layout = frameLayout(mdx);
  EXPECT_EQ(5, layout.numGlCmds);
  EXPECT_EQ(92, layout.ofsFrames);
}

}  // namespace
