// The script writer: the worked example end to end, the layout rules, and
// names the script language cannot carry.
#include "scriptout/script_writer.h"

#include <gtest/gtest.h>

#include <array>

#include "formats/readers.h"
#include "platform/status.h"
#include "tests/model_files.h"
#include "tests/test_support.h"

namespace {

// The warning of a plain script written from the worked example, whose
// grid is wider than its positions.
const std::string kLooseGrid = std::string("md2script: outscript.txt: ") + "the frame is stored on a grid wider than its positions; compiled back on a tight box the positions move by up to 0.14 of a step; --exact keeps the grid\n";

// The script of every frame of `model` made by FrameScripts, one buffer
// kept across them as --all-frames keeps it, is scriptText's, warnings
// and all.
void expectFrameScriptsAsScriptText(const Model& model) {
  // One FrameScripts serves every frame below, so what its constructor makes once for the model is
  // checked against a fresh scriptText for each of them.
  const FrameScripts scripts(model);
  // The fill is far longer than these scripts, so a text() that returned the whole buffer, or
  // appended to it, would show '#' characters in the comparison.
  std::string buffer = std::string(100000, '#');  // what a larger frame left behind
  // The loop runs one past the last frame on purpose: a model of one frame is tried at 0 and at 1,
  // and frame 1 must come out as scriptText writes a frame the model lacks, without name or
  // vertices.
  for (size_t f = 0; f < model.frames.size() + 1; ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    std::vector<std::string> expectedWarnings, warnings;
    const std::string expected = scriptText(model, &expectedWarnings, f);
    // The view points into `buffer`, so it has to be compared here, before the next text() call
    // writes over it.
    EXPECT_EQ(expected, scripts.text(f, buffer, &warnings));
    // Both lists start empty for each frame, so this checks number, wording and order, and that no
    // warning carries over from the frame before.
    EXPECT_EQ(expectedWarnings, warnings);
  }
}

// The last line gets its CR LF as well, and an empty string becomes a blank line, which is how the
// head's separators are spelled in workedExampleLines.
std::string crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The skin is 256 by 128 pixels, so u = 256 * s and v = 128 * t: the first corner's 128 and 32
// stand for s = 0.5 and t = 0.25. The columns are exact: four blanks before u, one before v, and
// each number padded on the left to three characters.
const std::vector<std::string> kWorkedExampleBody = {
    "mdlSub main",
    "  {",
    "  glMethod fan",
    "     12.50000    -3.25000     0.00000    128  32",
    "      1.00000     2.00000     3.00000      0 128",
    "     -0.50000    16.00000   255.00000      0  64",
    "  }",
};

// The head depends on the file type only through the MetaFrameName line: an MDX frame brings no
// name, and the line is then left out whole, with no blank line in its place.
std::vector<std::string> workedExampleLines(bool withFrameName) {
  std::vector<std::string> lines = {"//", "// Converted from model file", "//", ""};
  if (withFrameName) lines.push_back("MetaFrameName stand01");
  lines.insert(lines.end(), {"MetaSkinSize 256 128", "MetaSkinFile skin.pcx", ""});
  lines.insert(lines.end(), kWorkedExampleBody.begin(), kWorkedExampleBody.end());
  return lines;
}

TEST(ScriptOutput, WritesTheWorkedExampleFromAnMd2File) {
  ScopedTempDir dir;
  writeFile(dir.file("model.md2"), md2File(workedExample()));
  // The old file is longer than the new script, so text written over its start without cutting it
  // off would leave x's at the end.
  writeFile(dir.file("outscript.txt"), std::string(5000, 'x'));  // replaced, not appended to
  ProgramResult r = runProgram({"--no-wait", "model.md2"}, dir.path());
  EXPECT_EQ(0, r.exitStatus);
  EXPECT_EQ("Writing script file...\r\n", r.out);
  EXPECT_EQ(systemLines(kLooseGrid), r.err);
  // The whole file is compared, so blank lines, column widths and the final line end all count.
  EXPECT_EQ(crlf(workedExampleLines(true)), readFile(dir.file("outscript.txt")));
}

TEST(ScriptOutput, WritesAnMdxFileWithoutAFrameName) {
  ScopedTempDir dir;
  // The upper-case extension must still select the MDX reader.
  writeFile(dir.file("model.MDX"), mdxFile(workedExample()));
  ProgramResult r = runProgram({"--no-wait", "model.MDX"}, dir.path());
  EXPECT_EQ(0, r.exitStatus);
  EXPECT_EQ("Writing script file...\r\n", r.out);
  EXPECT_EQ(systemLines(kLooseGrid), r.err);
  EXPECT_EQ(crlf(workedExampleLines(false)), readFile(dir.file("outscript.txt")));
}

TEST(ScriptOutput, ReadsTheChosenFrame) {
  ModelFixture f = workedExample();
  FixtureFrame second = f.frames[0];
  second.name = "run2";
  // A frame's translation is added to each of its vertices, so the first vertex's z goes from 0 to
  // 100 while x and y stay. That makes the frames differ in a number as well as in their name.
  second.translate[2] = 100;  // z moves up by 100
  f.frames.push_back(second);
  ScopedTempDir dir;
  writeFile(dir.file("model.md2"), md2File(f));
  struct Case {
    const char* frameArgument;
    const char* nameLine;
    const char* firstVertex;
  };
  // Fractions are accepted as frame numbers: 0.5 gives frame 0 and 1.4 gives frame 1. Cutting off
  // the fraction and rounding half to even both agree with these cases, so they do not tell the
  // two apart.
  const Case cases[] = {
      {"1", "MetaFrameName run2", "     12.50000    -3.25000   100.00000    128  32"},
      {"0.5", "MetaFrameName stand01", "     12.50000    -3.25000     0.00000    128  32"},
      {"1.4", "MetaFrameName run2", "     12.50000    -3.25000   100.00000    128  32"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frameArgument);
    ProgramResult r = runProgram({"--no-wait", "model.md2", c.frameArgument}, dir.path());
    ASSERT_EQ(0, r.exitStatus) << r.err;
    const std::string script = readFile(dir.file("outscript.txt"));
    // The line ends on both sides make this match a whole line, not a part of a longer one.
    EXPECT_NE(std::string::npos, script.find(std::string("\r\n") + c.nameLine + "\r\n"));
    // Anchoring on the glMethod line makes sure that it is the first corner that is compared,
    // since both frames share their u and v.
    EXPECT_NE(std::string::npos, script.find(std::string("fan\r\n") + c.firstVertex + "\r\n"));
  }
}

// Failed reads print one line naming the file and the problem, nothing on
// standard output, and leave an old script alone.
TEST(ScriptOutput, ReportsFailedReads) {
  ScopedTempDir dir;
  const ModelFixture f = workedExample();
  // The rest of the file stays valid, so the version is the only thing to refuse.
  writeFile(dir.file("v7.md2"), md2File(f, [](Md2Header& h) { h.version = 7; }));
  writeFile(dir.file("model.md2"), md2File(f));
  writeFile(dir.file("text.md2"), "hello");
  // MD2 bytes under an .mdx name: the reader follows the extension, not the content, so the error
  // speaks of an MDX file.
  writeFile(dir.file("model.mdx"), md2File(f));
  ASSERT_TRUE(makeFolder(dir.file("dir.md2")));
  writeFile(dir.file("outscript.txt"), "old");
  struct Case {
    std::vector<std::string> arguments;
    const char* err;
  };
  const Case cases[] = {
      // The version is tested before the frame number.
      {{"v7.md2", "12"}, "md2script: v7.md2: unsupported MD2 version 7\n"},
      {{"model.md2", "12"}, "md2script: model.md2: frame 12 out of range, file has 1 frame (0)\n"},
      {{"model.md2", "-1"}, "md2script: model.md2: frame -1 out of range, file has 1 frame (0)\n"},
      {{"text.md2"}, "md2script: text.md2: not an MD2 file\n"},
      {{"model.mdx"}, "md2script: model.mdx: not an MDX file\n"},
      {{"missing.md2"}, "md2script: missing.md2: no such file, or not a regular file\n"},
      {{"dir.md2"}, "md2script: dir.md2: no such file, or not a regular file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    std::vector<std::string> arguments = {"--no-wait"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    ProgramResult r = runProgram(arguments, dir.path());
    EXPECT_EQ(1, r.exitStatus);
    // Reading comes before the "Writing script file..." line, so a failed read leaves standard
    // output empty. A failed write, tested below, comes after it.
    EXPECT_EQ("", r.out);
    EXPECT_EQ(systemLines(c.err), r.err);
  }
  // One check after the loop is enough, because no case puts the old text back: a script written
  // or removed by any of them would show here.
  EXPECT_EQ("old", readFile(dir.file("outscript.txt")));
}

TEST(ScriptOutput, ReportsAScriptThatCannotBeWritten) {
  ScopedTempDir dir;
  writeFile(dir.file("model.md2"), md2File(workedExample()));
  // A directory in the way: the new file cannot replace it.
  ASSERT_TRUE(makeFolder(dir.file("outscript.txt")));
  // The file inside keeps the folder from being empty, and reading it afterwards shows that the
  // failed replacement left the folder's content alone.
  writeFile(dir.file("outscript.txt/keep"), "kept");
  ProgramResult r = runProgram({"--no-wait", "model.md2"}, dir.path());
  EXPECT_EQ(1, r.exitStatus);
  EXPECT_EQ("Writing script file...\r\n", r.out);
  // Only the start of the message is compared; the reason after it comes from the system and
  // differs between platforms.
  EXPECT_EQ(0u, r.err.find("md2script: cannot write outscript.txt: ")) << r.err;
  EXPECT_EQ("kept", readFile(dir.file("outscript.txt/keep")));
}

// A Model as the MD2 reader leaves it, from the worked example.
Model workedModel() {
  Model m;
  const std::string bytes = md2File(workedExample());
  // EXPECT rather than ASSERT, because an ASSERT returns without a value and so cannot stand in a
  // function that returns a Model.
  EXPECT_EQ(kOk, readMd2FrameBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0, m).status);
  return m;
}

// The list is the first `listWords` of `words`.
void setGlList(Model& m, const std::vector<uint32_t>& words, size_t listWords) {
  // The cut lets a test keep words beyond the end of the list in its table and show that they are
  // not used. A `listWords` larger than the table takes all of it.
  m.glCmds.assign(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(std::min(listWords, words.size())));
}

// The lines between "  {" and "  }".
std::string body(const std::string& script) {
  // The opening line is five characters with its CR LF, hence the 5 below. With no commands the
  // closing line follows directly and the result is empty.
  const size_t open = script.find("  {\r\n");
  const size_t close = script.rfind("  }\r\n");
  return script.substr(open + 5, close - open - 5);
}

TEST(ScriptText, WalksTheCommandList) {
  // On the 256 by 128 skin, 1/128 is pixel 2 across and pixel 1 down, so swapped width and height
  // would show in v1.
  const uint32_t s0 = floatBits(0), s1 = floatBits(1.0f / 128);
  struct Case {
    const char* what;
    // A command is a count followed by s, t and a vertex number for each corner. A positive count
    // is a strip, a negative one a fan, and 0 ends the list. Three corners therefore take 1 + 3 *
    // 3 = 10 words, and two such commands with the closing 0 take 21.
    std::vector<uint32_t> words;
    size_t listWords;
    std::string body;
  };
  const std::string v0 = "     12.50000    -3.25000     0.00000      0   0\r\n";
  const std::string v1 = "      1.00000     2.00000     3.00000      2   1\r\n";
  const std::string v2 = "     -0.50000    16.00000   255.00000      0   0\r\n";
  // The blank line stands between commands, not after each: the first two-command case has one
  // before its fan and none at the end. In the last case the cut at 10 words falls exactly after
  // the fan, so the strip behind it must not appear.
  const Case cases[] = {
      {"a list that starts with 0", {0}, 1, ""},
      {"an empty list", {}, 0, ""},
      {"two commands, one blank line between",
       {intWord(3), s0, s0, 0, s1, s1, 1, s0, s0, 2, intWord(-3), s0, s0, 2, s0, s0, 0, s1, s1, 1, 0},
       21,
       "  glMethod strip\r\n" + v0 + v1 + v2 + "\r\n  glMethod fan\r\n" + v2 + v0 + v1},
      {"stops at a 0 count though numGlCmds counts on",
       {intWord(-3), s0, s0, 0, s0, s0, 1, s0, s0, 2, 0, intWord(3), s0, s0, 0, s0, s0, 0, s0, s0, 0},
       21,
       "  glMethod fan\r\n" + v0 + std::string("      1.00000     2.00000     3.00000      0   0\r\n") + v2},
      {"stops at the end of the list without a 0 count",
       {intWord(-3), s0, s0, 2, s0, s0, 2, s0, s0, 2, intWord(3), s0, s0, 0, s0, s0, 0, s0, s0, 0},
       10,
       "  glMethod fan\r\n" + v2 + v2 + v2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Model m = workedModel();
    setGlList(m, c.words, c.listWords);
    std::vector<std::string> warnings;
    EXPECT_EQ(c.body, body(scriptText(m, &warnings)));
    // A sub-model without commands does not compile back.
    const std::vector<std::string> expected =
        c.body.empty() ? std::vector<std::string>{"the model has no GL commands; the script compiles back only with at least one"}
                       : std::vector<std::string>{};
    // Ending early at a 0 count, or at the end of the words between two commands, draws no
    // warning; a list without commands does.
    EXPECT_EQ(expected, warnings);
  }
}

// u = skinWidth * s rounded to nearest, ties to even; a negative zero is
// written "-0", as the formatter writes any negative zero.
TEST(ScriptText, RoundsTextureCoordinatesToPixelsTiesToEven) {
  struct Case {
    float s;
    const char* u;
  };
  // Dividing by 256 is exact in binary, so s times the width gives back the very number written
  // here, and 1.5, 2.5 and 3.5 are true ties: they go to 2, 2 and 4. 4.0 gives 1024, which is
  // wider than its three-character column and is written in full rather than cut.
  const Case cases[] = {{1.5f / 256, "  2"}, {2.5f / 256, "  2"}, {3.5f / 256, "  4"},
                        {2.4f / 256, "  2"}, {2.6f / 256, "  3"}, {-0.3f / 256, " -0"},
                        {-0.0f, " -0"},        {0.3f / 256, "  0"},
                        {-1.5f / 256, " -2"}, {1.0f, "256"},     {4.0f, "1024"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.u);
    Model m = workedModel();
    // One fan of three corners, 1 + 9 + 1 = 11 words, with the tried value as the first corner's
    // s. A 0 word is also the bit pattern of 0.0f, so the other coordinates are zero.
    setGlList(m, {intWord(-3), floatBits(c.s), 0, 0, 0, 0, 1, 0, 0, 2, 0}, 11);
    const std::string lines = body(scriptText(m));
    // "  glMethod fan" has 14 characters and its CR LF two more, so the first corner line starts
    // at 16.
    const std::string first = lines.substr(16, lines.find("\r\n", 16) - 16);  // after "  glMethod fan"
    EXPECT_EQ("     12.50000    -3.25000     0.00000    " + std::string(c.u) + "   0", first);
  }
}

// Positions are written to 5 decimals: vertices that differ by less write
// the same text and merge when the script is compiled back, which one
// warning tells with their number. Only vertices the commands use count,
// and equal positions at two indices lose nothing.
TEST(ScriptText, WarnsOfVerticesThatMergeWhenWrittenAsTheSameText) {
  struct Case {
    const char* what;
    std::vector<std::array<float, 3>> positions;
    std::vector<int32_t> corners;  // one fan over these vertex indices
    const char* warning;           // null: none
  };
  // In "two groups", 5.000001 is written 5.00000 like 5, and 2e-6 is written 0.00000 like 0. That
  // makes four vertices in two texts, while the vertex at 7 7 7 shares its text with none and is
  // not counted.
  const Case cases[] = {
      {"a scale of 1e-7", {{0, 0, 0}, {1e-7f, 0, 0}, {2e-7f, 0, 0}, {3e-7f, 0, 0}}, {0, 1, 2, 3},
       "4 vertices at different positions are written as the same text (5 decimals), so compiled back they merge "
       "into 1; --exact keeps them apart"},
      {"two groups", {{5, 1, 1}, {5.000001f, 1, 1}, {0, 2e-6f, 0}, {0, 0, 0}, {7, 7, 7}}, {0, 1, 2, 3, 4},
       "4 vertices at different positions are written as the same text (5 decimals), so compiled back they merge "
       "into 2; --exact keeps them apart"},
      {"the same position twice", {{1, 2, 3}, {1, 2, 3}, {4, 5, 6}}, {0, 1, 2}, nullptr},
      {"negative and positive zero", {{0, 0, 0}, {-0.0f, 0, 0}, {1, 1, 1}}, {0, 1, 2}, nullptr},
      // "-0.00000" and "0.00000" compile to equal numbers.
      {"either side of zero", {{-1e-7f, 0, 0}, {1e-7f, 0, 0}, {0, -1e-7f, 2e-7f}, {1, 1, 1}}, {0, 1, 2, 3},
       "3 vertices at different positions are written as the same text (5 decimals), so compiled back they merge "
       "into 1; --exact keeps them apart"},
      {"a colliding vertex no command uses", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {1e-7f, 0, 0}}, {0, 1, 2}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Model m = workedModel();
    // The worked example's three vertices are too few for some cases, and a corner naming a vertex
    // beyond the end would draw a different warning.
    m.frames[0].vertices.resize(c.positions.size());
    for (size_t i = 0; i < c.positions.size(); ++i) {
      m.frames[0].vertices[i].x = c.positions[i][0];
      m.frames[0].vertices[i].y = c.positions[i][1];
      m.frames[0].vertices[i].z = c.positions[i][2];
    }
    // The size is made signed before it is negated; negating the unsigned size would wrap round
    // instead. Four corners give -4, a fan.
    std::vector<uint32_t> words = {intWord(-static_cast<int32_t>(c.corners.size()))};
    for (int32_t k : c.corners) words.insert(words.end(), {floatBits(0), floatBits(0), intWord(k)});
    words.push_back(0);
    setGlList(m, words, words.size());
    std::vector<std::string> warnings;
    scriptText(m, &warnings);
    // The list must match exactly, so an extra warning fails the case too.
    EXPECT_EQ(c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{}, warnings);
    // The count of merging vertices is made per frame, so FrameScripts has to reach the same
    // numbers from its shared data.
    expectFrameScriptsAsScriptText(m);
  }
}

// The frames FrameScripts leaves to the general path, and those it makes
// itself beside them, give scriptText's text and warnings: a list that
// draws warnings, pixels or positions outside fixed notation, a frame
// whose positions are not finite while the next one's are.
TEST(FrameScripts, WritesWhatScriptTextWrites) {
  struct Case {
    const char* what;
    std::vector<uint32_t> words;           // the GL list (empty: the worked example's)
    std::array<float, 3> changed;          // vertex 1's position in frame 0
    uint16_t skinWidth;
  };
  const float inf = std::numeric_limits<float>::infinity();
  // An empty word list means the worked example's own commands, so the case without commands has
  // to be given as a single 0. The cases mix what concerns the whole model, such as a bad list or
  // skin width, with what concerns frame 0 alone, such as a position that is not finite.
  const Case cases[] = {
      {"the worked example", {}, {1, 2, 3}, 256},
      {"a command of two corners", {intWord(2), 0, 0, 0, 0, 0, 1, intWord(-3), 0, 0, 0, 0, 0, 1, 0, 0, 2, 0},
       {1, 2, 3}, 256},
      {"a vertex the model lacks", {intWord(-3), 0, 0, 0, 0, 0, 9, 0, 0, 2, 0}, {1, 2, 3}, 256},
      {"a list that runs past its words", {intWord(-3), 0, 0, 0, 0, 0, 1, intWord(5), 0, 0}, {1, 2, 3}, 256},
      {"no commands", {0}, {1, 2, 3}, 256},
      {"a position that is not finite", {}, {inf, 2, 3}, 256},
      {"a position in exponent notation", {}, {3e9f, -2e-9f, 1e-30f}, 256},
      {"a position wider than its column", {}, {-9999999.0f, 2, 3}, 256},
      {"no skin width", {}, {1, 2, 3}, 0},
      {"pixels in exponent notation", {intWord(-3), floatBits(2e5f), 0, 0, 0, 0, 1, 0, 0, 2, 0}, {1, 2, 3}, 256},
      {"pixels that are not finite", {intWord(-3), floatBits(inf), 0, 0, 0, 0, 1, 0, 0, 2, 0}, {1, 2, 3}, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Model m = workedModel();
    if (!c.words.empty()) setGlList(m, c.words, c.words.size());
    m.skinWidth = c.skinWidth;
    // frame 1: the worked frame moved, every number in fixed notation.
    m.frames.push_back(m.frames[0]);
    // Both steps are exact in binary, so the moved positions print without rounding noise: the
    // first vertex goes from 12.5, -3.25, 0 to 12.75, -3.25, -1.5.
    for (ModelVertex& v : m.frames[1].vertices) v.x += 0.25f, v.z -= 1.5f;
    m.frames[1].name = "walk2";
    // Frame 0 is changed only now, after it was copied, so the odd position is in one frame and
    // its neighbour stays ordinary. A writer that let one frame's trouble spread to the next would
    // differ from scriptText at frame 1.
    m.frames[0].vertices[1].x = c.changed[0];
    m.frames[0].vertices[1].y = c.changed[1];
    m.frames[0].vertices[1].z = c.changed[2];
    expectFrameScriptsAsScriptText(m);
  }
}

TEST(ScriptText, LeavesOutMissingNamesAndSkins) {
  Model m = workedModel();
  m.frames[0].name.reset();
  m.numSkins = 0;
  const std::string script = scriptText(m);
  // Found at position 0, the text is the script's start: the skin size is followed directly by the
  // blank line and the sub-model, with no MetaSkinFile line between.
  EXPECT_EQ(0u, script.find("//\r\n// Converted from model file\r\n//\r\n\r\nMetaSkinSize 256 128\r\n\r\nmdlSub main\r\n"));
  m.frames[0].name = "";
  // An empty frame name counts as no name: no line, not even a commented-out one, unlike an empty
  // skin name in the next test.
  EXPECT_EQ(script, scriptText(m));
}

// A name that would not read back as one word is written commented out,
// with a warning, and the script still compiles.
TEST(ScriptText, CommentsOutNamesTheScriptCannotCarry) {
  struct Case {
    std::string frameName;
    std::string skinName;
    const char* line;  // the line written for the odd name
  };
  const Case cases[] = {
      {"two words", "skin.pcx", "// MetaFrameName two words"},
      {"tab\there", "skin.pcx", "// MetaFrameName tab\there"},
      {"line\r\nbreak", "skin.pcx", "// MetaFrameName line??break"},
      {std::string("end\x1a"), "skin.pcx", "// MetaFrameName end?"},
      {"a//b", "skin.pcx", "// MetaFrameName a//b"},
      {"a/*b", "skin.pcx", "// MetaFrameName a/*b"},
      {"stand01", "", "// MetaSkinFile "},
      {"stand01", "my skin.pcx", "// MetaSkinFile my skin.pcx"},
      {"stand01", std::string(64, 's'), "// MetaSkinFile ssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssss"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Model m = workedModel();
    m.frames[0].name = c.frameName;
    // The field has a fixed size and copy() adds no terminator, so it is cleared first; otherwise
    // the end of the old name would follow a shorter one.
    m.skins[0].fill('\0');
    c.skinName.copy(m.skins[0].data(), kSkinNameSize);
    std::vector<std::string> warnings;
    const std::string script = scriptText(m, &warnings);
    EXPECT_NE(std::string::npos, script.find(std::string("\r\n") + c.line + "\r\n"));
    // ASSERT, because the next line reads the first element.
    ASSERT_EQ(1u, warnings.size());
    EXPECT_NE(std::string::npos, warnings[0].find("line is commented out")) << warnings[0];

    Model back;
    std::string report;
    EXPECT_EQ(kOk, compileText(script, back, report)) << report;
    // A commented-out skin line leaves the compiled model without skins. In the cases where the
    // frame name is the odd one, the skin line still counts and gives 1.
    EXPECT_EQ(c.skinName.empty() || c.skinName.size() > 63 || c.skinName.find(' ') != std::string::npos
                  ? 0
                  : 1,
              back.numSkins);
  }
}

TEST(ScriptText, KeepsNamesThatReadBack) {
  Model m = workedModel();
  m.frames[0].name = "sixteen_chars_ok";
  m.skins[0].fill('\0');
  const std::string skin = "models/a/" + std::string(54, 'k');  // 63 characters
  skin.copy(m.skins[0].data(), kSkinNameSize);
  std::vector<std::string> warnings;
  const std::string script = scriptText(m, &warnings);
  EXPECT_TRUE(warnings.empty());
  Model back;
  std::string report;
  // Compiling has to succeed before the frame name is read through its optional below.
  ASSERT_EQ(kOk, compileText(script, back, report)) << report;
  EXPECT_EQ("sixteen_chars_ok", *back.frames[0].name);
  EXPECT_EQ(skin, skinNameText(back, 0));
}

TEST(ScriptText, WarnsAboutWhatWillNotCompileBack) {
  Model m = workedModel();
  m.skinWidth = 0;
  // The first command has two corners and the second names vertex 7 of a model with three: 7 + 10
  // words and the closing 0 make 18. The first command also uses vertex 1, whose y is made
  // infinite below, so that number does get written.
  setGlList(m, {intWord(2), 0, 0, 0, 0, 0, 1, intWord(-3), 0, 0, 0, 0, 0, 7, 0, 0, 2, 0}, 18);
  m.frames[0].vertices[1].y = std::numeric_limits<float>::infinity();
  std::vector<std::string> warnings;
  const std::string script = scriptText(m, &warnings);
  // Only the infinite y is replaced by 0; the vertex keeps its x and z.
  EXPECT_NE(std::string::npos, script.find("      1.00000     0.00000     3.00000"));
  ASSERT_EQ(4u, warnings.size());
  // The order is part of the check: the head first, then the commands in list order, numbered from
  // 1, and last the one line that covers every number that was not finite.
  EXPECT_EQ("skin size 0 x 128 does not compile; set MetaSkinSize in the script", warnings[0]);
  EXPECT_EQ("GL command 1 has 2 vertices; the script compiles back only with at least 3", warnings[1]);
  EXPECT_EQ("GL command 2 uses vertex 7, which the model does not hold; written at 0 0 0", warnings[2]);
  EXPECT_EQ("numbers that are not finite are written as 0", warnings[3]);
}

TEST(ScriptOutput, PrintsWarningsOnStandardError) {
  ModelFixture f = workedExample();
  f.frames[0].name = "bad name";
  ScopedTempDir dir;
  writeFile(dir.file("model.md2"), md2File(f));
  ProgramResult r = runProgram({"--no-wait", "model.md2"}, dir.path());
  // Warnings do not make the run fail: the script is written and the exit status stays 0.
  EXPECT_EQ(0, r.exitStatus);
  EXPECT_EQ("Writing script file...\r\n", r.out);
  // The warning about the name comes before the one about the grid, and each line carries the
  // program's name and the script's.
  EXPECT_EQ(systemLines("md2script: outscript.txt: frame name \"bad name\" is not one word in a script; its "
            "MetaFrameName line is commented out\n" + kLooseGrid),
            r.err);
  EXPECT_NE(std::string::npos, readFile(dir.file("outscript.txt")).find("\r\n// MetaFrameName bad name\r\n"));

  // A name with a line break: the warning shows it escaped, as every
  // message does; the commented-out line cannot hold it and shows "?".
  f = workedExample();
  f.skins = {"a\nb.pcx"};
  writeFile(dir.file("model.md2"), md2File(f));
  r = runProgram({"--no-wait", "model.md2"}, dir.path());
  EXPECT_EQ(0, r.exitStatus);
  // In the message the line break appears as a backslash and an n, so the warning stays on one
  // line. Skins are numbered from 0 here, unlike GL commands.
  EXPECT_EQ(systemLines("md2script: outscript.txt: skin 0 name \"a\\nb.pcx\" is not one word in a script; its "
            "MetaSkinFile line is commented out\n" + kLooseGrid),
            r.err);
  EXPECT_NE(std::string::npos, readFile(dir.file("outscript.txt")).find("\r\n// MetaSkinFile a?b.pcx\r\n"));
}

}  // namespace
