// Model assembly: the steps that turn corners into the Model's tables,
// shared by one script (assembleModel) and by several poses of one model
// (compiler/frame_assembly.h), so that each limit and rounding rule is
// written once.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "compiler/sub_model.h"
#include "model/model.h"
#include "platform/status.h"

// Fills `model` (whose tables are empty) with one frame from the commands
// of `last`: collectCorners, then finishTables and finishFrame, then the
// default names (setDefaultNames). Fails with kScriptError and "Final model
// too large", leaving the tables incomplete, when the result would not fit
// an MD2 file (finishTables, finishFrame).
Result assembleModel(const SubModel& last, Model& model);

// Hash keys that make equal floats equal keys: -0.0 is keyed as 0.0.
// Scripts hold no NaN (numbers and transforms are checked to be finite).
// Adding +0.0 turns -0.0 into +0.0 and leaves every other value as it is.
inline uint32_t keyBits(float value) { return floatBits(value + 0.0f); }

// Finds table entries by hash in the order they were added: open addressing
// with linear probing over a power-of-two array of entry indices, sized once
// for `capacity` entries at most half full.
class FirstAppearance {
 public:
  explicit FirstAppearance(size_t capacity) {
    size_t size = 16;
    while (size < 2 * capacity) size *= 2;
    slots_.assign(size, kFree);
    mask_ = size - 1;
  }

  // The index of the first entry `same` accepts among those with `hash`;
  // otherwise `next` is recorded and returned, with `added` set.
  template <typename Same>
  uint32_t find(uint64_t hash, uint32_t next, Same same, bool& added) {
    for (size_t slot = static_cast<size_t>(hash) & mask_;; slot = (slot + 1) & mask_) {
      const uint32_t index = slots_[slot];
      if (index == kFree) {
        slots_[slot] = next;
        added = true;
        return next;
      }
      if (same(index)) {
        added = false;
        return index;
      }
    }
  }

 private:
  static constexpr uint32_t kFree = UINT32_MAX;
  std::vector<uint32_t> slots_;
  size_t mask_ = 0;
};

// a - b per axis, each difference formed in long double and rounded to
// float, as every edge of the assembly is.
inline void subtractVectors(const float a[3], const float b[3], float out[3]) {
  for (int i = 0; i < 3; ++i) {
    out[i] = static_cast<float>(static_cast<long double>(a[i]) - b[i]);
  }
}

// Texture coordinates (skin pixels) numbered in order of first appearance
// into `table`, for at most `capacity` corners.
class TexCoordNumbering {
 public:
  TexCoordNumbering(size_t capacity, std::vector<TexCoord>& table);
  ~TexCoordNumbering();
  // The number of (u, v), added to the table when new.
  uint32_t number(float u, float v);

 private:
  struct Index;
  std::vector<TexCoord>& table_;
  Index* index_;
};

// Step 1 of one script: the GL list of the buffer's commands in its first
// form, each corner's words (texture coordinate number, 0, vertex number),
// with first-appearance vertex positions in `frame` and texture
// coordinates in the model. Pose assembly makes the same form from the
// vertices all its frames share.
void collectCorners(const std::vector<uint32_t>& buffer, Model& model, Frame& frame);

// The steps after the first, on a GL list in that first form over
// `vertexCount` vertices: the limits of an MD2 file checked (GL command
// words, vertices, texture coordinates, triangles: "Final model too large"
// when one is passed), the triangles of the list in drawing order (fans
// around corner 0, strips alternating their winding: GlCommand's
// forEachTriangle), then each corner's texture coordinate as fractions of
// the skin.
Result finishTables(Model& model, size_t vertexCount);

// One frame's box (setBounds), which must be finite (a span wider than the
// largest float leaves no grid to store the frame on: "Final model too
// large"), its faces (setFaces) and its normal indices (setVertexNormals,
// `exactNormals` as there).
Result finishFrame(const std::vector<Triangle>& triangles, Frame& frame,
                   std::vector<std::array<float, 3>>* exactNormals = nullptr);

// "tris.md2" for a model without an output name, "default" for each frame
// without a name.
void setDefaultNames(Model& model);

// The frame's faces: one per triangle, its normal and area in the frame's
// positions (triangleNormal, triangleArea).
void setFaces(const std::vector<Triangle>& triangles, Frame& frame);

// The frame's normal indices from its faces (setFaces first): per vertex
// the area-weighted sum of the normals of the faces that use it, in
// triangle order, each face once, normalised, and the nearest table entry.
// Faces without area or without a finite normal carry no direction and are
// left out; a vertex left with a zero or non-finite sum gets index 0.
// `exactNormals`, when given, receives each vertex's normalised sum, the
// direction its index stands for (0 0 0 for a vertex without one).
void setVertexNormals(const std::vector<Triangle>& triangles, Frame& frame,
                      std::vector<std::array<float, 3>>* exactNormals = nullptr);

// Exact float equality per component; 0.0 equals -0.0.
bool sameVertexPosition(const float a[3], const float b[3]);
bool sameTexCoord(const float a[2], const float b[2]);

// The triangle's unit normal, (A - B) x (C - A) normalised, and its area.
// Every intermediate is a long double rounded to a float where it is
// stored: the file's normal indices depend on each of these roundings, so
// they stay as they are.
void triangleNormal(const float a[3], const float b[3], const float c[3], float normal[3]);
float triangleArea(const float a[3], const float b[3], const float c[3]);
