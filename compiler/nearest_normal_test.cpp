// The narrowed nearest-normal lookup against the full scan.
#include "compiler/nearest_normal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "formats/normal_table.h"
#include "tests/test_support.h"

namespace {

// Every entry, its negation and each a step off in every axis, then two
// million random directions made unit as assembly makes them (a sanitizer
// build, many times slower, takes a seventh of them), some near the edges
// of the cube map's cells, and vectors off the unit sphere.
TEST(NearestNormal, ChoosesWhatTheFullScanChooses) {
  auto agree = [](const float n[3]) {
    const int narrowed = nearestNormalIndex(n), scanned = nearestNormalIndexByScan(n);
    if (narrowed != scanned) ADD_FAILURE() << n[0] << " " << n[1] << " " << n[2] << ": " << narrowed << " " << scanned;
    return narrowed == scanned;
  };
  for (int k = 0; k < kNumNormals; ++k) {
    const float* e = kNormalTable[k];
    const float exact[3] = {e[0], e[1], e[2]}, negated[3] = {-e[0], -e[1], -e[2]};
    ASSERT_TRUE(agree(exact));
    EXPECT_EQ(k, nearestNormalIndex(exact));
    ASSERT_TRUE(agree(negated));
    for (int axis = 0; axis < 3; ++axis) {
      for (float toward : {-1.0f, 1.0f}) {
        float off[3] = {e[0], e[1], e[2]};
        off[axis] = std::nextafter(off[axis], toward);
        ASSERT_TRUE(agree(off));
      }
    }
  }

  std::mt19937_64 random(162);
  std::normal_distribution<float> gauss;
  std::uniform_real_distribution<float> cellEdge(-1, 1);
  const int directions = kMemoryFactor == 1 ? 2000000 : 300000;
  for (int i = 0; i < directions; ++i) {
    float n[3] = {gauss(random), gauss(random), gauss(random)};
    if (i % 8 == 0) {
      // On a cube face, at a cell boundary of a grid of 2 to 12 cells.
      const int grid = 2 + static_cast<int>(random() % 11);
      n[0] = 1;
      n[1] = -1 + 2.0f * static_cast<float>(random() % (grid + 1)) / static_cast<float>(grid);
      n[2] = cellEdge(random);
      if (random() % 2) std::swap(n[0], n[2]);
    }
    const long double length = std::sqrt(static_cast<long double>(n[0]) * n[0] +
                                          static_cast<long double>(n[1]) * n[1] +
                                          static_cast<long double>(n[2]) * n[2]);
    if (length == 0) continue;
    const float scale = i % 16 == 1 ? 1.001f + static_cast<float>(i % 7) : 1.0f;
    for (float& c : n) c = static_cast<float>(c / length) * scale;
    ASSERT_TRUE(agree(n));
  }
  const float zero[3] = {0, 0, 0}, tiny[3] = {1e-30f, 0, 0}, huge[3] = {1e30f, -1e30f, 0};
  EXPECT_TRUE(agree(zero) && agree(tiny) && agree(huge));
}

}  // namespace
