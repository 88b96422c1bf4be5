// Model assembly seen through the Model it fills: tables, GL words,
// triangles, bounds, normals and names.
#include "compiler/assembly.h"
#include "compiler/nearest_normal.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <sstream>
#include <vector>

#include "formats/normal_table.h"
#include "model/gl_commands.h"
#include "tests/compile_support.h"

namespace {

// A size of 256 is a power of two, so pixel coordinates divide without rounding and the GL words
// can be compared as text: 128 / 256 = 0.5, 64 / 256 = 0.25.
const char kSkin[] = "MetaSkinSize 256 256\n";

// Compact text of the tables: "v x,y,z/n" per vertex, "st s,t", "tri a b c /
// ta tb tc", and the GL words with floats as numbers.
std::string dump(const Model& m) {
  // Floats print with the stream's default six significant digits, so two different values can
  // give the same text: 1.0000001 shows as 1, and 3 / 256 = 0.01171875 shows as 0.0117188.
  std::ostringstream out;
  for (size_t i = 0; i < m.vertexCount(); ++i) {
    const ModelVertex& v = m.frames[0].vertices[i];
    // The cast to int matters: normalIndex is a uint8_t, which a stream would write as a
    // character.
    out << "v " << v.x << "," << v.y << "," << v.z << "/" << int(v.normalIndex) << "\n";
  }
  for (size_t i = 0; i < m.texCoords.size(); ++i) out << "st " << m.texCoords[i].s << "," << m.texCoords[i].t << "\n";
  for (size_t i = 0; i < m.triangles.size(); ++i) {
    const Triangle& t = m.triangles[i];
    out << "tri " << t.vertexIndices[0] << " " << t.vertexIndices[1] << " " << t.vertexIndices[2] << " / "
        << t.texCoordIndices[0] << " " << t.texCoordIndices[1] << " " << t.texCoordIndices[2] << "\n";
  }
  out << "gl";
  GlCommandWalker walk(m.glCmds);
  for (GlCommand c; walk.next(c);) {
    out << " " << c.count;
    for (size_t k = 0; k < c.corners; ++k) out << " (" << c.s(k) << " " << c.t(k) << " " << c.vertex(k) << ")";
  }
  // The closing 0 is written only when the walk ended on a zero word, so a list without its
  // terminator gives different text.
  if (walk.end() == GlListEnd::kZero) out << " 0";
  out << "\n";
  return out.str();
}

Model compileOk(const std::string& script) {
  Model model;
  CompileOutcome outcome = compileText(script, model);
  // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that returns
  // a value. After a failed compile the test goes on with whatever the model holds.
  EXPECT_EQ(0, outcome.status) << outcome.report;
  return model;
}

TEST(Assembly, SingleFanGivesTheWorkedModel) {
  Model m = compileOk(std::string(kSkin) +
                      "mdlSub a\n{\nglMethod fan\n0 0 0 0 0\n1 0 0 128 0\n0 1 0 0 64\n}\n");
  // A - B = (-1, 0, 0) and C - A = (0, 1, 0), whose cross product is (0, 0, -1). That is table
  // entry 84, and all three vertices get it because this is the one face they use.
  EXPECT_EQ(
      "v 0,0,0/84\nv 1,0,0/84\nv 0,1,0/84\n"
      "st 0,0\nst 128,0\nst 0,64\n"
      "tri 0 1 2 / 0 1 2\n"
      "gl -3 (0 0 0) (0.5 0 1) (0 0.25 2) 0\n",
      dump(m));
  // One count word, three words for each of 3 corners and the final 0: 1 + 9 + 1 = 11.
  ASSERT_EQ(11, m.glCmds.size());
  EXPECT_EQ(0.0f, m.frames[0].faces[0].normal[0]);
  EXPECT_EQ(0.0f, m.frames[0].faces[0].normal[1]);
  EXPECT_EQ(-1.0f, m.frames[0].faces[0].normal[2]);
  EXPECT_EQ(0.5f, m.frames[0].faces[0].area);
  const float bounds[3][3] = {{0, 0, 0}, {1, 1, 0}, {1, 1, 0}};
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(bounds[0][a], m.frames[0].boundsMin[a]);
    EXPECT_EQ(bounds[1][a], m.frames[0].boundsMax[a]);
    EXPECT_EQ(bounds[2][a], m.frames[0].extent[a]);
  }
  EXPECT_EQ("tris.md2", *m.outputName);
  EXPECT_EQ("default", *m.frames[0].name);
}

TEST(Assembly, SplitsFansAndStripsInOrder) {
  Model m = compileOk(std::string(kSkin) +
                      "mdlSub a\n{\nglMethod strip\n0 0 0 0 0\n1 0 0 0 0\n0 1 0 0 0\n1 1 0 0 0\n"
                      "glMethod fan\n0 0 5 0 0\n1 0 5 0 0\n1 1 5 0 0\n0 1 5 0 0\n-1 0 5 0 0\n}\n");
  std::string d = dump(m);
  // The strip's second triangle comes out as 1 3 2, not 1 2 3, which keeps its winding the same as
  // the first. The fan's vertices start at 4 because z = 5 makes them new positions, while one
  // texture coordinate, 0 0, serves all nine corners.
  EXPECT_NE(std::string::npos,
            d.find("tri 0 1 2 / 0 0 0\ntri 1 3 2 / 0 0 0\ntri 4 5 6 / 0 0 0\ntri 4 6 7 / 0 0 0\n"
                   "tri 4 7 8 / 0 0 0\n"))
      << d;
  // 1 + commands + 3 * vertices words; vertices - 2 * commands triangles.
  EXPECT_EQ(1 + 2 + 3 * 9, m.glCmds.size());
  EXPECT_EQ(9 - 2 * 2, m.triangles.size());
}

TEST(Assembly, DeduplicatesByExactValueInFirstAppearanceOrder) {
  Model m = compileOk(std::string(kSkin) +
                      "MetaOutput out.md2\nMetaFrameName run\n"
                      "mdlSub a\n{\nglMethod fan\n"
                      "0 0 0 1 2\n"
                      "1 0 0 1 2\n"          // same texture coordinate
                      "-0 0 -0 3 4\n"        // same position as the first, sign of zero aside
                      "1.0000001 0 0 5 6\n"  // one bit away: a new vertex
                      "}\n");
  // The third corner reuses vertex 0 but brings a new texture coordinate, so the two numberings
  // drift apart. Both triangles then repeat vertex 0 and have no area, which leaves every normal
  // index at 0. Vertices 1 and 2 differ in their last bit though both print as 1.
  EXPECT_EQ(
      "v 0,0,0/0\nv 1,0,0/0\nv 1,0,0/0\n"
      "st 1,2\nst 3,4\nst 5,6\n"
      "tri 0 1 0 / 0 0 1\ntri 0 0 2 / 0 1 2\n"
      "gl -4 (0.00390625 0.0078125 0) (0.00390625 0.0078125 1) (0.0117188 0.015625 0) "
      "(0.0195312 0.0234375 2) 0\n",
      dump(m));
  EXPECT_FALSE(std::signbit(m.frames[0].vertices[0].x));  // the first value seen is kept
  EXPECT_EQ("out.md2", *m.outputName);
  EXPECT_EQ("run", *m.frames[0].name);
}

TEST(Assembly, BoundsOfAFlatModel) {
  Model m = compileOk(std::string(kSkin) + "mdlSub a\n{\nglMethod fan\n-2 5 7 0 0\n3 -1 7 0 0\n0 9 7 0 0\n}\n");
  EXPECT_EQ(-2.0f, m.frames[0].boundsMin[0]);
  EXPECT_EQ(-1.0f, m.frames[0].boundsMin[1]);
  EXPECT_EQ(7.0f, m.frames[0].boundsMin[2]);
  EXPECT_EQ(3.0f, m.frames[0].boundsMax[0]);
  EXPECT_EQ(9.0f, m.frames[0].boundsMax[1]);
  // Each axis is bounded on its own, so a box corner need not be a vertex: here the lowest x comes
  // from the first point and the lowest y from the second.
  EXPECT_EQ(5.0f, m.frames[0].extent[0]);
  EXPECT_EQ(10.0f, m.frames[0].extent[1]);
  EXPECT_EQ(0.0f, m.frames[0].extent[2]);
}

TEST(Assembly, VertexNormalsWeighByAreaAndSkipDegenerateFaces) {
  // A clockwise fan seen from +z faces +z (index 5); a degenerate third
  // triangle along the x axis must not turn the shared vertices into NaN.
  Model m = compileOk(std::string(kSkin) +
                      "mdlSub a\n{\nglMethod fan\n0 0 0 0 0\n0 1 0 0 0\n1 0 0 0 0\n"
                      "glMethod fan\n0 0 0 0 0\n1 0 0 0 0\n2 0 0 0 0\n}\n");
  // Six corners make four vertices: the second fan shares 0 0 0 and 1 0 0 with the first and adds
  // 2 0 0.
  ASSERT_EQ(4, m.vertexCount());
  EXPECT_EQ(5, m.frames[0].vertices[0].normalIndex);
  EXPECT_EQ(5, m.frames[0].vertices[1].normalIndex);
  EXPECT_EQ(5, m.frames[0].vertices[2].normalIndex);
  EXPECT_EQ(0, m.frames[0].vertices[3].normalIndex);  // used only by the degenerate face
  // The degenerate face stays in the list, so faces still match triangles by index; it is just
  // left out of the vertex sums.
  EXPECT_EQ(0.0f, m.frames[0].faces[1].area);
}

TEST(Assembly, OppositeFacesOfEqualAreaCancelToIndexZero) {
  Model m = compileOk(std::string(kSkin) +
                      "mdlSub a\n{\nglMethod fan\n0 0 0 0 0\n0 1 0 0 0\n1 0 0 0 0\n"
                      "glMethod fan\n0 0 0 0 0\n1 0 0 0 0\n0 1 0 0 0\n}\n");
  // Both faces have area 0.5 and normals +z and -z, so each sum is exactly zero and takes the
  // index 0 branch. Entry 0 is also a real direction, so the index alone doesn't show that a
  // vertex has none.
  for (size_t i = 0; i < m.vertexCount(); ++i) EXPECT_EQ(0, m.frames[0].vertices[i].normalIndex);
}

TEST(Assembly, FaceNormalAndAreaArithmetic) {
  const float a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0};
  float n[3];
  triangleNormal(a, b, c, n);
  EXPECT_EQ(0.0f, n[0]);
  EXPECT_EQ(0.0f, n[1]);
  EXPECT_EQ(-1.0f, n[2]);
  EXPECT_EQ(0.5f, triangleArea(a, b, c));
  const float d[3] = {3, 0, 0}, e[3] = {0, 4, 0}, f[3] = {0, 0, 12};
  // (B - A) x (C - A) = (48, 36, 12)
  EXPECT_EQ(static_cast<float>(0.5 * std::sqrt(48.0 * 48 + 36 * 36 + 12 * 12)), triangleArea(d, e, f));
  // (A - B) x (C - A) is (3, -4, 0) x (-3, 0, 12) = (-48, -36, -12), the negative of the product
  // above, with length sqrt(3744).
  triangleNormal(d, e, f, n);
  EXPECT_FLOAT_EQ(-48 / std::sqrt(3744.0f), n[0]);
  EXPECT_FLOAT_EQ(-36 / std::sqrt(3744.0f), n[1]);
  EXPECT_FLOAT_EQ(-12 / std::sqrt(3744.0f), n[2]);
}

TEST(NormalTable, HoldsTheStandardUnitVectors) {
  struct Anchor { int index; float x, y, z; };
  const Anchor anchors[] = {{0, -0.525731f, 0, 0.850651f}, {5, 0, 0, 1},   {32, 0, 1, 0},
                            {52, 1, 0, 0},                 {84, 0, 0, -1}, {104, 0, -1, 0},
                            {143, -1, 0, 0},               {161, -0.688191f, -0.587785f, -0.425325f}};
  // Exact comparison at fixed places pins the order of the table as well as its values, since
  // vertices store an index and not a direction.
  for (const Anchor& a : anchors) {
    SCOPED_TRACE(a.index);
    EXPECT_EQ(a.x, kNormalTable[a.index][0]);
    EXPECT_EQ(a.y, kNormalTable[a.index][1]);
    EXPECT_EQ(a.z, kNormalTable[a.index][2]);
  }
  for (int i = 0; i < kNumNormals; ++i) {
    const float* v = kNormalTable[i];
    EXPECT_NEAR(1.0, std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]), 1e-6) << i;
    // A repeated entry would leave two indices for one direction, and the self-lookup test below
    // could not hold for both.
    for (int j = 0; j < i; ++j) {
      EXPECT_FALSE(v[0] == kNormalTable[j][0] && v[1] == kNormalTable[j][1] && v[2] == kNormalTable[j][2])
          << i << " repeats " << j;
    }
  }
}

TEST(NormalTable, NearestEntryOfEachEntryIsItself) {
  for (int i = 0; i < kNumNormals; ++i) EXPECT_EQ(i, nearestNormalIndex(kNormalTable[i]));
  const float nan[3] = {NAN, 0, 0};
  EXPECT_EQ(0, nearestNormalIndex(nan));
}

}  // namespace

namespace {

TEST(NormalTable, NearestEntryAgreesWithTheFullScan) {
  std::vector<std::array<float, 3>> probes;
  auto unit = [](double x, double y, double z) {
    const double length = std::sqrt(x * x + y * y + z * z);
    return std::array<float, 3>{float(x / length), float(y / length), float(z / length)};
  };
  // Entries, their opposites and the points halfway between two entries,
  // where distances tie or nearly tie; each with its components nudged by
  // one and two float steps.
  for (int i = 0; i < kNumNormals; ++i) {
    const float* a = kNormalTable[i];
    probes.push_back({a[0], a[1], a[2]});
    probes.push_back({-a[0], -a[1], -a[2]});
    for (int j = 0; j < i; ++j) {
      const float* b = kNormalTable[j];
      // Two opposite entries, such as 5 and 84, sum to zero, and the division by a zero length
      // then yields NaN components. Those probes stay in: both lookups must agree on them too.
      probes.push_back(unit(double(a[0]) + b[0], double(a[1]) + b[1], double(a[2]) + b[2]));
    }
  }
  // The count is taken before the loop appends, so nudged probes are not nudged again and the loop
  // ends.
  const size_t base = probes.size();
  for (size_t p = 0; p < base; p += 7) {
    for (int axis = 0; axis < 3; ++axis) {
      // Unit components lie within -1 to 1, so aiming at -2 or 2 always moves the value, even from
      // an end of that range.
      for (float toward : {-2.0f, 2.0f}) {
        std::array<float, 3> v = probes[p];
        v[axis] = std::nextafter(v[axis], toward);
        probes.push_back(v);
        v[axis] = std::nextafter(v[axis], toward);
        probes.push_back(v);
      }
    }
  }
  // Random directions, and random vectors over a wide range of magnitudes,
  // down to components too small or too large for the shortcut.
  std::mt19937 random(20261220);
  // Three independent normal draws scaled to unit length give directions spread evenly over the
  // sphere.
  std::normal_distribution<double> gauss;
  for (int n = 0; n < 60000; ++n) probes.push_back(unit(gauss(random), gauss(random), gauss(random)));
  for (int n = 0; n < 20000; ++n) {
    std::array<float, 3> v = unit(gauss(random), gauss(random), gauss(random));
    // Shrinks one axis in turn by up to 2^-159, far enough to reach denormals and zero. The cast
    // comes before the minus because random() is unsigned and negating it would wrap.
    v[n % 3] = std::ldexp(v[n % 3], -static_cast<int>(random() % 160));
    probes.push_back(v);
  }
  // Both powers of two are tried together with the float just below them, so a cutoff at either
  // value is probed from both sides.
  for (float edge : {0x1p-29f, std::nextafter(0x1p-29f, 0.0f), 0x1p26f, std::nextafter(0x1p26f, 0.0f),
                     1e-45f, 1e30f, 3e38f, 0.0f, -0.0f}) {
    probes.push_back({edge, 0, 0});
    probes.push_back({0.5f, -edge, 0.5f});
    probes.push_back({edge, edge, edge});
  }
  probes.push_back({INFINITY, 0, 0});
  probes.push_back({0, NAN, 1});
  for (const std::array<float, 3>& v : probes) {
    // ASSERT stops at the first mismatch instead of reporting thousands, and hexfloat prints the
    // probe's exact bits so that it can be reproduced.
    ASSERT_EQ(nearestNormalIndexByScan(v.data()), nearestNormalIndex(v.data()))
        << std::hexfloat << v[0] << " " << v[1] << " " << v[2];
  }
}

}  // namespace
