// The glTF reader on small models made here: the scene's transforms, the
// primitive modes, animation sampling by glTF's rules, morph targets,
// skins, the skin image, and damaged files.
#include "exchange/gltf_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "exchange/gltf_fixture.h"

namespace {

// What one reader call leaves behind, kept together so a test can look at the status, the merged
// mesh, the skin choice and the warnings. Tests that look into the poses assert on `result` first,
// because a failed read need not have produced any and at() below takes the pose as given.
struct Read {
  Result result;
  SourceMesh mesh;
  SkinChoice skin;
  std::vector<std::string> warnings;
};

// Packs the fixture into .glb bytes and reads them from memory. With no base directory and
// `readFiles` false the disk is not touched, so an image or buffer named by a uri counts as
// missing; whatever a test needs must sit in the fixture's own binary data.
Read readFixture(const GltfFixture& f, GltfImportOptions options = {}) {
  Read r;
  r.result = readGltfBytes(f.glb(), "", false, options, r.mesh, r.skin, r.warnings);
  return r;
}

// Vertex `v` of pose `p`, on the MD2 axes.
std::array<float, 3> at(const Read& r, size_t p, size_t v) {
  // Positions lie flat, three floats a vertex, so vertex 2 starts at float 6. The pose index is
  // bounds-checked by at(), the vertex index is not: `v` has to stay below the mesh's vertex
  // count.
  const float* q = r.mesh.poses.at(p).positions.data() + 3 * v;
  return {q[0], q[1], q[2]};
}

// A glTF point (x, y, z) on the MD2 axes: (x, -z, y).
std::array<float, 3> md2(double x, double y, double z) {
  // For example glTF (10, 20, 28) becomes (10, -28, 20): glTF's up, Y, ends as the third
  // coordinate. Expected points can so be written in glTF's own axes throughout the tests.
  return {static_cast<float>(x), static_cast<float>(-z), static_cast<float>(y)};
}

// The tolerance is absolute, 1e-5 on each axis. Float rounding stays below it for the small
// coordinates used here (near 30 neighbouring floats are about 2e-6 apart), but models with
// coordinates in the thousands would need a wider one.
void expectNear(const std::array<float, 3>& got, const std::array<float, 3>& want, const char* what) {
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(got[a], want[a], 1e-5) << what << " axis " << a;
}

TEST(GltfReader, NodeTransformsPlaceTheVerticesOnTheModelAxes) {
  GltfFixture f;
  // Parent translated, child rotated 90 degrees about glTF's Y and scaled.
  const double h = std::sqrt(0.5);
  // glTF quaternions are stored x, y, z, w. For a turn of 90 degrees about Y that is (0, sin 45,
  // 0, cos 45), hence `h` in the second and fourth places.
  const int child = f.addNode({{"rotation", {0, h, 0, h}}, {"scale", {2, 2, 2}}}, false);
  f.doc["nodes"][child]["mesh"] = 0;
  const int positions = f.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
  f.doc["meshes"].push_back({{"primitives", {{{"attributes", {{"POSITION", positions}}}}}}});
  // The parent is added after the child because it needs the child's index. The node list
  // therefore holds a child before its parent, and a reader that worked out world transforms in
  // list order would place this mesh wrongly.
  f.addNode({{"translation", {10, 20, 30}}, {"children", {child}}}, true);
  const Read r = readFixture(f);
  ASSERT_TRUE(r.result.ok()) << r.result.message();
  ASSERT_EQ(r.mesh.poses.size(), 1u);
  EXPECT_EQ(r.mesh.poses[0].name, "frame");
  // (1, 0, 0) turned about Y by 90 degrees is (0, 0, -1); scaled by 2, moved.
  expectNear(at(r, 0, 0), md2(10, 20, 30), "origin");
  expectNear(at(r, 0, 1), md2(10, 20, 28), "x corner");
  // This corner lies on the axis of the turn, so only scale and translation act on it: (0, 1, 0)
  // becomes (0, 2, 0), then (10, 22, 30). Together with the x corner it shows that scale comes
  // first, then rotation, then the parent.
  expectNear(at(r, 0, 2), md2(10, 22, 30), "y corner");
  // The primitive has no index accessor, so its vertices are taken in order as corners.
  EXPECT_EQ(r.mesh.corners, (std::vector<uint32_t>{0, 1, 2}));
}

TEST(GltfReader, PrimitiveModesGiveTheirTrianglesInGltfWinding) {
  // `indices` go into the file and `corners` are the triangles expected back. Strip triangle i
  // uses entries i, i+1, i+2 with the last two swapped when i is odd, so the second of the strip 0
  // 1 2 3 4 is 1, 3, 2. A fan keeps entry 0 in each triangle. In the last case (0, 1, 1) and (1,
  // 1, 2) repeat a corner and vanish, which leaves 1, 2, 3.
  struct Case {
    int mode;
    std::vector<uint16_t> indices;
    std::vector<uint32_t> corners;
  } cases[] = {
      {4, {0, 1, 2, 2, 1, 3}, {0, 1, 2, 2, 1, 3}},
      {5, {0, 1, 2, 3, 4}, {0, 1, 2, 1, 3, 2, 2, 3, 4}},  // odd triangles turned
      {6, {0, 1, 2, 3, 4}, {0, 1, 2, 0, 2, 3, 0, 3, 4}},
      {5, {0, 1, 1, 2, 3}, {1, 2, 3}},                       // a corner twice draws nothing
  };
  for (const Case& c : cases) {
    GltfFixture f;
    // Five vertices, enough for the highest index in the cases, 4; a smaller set would make the
    // reader refuse the indices before any winding could be compared.
    const int positions = f.floats({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 2, 1, 0}, "VEC3");
    f.meshNode({{"attributes", {{"POSITION", positions}}}, {"indices", f.shorts(c.indices)}, {"mode", c.mode}});
    const Read r = readFixture(f);
    ASSERT_TRUE(r.result.ok()) << r.result.message();
    EXPECT_EQ(r.mesh.corners, c.corners) << "mode " << c.mode;
  }
}

TEST(GltfReader, PointsAndLinesAreLeftOutWithAWarning) {
  GltfFixture f;
  addTriangle(f);
  const int positions = f.floats({0, 0, 0, 1, 0, 0}, "VEC3");
  f.doc["meshes"][0]["primitives"].push_back({{"attributes", {{"POSITION", positions}}}, {"mode", 1}});
  Read r = readFixture(f);
  ASSERT_TRUE(r.result.ok()) << r.result.message();
  EXPECT_EQ(r.mesh.corners.size(), 3u);
  // The count and the order both matter here: the warning about the lines comes first, and the one
  // about the absent texture is there because the triangle has no material.
  ASSERT_EQ(r.warnings.size(), 2u);  // the lines, and no texture
  EXPECT_NE(r.warnings[0].find("points or lines"), std::string::npos);

  GltfFixture lines;
  // With lines alone nothing is left to draw, so what was a warning beside a triangle becomes a
  // failure of the whole read.
  lines.meshNode({{"attributes", {{"POSITION", lines.floats({0, 0, 0, 1, 0, 0}, "VEC3")}}}, {"mode", 1}});
  r = readFixture(lines);
  EXPECT_FALSE(r.result.ok());
  EXPECT_EQ(r.result.reason, "no triangles in the scene's meshes");
}

TEST(GltfReader, MeshOptionPicksOneOfTheMergedMeshes) {
  GltfFixture f;
  addTriangle(f, {{"translation", {5, 0, 0}}}, "left");
  addTriangle(f, {{"translation", {0, 5, 0}}}, "right");
  Read r = readFixture(f);
  ASSERT_TRUE(r.result.ok());
  EXPECT_EQ(r.mesh.vertexCount, 6u);
  // Merging shifts the second mesh's corners by the vertices already there: its own 0, 1, 2 become
  // 3, 4, 5. Without the shift both triangles would be drawn from the first mesh.
  EXPECT_EQ(r.mesh.corners, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));

  GltfImportOptions options;
  options.meshName = "right";
  r = readFixture(f, options);
  ASSERT_TRUE(r.result.ok());
  // A filtered mesh is numbered from 0 again, as if it were alone in the scene, so vertex 0 below
  // is the right mesh's origin and not the left one's.
  EXPECT_EQ(r.mesh.vertexCount, 3u);
  expectNear(at(r, 0, 0), md2(0, 5, 0), "the right mesh's origin");

  options.meshName = "middle";
  r = readFixture(f, options);
  // The message lists the names that can be chosen, in the order of the scene, so changing the
  // names or their order above changes this line too.
  EXPECT_EQ(r.result.reason, "no mesh named \"middle\" in the scene (meshes: \"left\", \"right\")");
}

// A triangle whose node an animation moves; x of vertex 1 after the pose.
struct Sampled {
  GltfFixture f;
  int node;
  Sampled() { node = addTriangle(f); }
};

TEST(GltfReader, RotationsAreSlerpedAndPosesNamedByAnimationAndNumber) {
  Sampled s;
  const double h = std::sqrt(0.5);
  // Two keys of four floats: no turn at 0 s, then 90 degrees about Y at 1 s. Vertex 1 starts at
  // (1, 0, 0) and so travels a quarter circle towards -Z.
  s.f.channel("turn", s.node, "rotation", {0, 1}, {0, 0, 0, 1, 0, static_cast<float>(h), 0, static_cast<float>(h)}, "VEC4");
  const Read r = readFixture(s.f);
  ASSERT_TRUE(r.result.ok()) << r.result.message();
  ASSERT_EQ(r.mesh.poses.size(), 11u);  // 0 s to 1 s at 10 a second, both ends
  EXPECT_EQ(r.mesh.poses[0].name, "turn01");
  // Pose numbers start at 1 and are padded to two digits, so index 10 is number 11.
  EXPECT_EQ(r.mesh.poses[10].name, "turn11");
  // Halfway: 45 degrees, on the unit circle (a linear blend would not be).
  const double c = std::cos(M_PI / 4);
  // At the halfway point a linear blend scaled back to unit length would also give 45 degrees. The
  // 0.3 s pose below tells the two apart: slerp gives 27 degrees there, such a blend about 26.2,
  // well outside the tolerance.
  expectNear(at(r, 5, 1), md2(c, 0, -c), "half a turn's vertex");
  expectNear(at(r, 10, 1), md2(0, 0, -1), "the last key");
  // 0.3 s: 27 degrees.
  expectNear(at(r, 3, 1), md2(std::cos(0.3 * M_PI / 2), 0, -std::sin(0.3 * M_PI / 2)), "0.3 s");
}

TEST(GltfReader, StepCubicAndFrameRate) {
  Sampled step;
  step.f.channel("hop", step.node, "translation", {0, 1}, {0, 0, 0, 1, 0, 0}, "VEC3", "STEP");
  GltfImportOptions four;
  // Four poses a second over one second give 0, 0.25, 0.5, 0.75 and 1 s, five in all. The last two
  // stand on either side of the step: up to the second key the first value holds unchanged.
  four.fps = 4;
  Read r = readFixture(step.f, four);
  ASSERT_TRUE(r.result.ok());
  ASSERT_EQ(r.mesh.poses.size(), 5u);
  expectNear(at(r, 3, 0), md2(0, 0, 0), "0.75 s holds the first key");
  expectNear(at(r, 4, 0), md2(1, 0, 0), "1 s is the second key");

  // Cubic: key values 0 and 1, the first key's out-tangent 2 per second,
  // the second's in-tangent 0: at u = 0.5, 0.5 + 0.125 * 2 = 0.75.
  Sampled cubic;
  // A cubic sampler stores three vectors a key, in the order in-tangent, value, out-tangent, so
  // two keys take 18 floats. The 2 is the first key's out-tangent and the 1 the second key's
  // value.
  cubic.f.channel("ease", cubic.node, "translation", {0, 1},
                  {0, 0, 0, 0, 0, 0, 2, 0, 0, /* key 2: */ 0, 0, 0, 1, 0, 0, 0, 0, 0}, "VEC3", "CUBICSPLINE");
  GltfImportOptions two;
  two.fps = 2;
  r = readFixture(cubic.f, two);
  ASSERT_TRUE(r.result.ok()) << r.result.message();
  ASSERT_EQ(r.mesh.poses.size(), 3u);
  expectNear(at(r, 1, 0), md2(0.75, 0, 0), "cubic halfway");
  // On a key the tangents have no effect and the key's value comes out as it is.
  expectNear(at(r, 2, 0), md2(1, 0, 0), "cubic end");
}

TEST(GltfReader, AnimationsFollowEachOtherFromTheirOwnFirstKey) {
  Sampled s;
  // Keys from 2 s to 2.2 s give three poses, at 2, 2.1 and 2.2 s. Counting from 0 s instead would
  // put some twenty poses of the first key in front.
  s.f.channel("a", s.node, "translation", {2, 2.2f}, {0, 0, 0, 1, 0, 0}, "VEC3");
  s.f.channel("b", s.node, "translation", {0}, {0, 3, 0}, "VEC3");
  // A second animation named "a" plays with the first, as one.
  s.f.channel("a", s.node, "scale", {2.1f}, {1, 1, 1}, "VEC3");
  // The first animation is copied to the end of the list and the two copies are then thinned out:
  // the first keeps the translation, the copy the scale. The copy keeps both samplers because its
  // remaining channel refers to the second by index; erasing the first would leave that index
  // pointing past the list.
  s.f.doc["animations"].push_back(s.f.doc["animations"][0]);
  s.f.doc["animations"][0]["channels"].erase(1);
  s.f.doc["animations"][0]["samplers"].erase(1);
  s.f.doc["animations"][2]["channels"].erase(0);
  const Read r = readFixture(s.f);
  ASSERT_TRUE(r.result.ok());
  // Three poses for the two animations named "a" together and one for "b", whose single key makes
  // a single pose. Played apart, the two would give four before "b".
  ASSERT_EQ(r.mesh.poses.size(), 4u);
  EXPECT_EQ(r.mesh.poses[2].name, "a03");
  EXPECT_EQ(r.mesh.poses[3].name, "b01");
  expectNear(at(r, 1, 0), md2(0.5, 0, 0), "a at 2.1 s");
  // The x of 0 shows that nothing lingers from "a", which ended at x = 1: an animation starts from
  // the nodes' rest transforms, and its numbering starts over at 01.
  expectNear(at(r, 3, 0), md2(0, 3, 0), "b's one key");
}

TEST(GltfReader, MorphWeightsAndTargetNames) {
  GltfFixture f;
  const int positions = f.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
  const int up = f.floats({0, 0, 0, 0, 0, 0, 0, 2, 0}, "VEC3");
  const int out = f.floats({0, 0, 4, 0, 0, 0, 0, 0, 0}, "VEC3");
  const int node = f.meshNode({{"attributes", {{"POSITION", positions}}},
                               {"targets", {{{"POSITION", up}}, {{"POSITION", out}}}}});
  // With no animation these weights shape the single rest pose: vertex 2 is (0, 1, 0) + 0.5 x (0,
  // 2, 0) = (0, 2, 0).
  f.doc["meshes"][0]["weights"] = {0.5, 0};
  f.doc["meshes"][0]["extras"] = {{"targetNames", {"idle", "jump"}}};
  Read r = readFixture(f);
  ASSERT_TRUE(r.result.ok());
  expectNear(at(r, 0, 2), md2(0, 2, 0), "the mesh's weights at rest");

  // Poses between keys blend the targets: named by the animation.
  GltfFixture blended = f;
  // Each key holds one weight per target, so four values serve two keys: (1, 0), then (0, 1). At
  // 0.1 s the weights are 0.5 and 0.5; that one mixed pose is enough for the whole animation to be
  // named by number, although the first and last poses are single targets.
  blended.channel("stand", node, "weights", {0, 0.2f}, {1, 0, 0, 1}, "SCALAR");
  r = readFixture(blended);
  ASSERT_TRUE(r.result.ok()) << r.result.message();
  ASSERT_EQ(r.mesh.poses.size(), 3u);
  EXPECT_EQ(r.mesh.poses[0].name, "stand01");
  EXPECT_EQ(r.mesh.poses[2].name, "stand03");
  expectNear(at(r, 1, 2), md2(0, 2, 0), "half of each");
  expectNear(at(r, 1, 0), md2(0, 0, 2), "half of each");
  // Every pose one target alone, as a model written a target a frame:
  // named after the targets.
  f.channel("stand", node, "weights", {0, 0.1f}, {1, 0, 0, 1}, "SCALAR");
  r = readFixture(f);
  ASSERT_TRUE(r.result.ok()) << r.result.message();
  // 0.1 s at ten poses a second puts a pose on either key and none between, so no pose mixes
  // targets. The animation's weights also replace the mesh's 0.5 and 0, else target 1 would not
  // stand alone.
  ASSERT_EQ(r.mesh.poses.size(), 2u);
  EXPECT_EQ(r.mesh.poses[0].name, "idle");
  EXPECT_EQ(r.mesh.poses[1].name, "jump");
  expectNear(at(r, 0, 2), md2(0, 3, 0), "target 1 alone");
  expectNear(at(r, 1, 0), md2(0, 0, 4), "target 2 alone");
}

// Weights keyed sparsely (as a model with a morph target per frame keeps
// them) are read in the sparse form: every pose the very floats of the
// same weights given densely, stepped and blended, with a value given
// twice for one weight (the later stands), weights on at neighbouring keys
// and keys with none.
TEST(GltfReader, SparseWeightsPoseAsTheirDenseForm) {
  // The last key lies between two poses: 0.75 s at ten a second gives poses 0 to 7, the last at
  // 0.7 s, hence the eight expected below.
  const std::vector<float> times = {0, 0.25f, 0.5f, 0.75f};
  // Key by key, 3 targets: (0.3, 0, 0), (0.3, 0.6, 0), (0, 0, 0), (0, 0, -2.5).
  const std::vector<uint32_t> indices = {0, 3, 4, 4, 11};
  // A flat index is key x 3 + target, so 4 is key 1, target 2, and 11 is key 3, target 3. Index 4
  // comes twice, with 7 and then 0.6; the loop below writes in order, so the dense form ends with
  // 0.6 as well.
  const std::vector<float> values = {0.3f, 0.3f, 7, 0.6f, -2.5f};
  std::vector<float> dense(12, 0.0f);
  for (size_t i = 0; i < indices.size(); ++i) dense[indices[i]] = values[i];
  for (const char* interpolation : {"LINEAR", "STEP"}) {
    SCOPED_TRACE(interpolation);
    // Both forms come from the same fixture code and differ in the sampler's output accessor
    // alone, so a difference in the poses can only come from how the weights are read.
    const auto model = [&](bool sparse) {
      GltfFixture f;
      const int positions = f.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
      const int a = f.floats({0.1f, 0, 0, 0, 0.7f, 0, 0, 0, 0}, "VEC3");
      const int b = f.floats({0, 0, 0.3f, 0, 0, 0, 1.1f, 0, 0}, "VEC3");
      const int c = f.floats({0, 0, 0, 0, 0, 0.9f, 0, 0, 0.2f}, "VEC3");
      const int node = f.meshNode({{"attributes", {{"POSITION", positions}}},
                                   {"targets", {{{"POSITION", a}}, {{"POSITION", b}}, {{"POSITION", c}}}}});
      f.channel("wave", node, "weights", times, dense, "SCALAR", interpolation);
      if (sparse) {
        // The accessor still counts 12 values, 4 keys x 3 targets; entries not listed are 0. The
        // third key has none listed, so its weights are all 0.
        f.doc["animations"][0]["samplers"][0]["output"] = f.sparseFloats(12, indices, values);
      }
      return readFixture(f);
    };
    const Read fromDense = model(false), fromSparse = model(true);
    ASSERT_TRUE(fromDense.result.ok()) << fromDense.result.message();
    ASSERT_TRUE(fromSparse.result.ok()) << fromSparse.result.message();
    ASSERT_EQ(8u, fromSparse.mesh.poses.size());
    for (size_t p = 0; p < 8; ++p) {
      SCOPED_TRACE(p);
      EXPECT_EQ(fromDense.mesh.poses[p].name, fromSparse.mesh.poses[p].name);
      const SourceMesh::Floats& want = fromDense.mesh.poses[p].positions;
      const SourceMesh::Floats& got = fromSparse.mesh.poses[p].positions;
      ASSERT_EQ(want.size(), got.size());
      // Compared as bytes, stricter than ==: a -0 against a 0 or a different last bit fails. Both
      // paths must therefore add the targets with the same arithmetic in the same order.
      EXPECT_EQ(0, std::memcmp(want.data(), got.data(), want.size() * sizeof(float)));
    }
    // Between the first two keys target 2's weight goes from 0 to 0.6:
    // at 0.1 s, 0.4 of the way, 0.24 of its 1.1 along x.
    if (std::string(interpolation) == "LINEAR") {
      // Target 1 has weight 0.3 here but does not move vertex 2, and target 3's weight is still 0,
      // so target 2 alone accounts for the shift.
      expectNear(at(fromSparse, 1, 2), md2(0.24 * 1.1, 1, 0), "blended at 0.1 s");
    }
  }
  // A weight that is not finite is refused as it is densely.
  GltfFixture f;
  const int node = f.meshNode({{"attributes", {{"POSITION", f.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3")}}},
                               {"targets", {{{"POSITION", f.floats({0, 0, 0, 0, 0, 0, 0, 1, 0}, "VEC3")}}}}});
  f.channel("wave", node, "weights", {0, 1}, {0, 0}, "SCALAR");
  // The NaN stands in the sparse values and not in an ordinary buffer view, so the check for
  // finite values has to cover the listed entries too.
  f.doc["animations"][0]["samplers"][0]["output"] = f.sparseFloats(2, {1}, {std::nanf("")});
  const Read r = readFixture(f);
  EXPECT_FALSE(r.result.ok());
  EXPECT_NE(std::string::npos, r.result.message().find("holds a value that is not finite")) << r.result.message();
}

TEST(GltfReader, ANodeWithoutATransformPlacesVerticesAsItsMatrixWould) {
  // Signed zeros, tiny and large values, and two morph targets with normals
  // at weights of their own: under a node without a transform, and under
  // one whose matrix is the identity but for a -0 (so the full product is
  // formed), the positions have the same bits and the normals the same
  // values.
  const auto model = [](nlohmann::json node) {
    GltfFixture f;
    const int positions = f.floats({-0.0f, 0, -0.0f, 1e-30f, 3e30f, -2, 0.25f, 1, -0.0f}, "VEC3");
    const int normals = f.floats({0, 0, 1, -0.0f, 2, 0, 0.6f, -0.0f, 0.8f}, "VEC3");
    const int up = f.floats({-0.0f, 0.5f, 0, 0, 0, -7, 1e-3f, 0, -0.0f}, "VEC3");
    const int upNormals = f.floats({0.1f, 0, 0, 0, 0, 1, 0, 0.2f, 0}, "VEC3");
    const int out = f.floats({-0.0f, 0, 3, 2, 0, 0, 0, -1, -0.0f}, "VEC3");
    // The second target has positions but no normals: it moves the vertices at weight 0.7 and
    // leaves the normals to the first target alone.
    f.meshNode({{"attributes", {{"POSITION", positions}, {"NORMAL", normals}}},
                {"targets", {{{"POSITION", up}, {"NORMAL", upNormals}}, {{"POSITION", out}}}}},
               node);
    f.doc["meshes"][0]["weights"] = {0.3, 0.7};
    return readFixture(f);
  };
  const Read plain = model(nlohmann::json::object());
  // glTF matrices are stored by columns, so the -0 is the factor of x in the new y. It compares
  // equal to 0, yet can change the sign of a zero result, which is what the bitwise comparison
  // below would catch.
  const Read full = model({{"matrix", {1, -0.0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}});
  ASSERT_TRUE(plain.result.ok()) << plain.result.message();
  ASSERT_TRUE(full.result.ok()) << full.result.message();
  const SourceMesh::Pose &a = plain.mesh.poses.at(0), &b = full.mesh.poses.at(0);
  ASSERT_EQ(a.positions.size(), 9u);
  ASSERT_EQ(a.normals.size(), 9u);
  for (size_t i = 0; i < 9; ++i) {
    uint32_t x, y;
    // The bits are copied out because -0 == 0 as floats. Normals are compared with ==, where a
    // zero of either sign will do.
    std::memcpy(&x, &a.positions[i], 4);
    std::memcpy(&y, &b.positions[i], 4);
    EXPECT_EQ(x, y) << "coordinate " << i << ": " << a.positions[i] << " and " << b.positions[i];
    EXPECT_EQ(a.normals[i], b.normals[i]) << "normal coordinate " << i;
  }
  // The morphs themselves: vertex 0 at 0.3 x (0, 0.5, 0) + 0.7 x (0, 0, 3).
  expectNear(at(plain, 0, 0), md2(0, 0.15, 2.1), "morphed");
}

TEST(GltfReader, SkinsPlaceVerticesByTheirJointsAlone) {
  GltfFixture f;
  // Joint 0 at the origin, joint 1 at glTF (0, 1, 0) as its child; the
  // bind matrices undo their rest places.
  const int root = f.addNode({{"name", "root"}}, true);
  const int tip = f.addNode({{"translation", {0, 1, 0}}}, false);
  f.doc["nodes"][root]["children"] = {tip};
  const int positions = f.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
  // Four joint numbers and four weights a vertex: vertex 0 is half on each joint, vertex 1 on
  // joint 0, vertex 2 on joint 1. The numbers count places in the skin's `joints` list, not nodes,
  // though here the two happen to agree.
  const int joints = f.shorts({0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}, "VEC4");
  const int weights = f.floats({0.5, 0.5, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, "VEC4");
  // Stored by columns, so a matrix's translation is in its last four numbers. The tip's (0, -1, 0)
  // cancels its rest place (0, 1, 0): world times inverse bind is the identity at rest. The
  // matrices follow the order of `joints`.
  const int inverse = f.floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1,
                                1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1}, "MAT4");
  f.doc["skins"].push_back({{"joints", {root, tip}}, {"inverseBindMatrices", inverse}});
  // The mesh node's own translation does not move a skinned mesh.
  f.meshNode({{"attributes", {{"POSITION", positions}, {"JOINTS_0", joints}, {"WEIGHTS_0", weights}}}},
             {{"skin", 0}, {"translation", {100, 100, 100}}});
  f.channel("walk", tip, "translation", {0, 1}, {0, 1, 0, 4, 1, 0}, "VEC3");
  const Read r = readFixture(f);
  ASSERT_TRUE(r.result.ok()) << r.result.message();
  ASSERT_EQ(r.mesh.poses.size(), 11u);
  expectNear(at(r, 0, 0), md2(0, 0, 0), "rest, half on each joint");
  expectNear(at(r, 0, 2), md2(0, 1, 0), "rest, on the tip");
  // The tip goes from (0, 1, 0) to (4, 1, 0), so its joint matrix shifts by 4 along x. Vertex 0
  // gets 0.5 x 0 + 0.5 x 4 = 2.
  expectNear(at(r, 10, 0), md2(2, 0, 0), "moved: half the tip's way");
  expectNear(at(r, 10, 1), md2(1, 0, 0), "on the root alone");
  expectNear(at(r, 10, 2), md2(4, 1, 0), "on the tip alone");
}

TEST(GltfReader, SkinSizeAndNameFromTheTexturesImage) {
  static const unsigned char kPng5x3[] = {
      0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
      0x00, 0x05, 0x00, 0x00, 0x00, 0x03, 0x08, 0x02, 0x00, 0x00, 0x00, 0xd4, 0x54, 0x52, 0xaf, 0x00, 0x00, 0x00,
      0x0c, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x60, 0x20, 0x0d, 0x00, 0x00, 0x00, 0x30, 0x00, 0x01, 0x16,
      0x89, 0x9a, 0xd1, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
  GltfFixture f;
  const int positions = f.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
  const int uv = f.floats({0, 0, 1, 0, 0.5f, 1}, "VEC2");
  f.meshNode({{"attributes", {{"POSITION", positions}, {"TEXCOORD_0", uv}}}, {"material", 0}});
  f.doc["materials"].push_back({{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}}}});
  f.doc["textures"].push_back({{"source", 0}});
  // The size is found by following indices: primitive to material 0, to texture 0, to image 0, to
  // a buffer view. Embedding the image this way keeps it readable with file reading off.
  f.doc["images"].push_back({{"name", "body.png"}, {"bufferView", f.view(kPng5x3, sizeof kPng5x3)}, {"mimeType", "image/png"}});
  Read r = readFixture(f);
  ASSERT_TRUE(r.result.ok()) << r.result.message();
  EXPECT_EQ(r.skin.width, 5);
  EXPECT_EQ(r.skin.height, 3);
  EXPECT_EQ(r.skin.name, "body.png");
  // Texture coordinates come through as given, without a flip of v.
  EXPECT_EQ(r.mesh.texCoords, (std::vector<float>{0, 0, 1, 0, 0.5f, 1}));
  EXPECT_TRUE(r.warnings.empty());

  GltfImportOptions chosen;
  // Options win over the image for both size and name.
  chosen.skinWidth = 64, chosen.skinHeight = 32, chosen.skinName = "models/x/skin.pcx";
  r = readFixture(f, chosen);
  ASSERT_TRUE(r.result.ok());
  EXPECT_EQ(r.skin.width, 64);
  EXPECT_EQ(r.skin.name, "models/x/skin.pcx");

  // An image that is not there is a fault, unless the size is given.
  f.doc["images"][0] = {{"uri", "gone.png"}};
  r = readFixture(f);
  EXPECT_EQ(r.result.reason, "the texture's image \"gone.png\" cannot be read for its size (--skin-size W H to give it)");
  // With the size given the image need not be opened, so the same missing file no longer stops the
  // read.
  r = readFixture(f, chosen);
  EXPECT_TRUE(r.result.ok());
}

// A model exported from an MD2 keeps the skin size and names in its mesh's
// extras; they come back where the command line and the texture leave
// them open, and extras that are not of that form are passed over.
TEST(GltfReader, SkinSizeAndNamesKeptInTheMeshExtras) {
  using json = nlohmann::json;
  const json kept = {{"skinSize", {220, 193}}, {"skins", {"models/a/skin.pcx", "models/a/pain.pcx"}}};
  // The expectations fix an order of sources. Size: options, then the texture's image, then the
  // extras, then 256 x 256. Names: options, then the extras, then the image's name. One unfit
  // entry drops the whole kept list, as with "a.pcx" followed by 3. The cases that warn are just
  // those that fall back to 256 x 256.
  struct Case {
    const char* what;
    json extras;
    bool texture;  // a 2 x 2 PNG as the base colour texture, named "skin"
    GltfImportOptions options;
    int width, height;
    std::vector<std::string> names;
    bool warned;
  };
  GltfImportOptions sized, named;
  sized.skinWidth = 64, sized.skinHeight = 32;
  named.skinName = "other.pcx";
  const std::vector<std::string> keptNames = {"models/a/skin.pcx", "models/a/pain.pcx"};
  const std::vector<Case> cases = {
      {"kept", kept, false, {}, 220, 193, keptNames, false},
      {"the size given", kept, false, sized, 64, 32, keptNames, false},
      {"the name given", kept, false, named, 220, 193, {"other.pcx"}, false},
      {"the texture's size first", kept, true, {}, 2, 2, keptNames, false},
      {"nothing kept", json::object(), false, {}, 256, 256, {}, true},
      {"nothing kept, a texture", json::object(), true, {}, 2, 2, {"skin"}, false},
      {"a size not whole", {{"skinSize", {220.5, 193}}}, false, {}, 256, 256, {}, true},
      {"a size of 0", {{"skinSize", {0, 193}}}, false, {}, 256, 256, {}, true},
      {"a size too large", {{"skinSize", {65536, 193}}}, false, {}, 256, 256, {}, true},
      {"one side", {{"skinSize", {220}}}, false, {}, 256, 256, {}, true},
      {"a name not text", {{"skins", {"a.pcx", 3}}}, true, {}, 2, 2, {"skin"}, false},
      {"an empty name", {{"skins", {""}}}, true, {}, 2, 2, {"skin"}, false},
      {"a name too long", {{"skins", {std::string(64, 'n')}}}, true, {}, 2, 2, {"skin"}, false},
      {"17 names", {{"skins", std::vector<std::string>(17, "a.pcx")}}, true, {}, 2, 2, {"skin"}, false},
      {"not an object", json::array({1}), false, {}, 256, 256, {}, true},
  };
  static const unsigned char kPng2x2[] = {
      0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
      0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GltfFixture f;
    const int positions = f.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
    const int uv = f.floats({0, 0, 1, 0, 0.5f, 1}, "VEC2");
    json primitive = {{"attributes", {{"POSITION", positions}, {"TEXCOORD_0", uv}}}};
    if (c.texture) {
      primitive["material"] = 0;
      f.doc["materials"].push_back({{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}}}});
      f.doc["textures"].push_back({{"source", 0}});
      f.doc["images"].push_back(
          {{"name", "skin"}, {"bufferView", f.view(kPng2x2, sizeof kPng2x2)}, {"mimeType", "image/png"}});
    }
    f.meshNode(primitive);
    // Set after meshNode(), which creates the mesh the extras belong to.
    f.doc["meshes"][0]["extras"] = c.extras;
    const Read r = readFixture(f, c.options);
    ASSERT_TRUE(r.result.ok()) << r.result.message();
    EXPECT_EQ(r.skin.width, c.width);
    EXPECT_EQ(r.skin.height, c.height);
    std::vector<std::string> names;
    // The first name and the further ones are joined into one list; an empty first name is left
    // out, so "no name" compares equal to an empty list.
    if (!r.skin.name.empty()) names.push_back(r.skin.name);
    names.insert(names.end(), r.skin.moreNames.begin(), r.skin.moreNames.end());
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(!r.warnings.empty(), c.warned);
  }
}

// Damaged models: each a change to a sound one, and the line it gives.
TEST(GltfReader, DamagedModelsAreRefusedWithOneLine) {
  // Each `damage` changes a sound one-triangle model whose accessor 0 and buffer view 0 are the 36
  // bytes of positions. The texts quote those numbers, so a change to addTriangle() can change
  // them.
  struct Case {
    const char* what;
    std::function<void(GltfFixture&)> damage;
    const char* reason;  // the start of the line
  } cases[] = {
      {"index out of range", [](GltfFixture& f) {
         f.doc["meshes"][0]["primitives"][0]["indices"] = f.shorts({0, 1, 7});
       }, "mesh 0 primitive 0: index 7 out of range (3 vertices)"},
      {"accessor past its view", [](GltfFixture& f) { f.doc["accessors"][0]["count"] = 4; },
       "accessor 0 (4 elements of 12 bytes from byte 0) runs past the end of its buffer view (36 bytes)"},
      {"view past its buffer", [](GltfFixture& f) { f.doc["bufferViews"][0]["byteOffset"] = 8; },
       "buffer view 0 (bytes 8 to 44) runs past the end of buffer 0"},
      {"not finite", [](GltfFixture& f) {
         const float inf = INFINITY;
         // Byte 4 of the binary data is the y of vertex 0.
         std::memcpy(&f.bin[4], &inf, 4);
       }, "accessor 0 (mesh 0 primitive 0 POSITION) holds a value that is not finite"},
      {"missing view", [](GltfFixture& f) { f.doc["accessors"][0]["bufferView"] = 9; },
       "accessor 0 names buffer view 9, which the file does not have"},
      {"node cycle", [](GltfFixture& f) {
         // The triangle's node is 0, so these two become 1 and 2, each the other's child. A reader
         // that followed children without a check would never come to an end.
         f.addNode({{"children", {2}}}, false);
         f.addNode({{"children", {1}}}, false);
       }, "node 1 is its own ancestor"},
      {"keys not increasing", [](GltfFixture& f) {
         // Equal times are refused as well as falling ones; two keys at one time would leave an
         // interval of length 0 to divide by.
         f.channel("x", 0, "translation", {0, 0}, {0, 0, 0, 1, 0, 0}, "VEC3");
       }, "animation 0 channel 0: key times do not increase at key 1"},
      {"too many frames", [](GltfFixture& f) {
         // 7000 s x 10 + 1 = 70001 poses.
         f.channel("long", 0, "translation", {0, 7000}, {0, 0, 0, 1, 0, 0}, "VEC3");
       }, "the animations make 70001 frames at 10.00 a second, more than the 65535 an MD2 file holds"},
      {"values short of keys", [](GltfFixture& f) {
         f.channel("x", 0, "translation", {0, 1}, {0, 0, 0}, "VEC3");
       }, "animation 0 channel 0 has 3 values for 2 keys of 3"},
      {"image view past its buffer", [](GltfFixture& f) {
         static const unsigned char kPng[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a};
         f.doc["images"].push_back({{"bufferView", f.view(kPng, sizeof kPng)}, {"mimeType", "image/png"}});
         // The view has to be added first, since back() is the one the image has just named.
         f.doc["bufferViews"].back()["byteOffset"] = 2000000000;
       }, "image 0's buffer view 1 lies outside its buffer"},
      {"missing buffer file", [](GltfFixture& f) {
         f.doc["buffers"] = {{{"uri", "model.bin"}, {"byteLength", 36}}};
       }, "File not found"},
  };
  for (const Case& c : cases) {
    GltfFixture f;
    addTriangle(f);
    c.damage(f);
    std::string bytes = f.glb();
    // A .glb carries its binary data along, so this case is written as plain JSON text to make the
    // uri count. It is picked by its `what` text, which must stay the same in both places.
    if (std::string(c.what) == "missing buffer file") {
      nlohmann::json d = f.doc;
      bytes = d.dump();  // a .gltf naming its buffer
    }
    SourceMesh mesh;
    SkinChoice skin;
    std::vector<std::string> warnings;
    const Result r = readGltfBytes(bytes, "", false, {}, mesh, skin, warnings);
    EXPECT_FALSE(r.ok()) << c.what;
    // rfind() from position 0 finds a match at the very start or nowhere, so this tests that the
    // message begins with the expected text and lets details follow.
    EXPECT_EQ(r.reason.rfind(c.reason, 0), 0u) << c.what << ": " << r.reason;
    EXPECT_EQ(r.reason.find('\n'), std::string::npos) << c.what;
  }
}

TEST(GltfReader, CutAndForeignFilesAreRefused) {
  GltfFixture f;
  addTriangle(f);
  const std::string sound = f.glb();
  // The cuts fall at different stages: nothing at all, inside the four-byte magic, right after the
  // 12-byte header, inside the JSON chunk, and in the final bytes. The header states the file's
  // total length, so even one missing byte can be noticed.
  for (size_t keep : {size_t{0}, size_t{3}, size_t{12}, size_t{40}, sound.size() - 8, sound.size() - 1}) {
    SourceMesh mesh;
    SkinChoice skin;
    std::vector<std::string> warnings;
    const Result r = readGltfBytes(sound.substr(0, keep), "", false, {}, mesh, skin, warnings);
    EXPECT_FALSE(r.ok()) << keep;
    EXPECT_FALSE(r.reason.empty()) << keep;
    EXPECT_EQ(r.reason.find('\n'), std::string::npos) << keep;
  }
  SourceMesh mesh;
  SkinChoice skin;
  std::vector<std::string> warnings;
  // Neither the .glb magic nor JSON, so there is no form left to read it as.
  EXPECT_FALSE(readGltfBytes("IDP2 not a glTF file", "", false, {}, mesh, skin, warnings).ok());
}

}  // namespace
