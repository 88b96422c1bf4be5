// What the glTF and OBJ writers take from a Model: its triangles in the
// winding those formats draw as front, positions and normals on their axes,
// the frames' names and the skin as a PNG file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/model.h"
#include "platform/status.h"

// One corner of a triangle: a vertex of the Model and its texture point as
// fractions of the skin (s to the right, t down from the top edge).
struct ExportCorner {
  uint32_t vertex = 0;
  float s = 0, t = 0;
};

// The triangles of `model`, three corners each, in the order the engine
// draws them and turned to counter-clockwise fronts (glTF's and OBJ's
// rule; Quake II draws the faces whose corners run clockwise). They come
// from the GL command list, whose texture points a renderer uses; a model
// whose list holds no triangle gives those of its triangle table, their
// texture points divided by the skin size. A triangle that names a vertex
// twice has no area in any frame and is left out. Fails with kCorruptFile
// where a corner names a vertex the frames do not have.
Result exportTriangles(const Model& model, std::vector<ExportCorner>& corners);

// A Model position or normal (Z up, Quake's forward +X) on glTF's and
// OBJ's axes (Y up), the way Blender's importers turn them back: (x, z, -y).
inline void exportAxes(const float in[3], float out[3]) {
  out[0] = in[0];
  out[1] = in[2];
  out[2] = -in[1];
}

// The unit normal of a normal index on the Model's axes; an index past the
// 162-entry table (a damaged file) gives straight up.
const float* tableNormal(uint8_t index);

// The name of frame `index`: its own, or "frame" and its number for a
// frame that has none (an MDX frame) or an empty one.
std::string exportFrameName(const Model& model, size_t index);

// Fails with kCorruptFile, naming the frame, where a position of a frame is
// not a finite number: glTF and OBJ readers take none.
Result checkFinitePositions(const Model& model);

// The skin a model exported from `inputName` is drawn with, as a PNG
// file: the image file `chosen` when it is not empty, otherwise the first
// of the model's skins found beside the input (as the pictures find it),
// decoded and encoded again. `skinFile` is the file read. Without a skin,
// or without the picture libraries to convert it, `png` stays empty and
// `warning` says why.
void exportSkinPng(const std::string& inputName, const Model& model, const std::string& chosen, std::string& png,
                   std::string& skinFile, std::string& warning);
