// The rasteriser covers exactly the pixels whose centres a triangle holds,
// and two triangles sharing an edge share none of their pixels.
#include "preview/raster.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Offset {
  double x, y;
};

// A rectangle split along a diagonal, at offsets that put pixel centres on
// its edges and corners and off them.
TEST(Raster, SplitRectangleCoversEachInsidePixelOnce) {
  const Offset offsets[] = {{0, 0}, {0.5, 0.5}, {0.25, 0.75}, {0.5, 0}, {0.999, 0.001}, {3.5, 1.5}};
  for (const Offset& o : offsets) {
    SCOPED_TRACE("offset " + std::to_string(o.x) + ", " + std::to_string(o.y));
    const int w = 20, h = 20;
    std::vector<int> hits(w * h, 0);
    const ScreenPoint a{2 + o.x, 3 + o.y}, b{12 + o.x, 3 + o.y}, c{12 + o.x, 10 + o.y}, d{2 + o.x, 10 + o.y};
    auto plot = [&](int x, int y, double, double, double) { ++hits[y * w + x]; };
    rasterTriangle(a, b, c, {0, 0, w, h}, plot);
    rasterTriangle(a, c, d, {0, 0, w, h}, plot);  // the other winding's neighbour shares a-c
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        // Centres on the left and top edges are in, those on the right
        // and bottom edges out.
        const double cx = x + 0.5, cy = y + 0.5;
        const bool inside = cx >= a.x && cx < b.x && cy >= a.y && cy < d.y;
        EXPECT_EQ(inside ? 1 : 0, hits[y * w + x]) << "pixel " << x << ", " << y;
      }
    }
  }
}

TEST(Raster, WeightsInterpolateTheCorners) {
  const ScreenPoint a{0, 0}, b{16, 0}, c{0, 16};
  int plotted = 0;
  rasterTriangle(a, b, c, {0, 0, 16, 16}, [&](int x, int y, double w0, double w1, double w2) {
    ++plotted;
    EXPECT_NEAR(1.0, w0 + w1 + w2, 1e-12);
    EXPECT_NEAR(x + 0.5, w1 * 16, 1e-9);
    EXPECT_NEAR(y + 0.5, w2 * 16, 1e-9);
  });
  EXPECT_EQ(120, plotted);  // x + y <= 14: centres on the long edge are out
}

TEST(Raster, NothingForDegenerateOrFarOrClippedTriangles) {
  int plotted = 0;
  auto plot = [&](int, int, double, double, double) { ++plotted; };
  rasterTriangle({1, 1}, {5, 5}, {9, 9}, {0, 0, 16, 16}, plot);              // collinear
  rasterTriangle({0, 0}, {1e30, 0}, {0, 4}, {0, 0, 16, 16}, plot);           // too far to draw
  rasterTriangle({0, 0}, {std::nan(""), 0}, {0, 4}, {0, 0, 16, 16}, plot);   // not a number
  rasterTriangle({20, 20}, {30, 20}, {20, 30}, {0, 0, 16, 16}, plot);        // outside the clip
  EXPECT_EQ(0, plotted);
  rasterTriangle({0, 0}, {32, 0}, {0, 32}, {4, 4, 4, 4}, plot);  // only the clip's pixels
  EXPECT_EQ(16, plotted);
}

TEST(Raster, LinesHitEveryPixelOnceIncludingEnds) {
  std::vector<int> hits(16 * 16, 0);
  rasterLine({1.5, 2.5}, {13.2, 9.7}, {0, 0, 16, 16}, [&](int x, int y) { ++hits[y * 16 + x]; });
  EXPECT_EQ(1, hits[2 * 16 + 1]);
  EXPECT_EQ(1, hits[9 * 16 + 13]);
  int total = 0;
  for (int h : hits) {
    EXPECT_LE(h, 1);
    total += h;
  }
  EXPECT_EQ(13, total);  // one pixel a column along the longer axis
  // A line from far away is cut to the clip and still reaches its end.
  int far = 0;
  bool end = false;
  rasterLine({-1e12, 5.5}, {3.5, 5.5}, {0, 0, 16, 16}, [&](int x, int y) {
    ++far;
    end = end || (x == 3 && y == 5);
  });
  EXPECT_EQ(4, far);
  EXPECT_TRUE(end);
  // Both ends far off on a slant through (8, 8): cutting them to the clip
  // rounds away everything below 1e14, so where the cut line falls is
  // rounding's choice, but the walk must stay a walk across the clip: before
  // its ends were held to the clip, this one took some 1e14 steps.
  int slant = 0;
  rasterLine({8 - 1e30, 8 - 0.7e30}, {8 + 1e30, 8 + 0.7e30}, {0, 0, 16, 16}, [&](int, int) { ++slant; });
  EXPECT_LE(slant, 16 + 16 + 2);
}

}  // namespace
