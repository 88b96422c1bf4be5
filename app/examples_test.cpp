// The bundled example scripts: each compiles, and the file it makes is a
// sound model (counts, indices inside their tables, a closed and outward
// facing surface where the example is a solid).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "formats/normal_table.h"
#include "formats/md2_layout.h"
#include "tests/test_support.h"

namespace {

struct Example {
  const char* file;  // in examples/
  const char* output;
  int numVertices;
  int numSt;
  int numTris;
  int numGlCmds;
  bool solid;     // every edge is shared by exactly two faces
  double volume;  // of the solid, 0 when it is not one
};

// Every file in examples/ needs a row; the counts are worked out from the
// scripts by hand (a command of n vertices gives n - 2 triangles and
// 1 + 3n GL words; positions and pixel pairs are shared when equal).
const Example kExamples[] = {
    {"box.txt", "box.md2", 8, 12, 12, 79, true, 32.0 * 32 * 32},
    {"cart.txt", "cart.md2", 44, 25, 44, 203, false, 0},
    // twelve-sided prism: area 3 r^2 with r = 8, times the height 24
    {"cylinder.txt", "cylinder.md2", 24, 50, 44, 154, true, 3.0 * 8 * 8 * 24},
    {"pillars.txt", "pillars.md2", 64, 13, 96, 457, true, 8 * 4.0 * 4 * 24},
};

using Vec3 = std::array<double, 3>;

Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

struct Md2File {
  Md2Header header;
  std::vector<Vec3> positions;  // decompressed from the frame
  std::vector<int> normalIndex;
  std::vector<std::array<int, 3>> corners;  // vertex indices per triangle
  std::vector<std::array<int, 3>> stIndex;
  std::vector<std::pair<int, int>> st;
};

Md2File decode(const std::string& bytes) {
  ByteReader r(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  Md2File f;
  f.header = readMd2Header(r);
  const Md2Header& h = f.header;
  for (int i = 0; i < h.numSt; ++i) {
    size_t at = static_cast<size_t>(h.ofsSt + 4 * i);
    f.st.emplace_back(static_cast<int16_t>(r.u8(at) | r.u8(at + 1) << 8),
                      static_cast<int16_t>(r.u8(at + 2) | r.u8(at + 3) << 8));
  }
  for (int i = 0; i < h.numTris; ++i) {
    size_t at = static_cast<size_t>(h.ofsTris + 12 * i);
    auto u16 = [&](size_t k) { return r.u8(at + 2 * k) | r.u8(at + 2 * k + 1) << 8; };
    f.corners.push_back({u16(0), u16(1), u16(2)});
    f.stIndex.push_back({u16(3), u16(4), u16(5)});
  }
  const size_t frame = static_cast<size_t>(h.ofsFrames);
  for (int i = 0; i < h.numVertices; ++i) {
    size_t at = frame + 40 + 4 * static_cast<size_t>(i);
    Vec3 p;
    for (size_t a = 0; a < 3; ++a) p[a] = r.u8(at + a) * double{r.f32(frame + 4 * a)} + r.f32(frame + 12 + 4 * a);
    f.positions.push_back(p);
    f.normalIndex.push_back(r.u8(at + 3));
  }
  return f;
}

// The normal this tool gives a face: (A - B) x (C - A).
Vec3 faceNormal(const Md2File& f, const std::array<int, 3>& t) {
  const Vec3& a = f.positions[static_cast<size_t>(t[0])];
  return cross(sub(a, f.positions[static_cast<size_t>(t[1])]),
               sub(f.positions[static_cast<size_t>(t[2])], a));
}

TEST(Examples, EveryExampleHasARow) {
  std::set<std::string> listed;
  for (const Example& e : kExamples) listed.insert(e.file);
  std::set<std::string> present;
  for (const auto& entry : std::filesystem::directory_iterator(MD2SCRIPT_SOURCE_DIR "/examples")) {
    if (entry.path().extension() == ".txt") present.insert(entry.path().filename().string());
  }
  EXPECT_EQ(listed, present);
}

TEST(Examples, EachCompilesIntoASoundModel) {
  for (const Example& e : kExamples) {
    SCOPED_TRACE(e.file);
    ScopedTempDir dir;
    ProgramResult run =
        runProgram({"--no-wait", std::string(MD2SCRIPT_SOURCE_DIR "/examples/") + e.file}, dir.path());
    ASSERT_EQ(0, run.exitStatus) << run.out << run.err;
    EXPECT_EQ("", run.err);
    ASSERT_EQ(0u, run.out.rfind("         ID: IDP2\r\n", 0)) << run.out;

    const std::string bytes = readFile(dir.file(e.output));
    const Md2File f = decode(bytes);
    const Md2Header& h = f.header;
    EXPECT_EQ(kMd2Ident, h.ident);
    EXPECT_EQ(kMd2Version, h.version);
    EXPECT_EQ(1, h.numFrames);
    EXPECT_EQ(1, h.numSkins);
    EXPECT_EQ(e.numVertices, h.numVertices);
    EXPECT_EQ(e.numSt, h.numSt);
    EXPECT_EQ(e.numTris, h.numTris);
    EXPECT_EQ(e.numGlCmds, h.numGlCmds);
    EXPECT_EQ(static_cast<size_t>(h.ofsEnd), bytes.size());
    EXPECT_NE(std::string::npos, run.out.find("     ofsEnd: " + std::to_string(h.ofsEnd) + "\r\n"));

    for (const auto& [s, t] : f.st) {
      EXPECT_TRUE(s >= 0 && s <= h.skinWidth && t >= 0 && t <= h.skinHeight) << s << "," << t;
    }
    for (size_t i = 0; i < f.corners.size(); ++i) {
      for (int k = 0; k < 3; ++k) {
        ASSERT_LT(f.corners[i][static_cast<size_t>(k)], h.numVertices);
        ASSERT_LT(f.stIndex[i][static_cast<size_t>(k)], h.numSt);
      }
    }

    // No face is degenerate, and no vertex's stored normal leans away from
    // a face that uses it, so the model is lit from the side it faces. (It
    // may stand at a right angle to a small face: the normals are weighted
    // by area, and a pillar's corners take theirs from its tall sides.)
    for (const auto& t : f.corners) {
      const Vec3 n = faceNormal(f, t);
      ASSERT_GT(dot(n, n), 0.0);
      for (int v : t) {
        const float* table = kNormalTable[f.normalIndex[static_cast<size_t>(v)]];
        EXPECT_GE(dot(n, {table[0], table[1], table[2]}), -1e-6 * std::sqrt(dot(n, n))) << "vertex " << v;
      }
    }

    // Faces agree on their winding: no edge is walked twice the same way.
    // A solid is closed (each edge walked once each way) and its faces
    // point outwards, which makes its signed volume positive.
    std::map<std::pair<int, int>, int> edges;
    double volume = 0;
    for (const auto& t : f.corners) {
      for (size_t k = 0; k < 3; ++k) ++edges[{t[k], t[(k + 1) % 3]}];
      volume += dot(f.positions[static_cast<size_t>(t[0])], faceNormal(f, t)) / 6;
    }
    for (const auto& [edge, walks] : edges) {
      EXPECT_EQ(1, walks) << edge.first << "->" << edge.second;
      if (e.solid) {
        EXPECT_EQ(1u, edges.count({edge.second, edge.first})) << edge.first << "->" << edge.second;
      }
    }
    if (e.solid) {
      EXPECT_NEAR(e.volume, volume, e.volume * 0.01);
    }
  }
}

}  // namespace
