// The adapter from the Model to the drawing code's view of one frame.
#include "preview/view.h"

#include <algorithm>
#include <cstdlib>

#include "model/gl_commands.h"

namespace {

// Copies a Model's first frame into a ModelView and gathers its triangles from one of two sources.
// Positions must be filled first, because both gatherers check vertex numbers against their count.
// Skin size and names are copied last; the gatherers read the skin size from the Model itself.
void addGlTriangles(const Model& model, ModelView& view) {
  GlCommandWalker walk(model.glCmds);
  for (GlCommand c; walk.next(c);) {
    auto corner = [&](size_t i, ViewTriangle& tri, int k) {
      // GL commands hold fractions of the skin, so 0.75 on a 64 wide skin becomes 48.
      tri.s[k] = c.s(i) * float(model.skinWidth);
      tri.t[k] = c.t(i) * float(model.skinHeight);
      const int32_t vertex = c.vertex(i);
      tri.vertex[k] = uint32_t(vertex);
      return vertex >= 0 && size_t(vertex) < view.positions.size();
    };
    c.forEachTriangle([&](size_t a, size_t b, size_t d) {
      const size_t order[3] = {a, b, d};
      ViewTriangle tri;
      bool valid = true;
      // corner stands left of && so that it runs for all three corners even after one has failed.
      for (int k = 0; k < 3; ++k) valid = corner(order[k], tri, k) && valid;
      if (valid) view.triangles.push_back(tri);
    });
  }
}

void addTableTriangles(const Model& model, ModelView& view) {
  for (size_t i = 0; i < model.triangles.size(); ++i) {
    const Triangle& source = model.triangles[i];
    ViewTriangle tri;
    bool valid = true;
    for (int k = 0; k < 3; ++k) {
      const int vertex = source.vertexIndices[k];
      const int st = source.texCoordIndices[k];
      valid = valid && vertex >= 0 && size_t(vertex) < view.positions.size();
      tri.vertex[k] = uint32_t(vertex);
      // A bad texture index leaves the corner at 0, 0 and keeps the triangle; only a bad vertex
      // drops it.
      if (st >= 0 && size_t(st) < model.texCoords.size()) {
        tri.s[k] = model.texCoords[size_t(st)].s;
        tri.t[k] = model.texCoords[size_t(st)].t;
      }
    }
    if (valid) view.triangles.push_back(tri);
  }
}

}  // namespace

ModelView viewOfModel(const Model& model) {
  ModelView view;
  if (!model.frames.empty()) {
    const std::vector<ModelVertex>& vertices = model.frames[0].vertices;
    view.positions.reserve(vertices.size());
    view.normalIndices.reserve(vertices.size());
    for (const ModelVertex& v : vertices) {
      view.positions.push_back({v.x, v.y, v.z});
      view.normalIndices.push_back(v.normalIndex);
    }
  }
  GlCommand first;
  // One readable command is enough to choose the GL list, even if all its triangles are then
  // dropped; the table is not tried afterwards.
  if (GlCommandWalker(model.glCmds).next(first)) {
    addGlTriangles(model, view);
  } else {
    addTableTriangles(model, view);
  }
  view.skinWidth = model.skinWidth;
  view.skinHeight = model.skinHeight;
  for (int i = 0; i < model.numSkins && i < kMaxSkins; ++i) view.skinNames.push_back(skinNameText(model, i));
  return view;
}
