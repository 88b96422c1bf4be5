// Poses into one model of frames: one pose is exactly a one-script
// compile, vertices are shared only where every pose agrees, poses that
// differ in structure are refused at the line that differs, and the shared
// box holds every frame.
#include "compiler/frame_assembly.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "formats/normal_table.h"
#include "formats/readers.h"
#include "formats/md2_writer.h"
#include "model/gl_commands.h"
#include "platform/status.h"
#include "scriptout/script_writer.h"
#include "tests/compile_support.h"
#include "tests/test_support.h"

namespace {


ScriptPose poseOf(const std::string& script) {
  MemoryScriptSource source(script);
  ScriptPose pose;
  const Result compiled = compilePoseSource(source, pose);
  EXPECT_EQ(kOk, compiled.status) << compiled.reason;
  return pose;
}

struct Assembled {
  Model model;
  std::vector<FrameFidelity> fidelity;
};

Assembled assemble(const std::vector<std::string>& scripts, bool sharedBox = false) {
  PoseAssembler assembler;
  for (const std::string& script : scripts) assembler.add(poseOf(script));
  Assembled out;
  const Result built = assembler.finish(sharedBox, out.model, &out.fidelity);
  EXPECT_TRUE(built.ok()) << built.reason;
  return out;
}

// Scripts of every kind the compiler takes: the examples, the torus at the
// engine limits, and frames of the real models as the script writer
// writes them.
std::vector<std::pair<std::string, std::string>> sampleScripts() {
  std::vector<std::pair<std::string, std::string>> scripts;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(MD2SCRIPT_SOURCE_DIR) + "/examples")) {
    if (entry.path().extension() == ".txt") scripts.emplace_back(entry.path().filename().u8string(), readFile(entry.path().u8string()));
  }
  scripts.emplace_back("torus", torusScript());
  // Texture points past the st field's range, which the writer clamps.
  scripts.emplace_back("clamped", "MetaSkinSize 8 8\nmdlSub a\n{\nglMethod fan\n0 0 0 32767.4 -32768\n"
                                  "1 0 0 32767.5 0\n0 1 0 0 -40000\n}\n");
  for (const std::string& name : realModels()) {
    const std::string path = realModelPath(name);
    for (int32_t frame : {0, 61, 197}) {
      Model model;
      if (readMd2Frame(path, frame, model)) {
        scripts.emplace_back(std::string(name) + " frame " + std::to_string(frame), scriptText(model));
      }
    }
  }
  return scripts;
}

TEST(PoseAssembly, OnePoseGivesTheFileOfOneScript) {
  for (const auto& [what, script] : sampleScripts()) {
    SCOPED_TRACE(what);
    Model single;
    const CompileOutcome compiled = compileText(script, single);
    ASSERT_EQ(0, compiled.status) << compiled.report;
    const Model animation = assemble({script}).model;
    ASSERT_EQ(1u, animation.frames.size());
    std::vector<std::string> singleWarnings, animationWarnings;
    EXPECT_EQ(encodeMd2(single, makeMd2Header(single), &singleWarnings),
              encodeMd2(animation, makeMd2Header(animation), &animationWarnings));
    EXPECT_EQ(singleWarnings, animationWarnings);
    EXPECT_EQ(what == "clamped", !singleWarnings.empty());
    EXPECT_EQ(single.outputName, animation.outputName);
  }
}

// A strip of `corners` corners from (x0, 0, 0) to (x1, 0, 0).
std::string longStrip(size_t corners, double x0, double x1, const std::string& name = "a") {
  std::string s = "MetaSkinSize 8 8\nMetaFrameName " + name + "\nmdlSub a\n{\nglMethod strip\n";
  char line[128];
  for (size_t k = 0; k < corners; ++k) {
    const double x = x0 + (x1 - x0) * static_cast<double>(k) / static_cast<double>(corners - 1);
    std::snprintf(line, sizeof line, "%.6f %d 0 %d %d\n", x, static_cast<int>(k % 2), static_cast<int>(k % 8), 0);
    s += line;
  }
  return s + "}\n";
}

// Past each limit an MD2 file sets that poses can reach: more GL command
// words than 65535 (21,845 corners make 65,537), positions wider than a
// float spans in one frame, and frames each within a float's span whose
// shared box is not. Vertices, texture coordinates and triangles are at
// most the corners, which the GL list holds to 21,844. One script refused
// by the compile is refused by its one pose with the same reason.
TEST(PoseAssembly, RefusesAModelPastTheLimitsOfAFile) {
  struct Case {
    const char* what;
    std::vector<std::string> scripts;
    bool sharedBox;
  };
  const Case cases[] = {
      {"GL words", {longStrip(21845, 0, 1)}, false},
      {"GL words just within, then frames", {longStrip(21844, 0, 1), longStrip(21844, 0, 2)}, false},
      {"span of one frame", {longStrip(3, -3e38, 3e38)}, false},
      {"span of the second frame", {longStrip(3, 0, 1), longStrip(3, -3e38, 3e38)}, false},
      {"span of the shared box", {longStrip(3, -3e38, 0), longStrip(3, 0, 3e38)}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PoseAssembler assembler;
    for (const std::string& script : c.scripts) assembler.add(poseOf(script));
    Model model;
    const Result built = assembler.finish(c.sharedBox, model);
    const bool fits = std::string(c.what) == "GL words just within, then frames";
    EXPECT_EQ(fits, built.ok()) << built.reason;
    if (fits) continue;
    EXPECT_EQ(kScriptError, built.status);
    EXPECT_EQ("Final model too large", built.reason);
    if (c.scripts.size() == 1) {
      Model single;
      EXPECT_EQ("ERROR: Final model too large\r\n", compileText(c.scripts[0], single).report);
    }
  }
  // Without a shared box the two halves fit.
  PoseAssembler apart;
  apart.add(poseOf(longStrip(3, -3e38, 0)));
  apart.add(poseOf(longStrip(3, 0, 3e38)));
  Model model;
  EXPECT_TRUE(apart.finish(false, model).ok());
}

std::string twoFans(const std::string& sharedCorner) {
  return "MetaSkinSize 8 8\nmdlSub a\n{\nglMethod fan\n0 0 0 0 0\n1 0 0 8 0\n0 1 0 0 8\n"
         "glMethod fan\n" + sharedCorner + " 8 0\n1 1 0 8 8\n0 1 0 0 8\n}\n";
}

// Corners that touch in one pose but part in another stay two vertices;
// corners that agree in every pose share one, numbered by first appearance.
TEST(PoseAssembly, SharesAVertexOnlyWhereEveryPoseAgrees) {
  EXPECT_EQ(4u, assemble({twoFans("1 0 0"), twoFans("1 0 0")}).model.vertexCount());
  const Model parted = assemble({twoFans("1 0 0"), twoFans("2 0 0")}).model;
  ASSERT_EQ(5u, parted.vertexCount());
  // The GL list names vertex 1 for the first fan's corner and vertex 3 for
  // the second fan's: 0 1 2 | 3 4 2.
  const std::vector<uint32_t> expected = {0, 1, 2, 3, 4, 2};
  std::vector<uint32_t> used;
  GlCommandWalker walk(parted.glCmds);
  for (GlCommand c; walk.next(c);) {
    for (size_t k = 0; k < c.corners; ++k) used.push_back(static_cast<uint32_t>(c.vertex(k)));
  }
  EXPECT_EQ(expected, used);
  EXPECT_EQ(1.0f, parted.frames[0].vertices[3].x);
  EXPECT_EQ(2.0f, parted.frames[1].vertices[3].x);
  EXPECT_EQ(1.0f, parted.frames[1].vertices[1].x);
  // Each frame's box is its own.
  EXPECT_EQ(1.0f, parted.frames[0].extent[0]);
  EXPECT_EQ(2.0f, parted.frames[1].extent[0]);
}

// A fan of two corners at `a`, and one at the position the first fan's
// third corner has.
std::string fansMeeting(const std::string& a) {
  return "MetaSkinSize 8 8\nmdlSub a\n{\nglMethod fan\n0 0 0 0 0\n1 0 0 8 0\n0 1 0 0 8\n"
         "glMethod fan\n" + a + " 8 0\n" + a + " 8 8\n0 1 0 0 8\n}\n";
}

// Corners apart in one pose that a later pose puts at one position stay
// apart, and the corners of each former vertex stay together: the second
// fan's two corners meet the first fan's second corner in the second pose
// (0 1 2 | 3 3 2, not 0 1 2 | 1 1 2 nor 0 1 2 | 3 4 2), whichever pose
// comes first.
TEST(PoseAssembly, CornersThatMeetLaterKeepTheVerticesTheyHad) {
  for (const bool meetFirst : {false, true}) {
    SCOPED_TRACE(meetFirst ? "meeting in the first pose" : "meeting in the second pose");
    const std::string apart = fansMeeting("5 5 0"), met = fansMeeting("1 0 0");
    const Model model = assemble(meetFirst ? std::vector<std::string>{met, apart, met}
                                           : std::vector<std::string>{apart, met, apart}).model;
    std::vector<uint32_t> used;
    GlCommandWalker walk(model.glCmds);
    for (GlCommand c; walk.next(c);) {
      for (size_t k = 0; k < c.corners; ++k) used.push_back(static_cast<uint32_t>(c.vertex(k)));
    }
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 3, 3, 2}), used);
    ASSERT_EQ(4u, model.vertexCount());
    EXPECT_EQ(meetFirst ? 1.0f : 5.0f, model.frames[0].vertices[3].x);
    EXPECT_EQ(meetFirst ? 5.0f : 1.0f, model.frames[1].vertices[3].x);
  }
}

TEST(PoseAssembly, SharedBoxHoldsEveryFrame) {
  const Assembled a = assemble({twoFans("1 0 0"), twoFans("-3 0 0"), twoFans("5 0 0")}, true);
  const float ownMinX[] = {0, -3, 0}, ownExtentX[] = {1, 4, 5};
  for (size_t f = 0; f < 3; ++f) {
    const Frame& frame = a.model.frames[f];
    EXPECT_EQ(-3.0f, frame.boundsMin[0]);
    EXPECT_EQ(8.0f, frame.extent[0]);
    EXPECT_EQ(0.0f, frame.boundsMin[1]);
    EXPECT_EQ(1.0f, frame.extent[1]);
    // What the frame's own box would have been, for the report.
    EXPECT_EQ(ownMinX[f], a.fidelity[f].ownMin[0]);
    EXPECT_EQ(ownExtentX[f], a.fidelity[f].ownExtent[0]);
  }
}

// Each frame's normals come from its own faces: the second pose turns the
// first fan over, and its vertex 0 takes the opposite normal.
TEST(PoseAssembly, NormalsFollowEachFramesFaces) {
  const std::string flat = "MetaSkinSize 8 8\nmdlSub a\n{\nglMethod fan\n0 0 0 0 0\n1 0 0 8 0\n0 1 0 0 8\n}\n";
  const std::string turned = "MetaSkinSize 8 8\nmdlSub a\n{\nglMethod fan\n0 0 0 0 0\n1 0 0 8 0\n0 -1 0 0 8\n}\n";
  const Assembled a = assemble({flat, turned});
  EXPECT_EQ(84, a.model.frames[0].vertices[0].normalIndex);  // (0, 0, -1)
  EXPECT_EQ(5, a.model.frames[1].vertices[0].normalIndex);   // (0, 0, 1)
  EXPECT_EQ(0.0, a.fidelity[0].largestNormalAngle);
  // A face tilted 10 degrees about x: its normal (0, sin 10, -cos 10) lies
  // off the table, by the angle to the nearest entry.
  const std::string tilted =
      "MetaSkinSize 8 8\nmdlSub a\n{\nglMethod fan\n0 0 0 0 0\n1 0 0 8 0\n0 0.98481 0.17365 0 8\n}\n";
  const Assembled b = assemble({tilted});
  double nearest = 180;
  for (const auto& entry : kNormalTable) {
    const double cosine = entry[1] * 0.17365 - entry[2] * 0.98481;
    nearest = std::min(nearest, std::acos(std::min(1.0, cosine)) * 180 / std::acos(-1.0));
  }
  EXPECT_GT(b.fidelity[0].largestNormalAngle, 1.0);
  EXPECT_NEAR(nearest, b.fidelity[0].largestNormalAngle, 0.01);
}

TEST(PoseAssembly, RefusesPosesOfAnotherStructureAtTheLineThatDiffers) {
  const std::string a =
      "MetaSkinSize 8 8\nMetaSkinFile a.pcx\nmdlSub a\n{\n"
      "glMethod strip\n0 0 0 0 0\n1 0 0 8 0\n0 1 0 0 8\n1 1 0 8 8\n"  // lines 5-9
      "glMethod fan\n0 0 1 0 0\n1 0 1 8 0\n0 1 1 0 8\n}\n";            // lines 10-13
  struct Case {
    std::string from, to;  // a text of `a` and its replacement
    int64_t line;          // 0: no line
    std::string what;
  };
  const Case cases[] = {
      {"0 1 1 0 8\n", "0 1 1 0 8\n0 2 1 0 8\n", 10, "fan of 4 corners where A.txt has 3"},
      {"glMethod fan", "glMethod strip", 10, "strip of 3 corners where A.txt has a fan of 3 corners"},
      {"1 0 1 8 0", "1 0 1 7 0", 12, "corner 2 of fan of 3 corners at skin pixels 7 0 where A.txt has 8 0"},
      {"0 1 0 0 8\n1 1 0 8 8", "0 1 0 0 8\n1 1 0 8 7.5", 9,
       "corner 4 of strip of 4 corners at skin pixels 8 7.5 where A.txt has 8 8"},
      {"}\n", "glMethod fan\n0 0 0 0 0\n1 0 0 8 0\n0 1 0 0 8\n}\n", 14,
       "fan of 3 corners where A.txt has no more fans or strips"},
      {"glMethod fan\n0 0 1 0 0\n1 0 1 8 0\n0 1 1 0 8\n", "", 9, "ends after 1 fan or strip where A.txt has more"},
      {"MetaSkinSize 8 8", "MetaSkinSize 8 16", 1, "skin size 8 x 16 where A.txt has 8 x 8"},
      {"MetaSkinFile a.pcx\n", "", 0, "0 skins where A.txt has 1"},
      {"MetaSkinFile a.pcx\n", "MetaSkinFile a.pcx\nMetaSkinFile b.pcx\n", 3, "2 skins where A.txt has 1"},
      {"a.pcx", "b.pcx", 2, "skin 1 \"b.pcx\" where A.txt has \"a.pcx\""},
  };
  const ScriptPose first = poseOf(a);
  EXPECT_EQ("", comparePoses(first, poseOf(a), "A.txt", "B.txt").reason);
  // Positions may differ.
  std::string moved = a;
  moved.replace(moved.find("1 1 0 8 8"), 9, "5 5 5 8 8");
  EXPECT_EQ("", comparePoses(first, poseOf(moved), "A.txt", "B.txt").reason);
  // Pixels compare as numbers: -0 is 0.
  std::string signedZero = a;
  signedZero.replace(signedZero.find("0 0 1 0 0"), 9, "0 0 1 -0 0");
  EXPECT_EQ("", comparePoses(first, poseOf(signedZero), "A.txt", "B.txt").reason);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string b = a;
    ASSERT_NE(std::string::npos, b.find(c.from));
    b.replace(b.find(c.from), c.from.size(), c.to);
    const ScriptPose pose = poseOf(b);
    const Result d = comparePoses(first, pose, "A.txt", "B.txt");
    EXPECT_EQ(kScriptError, d.status);
    EXPECT_EQ("B.txt" + (c.line > 0 ? " line " + std::to_string(c.line) : std::string()) + ": " + c.what, d.reason);
  }
}

// A recalled record carries the line that made it in the recalled
// sub-model, through scopes and a recall of a recall.
TEST(PoseAssembly, RecalledRecordsKeepTheirLines) {
  const ScriptPose pose = poseOf(
      "MetaSkinSize 8 8\nmdlSub part\n{\nglMethod fan\n0 0 0 0 0\n1 0 0 8 0\n0 1 0 0 8\n}\n"  // 4-7
      "mdlSub mid\n{\n{\nmxOffset 1 0 0\nmdlRecall part\n}\n}\n"
      "mdlSub all\n{\nmdlRecall mid\nglMethod strip\n0 0 0 0 0\n1 0 0 8 0\n0 1 0 0 8\n}\n");  // 19-22
  const std::vector<int64_t> expected = {4, 5, 6, 7, 19, 20, 21, 22};
  EXPECT_EQ(expected, pose.recordLines);
}

}  // namespace
