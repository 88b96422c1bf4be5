// What scripts compile to: commands, scopes, recalls and numbers, seen
// through the assembled Model.
#include "compiler/interpreter.h"

#include <gtest/gtest.h>

#include <sstream>

#include "model/gl_commands.h"
#include "platform/status.h"
#include "tests/compile_support.h"

namespace {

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
  std::ostringstream out;
  GlCommandWalker walk(m.glCmds);
  for (GlCommand c; walk.next(c);) {
    out << (c.fan() ? "fan(" : "strip(");
    for (size_t k = 0; k < c.corners; ++k) {
      const ModelVertex& v = m.frames[0].vertices.at(static_cast<size_t>(c.vertex(k)));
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
  if (outcome.status != 0) return "error: " + outcome.report;
  return commands(model);
}

TEST(Interpreter, CompilesScriptsToTheseCommands) {
  struct Case { const char* name; std::string script; std::string commands; };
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
    EXPECT_EQ(c.commands, compileCommands(c.script));
  }
}

TEST(Interpreter, SkinSizeRoundsToWholePixels) {
  struct Case { const char* size; int width; };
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
  std::string script = kHead + "MetaSkinFile a.pcx\nMetaSkinFile " + std::string(63, 'b') +
                       "\nMetaOutput Out/Name.MD2\nMetaFrameName Walk_1\nmdlSub a\n{\n" + kTriangle + "}\n";
  ASSERT_EQ(0, compileText(script, model).status);
  EXPECT_EQ(2, model.numSkins);
  EXPECT_EQ("a.pcx", skinNameText(model, 0));
  EXPECT_EQ(std::string(63, 'b'), skinNameText(model, 1));
  EXPECT_EQ('\0', model.skins[1][63]);
  EXPECT_EQ("Out/Name.MD2", *model.outputName);
  EXPECT_EQ("Walk_1", *model.frames[0].name);
}

TEST(Interpreter, ModelLimitsAreCheckedAfterTheLastLine) {
  // One strip of n vertices needs 1 + 1 + 3n GL words; 65535 words fit.
  auto strip = [](int n) {
    std::string s = kHead + "mdlSub a\n{\nglMethod strip\n";
    for (int i = 0; i < n; ++i) s += std::to_string(i) + " " + std::to_string(i % 2) + " 0 0 0\n";
    return s + "}\n";
  };
  Model fits;
  CompileOutcome ok = compileText(strip(21844), fits);
  EXPECT_EQ(0, ok.status) << ok.report;
  EXPECT_EQ(65534, fits.glCmds.size());
  EXPECT_EQ(21844, fits.vertexCount());
  EXPECT_EQ(21842, fits.triangles.size());

  Model tooLarge;
  EXPECT_EQ("ERROR: Final model too large\r\n", compileText(strip(21845), tooLarge).report);
  Model tooLargeNoSkin;
  EXPECT_EQ("ERROR: No skin size set\r\n", compileText(strip(21845).substr(kHead.size()), tooLargeNoSkin).report);

  // Positions spread wider than the largest float leave no finite frame
  // scale; up to that span the model compiles.
  auto span = [](const char* scale) {
    return kHead + "mdlSub a\n{\nmxScale " + scale + " 1 1\nglMethod fan\n3 0 0 0 0\n-3 0 0 0 0\n0 1 0 0 0\n}\n";
  };
  Model wide;
  EXPECT_EQ(0, compileText(span("5e37"), wide).status);
  EXPECT_FLOAT_EQ(3e38f, wide.frames[0].extent[0]);
  Model tooWide;
  EXPECT_EQ("ERROR: Final model too large\r\n", compileText(span("1e38"), tooWide).report);
}

TEST(Interpreter, RecallChainsThatDoubleStopAtTheScriptLimit) {
  std::string script = kHead + "mdlSub s0\n{\n" + kTriangle + "}\n";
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
  script += "mdlSub last\n{\n" + kTriangle + "}\n{\nmdlRecall last\n}\n{\nmdlRecall last\n}\n";
  Model model;
  CompileOutcome outcome = compileText(script, model);
  EXPECT_EQ(0, outcome.status) << outcome.report;
  EXPECT_EQ(1 + 4 + 4 * 3 * 3, model.glCmds.size());  // 1 fan, 1 recalled, then 2 more

  std::string longLine = "foo" + std::string(10000000, ' ') + "x";
  Model junk;
  CompileOutcome bad = compileText(longLine, junk);
  EXPECT_EQ("LINE 1, \"foo x\": Instruction unknown\r\n", bad.report);
}

}  // namespace
