// The adapter from the Model: triangles in the order the engine draws the
// GL commands, texture coordinates in skin pixels.
#include "preview/view.h"

#include <gtest/gtest.h>

namespace {

void push(Model& m, int32_t word) { m.glCmds.push_back(uint32_t(word)); }
void entry(Model& m, float s, float t, int32_t vertex) {
  m.glCmds.push_back(floatBits(s));
  m.glCmds.push_back(floatBits(t));
  push(m, vertex);
}

Model modelWithVertices(int n) {
  Model m;
  std::vector<ModelVertex>& vertices = firstFrame(m).vertices;
  vertices.resize(size_t(n));
  for (int i = 0; i < n; ++i) vertices[size_t(i)] = {float(i), 0, 0, uint8_t(i)};
  m.skinWidth = 64;
  m.skinHeight = 32;
  return m;
}

std::vector<std::array<uint32_t, 3>> corners(const ModelView& view) {
  std::vector<std::array<uint32_t, 3>> out;
  for (const ViewTriangle& t : view.triangles) out.push_back({t.vertex[0], t.vertex[1], t.vertex[2]});
  return out;
}

TEST(ModelView, GlCommandsGiveTheEnginesTriangles) {
  Model m = modelWithVertices(5);
  push(m, 4);  // a strip of four
  for (int i = 0; i < 4; ++i) entry(m, 0.25f * float(i), 0.5f, i);
  push(m, -5);  // a fan of five
  for (int i = 0; i < 5; ++i) entry(m, 0, 0, i);
  push(m, -3);  // a fan naming a vertex the frame does not have
  entry(m, 0, 0, 0), entry(m, 0, 0, 1), entry(m, 0, 0, 5);
  push(m, 0);
  std::memcpy(m.skins[0].data(), "models/x/skin.pcx", 18);
  m.numSkins = 1;

  const ModelView view = viewOfModel(m);
  const std::vector<std::array<uint32_t, 3>> expected = {{0, 1, 2}, {1, 3, 2}, {0, 1, 2}, {0, 2, 3}, {0, 3, 4}};
  EXPECT_EQ(expected, corners(view));
  EXPECT_FLOAT_EQ(48, view.triangles[1].s[1]);  // s 0.75 of 64, at corner vertex 3
  EXPECT_FLOAT_EQ(16, view.triangles[1].t[1]);
  ASSERT_EQ(5u, view.positions.size());
  EXPECT_EQ(4, view.normalIndices[4]);
  EXPECT_EQ(std::vector<std::string>{"models/x/skin.pcx"}, view.skinNames);
  EXPECT_EQ(64, view.skinWidth);
}

TEST(ModelView, TriangleTableWhenThereAreNoGlCommands) {
  Model m = modelWithVertices(3);
  m.texCoords = {{1, 2}, {3, 4}, {5, 6}};
  Triangle t;
  t.vertexIndices[0] = 2, t.vertexIndices[1] = 0, t.vertexIndices[2] = 1;
  t.texCoordIndices[0] = 1, t.texCoordIndices[1] = 2, t.texCoordIndices[2] = 0;
  m.triangles = {t};
  const ModelView view = viewOfModel(m);
  ASSERT_EQ(1u, view.triangles.size());
  EXPECT_EQ((std::array<uint32_t, 3>{2, 0, 1}), corners(view)[0]);
  EXPECT_EQ(3, view.triangles[0].s[0]);
  EXPECT_EQ(6, view.triangles[0].t[1]);
}

TEST(ModelView, ListCutShortStopsAtTheLastWholeCommand) {
  Model m = modelWithVertices(3);
  push(m, -3);
  entry(m, 0, 0, 0), entry(m, 0, 0, 1), entry(m, 0, 0, 2);
  push(m, 7);  // claims seven entries, has one
  entry(m, 0, 0, 0);
  EXPECT_EQ(1u, viewOfModel(m).triangles.size());
}

}  // namespace
