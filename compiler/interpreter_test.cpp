// What scripts compile to: commands, scopes, recalls and numbers, seen
// through the assembled Model.
#include "compiler/interpreter.h"

#include <gtest/gtest.h>

#include <sstream>

#include "compiler/frame_assembly.h"
#include "model/gl_commands.h"
#include "platform/status.h"
#include "tests/compile_support.h"

namespace {

// Compiles scripts built as strings and compares the outcome with exact expected values, mostly as
// text, so that a failed check shows the whole difference. For plain scripts, a table case goes
// through compileCommands, which compiles into a fresh Model and has the model's GL commands
// written back as readable coordinates; a script error comes back through the same string. The
// later tests drive compilePoseSource instead: a first compile records its triangle block in a
// RepeatedLines, and further compiles receive that record. That record is the only thing handed
// from one compile to another, so the recording compile has to run first.
const std::string kHead = "MetaSkinSize 64 64\n";
const std::string kTriangle = "glMethod fan\n0 0 0 0 0\n1 0 0 0 0\n0 1 0 0 0\n";

std::string repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// The GL commands of the model as "fan(x y z|u v, ...)" with positions from
// the vertex table and texel coordinates in skin pixels.
std::string commands(const Model& m) {
  // Default stream formatting keeps six significant digits, so the expected texts hold rounded
  // values such as 8.74228e-08, not exact floats.
  std::ostringstream out;
  GlCommandWalker walk(m.glCmds);
  for (GlCommand c; walk.next(c);) {
    out << (c.fan() ? "fan(" : "strip(");
    for (size_t k = 0; k < c.corners; ++k) {
      // GL commands hold vertex indices, not positions, so the position is looked up in the first
      // frame. at() throws on an index outside the vertex table, which fails the test instead of
      // reading past the end.
      const ModelVertex& v = m.frames[0].vertices.at(static_cast<size_t>(c.vertex(k)));
      // The commands hold texture coordinates as fractions of the skin; multiplying by its size
      // gives back the script's numbers. With a 64 pixel skin, texel 3 is stored as 3/64 and
      // printed as 3.
      out << (k ? ", " : "") << v.x << " " << v.y << " " << v.z << "|" << c.s(k) * m.skinWidth << " "
          << c.t(k) * m.skinHeight;
    }
    out << ") ";
  }
  return out.str();
}

std::string compileCommands(const std::string& script) {
  Model model;
  CompileOutcome outcome = compileText(script, model);
  // The report takes the place of the commands, so a case that unexpectedly fails to compile shows
  // its error line in the comparison.
  if (outcome.status != 0) return "error: " + outcome.report;
  return commands(model);
}

TEST(Interpreter, CompilesScriptsToTheseCommands) {
  struct Case { const char* name; std::string script; std::string commands; };
  // The order of transforms shows in the numbers. With mxOffset 10 0 0 followed by mxScale 2 2 2,
  // the vertex 1 0 0 is scaled to 2 and then moved to 12; the opposite order would give 22. In the
  // mxReset case, x = 1 becomes 11 because the parent's offset survives, and stays 1 after
  // mxIdentity. The tiny z after the 180 degree turn is what single precision leaves of the sine
  // of pi.
  const Case cases[] = {
      {"keywords in any case, extra tokens ignored",
       "metaskinsize 64 64\nMDLSUB a\n{ x\nGLMETHOD Fan\n0 0 0 1 2\n1 0 0 3 4\n0 1 0 5 6\nMxReset 1 2\n} y\n",
       "fan(0 0 0|1 2, 1 0 0|3 4, 0 1 0|5 6) "},
      {"a byte-order mark before the first line",
       "\xEF\xBB\xBFMetaSkinSize 64 64\nmdlSub a\n{\n" + kTriangle + "}\n",
       "fan(0 0 0|0 0, 1 0 0|0 0, 0 1 0|0 0) "},
      {"comma in token 1 only, lone sign is zero",
       kHead + "mdlSub a\n{\nglMethod strip\n1,5 2,5 0 0 0\n- 0 0 0 0\n0 1e3 0 0 0\n0 &H10 0 0 0\n}\n",
       "strip(1.5 2 0|0 0, 0 0 0|0 0, 0 1000 0|0 0, 0 16 0|0 0) "},
      {"transforms compose, last given acts first",
       kHead + "mdlSub a\n{\nmxOffset 10 0 0\nmxScale 2 2 2\n" + kTriangle + "}\n",
       "fan(10 0 0|0 0, 12 0 0|0 0, 10 2 0|0 0) "},
      {"nested scopes inherit and drop their own transforms",
       kHead + "mdlSub a\n{\nmxOffset 10 0 0\n{\nmxOffset 0 5 0\nglMethod fan\n1 0 0 0 0\n}\n"
               "0 0 0 0 0\n0 0 1 0 0\n}\n",
       "fan(11 5 0|0 0, 10 0 0|0 0, 10 0 1|0 0) "},
      {"mxReset keeps the parent, mxIdentity drops it",
       kHead + "mdlSub a\n{\nmxOffset 10 0 0\n{\nmxScale 3 3 3\nmxReset\nglMethod fan\n1 0 0 0 0\n"
               "mxIdentity\n1 0 0 0 0\n2 0 0 0 0\n}\n}\n",
       "fan(11 0 0|0 0, 1 0 0|0 0, 2 0 0|0 0) "},
      {"rotate about an unknown axis does nothing",
       kHead + "mdlSub a\n{\nmxRotate w 90\nmxRotate Y 180\n" + kTriangle + "}\n",
       "fan(0 0 0|0 0, -1 0 8.74228e-08|0 0, 0 1 0|0 0) "},
      {"recall copies through the current matrix and the first of equal names",
       kHead + "mdlSub part\n{\n" + kTriangle + "}\nmdlSub PART\n{\nglMethod fan\n5 5 5 0 0\n6 5 5 0 0\n5 6 5 0 0\n}\n"
               "mdlSub a\n{\nmxOffset 0 0 7\nmdlRecall Part\n}\n",
       "fan(0 0 7|0 0, 1 0 7|0 0, 0 1 7|0 0) "},
      {"a vertex after a recall extends the recalled strip",
       kHead + "mdlSub s\n{\nglMethod strip\n0 0 0 0 0\n1 0 0 0 0\n0 1 0 0 0\n}\nmdlSub a\n{\nmdlRecall s\n1 1 0 9 9\n}\n",
       "strip(0 0 0|0 0, 1 0 0|0 0, 0 1 0|0 0, 1 1 0|9 9) "},
      {"reopening the last sub-model appends and recalls what it held",
       kHead + "mdlSub a\n{\n" + kTriangle + "}\n{\nmxOffset 0 0 1\nmdlRecall a\n}\n",
       "fan(0 0 0|0 0, 1 0 0|0 0, 0 1 0|0 0) fan(0 0 1|0 0, 1 0 1|0 0, 0 1 1|0 0) "},
      {"scopes before any sub-model are allowed",
       kHead + "{\nmxOffset 1 1 1\n{\n}\n}\nmdlSub a\n{\n" + kTriangle + "}\n",
       "fan(0 0 0|0 0, 1 0 0|0 0, 0 1 0|0 0) "},
      {"31 nested scopes", kHead + "mdlSub a\n" + repeat("{\n", 31) + kTriangle + repeat("}\n", 31),
       "fan(0 0 0|0 0, 1 0 0|0 0, 0 1 0|0 0) "},
      {"an open scope after the model was completed is no error",
       kHead + "mdlSub a\n{\n" + kTriangle + "}\n{\n", "fan(0 0 0|0 0, 1 0 0|0 0, 0 1 0|0 0) "},
      {"CR LF and a Ctrl-Z end",
       "MetaSkinSize 64 64\r\nmdlSub a\r\n{\r\nglMethod fan\r\n0 0 0 0 0\r\n1 0 0 0 0\r\n0 1 0 0 0\r\n}\r\n"
       "\x1a garbage that is never read",
       "fan(0 0 0|0 0, 1 0 0|0 0, 0 1 0|0 0) "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // EXPECT rather than ASSERT lets the remaining cases run after a mismatch.
    EXPECT_EQ(c.commands, compileCommands(c.script));
  }
}

TEST(Interpreter, SkinSizeRoundsToWholePixels) {
  struct Case { const char* size; int width; };
  // An exact half goes to the even neighbour, so 1.5 and 2.5 both give 2, while 0.5000001 lies
  // just above a half and gives 1. The last two cases cover number forms: &H20 is hexadecimal 32,
  // and 3d1 uses d as the exponent letter, 3 * 10 = 30.
  const Case cases[] = {{"1.5", 2}, {"2.5", 2}, {"0.5000001", 1}, {"65535.4", 65535}, {"&H20", 32}, {"3d1", 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    Model model;
    CompileOutcome outcome =
        compileText("MetaSkinSize " + std::string(c.size) + " 8\nmdlSub a\n{\n" + kTriangle + "}\n", model);
    EXPECT_EQ(0, outcome.status) << outcome.report;
    EXPECT_EQ(c.width, model.skinWidth);
    EXPECT_EQ(8, model.skinHeight);
  }
}

TEST(Interpreter, MetaCommandsFillTheModel) {
  Model model;
  // The 63-character name fills its skin entry up to the last byte checked below, index 63, which
  // must hold the terminating zero.
  std::string script = kHead + "MetaSkinFile a.pcx\nMetaSkinFile " + std::string(63, 'b') +
                       "\nMetaOutput Out/Name.MD2\nMetaFrameName Walk_1\nmdlSub a\n{\n" + kTriangle + "}\n";
  ASSERT_EQ(0, compileText(script, model).status);
  EXPECT_EQ(2, model.numSkins);
  EXPECT_EQ("a.pcx", skinNameText(model, 0));
  EXPECT_EQ(std::string(63, 'b'), skinNameText(model, 1));
  EXPECT_EQ('\0', model.skins[1][63]);
  // The output name keeps its upper and lower case, although keywords are matched in any case.
  EXPECT_EQ("Out/Name.MD2", *model.outputName);
  EXPECT_EQ("Walk_1", *model.frames[0].name);
}

TEST(Interpreter, ModelLimitsAreCheckedAfterTheLastLine) {
  // One strip of n vertices needs 1 + 1 + 3n GL words; 65535 words fit.
  auto strip = [](int n) {
    std::string s = kHead + "mdlSub a\n{\nglMethod strip\n";
    // x is different for each i, so no two vertices can be merged and the vertex count equals n. y
    // alternates between 0 and 1, which makes the strip a zigzag.
    for (int i = 0; i < n; ++i) s += std::to_string(i) + " " + std::to_string(i % 2) + " 0 0 0\n";
    return s + "}\n";
  };
  Model fits;
  CompileOutcome ok = compileText(strip(21844), fits);
  EXPECT_EQ(0, ok.status) << ok.report;
  // 1 + 1 + 3 * 21844 = 65534. One vertex more needs 65537 words, which is past the limit, so no
  // strip gives exactly 65535.
  EXPECT_EQ(65534, fits.glCmds.size());
  EXPECT_EQ(21844, fits.vertexCount());
  // A strip of n vertices makes n - 2 triangles.
  EXPECT_EQ(21842, fits.triangles.size());

  Model tooLarge;
  EXPECT_EQ("ERROR: Final model too large\r\n", compileText(strip(21845), tooLarge).report);
  Model tooLargeNoSkin;
  // Cutting off kHead leaves a script with two faults, no skin size and too many words. The
  // expected text fixes which of them is reported: the skin size is checked first.
  EXPECT_EQ("ERROR: No skin size set\r\n", compileText(strip(21845).substr(kHead.size()), tooLargeNoSkin).report);

  // Positions spread wider than the largest float leave no finite frame
  // scale; up to that span the model compiles.
  auto span = [](const char* scale) {
    return kHead + "mdlSub a\n{\nmxScale " + scale + " 1 1\nglMethod fan\n3 0 0 0 0\n-3 0 0 0 0\n0 1 0 0 0\n}\n";
  };
  Model wide;
  EXPECT_EQ(0, compileText(span("5e37"), wide).status);
  // The x positions are 3 * 5e37 and -3 * 5e37, a span of 3e38, below the largest float of about
  // 3.4e38.
  EXPECT_FLOAT_EQ(3e38f, wide.frames[0].extent[0]);
  Model tooWide;
  // Each position, 3e38 or -3e38, still fits a float here; only their distance of 6e38 does not.
  // The check therefore has to look at the span, not at single coordinates.
  EXPECT_EQ("ERROR: Final model too large\r\n", compileText(span("1e38"), tooWide).report);
}

TEST(Interpreter, RecallChainsThatDoubleStopAtTheScriptLimit) {
  std::string script = kHead + "mdlSub s0\n{\n" + kTriangle + "}\n";
  // Every sub-model recalls the one before it twice and so doubles its size. Without a limit, s40
  // would need 19 * 2^40 words, about 2 * 10^13, from a script of some 200 lines.
  for (int i = 1; i <= 40; ++i) {
    std::string prev = "s" + std::to_string(i - 1);
    script += "mdlSub s" + std::to_string(i) + "\n{\nmdlRecall " + prev + "\nmdlRecall " + prev + "\n}\n";
  }
  Model model;
  CompileOutcome outcome = compileText(script, model);
  EXPECT_EQ(kScriptError, outcome.status);
  // s0 holds 19 words and s<k> 19 * 2^k: the second recall into s16 would
  // take all words together past 2^21.
  EXPECT_EQ("LINE 87, \"mdlRecall s15\": Script too large\r\n", outcome.report);
}

TEST(Interpreter, ManySubModelsAndLongLinesCompile) {
  std::string script = kHead;
  for (int i = 0; i < 100000; ++i) script += "mdlSub m" + std::to_string(i) + "\n";
  // Each recall copies what the sub-model holds at that moment, including earlier recalls, so the
  // fans go from 1 to 2 to 4.
  script += "mdlSub last\n{\n" + kTriangle + "}\n{\nmdlRecall last\n}\n{\nmdlRecall last\n}\n";
  Model model;
  CompileOutcome outcome = compileText(script, model);
  EXPECT_EQ(0, outcome.status) << outcome.report;
  // The leading 1 is the end word; each of the 4 fans then takes a count word and three corners of
  // three words, 41 in all.
  EXPECT_EQ(1 + 4 + 4 * 3 * 3, model.glCmds.size());  // 1 fan, 1 recalled, then 2 more

  std::string longLine = "foo" + std::string(10000000, ' ') + "x";
  Model junk;
  CompileOutcome bad = compileText(longLine, junk);
  // The report quotes the line's tokens joined by single spaces, so ten million spaces shrink to
  // one and the message stays short.
  EXPECT_EQ("LINE 1, \"foo x\": Instruction unknown\r\n", bad.report);
}

}  // namespace

// The triangle block of several exact scripts: a script that repeats the
// first one's lines takes them as the first read them, and reads them as
// usual where any byte differs, so that it compiles exactly as alone.
namespace repeated {

// An exact script's head, `triangles` MetaTriangle lines and one fan.
std::string exactScript(int triangles, const std::string& lineEnd = "\n") {
  std::string out = "MetaSkinSize 8 8" + lineEnd + "MetaFrameName a" + lineEnd;
  // The first number equals i below 3000 and the last equals i below 4096, so with the counts used
  // here a triangle's line can be found by its number. i * i has to fit an int, which holds for up
  // to 46341 triangles.
  for (int i = 0; i < triangles; ++i) {
    out += "MetaTriangle " + std::to_string(i % 3000) + " " + std::to_string((7 * i) % 2048) + " " +
           std::to_string((i * i) % 2048) + " 0 1 " + std::to_string(i % 4096) + lineEnd;
  }
  return out + "mdlSub a" + lineEnd + "{" + lineEnd + "glMethod fan" + lineEnd + "0 0 0 0 0 0 0" + lineEnd +
         "1 0 0 0 0 1 1" + lineEnd + "0 1 0 0 0 2 2" + lineEnd + "}" + lineEnd;
}

// The triangles a compile gives, each with its place, and its result.
std::string compiled(const std::string& script, RepeatedLines* record, const RepeatedLines* from) {
  MemoryScriptSource source(script);
  ScriptPose pose;
  const Result result = compilePoseSource(source, pose, record, from);
  std::string out = std::to_string(result.status) + " " + result.reason + "\n";
  for (const ExactTriangleLine& line : pose.exact.triangles) {
    const Triangle& t = line.triangle;
    // The place is part of the text, so a triangle taken from a record with the first script's
    // line or offset, not moved to the new script's, shows as a difference.
    out += std::to_string(line.place.line) + "@" + std::to_string(line.place.start) + ":";
    for (int k = 0; k < 3; ++k) out += " " + std::to_string(t.vertexIndices[k]);
    for (int k = 0; k < 3; ++k) out += " " + std::to_string(t.texCoordIndices[k]);
    out += "\n";
  }
  return out;
}

// The script with the `n`th occurrence of `what` replaced by `with`.
std::string replaced(std::string script, const std::string& what, const std::string& with, int n = 1) {
  size_t at = 0;
  for (int i = 0; i < n; ++i) at = script.find(what, i ? at + 1 : 0);
  // Text that is not found leaves the script unchanged.
  return at == std::string::npos ? script : script.replace(at, what.size(), with);
}

TEST(RepeatedLines, AScriptCompilesAsAloneWhateverItRepeatsOfTheFirst) {
  const std::string first = exactScript(1500);
  RepeatedLines lines;
  const std::string alone = compiled(first, &lines, nullptr);
  // The text begins with status 0 and an empty reason, so the first script is known to compile
  // before anything is compared with it.
  ASSERT_EQ(0, alone.rfind("0 \n", 0)) << alone;
  // Every line after the first MetaTriangle line, in blocks of at most
  // kRepeatedBytes.
  ASSERT_GE(lines.blocks.size(), 2u);
  int64_t recorded = 0;
  for (const RepeatedLines::Block& block : lines.blocks) {
    EXPECT_LE(block.bytes.size(), ScriptScanner::kRepeatedBytes);
    EXPECT_EQ(static_cast<size_t>(block.lines), block.triangles.size());
    recorded += block.lines;
  }
  // 1500 triangles less the first, whose line must be read in the usual way before a block can
  // follow it.
  EXPECT_EQ(1499, recorded);

  // Triangle 700's line, and its text with its last number changed.
  const size_t at = first.find("MetaTriangle 700 ");
  const std::string middle = first.substr(at, first.find('\n', at) + 1 - at);
  // The four bytes removed are the last number and the LF; the cases append their own ending to
  // the stem.
  const std::string stem = middle.substr(0, middle.size() - 4);  // without "700\n"
  ASSERT_EQ("MetaTriangle 700 ", middle.substr(0, 17));
  // Triangle 1400's, in the last block.
  const size_t lateAt = first.find("MetaTriangle 1400 ");
  // Makes sure the changes to this line fall in the last block, after earlier blocks that still
  // match.
  ASSERT_GT(lateAt, lines.blocks.back().start);
  const std::string late = first.substr(lateAt, first.find('\n', lateAt) + 1 - lateAt);
  // The late cases append digits to the last number: 1400 becomes 14000 or 140000000. The cut
  // script ends 20 bytes into triangle 700's line, after "MetaTriangle 700 804", so its last line
  // has no LF.
  const struct {
    const char* name;
    std::string script;
  } cases[] = {
      {"the same bytes", first},
      {"lines before the block", replaced(first, "MetaFrameName a\n", "MetaFrameName a\n\n// more\n")},
      {"CR LF line ends", exactScript(1500, "\r\n")},
      {"a triangle changed", replaced(first, middle, stem + "701\n")},
      {"a triangle of the last block changed", replaced(first, late, late.substr(0, late.size() - 1) + "0\n")},
      {"a triangle of the last block out of range", replaced(first, late, late.substr(0, late.size() - 1) + "00000\n")},
      {"a triangle with a number out of range", replaced(first, middle, stem + "99999\n")},
      {"a triangle with a token too many", replaced(first, middle, stem + "700 5\n")},
      {"the first triangle changed", replaced(first, "MetaTriangle 0 0 0 0 1 0\n", "MetaTriangle 0 0 1 0 1 0\n")},
      {"a comment opened on the first triangle line",
       replaced(replaced(first, "MetaTriangle 0 0 0 0 1 0\n", "MetaTriangle 0 0 0 0 1 0 /*\n"), middle,
                "*/ MetaTriangle 9 9 9 0 1 2\n")},
      {"a comment opened on the first triangle line, closed after the block",
       replaced(replaced(first, "MetaTriangle 0 0 0 0 1 0\n", "MetaTriangle 0 0 0 0 1 0 /*\n"), "mdlSub a",
                "*/ mdlSub a")},
      {"a line comment in the block", replaced(first, middle, stem + "700 // x\n")},
      {"a Ctrl-Z in the block", replaced(first, middle, stem + "700\x1a\n")},
      {"the script cut inside the block", first.substr(0, first.find(middle) + 20)},
      {"the block ends earlier", replaced(first, middle, "mdlSub b\n")},
      {"fewer triangles", exactScript(1000)},
      {"more triangles", exactScript(2000)},
  };
  for (const auto& c : cases) {
    // The expected side reads the same script without a record, so a case needs no result of its
    // own; scripts that fail must fail in the same way with the record.
    EXPECT_EQ(compiled(c.script, nullptr, nullptr), compiled(c.script, nullptr, &lines)) << c.name;
  }
}

TEST(RepeatedLines, ABlockIsTakenOnlyWhereItsBytesRepeat) {
  const std::string first = exactScript(40);
  RepeatedLines lines;
  compiled(first, &lines, nullptr);
  ASSERT_EQ(1u, lines.blocks.size());
  // Blocks whose triangles say otherwise show where a block is taken: the
  // lines then give those, not their own.
  RepeatedLines marked = lines;
  // 1234 occurs in none of the 40 lines' own numbers, so finding it proves that the triangle came
  // from the record.
  for (ExactTriangleLine& line : marked.blocks[0].triangles) line.triangle.vertexIndices[0] = 1234;
  auto markedLines = [](const std::string& text) {
    size_t count = 0;
    // The colon ties the match to the first vertex index, which compiled writes directly after the
    // place.
    for (size_t at = text.find(": 1234 "); at != std::string::npos; at = text.find(": 1234 ", at + 1)) ++count;
    return count;
  };
  EXPECT_EQ(39u, markedLines(compiled(first, nullptr, &marked)));
  // A script that differs in one byte of the block reads its own lines.
  const std::string other = replaced(first, "MetaTriangle 20 140 400 0 1 20\n", "MetaTriangle 20 140 400 0 1 21\n");
  // Guards against a replacement that found nothing, which would leave the two scripts equal.
  ASSERT_NE(first, other);
  // A block is taken whole or not at all: one changed byte in triangle 20's line means that the
  // other 38 lines are read from the script too.
  EXPECT_EQ(0u, markedLines(compiled(other, nullptr, &marked)));
  // A first script with a comment in its block hands on no block that
  // holds it.
  RepeatedLines cut;
  compiled(replaced(first, "MetaTriangle 20 140 400 0 1 20\n", "MetaTriangle 20 140 400 0 1 20 // x\n"), &cut,
           nullptr);
  EXPECT_TRUE(cut.blocks.empty());
  // A first script that fails hands on nothing.
  RepeatedLines none;
  // The nameless mdlSub stands after all the MetaTriangle lines, so the compile fails once the
  // block has already been read, and the record must still end up empty.
  compiled(replaced(first, "mdlSub a", "mdlSub"), &none, nullptr);
  EXPECT_TRUE(none.blocks.empty());
}

}  // namespace repeated
