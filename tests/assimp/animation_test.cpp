// Animated files this program writes, read by Assimp's MD2 importer one key
// frame at a time (its global key-frame import property): every frame
// shows the positions the file holds for it.
#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <assimp/config.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/md2_layout.h"
#include "tests/test_support.h"

namespace {

const std::string kFaerie = realModelPath("faerie.md2");

const unsigned char* bytesOf(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// Assimp decodes in float arithmetic, rounding twice; the file's rule
// rounds once. They differ by at most one unit in the last place of each
// operand.
double floatRounding(float scale, float translate) {
  return std::ldexp(1.0, -23) * (255 * std::fabs(double{scale}) + std::fabs(double{translate}));
}

// Corner k of triangle record t in frame f, decoded from the file's bytes
// by the format's rule: byte * scale + translate, rounded once.
struct Decoded {
  float position[3];
  double slack[3];
};

Decoded corner(const ByteReader& file, int32_t f, int32_t t, int k) {
  const size_t tris = static_cast<size_t>(file.i32(52));
  const size_t index = file.u32(tris + 12 * static_cast<size_t>(t) + 2 * static_cast<size_t>(k)) & 0xFFFF;
  const size_t frame = static_cast<size_t>(file.i32(56)) + static_cast<size_t>(f) * static_cast<size_t>(file.i32(16));
  Decoded d;
  for (size_t a = 0; a < 3; ++a) {
    const float scale = file.f32(frame + 4 * a), translate = file.f32(frame + 12 + 4 * a);
    const long double p = static_cast<long double>(file.u8(frame + 40 + 4 * index + a)) * scale + translate;
    d.position[a] = static_cast<float>(p);
    d.slack[a] = floatRounding(scale, translate);
  }
  return d;
}

// The file the program makes of every frame of faerie, out and back.
std::string animatedFaerie() {
  ScopedTempDir dir;
  if (runProgram({"--no-wait", "--all-frames", kFaerie}, dir.path()).exitStatus != 0) return "";
  std::vector<std::string> arguments = {"--no-wait", "-o", "back.md2"};
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    if (entry.path().extension() == ".txt") arguments.push_back(entry.path().filename());
  }
  std::sort(arguments.begin() + 3, arguments.end());
  if (runProgram(arguments, dir.path()).exitStatus != 0) return "";
  return readFile(dir.file("back.md2"));
}

TEST(AssimpAnimation, ReadsEveryFrameWithThePositionsWritten) {
  if (!std::filesystem::exists(kFaerie)) GTEST_SKIP() << "no " << kFaerie << " (install assimp-testmodels)";
  const std::string bytes = animatedFaerie();
  ASSERT_FALSE(bytes.empty());
  const ByteReader file(bytesOf(bytes), bytes.size());
  const int32_t frames = file.i32(40), triangles = file.i32(32);
  ASSERT_EQ(198, frames);
  int misplaced = 0;
  std::vector<float> firstFrame;
  bool moved = false;
  for (int32_t f = 0; f < frames; ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    Assimp::Importer importer;
    importer.SetPropertyInteger(AI_CONFIG_IMPORT_GLOBAL_KEYFRAME, f);
    const aiScene* scene = importer.ReadFileFromMemory(bytes.data(), bytes.size(), 0, "md2");
    ASSERT_NE(nullptr, scene) << importer.GetErrorString();
    ASSERT_EQ(1u, scene->mNumMeshes);
    const aiMesh* mesh = scene->mMeshes[0];
    ASSERT_EQ(static_cast<unsigned>(triangles), mesh->mNumFaces);
    for (int32_t t = 0; t < triangles; ++t) {
      for (int k = 0; k < 3; ++k) {
        const Decoded d = corner(file, f, t, k);
        const aiVector3D& seen = mesh->mVertices[3 * t + k];
        const float got[3] = {seen.x, seen.y, seen.z};
        for (int a = 0; a < 3; ++a) {
          if (!(std::fabs(double{got[a]} - d.position[a]) <= d.slack[a])) ++misplaced;
          if (f == 0) firstFrame.push_back(got[a]);
          else if (got[a] != firstFrame[static_cast<size_t>(9 * t + 3 * k + a)]) moved = true;
        }
      }
    }
  }
  EXPECT_EQ(0, misplaced);
  EXPECT_TRUE(moved);  // the frames are really different poses
}

}  // namespace
