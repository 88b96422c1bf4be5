// What the MD2 and the MDX frame readers share, from one table run over
// both formats: each row describes a change to the worked example (header
// words by name, one word of its GL list, its frame's scale, a cut) and
// what each reader and the checker make of it. What is particular to one
// format stays in that format's own suite.
#include <gtest/gtest.h>

#include <array>
#include <limits>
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
  // Words are applied in the order given, so a name listed twice keeps its later value. Only the
  // named fields change; counts and offsets that belong together are not adjusted, which is how a
  // row gets a header that disagrees with its file.
  for (const auto& [name, value] : words) {
    // A linear search by name. The bound is tested before table[i] is read, so a name the table
    // lacks ends with i equal to N.
    size_t i = 0;
    while (i < N && table[i].name != name) ++i;
    // A misspelt name stops here, before it could index past the table. A fatal assertion returns
    // from setWords only: the caller goes on to build the file without the remaining words, and
    // the test is marked failed.
    ASSERT_LT(i, N) << name;
    // The table holds pointers to members, so the same loop serves the MD2 and the MDX header
    // although their words lie at different offsets.
    header.*table[i].field = value;
  }
}

// The cut that keeps every byte. It cannot be 0, since a cut of 0 is a case of its own: the empty
// file.
constexpr size_t kWhole = std::string::npos;
// Negative because word 0 is a real target: it is the command's count, which several rows change.
constexpr int32_t kNoWord = -1;

// One change to the worked example. A list word is numbered as in the MD2
// form of its one command (count, then s t index per corner); the MDX form
// holds one more word after the count.
struct Change {
  // The rows fill this struct by position, as in {{}, kNoWord, 0, -1, 0, 1, 3} for a file cut to
  // three bytes. Moving a field or adding one in the middle would shift the meaning of those rows,
  // often without a compile error.
  Words words;
  // In MD2 numbering a corner k has s at 1 + 3k, t at 2 + 3k and its index at 3 + 3k, so word 9 is
  // the index of the last of three corners. Format::storedWord turns this into the place in an MDX
  // list.
  int32_t listWord = kNoWord;
  // The raw 32 bits to store: counts and indices go through intWord, coordinates through floatBits
  // or as a bit pattern.
  uint32_t listValue = 0;
  // 0 to 2 picks x, y or z; a negative value leaves the scale alone. The damage is done after the
  // frames are copied, so it reaches frame 0 only.
  int scaleAxis = -1;  // of the frame; set to `scale`
  float scale = 0;
  int32_t frames = 1;  // frames of the fixture, copies of the first
  // What is cut off reads as zeros, so a cut decides which check answers. With 8 bytes the ident
  // and version survive and numFrames reads 0, which gives "file has no frames".
  size_t cut = kWhole;  // bytes kept; counted from the frame's start when `cutInFrame`
  bool cutInFrame = false;
};

// One format: how to build its file and read it, and where its blocks lie.
struct Format {
  const char* name;
  bool mdx;
  // Takes the file's bytes, their size, a frame number and the Model to fill, so no row needs a
  // file on disk.
  FrameBytesReader read;
  const char* profile;  // the checker's
  // 68 bytes for MD2 and 92 for MDX. The block positions below are counted from it.
  int64_t headerSize;

  // The frame follows the header and the example's single skin record of 64 bytes: 68 + 64 = 132
  // for MD2, 92 + 64 = 156 for MDX. The rows with a negative frameSize depend on the same sums:
  // 132 - 2147483647 = -2147483515.
  int64_t frameStart() const { return headerSize + kMd2SkinRecordSize; }
  // Where the worked example's GL list starts: after its one frame.
  int64_t listStart() const { return frameStart() + 40 + 4 * 3; }
  // The count is word 0 in both forms; each later word sits one further on in MDX, behind the
  // unused word. MD2 word 9 is thus stored at 9 in an MD2 file and at 10 in an MDX file.
  size_t storedWord(int32_t md2Word) const { return static_cast<size_t>(md2Word + (mdx && md2Word > 0 ? 1 : 0)); }

  // Builds the file in a fixed order: frames copied, scale set, GL list made and changed, header
  // words set through the callback, and the finished bytes cut last. The cut therefore leaves the
  // header's claims as they were, and the reader meets a file shorter than its header says.
  std::string file(const Change& c) const {
    ModelFixture f = workedExample();
    // For the default of one frame this changes nothing. With 2, frame 1 is a true copy of frame
    // 0, so a reader that lands on either record finds the same values.
    f.frames.resize(static_cast<size_t>(c.frames), f.frames[0]);
    if (c.scaleAxis >= 0) f.frames[0].scale[c.scaleAxis] = c.scale;
    std::vector<uint32_t> list = glWords(f, mdx);
    // at() throws for a word outside the list, so a mistyped row cannot write beyond it. The list
    // is 11 words in MD2 (a count, 3 x 3 corner words, the final 0) and 12 in MDX.
    if (c.listWord != kNoWord) list.at(storedWord(c.listWord)) = c.listValue;
    const std::string whole = mdx ? mdxFile(f, [&](MdxHeader& h) { setWords(h, kMdxHeaderWords, c.words); }, &list)
                                   : md2File(f, [&](Md2Header& h) { setWords(h, kMd2HeaderWords, c.words); }, &list);
    if (c.cut == kWhole) return whole;
    // A cut in the frame is moved by frameStart, so one row fits both formats. For 40 + 4 + 2 the
    // file keeps 132 + 46 = 178 bytes in MD2 and 156 + 46 = 202 in MDX, ending before the GL list
    // at 184 or 208.
    return whole.substr(0, c.cut + (c.cutInFrame ? static_cast<size_t>(frameStart()) : 0));
  }
  // The file with no change at all, given to the checker's test beside each changed one.
  std::string good() const { return file({}); }
};

// Both tests loop over this table and take whatever differs between the formats from it or from a
// row's own columns.
const Format kFormats[] = {
    {"MD2", false, readMd2FrameBytes, "quake2", kMd2HeaderSize},
    {"MDX", true, readMdxFrameBytes, "mdx", kMdxHeaderSize},
};

// What one format makes of a change: the reader's status and reason, and
// the fault the checker reports (its offset counted from the frame's start
// when `inFrame`, from the list's start when `inList`).
struct Outcome {
  int32_t status;
  std::string reason;
  // The checker is a judge apart from the reader and may name another word or find nothing. A
  // request for frame -1 is refused by the reader although the file has no fault to report.
  PlantedFault fault;
  // At most one of the two flags is set. With neither, the offset counts from the start of the
  // file, as for header words.
  bool inFrame = false;
  bool inList = false;
};

// For faults in the frame record, whose first 12 bytes are the scale: axis 1 lies at offset 4 and
// axis 2 at offset 8 in both formats.
Outcome inFrame(int32_t status, std::string reason, PlantedFault fault) {
  return {status, std::move(reason), fault, true, false};
}
// For faults in the GL list. Offsets are in bytes, four to a word, and already count the unused
// MDX word, so the two columns differ by 4 for any word after the count.
Outcome inList(int32_t status, std::string reason, PlantedFault fault) {
  return {status, std::move(reason), fault, false, true};
}

TEST(FrameReaders, RefuseBadFilesAlike) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Row {
    const char* what;
    Change change;
    // Usually a frame the file has, so that the change alone is refused. The row with version 7
    // asks for frame 5 of 1 as well, which pins the order of the checks: the version is answered
    // before the frame's range.
    int32_t frame;
    Outcome md2, mdx;
  };
  // Each reason for "GL command 1 uses vertex N" and the like names the
  // command and the word as the MD2 form numbers them for MD2, and as the
  // MDX form does for MDX.
  const Row rows[] = {
      {"empty file", {{}, kNoWord, 0, -1, 0, 1, 0}, 0, {kNotMd2, "not an MD2 file", {"ident", 0}},
       {kNotMdx, "not an MDX file", {"ident", 0}}},
      {"three bytes", {{}, kNoWord, 0, -1, 0, 1, 3}, 0, {kNotMd2, "not an MD2 file", {"ident", 0}},
       {kNotMdx, "not an MDX file", {"ident", 0}}},
      {"the other format's ident", {{{"ident", 0}}}, 0, {kNotMd2, "not an MD2 file", {"ident", 0}},
       {kNotMdx, "not an MDX file", {"ident", 0}}},
      {"version 7, frame out of range too", {{{"version", 7}}}, 5,
       {kBadMd2Version, "unsupported MD2 version 7", {"version", 4}},
       {kBadMdxVersion, "unsupported MDX version 7", {"version", 4}}},
      {"header cut after the version", {{}, kNoWord, 0, -1, 0, 1, 8}, 0,
       {kFrameOutOfRange, "frame 0 out of range, file has no frames", {"header", 8}},
       {kFrameOutOfRange, "frame 0 out of range, file has no frames", {"header", 8}}},
      {"frame -1", {}, -1, {kFrameOutOfRange, "frame -1 out of range, file has 1 frame (0)", kNoPlantedFault},
       {kFrameOutOfRange, "frame -1 out of range, file has 1 frame (0)", kNoPlantedFault}},
      {"frame equal to numFrames", {}, 1, {kFrameOutOfRange, "frame 1 out of range, file has 1 frame (0)", kNoPlantedFault},
       {kFrameOutOfRange, "frame 1 out of range, file has 1 frame (0)", kNoPlantedFault}},
      {"three frames claimed, frame 3", {{{"numFrames", 3}}}, 3,
       {kFrameOutOfRange, "frame 3 out of range, file has 3 frames (0-2)", {"block-bounds", 56}},
       {kFrameOutOfRange, "frame 3 out of range, file has 3 frames (0-2)", {"block-bounds", 60}}},
      {"ten frames claimed, frame 12", {{{"numFrames", 10}}}, 12,
       {kFrameOutOfRange, "frame 12 out of range, file has 10 frames (0-9)", {"block-bounds", 40}},
       {kFrameOutOfRange, "frame 12 out of range, file has 10 frames (0-9)", {"block-bounds", 36}}},
      {"numFrames 0", {{{"numFrames", 0}}}, 0,
       {kFrameOutOfRange, "frame 0 out of range, file has no frames", {"num-frames", 40}},
       {kFrameOutOfRange, "frame 0 out of range, file has no frames", kNoPlantedFault}},
      {"numFrames -1", {{{"numFrames", -1}}}, 0,
       {kFrameOutOfRange, "frame 0 out of range, file has no frames", {"count", 40}},
       {kFrameOutOfRange, "frame 0 out of range, file has no frames", {"count", 36}}},
      {"numFrames huge", {{{"numFrames", 0x7fffffff}}}, 0,
       {kCorruptFile, "frame count 2147483647 cannot be real", {"block-bounds", 40}},
       {kCorruptFile, "frame count 2147483647 cannot be real", {"block-bounds", 36}}},
      {"numGlCmds -1", {{{"numGlCmds", -1}}}, 0,
       {kCorruptFile, "GL command word count -1 cannot be real", {"count", 36}},
       {kCorruptFile, "GL command word count -1 cannot be real", {"count", 32}}},
      {"numGlCmds 65536", {{{"numGlCmds", 65536}}}, 0,
       {kCorruptFile, "GL command word count 65536 cannot be real", {"block-bounds", 36}},
       {kCorruptFile, "GL command word count 65536 cannot be real", {"block-bounds", 32}}},
      {"numGlCmds huge", {{{"numGlCmds", 0x7fffffff}}}, 0,
       {kCorruptFile, "GL command word count 2147483647 cannot be real", {"block-bounds", 36}},
       {kCorruptFile, "GL command word count 2147483647 cannot be real", {"block-bounds", 32}}},
      {"numSkins -1", {{{"numSkins", -1}}}, 0, {kCorruptFile, "skin count -1 cannot be real", {"count", 20}},
       {kCorruptFile, "skin count -1 cannot be real", {"count", 20}}},
      {"numSkins 65536", {{{"numSkins", 65536}}}, 0,
       {kCorruptFile, "skin count 65536 cannot be real", {"num-skins", 20}},
       {kCorruptFile, "skin count 65536 cannot be real", {"block-bounds", 20}}},
      {"17 skins", {{{"numSkins", 17}}}, 0,
       {kCorruptFile, "file has 17 skins, a model holds at most 16", {"block-bounds", 20}},
       {kCorruptFile, "file has 17 skins, a model holds at most 16", {"block-bounds", 20}}},
      {"numVertices -1", {{{"numVertices", -1}}}, 0, {kCorruptFile, "vertex count -1 cannot be real", {"count", 24}},
       {kCorruptFile, "vertex count -1 cannot be real", {"count", 24}}},
      {"numVertices 65536", {{{"numVertices", 65536}}}, 0,
       {kCorruptFile, "vertex count 65536 cannot be real", {"num-vertices", 24}},
       {kCorruptFile, "vertex count 65536 cannot be real", {"block-bounds", 24}}},
      {"numVertices huge", {{{"numVertices", 0x7fffffff}}}, 0,
       {kCorruptFile, "vertex count 2147483647 cannot be real", {"block-bounds", 24}},
       {kCorruptFile, "vertex count 2147483647 cannot be real", {"block-bounds", 24}}},
      {"no vertices", {{{"numVertices", 0}}}, 0,
       {kCorruptFile, "GL command 1 uses vertex 0, file has no vertices", {"num-vertices", 24}},
       {kCorruptFile, "GL command 1 uses vertex 0, file has no vertices", {"frame-size", 16}}},
      {"skin width -1", {{{"skinWidth", -1}}}, 0, {kCorruptFile, "skin size -1 x 128 cannot be real", {"skin-size", 8}},
       {kCorruptFile, "skin size -1 x 128 cannot be real", {"skin-size", 8}}},
      {"skin width 65536", {{{"skinWidth", 65536}}}, 0,
       {kCorruptFile, "skin size 65536 x 128 cannot be real", kNoPlantedFault},
       {kCorruptFile, "skin size 65536 x 128 cannot be real", kNoPlantedFault}},
      {"negative skin height", {{{"skinHeight", -2}}}, 0,
       {kCorruptFile, "skin size 256 x -2 cannot be real", {"skin-size", 12}},
       {kCorruptFile, "skin size 256 x -2 cannot be real", {"skin-size", 12}}},
      {"negative skin offset", {{{"ofsSkins", -1}}}, 0,
       {kCorruptFile, "skin offset -1 is negative", {"block-bounds", 44}},
       {kCorruptFile, "skin offset -1 is negative", {"block-bounds", 52}}},
      {"negative frame offset -4", {{{"ofsFrames", -4}}}, 0,
       {kCorruptFile, "frame offset -4 is negative", {"block-bounds", 56}},
       {kCorruptFile, "frame offset -4 is negative", {"block-bounds", 60}}},
      {"negative frame offset -40", {{{"ofsFrames", -40}}}, 0,
       {kCorruptFile, "frame offset -40 is negative", {"block-bounds", 56}},
       {kCorruptFile, "frame offset -40 is negative", {"block-bounds", 60}}},
      {"negative GL offset", {{{"ofsGlCmds", -8}}}, 0,
       {kCorruptFile, "GL command offset -8 is negative", {"block-bounds", 60}},
       {kCorruptFile, "GL command offset -8 is negative", {"block-bounds", 64}}},
      // The frame's offset is ofsFrames plus frameSize, which differ by
      // the header's size.
      {"negative frameSize, frame 1", {{{"numFrames", 2}, {"frameSize", -0x7fffffff}}}, 1,
       {kCorruptFile, "frame offset -2147483515 is negative", {"frame-size", 16}},
       {kCorruptFile, "frame offset -2147483491 is negative", {"frame-size", 16}}},
      {"count -4 runs past the list", {{}, 0, intWord(-4)}, 0,
       inList(kCorruptFile, "GL command 1 at word 0 (count -4) runs past the end of the list of 11 words", {"gl-count", 0}),
       inList(kCorruptFile, "GL command 1 at word 0 (count -4) runs past the end of the list of 12 words", {"gl-count", 0})},
      {"count 4 runs past the list", {{}, 0, intWord(4)}, 0,
       inList(kCorruptFile, "GL command 1 at word 0 (count 4) runs past the end of the list of 11 words", {"gl-count", 0}),
       inList(kCorruptFile, "GL command 1 at word 0 (count 4) runs past the end of the list of 12 words", {"gl-count", 0})},
      {"smallest count", {{}, 0, intWord(INT32_MIN)}, 0,
       inList(kCorruptFile, "GL command 1 at word 0 (count -2147483648) runs past the end of the list of 11 words",
              {"gl-count", 0}),
       inList(kCorruptFile, "GL command 1 at word 0 (count -2147483648) runs past the end of the list of 12 words",
              {"gl-count", 0})},
      {"vertex 3 of 3, last corner", {{}, 9, 3}, 0,
       inList(kCorruptFile, "GL command 1 uses vertex 3, file has 3 vertices (0-2)", {"gl-index", 4 * 9}),
       inList(kCorruptFile, "GL command 1 uses vertex 3, file has 3 vertices (0-2)", {"gl-index", 4 * 10})},
      {"vertex 3 of 3, first corner", {{}, 3, 3}, 0,
       inList(kCorruptFile, "GL command 1 uses vertex 3, file has 3 vertices (0-2)", {"gl-index", 4 * 3}),
       inList(kCorruptFile, "GL command 1 uses vertex 3, file has 3 vertices (0-2)", {"gl-index", 4 * 4})},
      {"negative vertex index, first corner", {{}, 3, intWord(-1)}, 0,
       inList(kCorruptFile, "GL command 1 uses vertex -1, file has 3 vertices (0-2)", {"gl-index", 4 * 3}),
       inList(kCorruptFile, "GL command 1 uses vertex -1, file has 3 vertices (0-2)", {"gl-index", 4 * 4})},
      {"negative vertex index, last corner", {{}, 9, intWord(-1)}, 0,
       inList(kCorruptFile, "GL command 1 uses vertex -1, file has 3 vertices (0-2)", {"gl-index", 4 * 9}),
       inList(kCorruptFile, "GL command 1 uses vertex -1, file has 3 vertices (0-2)", {"gl-index", 4 * 10})},
      {"infinite s, second corner", {{}, 4, floatBits(inf)}, 0,
       inList(kCorruptFile, "GL command 1 has a texture coordinate that is not finite", {"texcoord-range", 4 * 4}),
       inList(kCorruptFile, "GL command 1 has a texture coordinate that is not finite", {"texcoord-range", 4 * 5})},
      {"NaN t, first corner", {{}, 2, 0x7fc00000}, 0,
       inList(kCorruptFile, "GL command 1 has a texture coordinate that is not finite", {"texcoord-range", 4 * 2}),
       inList(kCorruptFile, "GL command 1 has a texture coordinate that is not finite", {"texcoord-range", 4 * 3})},
      {"NaN s, last corner", {{}, 7, 0xffc00000}, 0,
       inList(kCorruptFile, "GL command 1 has a texture coordinate that is not finite", {"texcoord-range", 4 * 7}),
       inList(kCorruptFile, "GL command 1 has a texture coordinate that is not finite", {"texcoord-range", 4 * 8})},
      {"NaN scale", {{}, kNoWord, 0, 1, nan}, 0,
       inFrame(kCorruptFile, "frame 0 decodes vertex 0 to a position that is not finite (corrupt scale or translate)",
               {"frame-not-finite", 4}),
       inFrame(kCorruptFile, "frame 0 decodes vertex 0 to a position that is not finite (corrupt scale or translate)",
               {"frame-not-finite", 4})},
      // 255 * 3e38 overflows a float.
      {"overflowing scale", {{}, kNoWord, 0, 2, 3e38f}, 0,
       inFrame(kCorruptFile, "frame 0 decodes vertex 1 to a position that is not finite (corrupt scale or translate)",
               {"frame-not-finite", 8}),
       inFrame(kCorruptFile, "frame 0 decodes vertex 1 to a position that is not finite (corrupt scale or translate)",
               {"frame-not-finite", 8})},
  };
  for (const Format& format : kFormats) {
    // Made once per format, since no row alters it.
    const std::string good = format.good();
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(format.name) + ": " + row.what);
      const Outcome& want = format.mdx ? row.mdx : row.md2;
      const std::string bytes = format.file(row.change);
      // Status and reason are both compared: many rows share kCorruptFile, and only the text tells
      // which check refused the file.
      expectRefusal(format.read, bytes, row.frame, want.status, want.reason);
      // A copy, because the table's offsets are relative and the same row is used again for the
      // other format.
      PlantedFault fault = want.fault;
      // An outcome without a rule has no place in the file, so its offset is left alone. A NaN y
      // scale in MD2 becomes 4 + 132 = 136.
      if (fault.rule && want.inFrame) fault.offset += format.frameStart();
      // listStart counts on a single frame, so a row that uses inList must leave `frames` at 1.
      // The last corner's index becomes 36 + 184 = 220 in MD2 and 40 + 208 = 248 in MDX.
      if (fault.rule && want.inList) fault.offset += format.listStart();
      EXPECT_EQ("", plantedFaultProblem(bytes, good, fault, format.profile));
    }
  }
}

// Headers that are odd but still locate a frame convert; what the file
// lacks reads as zeros.
TEST(FrameReaders, ReadOddHeadersThatStillDescribeAFrame) {
  struct Row {
    const char* what;
    Change change;
    int32_t frame;
    float firstX;  // vertex 0
    // Vertex 1's z is looked at because the cut inside the vertices falls just before that byte,
    // while vertex 0 stays whole.
    float secondZ;  // vertex 1
    // Counted in the Model's form, so both formats expect the same number: 11 for an intact list,
    // the MDX one having lost its unused word. A list that reads as zeros ends at its first count
    // and leaves the single closing 0, hence 1.
    size_t listWords;
    // The count comes from the header, so it stays 1 even where the skin's name lies past the end
    // of the file.
    int32_t numSkins;
    std::string skin0;
    std::string md2Name;  // an MDX frame has no name
  };
  // These layouts pass because one frame is asked for. Reading every frame also runs
  // checkAllFramesFit, which refuses a frameSize below the 40 + 4 * 3 = 52 bytes of a record and
  // frames beyond the end of the file.
  const Row rows[] = {
      // Every frame at ofsFrames: frame 1 reads the bytes of frame 0.
      {"frameSize 0, frame 1", {{{"frameSize", 0}}, kNoWord, 0, -1, 0, 2}, 1, 12.5f, 3, 11, 1, "skin.pcx", "stand01"},
      {"negative frameSize, frame 0", {{{"frameSize", -52}}, kNoWord, 0, -1, 0, 2}, 0, 12.5f, 3, 11, 1, "skin.pcx",
       "stand01"},
      // Frame 1 lies past the end of the file: all zeros.
      {"frameSize larger than a frame, frame 1", {{{"frameSize", 1 << 20}}, kNoWord, 0, -1, 0, 2}, 1, 0, 0, 11,
       1, "skin.pcx", ""},
      {"no skins", {{{"numSkins", 0}}}, 0, 12.5f, 3, 11, 0, "", "stand01"},
      {"skins and GL list past the end", {{{"ofsSkins", 1 << 30}, {"ofsGlCmds", 1 << 30}}}, 0, 12.5f, 3, 1, 1, "",
       "stand01"},
      // Cut after vertex 1's x and y: its z reads 0; the list is gone.
      {"cut inside the vertices", {{}, kNoWord, 0, -1, 0, 1, 40 + 4 + 2, true}, 0, 12.5f, 0, 1, 1, "skin.pcx",
       "stand01"},
      // Scale and translate cut to zeros: every vertex at the origin.
      {"cut inside the frame's scale", {{}, kNoWord, 0, -1, 0, 1, 2, true}, 0, 0, 0, 1, 1, "skin.pcx", ""},
  };
  for (const Format& format : kFormats) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(format.name) + ": " + row.what);
      const std::string bytes = format.file(row.change);
      // Fresh for each row: the readers require it, and nothing from the row before can then
      // satisfy a check.
      Model m;
      const Result read = format.read(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), row.frame, m);
      // Fatal, because the lines below index into the Model. It ends the whole test, so the rows
      // after a refused one are not run.
      ASSERT_EQ(kOk, read.status) << read.reason;
      // Three even where the record is missing, as the header gives the count. It also guards the
      // access to vertices[1] below.
      ASSERT_EQ(3, m.vertexCount());
      EXPECT_EQ(row.firstX, m.frames[0].vertices[0].x);
      EXPECT_EQ(row.secondZ, m.frames[0].vertices[1].z);
      EXPECT_EQ(row.listWords, m.glCmds.size());
      // The closing 0 is there even when the file's list was cut away, because the reader writes
      // it after the last command it kept.
      EXPECT_EQ(0u, m.glCmds.back());
      EXPECT_EQ(row.numSkins, m.numSkins);
      // With no skins there is no name to fetch, so the count is tested first.
      EXPECT_EQ(row.skin0, m.numSkins > 0 ? skinNameText(m, 0) : "");
      if (format.mdx) {
        // The name must be absent, not merely blank: the frame decoder is told to take a name for
        // MD2 only.
        EXPECT_FALSE(m.frames[0].name);
      } else {
        // An MD2 frame has a name even when its record lies past the end of the file. The check is
        // fatal because the next line dereferences it.
        ASSERT_TRUE(m.frames[0].name);
        EXPECT_EQ(row.md2Name, *m.frames[0].name);
      }
    }
  }
}

}  // namespace
