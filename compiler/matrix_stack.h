// The stack of 4x4 transformation matrices, one per scope depth.
#pragma once
#include <array>

// Row-major: element (row r, column c) at index 4 * r + c. Vectors are
// columns multiplied from the right, so the translation sits at 3, 7, 11.
using Matrix = std::array<float, 16>;

struct Vector4 {
  float x, y, z, w;
};

constexpr int kMatrixLevels = 32;  // depth 0 (the root) to 31

struct MatrixStack {
  std::array<Matrix, kMatrixLevels> levels;
};

// Level 0 identity, levels 1 to 31 zero.
MatrixStack createMatrixStack();

void matrixIdentity(MatrixStack& stack, int level);
void matrixCopy(MatrixStack& stack, int destination, int source);

// The level becomes level x t: the transform given last acts first on
// vertices. Each element is a sum of four products formed in extended
// precision, in column order, and rounded to float once.
void matrixMultiply(const Matrix& t, MatrixStack& stack, int level);

void matrixTranslate(MatrixStack& stack, int level, float x, float y, float z);
void matrixScale(MatrixStack& stack, int level, float x, float y, float z);

// `degrees` about axis 0 (x), 1 (y) or 2 (z); right-handed.
void matrixRotate(MatrixStack& stack, int level, float degrees, int axis);

// Replaces `v` by the level's matrix times `v`, in extended precision.
void transformVector(Vector4& v, const MatrixStack& stack, int level);
