// The skin layout: corners at their pixels, overlaps tinted, coordinates
// off the skin marked, sizes refused.
#include "preview/uv_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Draws small in-memory views with renderUvLayout and reads the pixels and counters back. Each
// drawing starts from one triangle given in skin pixels, on a 64 by 32 skin unless a size is
// passed; the overlap test pushes a second triangle over the same vertices. The positions stay
// fixed, so only texture coordinates, skin and scale vary. The default scale is checked on its
// own, without a picture.
ModelView oneTriangle(float s0, float t0, float s1, float t1, float s2, float t2, int w = 64, int h = 32) {
  ModelView view;
  view.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  view.normalIndices = {0, 0, 0};
  // The arguments come as s, t pairs per corner, but the triangle stores all three s values, then
  // all three t values.
  view.triangles.push_back({{0, 1, 2}, {s0, s1, s2}, {t0, t1, t2}});
  view.skinWidth = w;
  view.skinHeight = h;
  return view;
}

TEST(UvLayout, CornersOfOneTriangleAtTheirPixels) {
  const ModelView view = oneTriangle(2, 3, 40, 5, 10.5f, 30.25f);
  for (int scale : {1, 3}) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    UvOptions options;
    options.scale = scale;
    UvLayoutResult result;
    ASSERT_TRUE(renderUvLayout(view, options, result));
    EXPECT_EQ(64 * scale, result.image.width);
    EXPECT_EQ(32 * scale, result.image.height);
    // Fractions are cut after scaling, not before: at scale 3, 10.5 gives 31 and 30.25 gives 90,
    // where cutting first would give 30 and 90.
    const int corners[3][2] = {{2 * scale, 3 * scale}, {40 * scale, 5 * scale},
                               {int(10.5 * scale), int(30.25 * scale)}};
    for (const auto& c : corners) EXPECT_EQ(kUvEdgeColour, result.image.at(c[0], c[1])) << c[0] << ", " << c[1];
    // Nothing of the edges outside the triangle's box; inside it, a line.
    int edge = 0;
    for (int y = 0; y < result.image.height; ++y) {
      for (int x = 0; x < result.image.width; ++x) {
        if (result.image.at(x, y) != kUvEdgeColour) continue;
        ++edge;
        EXPECT_TRUE(x >= 2 * scale && x <= 40 * scale && y >= 3 * scale && y <= int(30.25 * scale)) << x << ", " << y;
      }
    }
    // A loose lower bound: at scale 1 the edges span about 38, 30 and 28 pixels, so a missing long
    // edge fails without fixing the exact line algorithm.
    EXPECT_GT(edge, 60 * scale);
    EXPECT_EQ(0, result.cornersOutside);
    EXPECT_EQ(0, result.overlappingPixels);
  }
}

TEST(UvLayout, FractionsThatMissAWholePixelByARoundingLandOnIt) {
  // 53 / 100 as a float, times 100, is just below 53.
  volatile float fraction = 53.0f / 100.0f;
  const float s = fraction * 100.0f;
  // Guards the premise: if the product came out as exactly 53, the checks below would prove
  // nothing.
  ASSERT_LT(s, 53.0f);
  UvLayoutResult result;
  ASSERT_TRUE(renderUvLayout(oneTriangle(s, 1, 90, 1, 50, 40, 100, 50), {}, result));
  EXPECT_EQ(kUvEdgeColour, result.image.at(53, 1));
  EXPECT_NE(kUvEdgeColour, result.image.at(52, 1));
}

TEST(UvLayout, OverlapsAreTintedAndOffSkinCornersMarked) {
  ModelView view = oneTriangle(0, 0, 32, 0, 0, 32);
  // The shared area is x and y from 8 with x + y up to 32, a right triangle with legs of 16 and so
  // about 128 pixels, hence the bound of 100 below.
  view.triangles.push_back({{0, 1, 2}, {8, 40, 8}, {8, 8, 40}});  // overlaps the first
  UvLayoutResult result;
  ASSERT_TRUE(renderUvLayout(view, {}, result));
  EXPECT_GT(result.overlappingPixels, 100);
  // (12, 12) lies in both triangles; (3, 1) is left of and above the second one, so only the first
  // covers it.
  const Rgba inBoth = result.image.at(12, 12), inOne = result.image.at(3, 1);
  EXPECT_GT(inBoth.r, inBoth.g + 60);
  EXPECT_LT(inOne.r, inOne.g + 30);
  EXPECT_EQ(1, result.cornersOutside);  // t = 40 on a 32-high skin
  // A ringed cross about 21 pixels across where the corner leaves the skin
  // (at the bottom, x = 8), listed with its triangle and corner.
  int marked = 0, left = 64, right = -1;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 64; ++x) {
      if (result.image.at(x, y) != kUvOutsideColour) continue;
      ++marked;
      left = std::min(left, x), right = std::max(right, x);
    }
  }
  EXPECT_GT(marked, 60);
  EXPECT_EQ(0, left);  // cut at the picture's edge
  EXPECT_NEAR(8 + 10, right, 1);
  ASSERT_EQ(1u, result.firstOutside.size());
  EXPECT_EQ(1u, result.firstOutside[0].triangle);
  EXPECT_EQ(2, result.firstOutside[0].corner);
  EXPECT_EQ(40, result.firstOutside[0].t);

  // Far and non-finite coordinates are marked without drawing forever.
  ModelView wild = oneTriangle(-1e30f, 0, std::nanf(""), 5, 3e38f, -3e38f);
  // The same result object is reused, so a count of 3 rather than 4 also shows that each call
  // starts its counters afresh.
  ASSERT_TRUE(renderUvLayout(wild, {}, result));
  EXPECT_EQ(3, result.cornersOutside);
}

TEST(UvLayout, SkinIsDrawnUnderneathScaledToTheLayout) {
  Image skin(2, 1, {10, 200, 10, 255});
  skin.set(1, 0, {200, 10, 10, 255});
  UvOptions options;
  options.skin = &skin;
  options.scale = 2;
  UvLayoutResult result;
  // The picture is 128 by 64, so each of the two skin pixels covers 64 columns and the colour
  // changes between x = 60 and x = 70. The triangle stays near the top left corner, clear of both
  // samples.
  ASSERT_TRUE(renderUvLayout(oneTriangle(1, 1, 2, 1, 1, 2), options, result));
  EXPECT_EQ((Rgba{10, 200, 10, 255}), result.image.at(60, 60));
  EXPECT_EQ((Rgba{200, 10, 10, 255}), result.image.at(70, 60));
}

TEST(UvLayout, DefaultScaleMakesTheLongerSideAtLeast1024) {
  // 220 needs 5, since 4 gives only 880. A 1 by 1 skin stops at 64, short of 1024, and an empty
  // size gives 1 instead of dividing by zero.
  const int cases[][3] = {{64, 32, 16}, {220, 193, 5}, {1024, 8, 1}, {1023, 1023, 2}, {3000, 200, 1}, {1, 1, 64},
                          {0, 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c[0]) + " x " + std::to_string(c[1]));
    EXPECT_EQ(c[2], defaultUvScale(c[0], c[1]));
  }
}

TEST(UvLayout, RefusesWhatCannotBeDrawn) {
  struct Case {
    int width, height, scale;
    const char* says;
  };
  const Case cases[] = {
      {0, 32, 1, "skin size is 0"},
      {64, 0, 1, "skin size is 0"},
      {64, 32, 0, "scale must be"},
      {64, 32, kMaxUvScale + 1, "scale must be"},
      {4096, 4096, 8, "too large"},
      {10000, 10000, 1, "too large"},
  };
  for (const Case& c : cases) {
    UvOptions options;
    options.scale = c.scale;
    UvLayoutResult result;
    const Result drawn = renderUvLayout(oneTriangle(0, 0, 1, 0, 0, 1, c.width, c.height), options, result);
    EXPECT_FALSE(drawn);
    // Matching the reason makes sure each case is refused for its own fault and not for another
    // check that happens to come first.
    EXPECT_NE(std::string::npos, drawn.reason.find(c.says)) << drawn.reason;
  }
}

}  // namespace
