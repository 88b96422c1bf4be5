// Matrix arithmetic: every sum of products is formed in long double (the
// 80-bit x86 format) and rounded to float when stored, so results are the
// same bit for bit on every run.
#include "compiler/matrix_stack.h"

#include <cmath>

namespace {

// Builds one transform per level and applies it to vectors. A level is first filled by matrixCopy
// or matrixIdentity; translate, scale and rotate then each build a temporary matrix and hand it to
// matrixMultiply, which updates the level in place. transformVector only reads a level. Levels
// index the array directly, so they must be 0 to 31.
constexpr Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Degrees to radians: the double nearest to 0.01745329252, not pi / 180.
constexpr double kDegreesToRadians = 0.01745329252;

}  // namespace

MatrixStack createMatrixStack() {
  // A level left at zero stays zero under any finite transform, so it must be filled before use.
  MatrixStack stack{};
  stack.levels[0] = kIdentity;
  return stack;
}

void matrixIdentity(MatrixStack& stack, int level) { stack.levels[level] = kIdentity; }

void matrixCopy(MatrixStack& stack, int destination, int source) {
  stack.levels[destination] = stack.levels[source];
}

void matrixMultiply(const Matrix& t, MatrixStack& stack, int level) {
  // The old level is copied because each of its rows is still being read while n overwrites it.
  const Matrix c = stack.levels[level];
  Matrix& n = stack.levels[level];
  for (int r = 0; r < 4; ++r) {
    for (int col = 0; col < 4; ++col) {
      // The cast widens the product itself; a float product would be rounded before the sum.
      long double sum = static_cast<long double>(c[4 * r + 0]) * t[0 + col];
      sum += static_cast<long double>(c[4 * r + 1]) * t[4 + col];
      sum += static_cast<long double>(c[4 * r + 2]) * t[8 + col];
      sum += static_cast<long double>(c[4 * r + 3]) * t[12 + col];
      n[4 * r + col] = static_cast<float>(sum);
    }
  }
}

void matrixTranslate(MatrixStack& stack, int level, float x, float y, float z) {
  Matrix t = kIdentity;
  t[3] = x;
  t[7] = y;
  t[11] = z;
  matrixMultiply(t, stack, level);
}

void matrixScale(MatrixStack& stack, int level, float x, float y, float z) {
  Matrix t{};
  t[0] = x;
  t[5] = y;
  t[10] = z;
  // Column 3 of the product is the level's column 3 times this element, so a zero here would wipe
  // out its translation.
  t[15] = 1;
  matrixMultiply(t, stack, level);
}

void matrixRotate(MatrixStack& stack, int level, float degrees, int axis) {
  // The angle is rounded to float before sine and cosine, so 90 degrees gives a cosine of about
  // -4.37e-08, not 0.
  const float a = static_cast<float>(static_cast<long double>(degrees) * kDegreesToRadians);
  const float s = static_cast<float>(std::sin(static_cast<long double>(a)));
  const float c = static_cast<float>(std::cos(static_cast<long double>(a)));
  Matrix t{};
  t[15] = 1;
  switch (axis) {
    case 0:
      t[0] = 1, t[5] = c, t[6] = -s, t[9] = s, t[10] = c;
      break;
    case 1:
      t[0] = c, t[2] = s, t[5] = 1, t[8] = -s, t[10] = c;
      break;
    default:
      t[0] = c, t[1] = -s, t[4] = s, t[5] = c, t[10] = 1;
      break;
  }
  matrixMultiply(t, stack, level);
}

void transformVector(Vector4& v, const MatrixStack& stack, int level) {
  const Matrix& m = stack.levels[level];
  // A w of 1 adds the translation column in full; a w of 0 leaves it out.
  const float in[4] = {v.x, v.y, v.z, v.w};
  float out[4];
  for (int r = 0; r < 4; ++r) {
    long double sum = static_cast<long double>(m[4 * r + 0]) * in[0];
    sum += static_cast<long double>(m[4 * r + 1]) * in[1];
    sum += static_cast<long double>(m[4 * r + 2]) * in[2];
    sum += static_cast<long double>(m[4 * r + 3]) * in[3];
    out[r] = static_cast<float>(sum);
  }
  v = {out[0], out[1], out[2], out[3]};
}
