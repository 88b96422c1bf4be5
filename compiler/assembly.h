// Model assembly: turns the last sub-model into the Model's tables.
#pragma once
#include "compiler/nearest_normal.h"
#include "compiler/sub_model.h"
#include "model/model.h"

// Fills `model` (whose tables are empty) from the commands of `last`:
// first-appearance vertex and texture coordinate tables, the GL command
// list, triangles, bounds, normal indices and the default names. Returns
// false, leaving the tables incomplete, when the result would not fit an
// MD2 file (more than kMaxVertices vertices or kMaxTexCoords texture
// coordinates, kMaxTriangles triangles or kMaxGlCmds GL command words, or
// positions spread wider than a float can span).
bool assembleModel(const SubModel& last, Model& model);

// Exact float equality per component; 0.0 equals -0.0.
bool sameVertexPosition(const float a[3], const float b[3]);
bool sameTexCoord(const float a[2], const float b[2]);

// The triangle's unit normal, (A - B) x (C - A) normalised, and its area,
// in the arithmetic the MD2 files of this tool have always been made with.
void triangleNormal(const float a[3], const float b[3], const float c[3], float normal[3]);
float triangleArea(const float a[3], const float b[3], const float c[3]);
