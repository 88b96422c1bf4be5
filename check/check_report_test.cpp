// The texts of a check and of a file summary: finding lines, JSON escaping
// and numbers, and the summary of a small model as a person and a tool
// read it.
#include "check/check_report.h"

#include <gtest/gtest.h>

#include <limits>

#include "tests/check_models.h"
#include "tests/test_support.h"

namespace {

// Checks the texts that findings and model summaries turn into, comparing whole strings, so a
// changed blank or comma fails a test. Most cases start from squareModel(), change a field or two,
// turn it into file bytes with buildModel and pass those through checkModel or describeModel by
// way of the two helpers here. The result then goes to the text or JSON writer under test.
// Expected report texts are wrapped in systemLines because reports use the system's line end. A
// null profile name leaves the choice of profile to checkModel.
CheckResult checkBytes(const std::string& bytes, const char* profile = nullptr) {
  return checkModel(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    profile ? findProfile(profile) : nullptr);
}

// The reinterpret_cast only changes how the bytes are viewed; size() is passed along, so zero
// bytes inside a model do not end it early.
ModelInfo describeBytes(const std::string& bytes) {
  return describeModel(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

TEST(CheckReport, EscapesJsonStrings) {
  struct Case {
    std::string text;
    std::string json;
  };
  // Valid two-, three- and four-byte sequences must come through unchanged, while 0x7f is escaped
  // although JSON does not demand it. The last case passes its length of 9 because the zero byte
  // would otherwise end the literal after "zero".
  const Case cases[] = {
      {"plain/name.md2", "\"plain/name.md2\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"line\nend\r\ttab\x01\x7f", "\"line\\nend\\r\\ttab\\u0001\\u007f\""},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\""},
      // A lone continuation byte, an overlong "/", a cut sequence, a UTF-16
      // surrogate and a byte no sequence starts with.
      {"\x80|\xC0\xAF|\xE2\x82|\xED\xA0\x80|\xFF", "\"\\ufffd|\\ufffd\\ufffd|\\ufffd\\ufffd|\\ufffd\\ufffd\\ufffd|\\ufffd\""},
      {std::string("zero\0byte", 9), "\"zero\\u0000byte\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(c.json, jsonString(c.text));
  }
}

TEST(CheckReport, WritesTheShortestFloatThatReadsBack) {
  struct Case {
    float value;
    const char* json;
  };
  // Each decimal must be just long enough: a third needs eight digits to read back as the same
  // float, while 0.1f needs one. 16777216 stays in plain digits, 1e30 takes an exponent, and -0
  // keeps its sign.
  const Case cases[] = {{0.1f, "0.1"},       {0.5f, "0.5"},   {-3.25f, "-3.25"},   {1e30f, "1e+30"},
                        {16777216, "16777216"}, {0.0787666f, "0.0787666"}, {1.0f / 3, "0.33333334"}, {10, "10"}, {-0.0f, "-0"},
                        {std::numeric_limits<float>::quiet_NaN(), "null"},
                        {std::numeric_limits<float>::infinity(), "null"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(c.json, jsonNumber(c.value));
  }
}

TEST(CheckReport, PrintsOneLinePerFindingThenASummary) {
  ModelParts parts = squareModel();
  // Normals run from 0 to 161, so 162 is the first value past the table and gives the one error;
  // the empty name below gives the one warning.
  parts.frames[1].vertices[2].normal = 162;
  parts.frames[0].name = "";
  PartsLayout l{};
  const std::string bytes = buildModel(parts, ModelFormat::kMd2, {}, &l);
  const CheckResult r = checkBytes(bytes);
  // Steps over frame 0, then the 40-byte frame header and two 4-byte vertex records, to byte 3 of
  // vertex 2, where the normal index lies.
  const std::string normalAt = std::to_string(l.ofsFrames + l.frameSize + 40 + 8 + 3);
  // The name follows six 4-byte floats, hence 24 bytes into the frame.
  const std::string nameAt = std::to_string(l.ofsFrames + 24);
  // No profile was named, so the MD2 file is judged as quake2. The name's offset is the lower one,
  // so its line comes first, and the line feed in the file name must not split a line.
  EXPECT_EQ(systemLines("dir/a\\nb.md2:" + nameAt + ": warning: frame 0 has an empty name [frame-name-empty]\n" +
                "dir/a\\nb.md2:" + normalAt +
                ": error: frame 1 vertex 2 has normal index 162, past the table of 162 (quake2: reads past "
                "r_avertexnormals, its normal table of 162) [normal-index]\n"
                "dir/a\\nb.md2: 1 error, 1 warning (quake2)\n"),
            checkText("dir/a\nb.md2", r));
  EXPECT_EQ(systemLines("{\"file\":\"dir/a\\nb.md2\",\"profile\":\"quake2\",\"verdict\":\"crashes\",\"errors\":1,"
            "\"warnings\":1,\"findings\":["
            "{\"offset\":" + nameAt + ",\"severity\":\"warning\",\"effect\":\"note\",\"message\":\"frame 0 has an "
            "empty name\",\"rule\":\"frame-name-empty\"},"
            "{\"offset\":" + normalAt + ",\"severity\":\"error\",\"effect\":\"crashes\",\"message\":\"frame 1 vertex "
            "2 has normal index 162, past the table of 162 (quake2: reads past r_avertexnormals, its normal table of "
            "162)\",\"rule\":\"normal-index\"}]}\n"),
            checkJson("dir/a\nb.md2", r));
  // Zero takes the plural, and a file without findings still gets its summary line.
  EXPECT_EQ(systemLines("clean.md2: 0 errors, 0 warnings (q2pro)\n"),
            checkText("clean.md2", checkBytes(buildModel(squareModel(), ModelFormat::kMd2), "q2pro")));
}

TEST(CheckReport, SummarisesAModel) {
  ModelParts parts = squareModel();
  // With these values frame 1 spans 0 to 255 * 0.5 = 127.5 in x, and its z range of 0 to 10 moves
  // down to -8 to 2.
  parts.frames[1].scale[0] = 0.5f;
  parts.frames[1].translate[2] = -8;
  parts.frames[1].name = "run\x01";
  const std::string bytes = buildModel(parts, ModelFormat::kMd2);
  const ModelInfo info = describeBytes(bytes);
  ASSERT_TRUE(info.known);
  // The offsets follow from the block sizes: 68 + 64 for one skin is 132, + 4 * 4 is 148, + 2 * 12
  // is 172, + 2 * 56 is 284, + 14 * 4 is 340. The 14 GL words are one count, four corners of three
  // words and the 0 word.
  EXPECT_EQ(systemLines("square.md2: MD2 file of 340 bytes\n"
            "header:\n"
            "  ident          \"IDP2\"\n"
            "  version        8\n"
            "  skinWidth      64\n"
            "  skinHeight     64\n"
            "  frameSize      56\n"
            "  numSkins       1\n"
            "  numVertices    4\n"
            "  numSt          4\n"
            "  numTris        2\n"
            "  numGlCmds      14\n"
            "  numFrames      2\n"
            "  ofsSkins       68\n"
            "  ofsSt          132\n"
            "  ofsTris        148\n"
            "  ofsFrames      172\n"
            "  ofsGlCmds      284\n"
            "  ofsEnd         340\n"
            "skin size: 64 x 64\n"
            "skins: 1\n"
            "  0   \"models/box/skin.pcx\"\n"
            "GL list: 1 fan, 0 strips, 4 corners; ends with its 0 word\n"
            "frames: 2\n"
            "  frame  name                scale                            translate                        bounds\n"
            "  0      \"stand01\"           1 1 1                            0 0 0                            "
            "0 0 0 to 255 255 10\n"
            "  1      \"run\\x01\"           0.5 1 1                          0 0 -8                           "
            "0 0 -8 to 127.5 255 2\n"),
            infoText("square.md2", info));
  EXPECT_EQ(systemLines("{\"file\":\"square.md2\",\"format\":\"MD2\",\"size\":340,\"header\":{\"ident\":\"IDP2\",\"version\":8,"
            "\"skinWidth\":64,\"skinHeight\":64,\"frameSize\":56,\"numSkins\":1,\"numVertices\":4,\"numSt\":4,"
            "\"numTris\":2,\"numGlCmds\":14,\"numFrames\":2,\"ofsSkins\":68,\"ofsSt\":132,\"ofsTris\":148,"
            "\"ofsFrames\":172,\"ofsGlCmds\":284,\"ofsEnd\":340},\"skinWidth\":64,\"skinHeight\":64,"
            "\"skins\":[\"models/box/skin.pcx\"],\"glCommands\":{\"fans\":1,\"strips\":0,\"corners\":4,"
            "\"end\":\"zero\"},\"frames\":["
            "{\"number\":0,\"offset\":172,\"name\":\"stand01\",\"scale\":[1,1,1],\"translate\":[0,0,0],"
            "\"boundsMin\":[0,0,0],\"boundsMax\":[255,255,10]},"
            "{\"number\":1,\"offset\":228,\"name\":\"run\\u0001\",\"scale\":[0.5,1,1],\"translate\":[0,0,-8],"
            "\"boundsMin\":[0,0,-8],\"boundsMax\":[127.5,255,2]}]}\n"),
            infoJson("square.md2", info));
}

// A name that is not valid UTF-8 shows as U+FFFD in its JSON string, so
// its exact bytes come beside it; a valid one has none.
TEST(CheckReport, NamesThatAreNotUtf8CarryTheirBytes) {
  ModelParts parts = squareModel();
  // The byte 0xff occurs in no UTF-8 sequence. In the frame name, 0xe9 would open a three-byte
  // sequence, but the "n" after it cannot continue one.
  parts.skins.push_back("sk\xffin");
  parts.frames[1].name = "r\xe9n";
  const std::string bytes = buildModel(parts, ModelFormat::kMd2);
  const std::string info = infoJson("a\xff.md2", describeBytes(bytes));
  EXPECT_NE(std::string::npos, info.find("{\"file\":\"a\\ufffd.md2\",\"file_bytes\":\"61ff2e6d6432\",")) << info;
  // The list runs parallel to the skins, so the valid first skin holds its place with null.
  EXPECT_NE(std::string::npos, info.find("\"skins_bytes\":[null,\"736bff696e\"]")) << info;
  EXPECT_NE(std::string::npos, info.find("\"name\":\"r\\ufffdn\",\"name_bytes\":\"72e96e\",")) << info;
  // Counts the key over the whole text: frame 1 has it, frame 0 with its valid name must not.
  EXPECT_EQ(1u, [&] {
    size_t n = 0;
    for (size_t at = info.find("name_bytes"); at != std::string::npos; at = info.find("name_bytes", at + 1)) ++n;
    return n;
  }());
  const std::string check = checkJson("a\xff.md2", checkBytes(bytes));
  // Position 0 means the JSON starts with this text, so the bytes come straight after the name.
  EXPECT_EQ(0u, check.find("{\"file\":\"a\\ufffd.md2\",\"file_bytes\":\"61ff2e6d6432\",\"profile\"")) << check;
  // The same model under a valid file name: its bad skin and frame names add no "_bytes" key to a
  // check.
  EXPECT_EQ(std::string::npos, checkJson("a.md2", checkBytes(bytes)).find("_bytes"));
}

// A value wider than its column stays apart from the next column.
TEST(CheckReport, KeepsABlankBetweenColumns) {
  ModelParts parts = squareModel();
  // Three of these numbers with their blanks take 38 characters, more than the scale column is
  // wide.
  for (float& s : parts.frames[0].scale) s = -3.45679e-30f;
  parts.frames[0].translate[0] = 1.83685f;
  const std::string text = infoText("m.md2", describeBytes(buildModel(parts, ModelFormat::kMd2)));
  EXPECT_NE(std::string::npos, text.find("-3.45679e-30 -3.45679e-30 -3.45679e-30 1.83685 0 0 ")) << text;
}

// What lies outside the file is left out, and said so.
TEST(CheckReport, SummarisesWhatADamagedFileHolds) {
  PartsLayout l{};
  const std::string whole = buildModel(squareModel(), ModelFormat::kMdx, {}, &l);
  // Cut inside the second frame: one frame shown, the GL list past the end.
  const ModelInfo cut = describeBytes(whole.substr(0, static_cast<size_t>(l.ofsFrames + l.frameSize + 10)));
  ASSERT_TRUE(cut.known);
  EXPECT_EQ(ModelFormat::kMdx, cut.header.format);
  // The cut leaves frame 0 whole and 10 bytes of frame 1, which is too little to describe.
  EXPECT_EQ(1u, cut.frames.size());
  EXPECT_FALSE(cut.glListInside);
  EXPECT_NE(std::string::npos, infoText("m.mdx", cut).find(systemLines("GL list: 0 fans, 0 strips, 0 corners; runs past the end of the file\n")));

  const ModelInfo mdx = describeBytes(whole);
  // Finding one fan of four corners in an MDX file shows that the extra word after each count is
  // stepped over.
  EXPECT_EQ(1, mdx.fans);
  EXPECT_EQ(4, mdx.corners);
  EXPECT_TRUE(mdx.frames[1].name == "stand02");

  struct Case {
    std::string bytes;
    const char* problem;
  };
  // Three stages of too little data: no ident at all, an ident with one byte after it, and an MDX
  // header cut before its end.
  const Case refused[] = {{"", "not an MD2 or MDX file"},
                          {"IDP2\x08", "file ends inside its IDP2 header"},
                          {whole.substr(0, 91), "file ends inside its IDPX header"}};
  for (const Case& c : refused) {
    const ModelInfo info = describeBytes(c.bytes);
    EXPECT_FALSE(info.known);
    EXPECT_EQ(c.problem, info.problem);
    EXPECT_EQ(systemLines(std::string("x.md2: ") + c.problem + "\n"), infoText("x.md2", info));
    EXPECT_EQ(systemLines(std::string("{\"file\":\"x.md2\",\"problem\":\"") + c.problem + "\"}\n"), infoJson("x.md2", info));
  }
}

}  // namespace
