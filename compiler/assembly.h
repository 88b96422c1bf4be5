// Model assembly: turns the last sub-model into the Model's tables.
#pragma once
#include "compiler/nearest_normal.h"
#include "compiler/sub_model.h"
#include <array>
#include <vector>

#include "model/model.h"

// Fills `model` (whose tables are empty) with one frame from the commands
// of `last`, in these steps: first-appearance vertex and texture coordinate
// tables and the GL command list; the triangles of the list; the frame's
// faces; the list's texture coordinates as fractions of the skin; the
// frame's box; its normal indices; the default names. Returns false,
// leaving the tables incomplete, when the result would not fit an MD2 file
// (more than kMaxVertices vertices or kMaxTexCoords texture coordinates,
// kMaxTriangles triangles or kMaxGlCmds GL command words, or positions
// spread wider than a float can span).
bool assembleModel(const SubModel& last, Model& model);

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
