// Matrix stack arithmetic: composition order, inheritance and the exact
// float results of rotations.
#include "compiler/matrix_stack.h"

#include <gtest/gtest.h>

namespace {

// Checks the matrix stack by sending points through a level and comparing the results. Each test
// builds its own stack, fills level 1 from the root or with the identity, applies transforms and
// reads the outcome through this helper, which sets w to 1 so that translations count.
Vector4 apply(const MatrixStack& stack, int level, float x, float y, float z) {
  Vector4 v{x, y, z, 1};
  transformVector(v, stack, level);
  return v;
}

// Compares exactly, without a tolerance, so a change in rounding fails. w must stay 1 because
// these transforms keep the bottom row at 0, 0, 0, 1.
void expectVector(float x, float y, float z, const Vector4& v) {
  EXPECT_EQ(x, v.x);
  EXPECT_EQ(y, v.y);
  EXPECT_EQ(z, v.z);
  EXPECT_EQ(1.0f, v.w);
}

TEST(MatrixStack, StartsWithIdentityAtTheRootAndZerosBelow) {
  MatrixStack stack = createMatrixStack();
  expectVector(1, 2, 3, apply(stack, 0, 1, 2, 3));
  for (int level = 1; level < kMatrixLevels; ++level) {
    for (float e : stack.levels[level]) EXPECT_EQ(0.0f, e);
  }
  matrixCopy(stack, 1, 0);
  expectVector(1, 2, 3, apply(stack, 1, 1, 2, 3));
}

TEST(MatrixStack, TheTransformGivenLastActsFirst) {
  MatrixStack stack = createMatrixStack();
  matrixCopy(stack, 1, 0);
  matrixTranslate(stack, 1, 10, 0, 0);
  matrixScale(stack, 1, 2, 2, 2);
  // The scale acts first: 1 * 2 = 2, then 2 + 10 = 12.
  expectVector(12, 0, 0, apply(stack, 1, 1, 0, 0));

  matrixIdentity(stack, 1);
  matrixScale(stack, 1, 2, 2, 2);
  matrixTranslate(stack, 1, 10, 0, 0);
  // Now the translation acts first: 1 + 10 = 11, then 11 * 2 = 22.
  expectVector(22, 0, 0, apply(stack, 1, 1, 0, 0));
}

TEST(MatrixStack, NestedLevelsInheritAndResetRestoresTheParent) {
  MatrixStack stack = createMatrixStack();
  matrixCopy(stack, 1, 0);
  matrixTranslate(stack, 1, 10, 0, 0);
  // The copy is by value, so later changes to level 2 do not reach level 1.
  matrixCopy(stack, 2, 1);
  expectVector(11, 0, 0, apply(stack, 2, 1, 0, 0));
  matrixTranslate(stack, 2, 0, 5, 0);
  expectVector(11, 5, 0, apply(stack, 2, 1, 0, 0));
  expectVector(11, 0, 0, apply(stack, 1, 1, 0, 0));  // the parent is untouched
  matrixCopy(stack, 2, 1);                           // a reset
  expectVector(11, 0, 0, apply(stack, 2, 1, 0, 0));
  // Unlike the copy from level 1, this also drops the inherited shift of 10.
  matrixIdentity(stack, 2);
  expectVector(1, 0, 0, apply(stack, 2, 1, 0, 0));
}

// The tiny values expected instead of zero are the sine or cosine of an angle already rounded to
// float.
TEST(MatrixStack, RotationsGiveTheFloatResultsOfTheFloatAngle) {
  struct Case { int axis; float degrees, x, y, z, outX, outY, outZ; };
  const Case cases[] = {
      {2, 90, 1, 0, 0, -4.371139e-08f, 1, 0},
      {2, 180, 1, 0, 0, -1, -8.742278e-08f, 0},
      {2, 0, 1, 2, 3, 1, 2, 3},
      {2, 30, 0, 1, 0, -0.5f, 0.8660254f, 0},
      {0, 90, 0, 1, 0, 0, -4.371139e-08f, 1},   // +y towards +z
      {1, 90, 0, 0, 1, 1, 0, -4.371139e-08f},   // +z towards +x
      {2, -90, 1, 0, 0, -4.371139e-08f, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "axis " << c.axis << " angle " << c.degrees);
    // A fresh stack keeps one case's rotation from adding to the next.
    MatrixStack stack = createMatrixStack();
    matrixCopy(stack, 1, 0);
    matrixRotate(stack, 1, c.degrees, c.axis);
    expectVector(c.outX, c.outY, c.outZ, apply(stack, 1, c.x, c.y, c.z));
  }
}

TEST(MatrixStack, ZeroScaleFlattens) {
  MatrixStack stack = createMatrixStack();
  matrixCopy(stack, 1, 0);
  matrixScale(stack, 1, 1, 0, -1);
  // Scaling by 1, 0 and -1 turns (4, 5, 6) into (4, 0, -6).
  Vector4 v = apply(stack, 1, 4, 5, 6);
  EXPECT_EQ(4.0f, v.x);
  EXPECT_EQ(0.0f, v.y);
  EXPECT_EQ(-6.0f, v.z);
}

}  // namespace
