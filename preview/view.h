// What the pictures are drawn from: one frame's positions, normal indices
// and triangles with their texture pixels, the skin size and the skin names.
// One adapter fills it from the Model, so the drawing code does not follow
// the Model's layout.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/model.h"

struct ViewTriangle {
  uint32_t vertex[3] = {0, 0, 0};  // into ModelView::positions
  float s[3] = {0, 0, 0};          // texture coordinates in skin pixels
  float t[3] = {0, 0, 0};
};

struct ModelView {
  std::vector<std::array<float, 3>> positions;
  std::vector<uint8_t> normalIndices;  // one per position
  std::vector<ViewTriangle> triangles;  // corners in the order the engine draws them
  int skinWidth = 0;
  int skinHeight = 0;
  std::vector<std::string> skinNames;
};

// The frame held in `model`. Triangles come from the GL command list, as an
// engine draws it (a fan's triangle h is corners 0, h, h+1; a strip's is h,
// h+1, h+2 for even h and h, h+2, h+1 for odd h, which keeps every triangle
// of a strip wound the same way), or from the triangle table when the model
// has no GL commands. Triangles naming a vertex the frame does not have are
// left out.
ModelView viewOfModel(const Model& model);
