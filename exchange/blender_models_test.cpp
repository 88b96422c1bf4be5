// Models Blender makes: a script (tests/blender/make_models.py) builds a
// mesh with animated shape keys and one skinned to a walking armature,
// exports glTF and an OBJ sequence, and writes the evaluated mesh of every
// frame. The MD2 files made of them hold those frames within one
// quantisation step, and the checker finds no error in them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include <nlohmann/json.hpp>

#include "check/model_check.h"
#include "formats/readers.h"
#include "tests/test_support.h"

namespace {

bool blenderInstalled() { return std::system("blender --version >/dev/null 2>&1") == 0; }

// Each of Blender's vertices matched to the MD2 vertex nearest it over
// every frame, then frame by frame within one step of the frame's grid
// (and float rounding) on every axis.
void expectFrames(const Model& model, const nlohmann::json& frames, const char* what) {
  ASSERT_EQ(model.frames.size(), frames.size()) << what;
  const size_t vertices = frames[0].size();
  for (size_t v = 0; v < vertices; ++v) {
    size_t best = 0;
    double bestSum = INFINITY;
    for (size_t u = 0; u < model.vertexCount(); ++u) {
      double sum = 0;
      for (size_t f = 0; f < frames.size(); ++f) {
        const ModelVertex& p = model.frames[f].vertices[u];
        const double x = p.x - frames[f][v][0].get<double>(), y = p.y - frames[f][v][1].get<double>(),
                     z = p.z - frames[f][v][2].get<double>();
        sum += x * x + y * y + z * z;
      }
      if (sum < bestSum) bestSum = sum, best = u;
    }
    for (size_t f = 0; f < frames.size(); ++f) {
      const ModelVertex& p = model.frames[f].vertices[best];
      const double got[3] = {p.x, p.y, p.z};
      for (int a = 0; a < 3; ++a) {
        const double want = frames[f][v][a].get<double>();
        EXPECT_LE(std::fabs(got[a] - want), model.frames[f].scale[a] + 1e-5)
            << what << ": vertex " << v << " frame " << f << " axis " << a;
      }
    }
  }
}

TEST(BlenderModels, ConvertIntoTheFramesBlenderEvaluates) {
  if (!blenderInstalled()) GTEST_SKIP() << "Blender is not installed";
  ScopedTempDir dir;
  const std::string script = std::string(MD2SCRIPT_SOURCE_DIR) + "/tests/blender/make_models.py";
  const std::string command = "cd '" + dir.path() + "' && blender -b --factory-startup --python '" + script +
                              "' -- '" + dir.path() + "' > blender.log 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << readFile(dir.file("blender.log"));
  const nlohmann::json expected = nlohmann::json::parse(readFile(dir.file("expected.json")));

  std::vector<std::string> sequence = {"--no-wait", "-o", "sequence.md2"};
  for (int f = 1; f <= 11; ++f) sequence.push_back("shapes" + std::to_string(f) + ".obj");
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    const char* output;
    const char* frames;
  } cases[] = {
      {"shape keys", {"--no-wait", "shapes.glb", "-o", "shapes.md2"}, "shapes.md2", "shapes"},
      {"OBJ sequence", sequence, "sequence.md2", "shapes"},
      {"armature", {"--no-wait", "walk.glb", "-o", "walk.md2"}, "walk.md2", "walk"},
  };
  for (const Case& c : cases) {
    const ProgramResult r = runProgram(c.arguments, dir.path());
    ASSERT_EQ(r.exitStatus, 0) << c.what << ": " << r.err;
    Model model;
    ASSERT_TRUE(readMd2Frames(dir.file(c.output), model).ok()) << c.what;
    expectFrames(model, expected[c.frames], c.what);
    const std::string bytes = readFile(dir.file(c.output));
    const CheckResult checked = checkModel(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    EXPECT_EQ(checked.errors, 0u) << c.what;
  }
}

}  // namespace
