// MD2 to glTF and back: the real models of Assimp's test set come back
// with their frames, names, texture pixels and triangles, every position
// within one quantisation step of each file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "formats/readers.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

double distance2(const ModelVertex& a, const ModelVertex& b) {
  const double x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
  return x * x + y * y + z * z;
}

TEST(GltfRoundTrip, RealModelsComeBackWithinOneQuantisationStep) {
  const fs::path models = "/usr/share/assimp/models/MD2";
  if (!fs::exists(models / "faerie.md2")) GTEST_SKIP() << "assimp-testmodels is not installed";
  for (const char* name : {"faerie.md2", "sydney.md2"}) {
    SCOPED_TRACE(name);
    ScopedTempDir dir;
    const std::string original = (models / name).string();
    Model a, b;
    ASSERT_TRUE(readMd2Frames(original, a).ok());
    ProgramResult r = runProgram({"--no-wait", original, "-o", "m.glb"}, dir.path());
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    // These models name no skin, so the export embeds no texture: the skin
    // size comes back from what the export kept of it.
    r = runProgram({"--no-wait", "m.glb", "-o", "back.md2"}, dir.path());
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.err.find("skin size 256"), std::string::npos) << r.err;
    ASSERT_TRUE(readMd2Frames(dir.file("back.md2"), b).ok());
    EXPECT_EQ(a.skinWidth, b.skinWidth);
    EXPECT_EQ(a.skinHeight, b.skinHeight);
    ASSERT_EQ(a.frames.size(), b.frames.size());
    for (size_t f = 0; f < a.frames.size(); ++f) EXPECT_EQ(a.frames[f].name, b.frames[f].name) << f;
    EXPECT_EQ(a.triangles.size(), b.triangles.size());
    EXPECT_EQ(a.vertexCount(), b.vertexCount());

    // Each vertex that came back matched to the original one it stays
    // nearest to over every frame; then, frame by frame, within a step of
    // either file's grid on every axis.
    for (size_t v = 0; v < b.vertexCount(); ++v) {
      size_t best = 0;
      double bestSum = INFINITY;
      for (size_t u = 0; u < a.vertexCount(); ++u) {
        double sum = 0;
        for (size_t f = 0; f < a.frames.size() && sum < bestSum; ++f) {
          sum += distance2(a.frames[f].vertices[u], b.frames[f].vertices[v]);
        }
        if (sum < bestSum) bestSum = sum, best = u;
      }
      for (size_t f = 0; f < a.frames.size(); ++f) {
        const ModelVertex &p = a.frames[f].vertices[best], &q = b.frames[f].vertices[v];
        const float got[3] = {q.x - p.x, q.y - p.y, q.z - p.z};
        for (int axis = 0; axis < 3; ++axis) {
          const float step = std::max(a.frames[f].scale[axis], b.frames[f].scale[axis]);
          ASSERT_LE(std::fabs(got[axis]), step * 1.0001f) << "vertex " << v << " frame " << f << " axis " << axis;
        }
      }
    }

    // The texture pixels: the same whole pixels.
    const auto pixels = [](const Model& m) {
      std::vector<std::pair<long, long>> out;
      for (const TexCoord& c : m.texCoords) out.emplace_back(std::lround(c.s), std::lround(c.t));
      std::sort(out.begin(), out.end());
      out.erase(std::unique(out.begin(), out.end()), out.end());
      return out;
    };
    EXPECT_EQ(pixels(a), pixels(b));
  }
}

std::vector<std::string> skinNames(const Model& model) {
  std::vector<std::string> names;
  for (int s = 0; s < model.numSkins; ++s) names.push_back(skinNameText(model, s));
  return names;
}

// The skin names are the files an engine loads: they come back as they
// were, with the skin found beside the model and embedded, or without it.
TEST(GltfRoundTrip, SkinNamesAndSizeComeBack) {
  std::string script = readFile(std::string(MD2SCRIPT_SOURCE_DIR) + "/examples/cart.txt");
  script.insert(script.find("MetaOutput"), "MetaSkinFile models/cart/cart_pain.pcx\n");
  for (bool skinBeside : {false, true}) {
    SCOPED_TRACE(skinBeside ? "skin beside the model" : "no skin beside the model");
    ScopedTempDir dir;
    writeFile(dir.file("cart.txt"), script);
    if (skinBeside) {
      writeFile(dir.file("cart.pcx"), readFile(std::string(MD2SCRIPT_SOURCE_DIR) + "/examples/cart.pcx"));
    }
    for (std::vector<std::string> args : {std::vector<std::string>{"cart.txt"}, {"cart.md2", "-o", "cart.glb"},
                                          {"cart.glb", "-o", "back.md2"}}) {
      args.insert(args.begin(), "--no-wait");
      const ProgramResult r = runProgram(args, dir.path());
      ASSERT_EQ(r.exitStatus, 0) << r.err;
    }
    Model a, b;
    ASSERT_TRUE(readMd2Frames(dir.file("cart.md2"), a).ok());
    ASSERT_TRUE(readMd2Frames(dir.file("back.md2"), b).ok());
    EXPECT_EQ(skinNames(b), (std::vector<std::string>{"models/cart/cart.pcx", "models/cart/cart_pain.pcx"}));
    EXPECT_EQ(skinNames(a), skinNames(b));
    EXPECT_EQ(b.skinWidth, 64);
    EXPECT_EQ(b.skinHeight, 64);
  }
}

}  // namespace
