// What an exact script carries besides its fans and strips, and the
// assembly that rebuilds a model file's blocks from it: the vertex and
// texture point of every corner, each vertex's stored bytes and normal,
// the frame's grid, the pixel convention of the GL texture coordinates,
// the GL coordinates the pixels do not give, the st entries no corner
// carries and the triangle block.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "compiler/sub_model.h"
#include "model/model.h"
#include "platform/status.h"

// Where a line of the script lies, for a message that quotes it.
struct ScriptPlace {
  int64_t line = 0;    // 0: no line
  uint64_t start = 0;  // offset of the line's first byte
};

// The two numbers a corner line of an exact script adds after its pixels.
struct ExactCorner {
  int32_t vertex = -1;  // -1: a plain corner line (or a count record)
  int32_t texel = -1;   // its st entry; -1 for none
  ScriptPlace place;
};

struct ExactVertexLine {
  int32_t vertex = 0;
  uint8_t bytes[3] = {0, 0, 0};
  uint8_t normal = 0;
  ScriptPlace place;
};

struct ExactTexelLine {
  int32_t texel = 0;
  float s = 0, t = 0;  // skin pixels
  ScriptPlace place;
};

struct ExactGlLine {
  int64_t corner = 0;  // among the corners of the last sub-model, from 0
  float s = 0, t = 0;  // as the GL list stores them
  ScriptPlace place;
};

struct ExactTriangleLine {
  Triangle triangle;
  ScriptPlace place;
};

struct ExactData {
  bool pixelCentres = false;
  bool grid = false;
  float scale[3] = {0, 0, 0};
  float translate[3] = {0, 0, 0};
  ScriptPlace gridPlace;
  // Per record of the last sub-model (count words and corners alike).
  std::vector<ExactCorner> corners;
  std::vector<ExactVertexLine> vertices;
  std::vector<ExactTexelLine> texels;
  std::vector<ExactGlLine> glCoords;
  std::vector<ExactTriangleLine> triangles;
  bool anyCornerNumbers = false;

  // True when the script is in the exact form: a corner with its numbers,
  // or a MetaVertex line.
  bool exact() const { return anyCornerNumbers || !vertices.empty(); }
};

// A contradiction in an exact script: what, and the line it is found on.
struct ExactProblem {
  std::string what;
  ScriptPlace place;
};

// The GL coordinate of a pixel: at its centre, (pixel + 0.5) / size, or
// at the pixel itself, pixel / size; in long double, rounded to a float
// once.
float glCoordinate(float pixel, uint16_t size, bool centres);

// Fills `model` (its skin size, skins and names set by the interpreter,
// its tables empty) with one frame from the last sub-model's `buffer` and
// the exact data. A vertex keeps its stored bytes and normal while its
// corners lie within the script's rounding of the position the bytes
// decode to (2e-5 plus a millionth of the value); a vertex that moved is
// placed on the frame's grid, and the vertices of every triangle it is a
// corner of get their normals again from the triangles. A moved vertex
// outside the grid puts the frame on a new box (of its positions, as a
// plain compile does), with one line added to `warnings`. Fails with
// kScriptError, `problem` saying what and where: a corner without its
// numbers, corners of one vertex at different positions or of one texture
// point at different pixels, a number outside its table, a vertex or
// texture point given twice or by nothing, a MetaVertex without MetaGrid,
// or "Final model too large".
Result assembleExact(const std::vector<uint32_t>& buffer, const ExactData& exact, Model& model, ExactProblem& problem,
                     std::vector<std::string>* warnings = nullptr);

// Whether a position placed by a corner still stands for the stored byte
// `byte` of its axis: it rounds to that byte on the grid, or lies within
// the rounding of the script's numbers (0.00002 and a millionth of the
// value; 0.0001 for values below 0.0001, which a script writes as 0) of
// the position the byte decodes to.
bool unmovedOnGrid(float position, uint8_t byte, float scale, float translate);

// Stores `frame`'s moved vertices on its grid (scale, translate) in its
// gridBytes; false, leaving `offVertex` the first vertex that lies off the
// grid's 256 steps, when one does (the caller then gives the frame a new
// box).
bool placeMovedOnGrid(Frame& frame, const std::vector<char>& moved, size_t& offVertex);

// Gives every vertex of a triangle with a moved corner the normal index
// computed from `triangles` over `frame`'s positions; the others keep
// their own.
void renewTouchedNormals(const std::vector<Triangle>& triangles, const std::vector<char>& moved, Frame& frame);

// Succeeds when `model` has `first`'s shared blocks (skin size, skins,
// texture coordinates, triangles, GL command list, vertex count); otherwise
// kScriptError with the first block that differs.
Result sameSharedBlocks(const Model& first, const Model& model, const std::string& firstName,
                        const std::string& name);
