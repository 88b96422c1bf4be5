// The MD2 files this program makes, read by software it did not write:
// Assimp's MD2 importer must see the positions (within half a quantisation
// step), the triangles, the texture coordinates and the normals that the
// compiled model meant. Real MD2 files are also read by both, and must
// decode alike.
//
// How Assimp presents an MD2 file, read off its output and checked here:
// - one mesh of 3 vertices per triangle record: mesh vertex 3f + k is
//   corner k of triangle f, at its decoded position in the file's own
//   axes (Z up; the Y-up turn is left to the root node's transformation);
// - each face lists its corners reversed (3f + 2, 3f + 1, 3f), turning the
//   winding for a right-handed, Y-up view;
// - texture coordinates u = s / skinWidth and v = 1 - t / skinHeight, from
//   the 16-bit st records (V flipped: image rows run down, UV space up);
// - normals straight from the standard 162-entry table.
#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/normal_table.h"
#include "formats/md2_layout.h"
#include "formats/readers.h"
#include "platform/status.h"
#include "tests/compile_support.h"
#include "tests/test_support.h"

namespace {


// One MD2 file the program wrote, with the model compiled from the same
// script in memory: what the file is meant to hold.
struct Produced {
  std::string what;
  std::string bytes;
  Model meant;
};

const unsigned char* bytesOf(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// Runs the program on `input` in `dir` and returns the file it wrote,
// with the model its script compiles to.
void produce(const std::string& what, const std::string& dir, const std::string& script,
             std::vector<Produced>& out) {
  SCOPED_TRACE(what);
  writeFile(dir + "/in.txt", script);
  const ProgramResult r = runProgram({"--no-wait", "in.txt"}, dir);
  ASSERT_EQ(0, r.exitStatus) << r.out << r.err;
  Produced p{what, "", Model{}};
  const CompileOutcome compiled = compileText(script, p.meant);
  ASSERT_EQ(0, compiled.status) << compiled.report;
  p.bytes = readFile(dir + "/" + *p.meant.outputName);
  out.push_back(std::move(p));
}

// An MD2 file through the program to a script and back to MD2.
void roundTrip(const std::string& what, const std::string& dir, const std::string& md2,
               std::vector<Produced>& out) {
  SCOPED_TRACE(what);
  writeFile(dir + "/in.md2", md2);
  const ProgramResult r = runProgram({"--no-wait", "in.md2"}, dir);
  ASSERT_EQ(0, r.exitStatus) << r.err;
  produce(what, dir, readFile(dir + "/outscript.txt"), out);
}

std::vector<std::string> filesIn(const std::string& dir, const std::string& extension) {
  std::vector<std::string> files;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ignored)) {
    if (entry.path().extension() == extension) files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Every file: the examples, the torus at the engine limits, and the round
// trips of all of them and of the real models.
std::vector<Produced> producedFiles() {
  ScopedTempDir dir;
  std::vector<Produced> files;
  for (const std::string& example : filesIn(std::string(MD2SCRIPT_SOURCE_DIR) + "/examples", ".txt")) {
    produce(std::filesystem::path(example).filename().string(), dir.path(), readFile(example), files);
  }
  produce("torus at the engine limits", dir.path(), torusScript(), files);
  const size_t compiled = files.size();
  for (size_t i = 0; i < compiled; ++i) {
    roundTrip(files[i].what + " round trip", dir.path(), std::string(files[i].bytes), files);
  }
  for (const std::string& real : filesIn(kRealModelsDir, ".md2")) {
    roundTrip(std::filesystem::path(real).filename().string() + " round trip", dir.path(), readFile(real), files);
  }
  return files;
}

// Assimp decodes byte * scale + translate in float arithmetic, rounding the
// product and then the sum; the decoding rule, which our reader follows,
// forms it in wider precision and rounds once. The two differ by at most
// one unit in the last place of each operand.
double floatRounding(float scale, float translate) {
  const double unit = std::ldexp(1.0, -23);
  return unit * (255 * std::fabs(static_cast<double>(scale)) + std::fabs(static_cast<double>(translate)));
}

const aiMesh* onlyMesh(Assimp::Importer& importer, const std::string& bytes) {
  const aiScene* scene = importer.ReadFileFromMemory(bytes.data(), bytes.size(), 0, "md2");
  if (!scene) {
    ADD_FAILURE() << "Assimp refused the file: " << importer.GetErrorString();
    return nullptr;
  }
  if (scene->mNumMeshes != 1) {
    ADD_FAILURE() << "Assimp made " << scene->mNumMeshes << " meshes";
    return nullptr;
  }
  return scene->mMeshes[0];
}

TEST(AssimpReader, SeesWhatTheCompiledModelMeant) {
  const std::vector<Produced> files = producedFiles();
  ASSERT_GE(files.size(), 10u);
  for (const Produced& p : files) {
    SCOPED_TRACE(p.what);
    Assimp::Importer importer;
    const aiMesh* mesh = onlyMesh(importer, p.bytes);
    if (!mesh) continue;
    const Model& m = p.meant;
    ASSERT_EQ(m.triangles.size(), mesh->mNumFaces);
    ASSERT_EQ(3u * m.triangles.size(), mesh->mNumVertices);
    ASSERT_TRUE(mesh->HasTextureCoords(0) && mesh->HasNormals());

    // One quantisation step per axis, as the file's frame holds it.
    const ByteReader file(bytesOf(p.bytes), p.bytes.size());
    const size_t frame = static_cast<size_t>(readMd2Header(file).ofsFrames);
    const float scale[3] = {file.f32(frame), file.f32(frame + 4), file.f32(frame + 8)};
    const float translate[3] = {file.f32(frame + 12), file.f32(frame + 16), file.f32(frame + 20)};
    int misplaced = 0, wrongUv = 0, wrongNormal = 0, wrongFace = 0;
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
      const aiFace& face = mesh->mFaces[f];
      if (face.mNumIndices != 3 || face.mIndices[0] != 3 * f + 2 || face.mIndices[1] != 3 * f + 1 ||
          face.mIndices[2] != 3 * f) {
        ++wrongFace;
        continue;
      }
      const Triangle& tri = m.triangles[f];
      for (unsigned k = 0; k < 3; ++k) {
        const unsigned at = 3 * f + k;
        const ModelVertex& v = m.frames[0].vertices[static_cast<size_t>(tri.vertexIndices[k])];
        const float meant[3] = {v.x, v.y, v.z};
        const float seen[3] = {mesh->mVertices[at].x, mesh->mVertices[at].y, mesh->mVertices[at].z};
        for (int a = 0; a < 3; ++a) {
          const double slack = 0.5 * scale[a] + floatRounding(scale[a], translate[a]) + 1e-6 * std::fabs(meant[a]);
          if (!(std::fabs(static_cast<double>(seen[a]) - meant[a]) <= slack)) ++misplaced;
        }
        const TexCoord& st = m.texCoords[static_cast<size_t>(tri.texCoordIndices[k])];
        const float u = static_cast<float>(std::nearbyint(st.s)) / m.skinWidth;
        const float vFlipped = 1.0f - static_cast<float>(std::nearbyint(st.t)) / m.skinHeight;
        if (std::fabs(mesh->mTextureCoords[0][at].x - u) > 1e-6 || std::fabs(mesh->mTextureCoords[0][at].y - vFlipped) > 1e-6) {
          ++wrongUv;
        }
        const float* normal = kNormalTable[v.normalIndex];
        const aiVector3D& n = mesh->mNormals[at];
        if (std::fabs(n.x - normal[0]) > 1e-6 || std::fabs(n.y - normal[1]) > 1e-6 || std::fabs(n.z - normal[2]) > 1e-6) {
          ++wrongNormal;
        }
      }
    }
    EXPECT_EQ(0, wrongFace);
    EXPECT_EQ(0, misplaced);
    EXPECT_EQ(0, wrongUv);
    EXPECT_EQ(0, wrongNormal);
  }
}

// Frame 0 of each real model, decoded by our reader and by Assimp: the
// same positions at every corner of every triangle record.
TEST(AssimpReader, DecodesRealModelsAsOurReaderDoes) {
  const std::vector<std::string> reals = filesIn(kRealModelsDir, ".md2");
  if (reals.empty()) GTEST_SKIP() << "no MD2 files in " << kRealModelsDir << " (install assimp-testmodels)";
  for (const std::string& path : reals) {
    SCOPED_TRACE(path);
    const std::string bytes = readFile(path);
    Model ours;
    ASSERT_EQ(kOk, readMd2FrameBytes(bytesOf(bytes), bytes.size(), 0, ours).status);
    Assimp::Importer importer;
    const aiMesh* mesh = onlyMesh(importer, bytes);
    if (!mesh) continue;
    // Our reader goes by the GL commands; the triangle records, which
    // Assimp goes by, are read here.
    const ByteReader file(bytesOf(bytes), bytes.size());
    const int32_t numTris = readMd2Header(file).numTris, ofsTris = readMd2Header(file).ofsTris;
    const size_t frame = static_cast<size_t>(readMd2Header(file).ofsFrames);
    const float scale[3] = {file.f32(frame), file.f32(frame + 4), file.f32(frame + 8)};
    const float translate[3] = {file.f32(frame + 12), file.f32(frame + 16), file.f32(frame + 20)};
    ASSERT_EQ(static_cast<unsigned>(numTris), mesh->mNumFaces);
    int differ = 0;
    for (int32_t f = 0; f < numTris; ++f) {
      for (unsigned k = 0; k < 3; ++k) {
        const size_t index = file.u32(static_cast<size_t>(ofsTris) + 12 * static_cast<size_t>(f) + 2 * k) & 0xFFFF;
        ASSERT_LT(index, ours.vertexCount());
        const ModelVertex& v = ours.frames[0].vertices[index];
        const aiVector3D& seen = mesh->mVertices[3 * f + k];
        const float meant[3] = {v.x, v.y, v.z}, got[3] = {seen.x, seen.y, seen.z};
        for (int a = 0; a < 3; ++a) {
          if (std::fabs(got[a] - meant[a]) > floatRounding(scale[a], translate[a])) ++differ;
        }
      }
    }
    EXPECT_EQ(0, differ);
  }
}

}  // namespace
