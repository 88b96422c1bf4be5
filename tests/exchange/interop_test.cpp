// The glTF and OBJ exports as the programs people use read them: the
// Khronos glTF validator and three.js's GLTFLoader (node packages of
// tests/exchange, installed by "npm ci --prefix tests/exchange") and
// Blender's importers (blender, run headless). A test whose program is
// missing is skipped and says what to install.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "exchange/export_mesh.h"
#include "exchange/gltf_writer.h"
#include "formats/readers.h"
#include "platform/files.h"
#include "tests/test_support.h"

namespace {

// Puts exported files through outside programs and compares what those report with what the
// project's own reader finds in the same MD2. Each test first skips if its program is missing,
// then exports into a temporary directory and runs a script through the shell with its output
// redirected to files there. The validator's log is searched as text; the three.js and Blender
// reports are parsed as JSON. Expected values come from everyFrame, exportTriangles and
// frameGroups, so the order of frames, triangles and groups ties the two sides together.
const std::string kTools = MD2SCRIPT_SOURCE_DIR "/tests/exchange";
const std::string kRealModels = "/usr/share/assimp/models/MD2";
const std::string kExamples = MD2SCRIPT_SOURCE_DIR "/examples";

// Single quotes keep spaces and shell characters literal, so the text itself must not contain a
// single quote.
std::string quoted(const std::string& text) { return "'" + text + "'"; }

// Gives the command's exit status, or -1 when it could not be started or did not exit normally, so
// a comparison with 0 covers those cases too.
int shell(const std::string& command) {
  const int raw = std::system(command.c_str());
  return raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

bool nodePackagesInstalled() {
  return fileExists(kTools + "/node_modules/gltf-validator/package.json") &&
         fileExists(kTools + "/node_modules/three/package.json") && shell("command -v node >/dev/null") == 0;
}

bool blenderInstalled() { return shell("command -v blender >/dev/null") == 0; }

// GTEST_SKIP returns from the function it is expanded in, so this has to be a macro used directly
// in the test body, ahead of the work that needs the programs.
#define SKIP_WITHOUT_NODE_PACKAGES()                                                              \
  if (!nodePackagesInstalled()) GTEST_SKIP() << "node and the packages of tests/exchange (npm ci " \
                                                "--prefix tests/exchange) are not installed"
#define SKIP_WITHOUT_BLENDER() \
  if (!blenderInstalled()) GTEST_SKIP() << "blender is not installed (apt-get install blender)"

// Runs md2script with `arguments` in `dir`; expects success.
void exportFile(const std::vector<std::string>& arguments, const std::string& dir) {
  // A fatal assertion returns from this helper only; the test is marked failed but carries on
  // after the call.
  const ProgramResult run = runProgram(arguments, dir);
  ASSERT_EQ(0, run.exitStatus) << run.err;
}

// Uses EXPECT because a fatal assertion cannot stand in a function that returns a value; after a
// failed read the model is still returned.
Model everyFrame(const std::string& path) {
  Model model;
  const Result read = readMd2Frames(path, model);
  EXPECT_TRUE(read.ok()) << read.message();
  return model;
}

// Returns a discarded JSON value, not an exception, when the report is missing or malformed. The
// failure recorded here does not stop the caller, so callers assert is_discarded() themselves
// before indexing the report.
nlohmann::json blenderImport(const ScopedTempDir& dir, const std::string& file) {
  const std::string out = dir.file(file + ".json");
  const std::string log = dir.file(file + ".log");
  const int status = shell("blender -b --factory-startup --python " + quoted(kTools + "/blender_import.py") +
                           " -- " + quoted(dir.file(file)) + " " + quoted(out) + " >" + quoted(log) + " 2>&1");
  // The report is written at the end of the script: without it, the log
  // says what went wrong.
  nlohmann::json report = nlohmann::json::parse(readFile(out), nullptr, false);
  EXPECT_FALSE(report.is_discarded()) << "blender exited with " << status << ":\n" << readFile(log);
  return report;
}

TEST(Interop, TheValidatorFindsNoErrorAndNoWarning) {
  SKIP_WITHOUT_NODE_PACKAGES();
  ScopedTempDir dir;
  std::vector<std::string> files;
  // Exports one file and remembers its path, so that a single validator run at the end can take
  // them all.
  auto add = [&](std::vector<std::string> arguments, const std::string& out) {
    arguments.push_back("-o");
    arguments.push_back(dir.file(out));
    exportFile(arguments, dir.path());
    files.push_back(dir.file(out));
  };
  for (const char* model : {"faerie", "sydney"}) {
    const std::string md2 = kRealModels + "/" + model + ".md2";
    add({md2}, std::string(model) + ".glb");
    add({md2}, std::string(model) + ".gltf");
  }
  add({kRealModels + "/faerie.md2", "--skin", kRealModels + "/faerie2.bmp", "--fps", "15"}, "faerie-skin.glb");
  // The space in the output name makes this case depend on quoted() when the validator's command
  // line is put together.
  add({kRealModels + "/sydney.md2", "--skin", kRealModels + "/sydney.bmp"}, "sydney skin.gltf");
  for (const char* example : {"box", "cart", "cylinder", "pillars"}) {
    add({kExamples + "/" + example + ".txt"}, std::string(example) + ".glb");
  }
  // Several scripts, one frame each.
  add({kExamples + "/box.txt", kExamples + "/box.txt"}, "boxes.glb");

  std::string list;
  for (const std::string& file : files) list += " " + quoted(file);
  const std::string log = dir.file("validator.log");
  EXPECT_EQ(0, shell("node " + quoted(kTools + "/validate.js") + list + " >" + quoted(log) + " 2>&1"))
      << readFile(log);
  const std::string report = readFile(log);
  // The log is searched as well as the exit status, so a warning fails the test even if the script
  // exits with 0.
  EXPECT_EQ(std::string::npos, report.find(": error ")) << report;
  EXPECT_EQ(std::string::npos, report.find(": warning ")) << report;
}

TEST(Interop, ThreeJsLoadsTheMorphTargetsAndClips) {
  SKIP_WITHOUT_NODE_PACKAGES();
  ScopedTempDir dir;
  exportFile({kRealModels + "/faerie.md2", "--skin", kRealModels + "/faerie2.bmp", "-o", dir.file("faerie.glb")},
             dir.path());
  const std::string out = dir.file("three.json");
  // The script is named relative to kTools, hence the cd. Standard output and standard error go to
  // separate files so that error text cannot mix with the JSON.
  ASSERT_EQ(0, shell("cd " + quoted(kTools) + " && node three_load.mjs " + quoted(dir.file("faerie.glb")) + " >" +
                     quoted(out) + " 2>" + quoted(dir.file("three.err"))))
      << readFile(out) << readFile(dir.file("three.err"));
  // The report is the last line (three.js may warn before it).
  std::string text = readFile(out);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  // With a single line rfind gives npos, and npos + 1 wraps to 0, so the whole text is parsed.
  const nlohmann::json report = nlohmann::json::parse(text.substr(text.rfind('\n') + 1), nullptr, false);
  ASSERT_FALSE(report.is_discarded()) << text;

  const Model model = everyFrame(kRealModels + "/faerie.md2");
  ASSERT_EQ(1u, report["meshes"].size());
  const nlohmann::json& mesh = report["meshes"][0];
  // Each frame, the first included, has its own morph target, in file order.
  ASSERT_EQ(model.frames.size(), mesh["morphTargets"].size());
  for (size_t f = 0; f < model.frames.size(); ++f) EXPECT_EQ(*model.frames[f].name, mesh["morphTargets"][f]);
  EXPECT_EQ(model.frames.size(), mesh["morphPositions"].get<size_t>());
  EXPECT_EQ(model.frames.size(), mesh["morphNormals"].get<size_t>());
  EXPECT_TRUE(mesh["hasUv"].get<bool>());

  const std::vector<FrameGroup> groups = frameGroups(model);
  ASSERT_EQ(groups.size(), report["clips"].size());
  for (size_t g = 0; g < groups.size(); ++g) {
    const nlohmann::json& clip = report["clips"][g];
    EXPECT_EQ(groups[g].name, clip["name"]);
    // The export was given no --fps, and 10 frames a second is expected. The keys of n frames span
    // n - 1 intervals: 40 frames last 3.9 seconds, not 4.
    EXPECT_NEAR(double(groups[g].count - 1) / 10, clip["duration"].get<double>(), 1e-6);
    ASSERT_EQ(1u, clip["tracks"].size());
    EXPECT_EQ(groups[g].count, clip["tracks"][0]["times"].get<size_t>());
    // Each key stores a weight for every morph target of the model, not just for the group's own
    // frames: 3 keys over 5 targets make 15 values.
    EXPECT_EQ(groups[g].count * model.frames.size(), clip["tracks"][0]["values"].get<size_t>());
  }
}

// Blender's shape key positions are the MD2's decoded positions (on its Z up
// axes, which the export's axes turn back to), its texture coordinates the
// GL list's, its faces wind as their normals point, and each frame group
// is an action.
TEST(Interop, BlenderImportsEveryFrameAsAShapeKeyAndEveryGroupAsAnAction) {
  SKIP_WITHOUT_BLENDER();
  ScopedTempDir dir;
  const std::string md2 = kRealModels + "/faerie.md2";
  exportFile({md2, "--skin", kRealModels + "/faerie2.bmp", "-o", dir.file("faerie.glb")}, dir.path());
  const nlohmann::json report = blenderImport(dir, "faerie.glb");
  ASSERT_FALSE(report.is_discarded());
  const Model model = everyFrame(md2);
  std::vector<ExportCorner> corners;
  ASSERT_TRUE(exportTriangles(model, corners).ok());

  ASSERT_EQ(1u, report["meshes"].size());
  const nlohmann::json& mesh = report["meshes"][0];
  const nlohmann::json& faces = mesh["faces"];
  // The corners come three to a triangle, and face i is expected to be triangle i; the comparisons
  // below rest on that order.
  ASSERT_EQ(corners.size() / 3, faces.size());
  const nlohmann::json& keys = mesh["shapeKeys"];
  // The extra key shifts the numbering: frame f is found at keys[f + 1] from here on.
  ASSERT_EQ(model.frames.size() + 1, keys.size());  // "Basis" first
  double largestError = 0;
  size_t agreeing = 0;
  for (size_t i = 0; i < faces.size(); ++i) {
    const nlohmann::json& face = faces[i];
    ASSERT_EQ(3u, face["vertices"].size());
    for (size_t k = 0; k < 3; ++k) {
      const ExportCorner& corner = corners[3 * i + k];
      // The imported vertex number may differ from the MD2's, so each side is looked up with its
      // own index: corner.vertex in the frame, this one in the shape key's positions.
      const size_t vertex = face["vertices"][k].get<size_t>();
      for (size_t f = 0; f < model.frames.size(); ++f) {
        const ModelVertex& v = model.frames[f].vertices[corner.vertex];
        const nlohmann::json& p = keys[f + 1]["positions"][vertex];
        for (int a = 0; a < 3; ++a) {
          const float expected = a == 0 ? v.x : a == 1 ? v.y : v.z;
          // Only the worst error is kept and checked once after the loops, so a wrong axis gives
          // one failure instead of one for each coordinate.
          largestError = std::max(largestError, std::fabs(p[a].get<double>() - expected));
        }
      }
      EXPECT_NEAR(corner.s, face["uv"][k][0].get<double>(), 1e-6);
      // The report's v runs opposite to t: a corner with t = 0.25 is expected at 0.75.
      EXPECT_NEAR(1 - corner.t, face["uv"][k][1].get<double>(), 1e-6);
    }
    // The sign of the dot product between the summed corner normals and the winding vector tells
    // whether the two point the same way. The sum needs no scaling, since only its sign is used.
    double dot = 0;
    for (int a = 0; a < 3; ++a) {
      double sum = 0;
      for (size_t k = 0; k < 3; ++k) sum += face["normals"][k][a].get<double>();
      dot += sum * face["winding"][a].get<double>();
    }
    if (dot > 0) ++agreeing;
  }
  EXPECT_LE(largestError, 1e-5);
  // The file's own normals disagree with a handful of its faces; turned the
  // wrong way round, nearly all would.
  EXPECT_GE(agreeing, faces.size() * 95 / 100) << agreeing << " of " << faces.size();
  for (size_t f = 0; f < model.frames.size(); ++f) EXPECT_EQ(*model.frames[f].name, keys[f + 1]["name"]);

  // One action per group, named after it (Blender adds the mesh's name).
  const std::vector<FrameGroup> groups = frameGroups(model);
  std::vector<std::string> actions, expected;
  for (const nlohmann::json& action : report["actions"]) actions.push_back(action["name"]);
  for (const FrameGroup& group : groups) expected.push_back(group.name + "_faerie");
  // Sorting both lists makes the order of the actions irrelevant, while a missing, extra or
  // repeated name still shows.
  std::sort(actions.begin(), actions.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, actions);
  for (const nlohmann::json& action : report["actions"]) {
    const std::string name = action["name"];
    for (const FrameGroup& group : groups) {
      if (group.name + "_faerie" == name) {
        // Every frame of the group must have become one keyframe.
        EXPECT_EQ(group.count, action["keyframes"].size()) << name;
      }
    }
  }
}

TEST(Interop, BlenderImportsAnObjFrameAtTheMd2Positions) {
  SKIP_WITHOUT_BLENDER();
  ScopedTempDir dir;
  const std::string md2 = kRealModels + "/sydney.md2";
  // The "7" picks the frame to export. It counts from 0, as the comparison with model.frames[7]
  // below requires.
  exportFile({md2, "7", "--skin", kRealModels + "/sydney.bmp", "-o", dir.file("sydney.obj")}, dir.path());
  const nlohmann::json report = blenderImport(dir, "sydney.obj");
  ASSERT_FALSE(report.is_discarded());
  const Model model = everyFrame(md2);
  std::vector<ExportCorner> corners;
  ASSERT_TRUE(exportTriangles(model, corners).ok());
  ASSERT_EQ(1u, report["meshes"].size());
  const nlohmann::json& mesh = report["meshes"][0];
  ASSERT_EQ(corners.size() / 3, mesh["faces"].size());
  // Only one frame was exported, so there is one set of positions and no offset between keys and
  // frames.
  ASSERT_EQ(1u, mesh["shapeKeys"].size());
  const nlohmann::json& positions = mesh["shapeKeys"][0]["positions"];
  // Unlike the glTF test, this one expects the MD2's own vertex numbering to survive: the counts
  // must match, position i is vertex i, and the faces below must name the same indices.
  ASSERT_EQ(model.vertexCount(), positions.size());
  for (size_t i = 0; i < positions.size(); ++i) {
    const ModelVertex& v = model.frames[7].vertices[i];
    EXPECT_NEAR(v.x, positions[i][0].get<double>(), 1e-5);
    EXPECT_NEAR(v.y, positions[i][1].get<double>(), 1e-5);
    EXPECT_NEAR(v.z, positions[i][2].get<double>(), 1e-5);
  }
  for (size_t i = 0; i < corners.size() / 3; ++i) {
    const nlohmann::json& face = mesh["faces"][i];
    for (size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(corners[3 * i + k].vertex, face["vertices"][k].get<size_t>());
      EXPECT_NEAR(corners[3 * i + k].s, face["uv"][k][0].get<double>(), 1e-6);
      EXPECT_NEAR(1 - corners[3 * i + k].t, face["uv"][k][1].get<double>(), 1e-6);
    }
  }
}

}  // namespace
