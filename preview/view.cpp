// The adapter from the Model to the drawing code's view of one frame.
#include "preview/view.h"

#include <algorithm>
#include <cstdlib>

namespace {

void addGlTriangles(const Model& model, ModelView& view) {
  const size_t words = std::min<size_t>(model.numGlCmds, model.glCmds.size());
  size_t at = 0;
  while (at < words) {
    const int32_t count = glInt(model, at++);
    if (count == 0) break;
    const size_t n = size_t(std::llabs(int64_t{count}));
    if (at + 3 * n > words) break;
    auto corner = [&](size_t i, ViewTriangle& tri, int k) {
      const size_t entry = at + 3 * i;
      tri.s[k] = glFloat(model, entry) * float(model.skinWidth);
      tri.t[k] = glFloat(model, entry + 1) * float(model.skinHeight);
      const int32_t vertex = glInt(model, entry + 2);
      tri.vertex[k] = uint32_t(vertex);
      return vertex >= 0 && size_t(vertex) < view.positions.size();
    };
    for (size_t h = 0; h + 2 < n; ++h) {
      size_t order[3];
      if (count < 0) {
        order[0] = 0, order[1] = h + 1, order[2] = h + 2;
      } else if (h % 2 == 0) {
        order[0] = h, order[1] = h + 1, order[2] = h + 2;
      } else {
        order[0] = h, order[1] = h + 2, order[2] = h + 1;
      }
      ViewTriangle tri;
      bool valid = true;
      for (int k = 0; k < 3; ++k) valid = corner(order[k], tri, k) && valid;
      if (valid) view.triangles.push_back(tri);
    }
    at += 3 * n;
  }
}

void addTableTriangles(const Model& model, ModelView& view) {
  const size_t count = std::min<size_t>(model.numTris, model.triangles.size());
  for (size_t i = 0; i < count; ++i) {
    const Triangle& source = model.triangles[i];
    ViewTriangle tri;
    bool valid = true;
    for (int k = 0; k < 3; ++k) {
      const int vertex = source.vertexIndices[k];
      const int st = source.texCoordIndices[k];
      valid = valid && vertex >= 0 && size_t(vertex) < view.positions.size();
      tri.vertex[k] = uint32_t(vertex);
      if (st >= 0 && st < model.numSt && size_t(st) < model.texCoords.size()) {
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
  const size_t vertices = std::min<size_t>(model.numVertices, model.vertices.size());
  view.positions.reserve(vertices);
  view.normalIndices.reserve(vertices);
  for (size_t i = 0; i < vertices; ++i) {
    const ModelVertex& v = model.vertices[i];
    view.positions.push_back({v.x, v.y, v.z});
    view.normalIndices.push_back(v.normalIndex);
  }
  if (model.numGlCmds > 0 && !model.glCmds.empty()) {
    addGlTriangles(model, view);
  } else {
    addTableTriangles(model, view);
  }
  view.skinWidth = model.skinWidth;
  view.skinHeight = model.skinHeight;
  for (int i = 0; i < model.numSkins && i < kMaxSkins; ++i) view.skinNames.push_back(skinNameText(model, i));
  return view;
}
