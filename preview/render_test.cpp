// Properties of rendered previews on small models built in place.
#include "preview/render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// A unit square, two triangles of one fan, with the given corners in the
// order they are drawn and every vertex's normal index `normal`.
ModelView square(const std::array<std::array<float, 3>, 4>& corners, uint8_t normal) {
  ModelView view;
  for (const auto& c : corners) {
    view.positions.push_back(c);
    view.normalIndices.push_back(normal);
  }
  view.triangles.push_back({{0, 1, 2}, {0, 0, 8}, {8, 0, 0}});
  view.triangles.push_back({{0, 2, 3}, {0, 8, 8}, {8, 0, 8}});
  view.skinWidth = view.skinHeight = 8;
  return view;
}

// Seen from +x (the front view, right +y, up +z), these corners turn
// clockwise: the face Quake II draws. Normal index 52 is (1, 0, 0).
const std::array<std::array<float, 3>, 4> kFrontFacing = {{{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}}};
const std::array<std::array<float, 3>, 4> kFrontReversed = {{{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}}};
constexpr uint8_t kTowardFront = 52, kAwayFromFront = 143;

struct Coverage {
  int count = 0;
  int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
};

Coverage coverage(const Image& image, const PixelRect& frame) {
  Coverage c;
  for (int y = frame.y; y < frame.y + frame.height; ++y) {
    for (int x = frame.x; x < frame.x + frame.width; ++x) {
      if (image.at(x, y) == kPreviewBackground) continue;
      ++c.count;
      c.minX = std::min(c.minX, x), c.maxX = std::max(c.maxX, x);
      c.minY = std::min(c.minY, y), c.maxY = std::max(c.maxY, y);
    }
  }
  return c;
}

int brightness(Rgba c) { return c.r + c.g + c.b; }

TEST(Preview, PictureHasTheAskedSizeAndFourPanels) {
  const ModelView view = square(kFrontFacing, kTowardFront);
  for (auto [w, h] : {std::pair{1024, 768}, std::pair{301, 199}}) {
    PreviewOptions options;
    options.width = w, options.height = h;
    const Image image = renderPreview(view, options);
    EXPECT_EQ(w, image.width);
    EXPECT_EQ(h, image.height);
    ASSERT_EQ(size_t(w) * size_t(h) * 4, image.pixels.size());
    int area = 0;
    for (int panel = 0; panel < 4; ++panel) {
      const PixelRect r = previewPanelRect(panel, w, h);
      area += r.width * r.height;
    }
    EXPECT_EQ(w * h, area);
  }
}

// The square faces the front camera; framed to its bounds it is the
// largest centred square the frame holds.
TEST(Preview, SquareFacingTheCameraCoversItsFramedArea) {
  PreviewOptions options;
  options.width = 240, options.height = 170;  // frames wider than high
  const Image image = renderPreview(square(kFrontFacing, kTowardFront), options);
  const PixelRect frame = previewFrameRect(kFrontPanel, options.width, options.height);
  const int side = std::min(frame.width, frame.height);
  const double left = frame.x + (frame.width - side) / 2.0, top = frame.y + (frame.height - side) / 2.0;
  const Coverage c = coverage(image, frame);
  // Within a pixel's width along each edge.
  EXPECT_NEAR(double(side) * side, c.count, 4.0 * side);
  EXPECT_NEAR(left, c.minX, 1);
  EXPECT_NEAR(left + side - 1, c.maxX, 1);
  EXPECT_NEAR(top, c.minY, 1);
  EXPECT_NEAR(top + side - 1, c.maxY, 1);
  // Seen edge on from the side and the top, it covers at most a line.
  for (int panel : {kSidePanel, kTopPanel}) {
    const PixelRect f = previewFrameRect(panel, options.width, options.height);
    EXPECT_LE(coverage(image, f).count, f.width + f.height) << "panel " << panel;
  }
}

TEST(Preview, FaceWoundTheOtherWayShowsTheBackFaceColour) {
  PreviewOptions options;
  options.width = 200, options.height = 160;
  for (bool reversed : {false, true}) {
    const Image image = renderPreview(square(reversed ? kFrontReversed : kFrontFacing, kTowardFront), options);
    // The front and the perspective view both look at the square's +x side.
    for (int panel : {kFrontPanel, kPerspectivePanel}) {
      const PixelRect f = previewFrameRect(panel, options.width, options.height);
      const Rgba centre = image.at(f.x + f.width / 2, f.y + f.height / 2);
      if (reversed) {
        EXPECT_EQ(kBackFaceColour, centre) << "panel " << panel;
      } else {
        EXPECT_NE(kBackFaceColour, centre) << "panel " << panel;
        EXPECT_NE(kPreviewBackground, centre) << "panel " << panel;
      }
    }
  }
}

TEST(Preview, NormalTowardTheLightIsBrighterThanOneAway) {
  struct Case {
    int panel;
    std::array<std::array<float, 3>, 4> corners;
    uint8_t toward, away;
  };
  // The top view looks down -z at a square in the xy plane: normal index
  // 5 is (0, 0, 1), 84 is (0, 0, -1).
  const Case cases[] = {
      {kFrontPanel, kFrontFacing, kTowardFront, kAwayFromFront},
      {kTopPanel, {{{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}}, 5, 84},
  };
  for (const Case& c : cases) {
    PreviewOptions options;
    options.width = 200, options.height = 160;
    const PixelRect f = previewFrameRect(c.panel, options.width, options.height);
    const Rgba lit = renderPreview(square(c.corners, c.toward), options).at(f.x + f.width / 2, f.y + f.height / 2);
    const Rgba dark = renderPreview(square(c.corners, c.away), options).at(f.x + f.width / 2, f.y + f.height / 2);
    EXPECT_NE(kBackFaceColour, lit) << "panel " << c.panel;
    EXPECT_NE(kPreviewBackground, dark) << "panel " << c.panel;
    EXPECT_GT(brightness(lit), brightness(dark) + 100) << "panel " << c.panel;
  }
}

TEST(Preview, NearerFaceHidesTheFartherOne) {
  // Two squares seen from the front: a small one at x = 1 in front of a
  // large one at x = 0, each in its own normal, the far one drawn last.
  ModelView view;
  const std::array<std::array<float, 3>, 8> corners = {{{1, 1, 1}, {1, 1, 2}, {1, 2, 2}, {1, 2, 1},
                                                        {0, 0, 0}, {0, 0, 3}, {0, 3, 3}, {0, 3, 0}}};
  for (int i = 0; i < 8; ++i) {
    view.positions.push_back(corners[i]);
    view.normalIndices.push_back(i < 4 ? kTowardFront : kAwayFromFront);
  }
  view.triangles = {{{0, 1, 2}}, {{0, 2, 3}}, {{4, 5, 6}}, {{4, 6, 7}}};
  PreviewOptions options;
  options.width = 200, options.height = 160;
  const Image image = renderPreview(view, options);
  const PixelRect f = previewFrameRect(kFrontPanel, options.width, options.height);
  const Rgba middle = image.at(f.x + f.width / 2, f.y + f.height / 2);
  const Rgba outer = image.at(f.x + f.width / 2, f.y + 3);
  EXPECT_GT(brightness(middle), brightness(outer) + 100);
}

TEST(Preview, SkinTexturesTheFacesAndWireOutlinesThem) {
  Image skin(8, 8, {255, 0, 0, 255});
  for (int x = 0; x < 8; ++x)
    for (int y = 0; y < 4; ++y) skin.set(x, y, {0, 0, 255, 255});  // top half blue
  PreviewOptions options;
  options.width = 200, options.height = 160;
  options.skin = &skin;
  const ModelView view = square(kFrontFacing, kTowardFront);
  const PixelRect f = previewFrameRect(kFrontPanel, options.width, options.height);
  Image image = renderPreview(view, options);
  // t runs from 8 at the bottom (z = 0) to 0 at the top.
  const Rgba top = image.at(f.x + f.width / 2, f.y + 5), bottom = image.at(f.x + f.width / 2, f.y + f.height - 5);
  EXPECT_TRUE(top.b > 0 && top.r == 0 && top.g == 0) << int(top.r) << " " << int(top.g) << " " << int(top.b);
  EXPECT_TRUE(bottom.r > 0 && bottom.g == 0 && bottom.b == 0);

  auto wirePixels = [&](const Image& picture) {
    int n = 0;
    for (int y = f.y; y < f.y + f.height; ++y)
      for (int x = f.x; x < f.x + f.width; ++x) n += picture.at(x, y) == kWireColour;
    return n;
  };
  EXPECT_EQ(0, wirePixels(image));
  options.wire = true;
  image = renderPreview(view, options);
  const int side = std::min(f.width, f.height);
  // The outline and the diagonal between the two triangles.
  EXPECT_GE(wirePixels(image), 4 * side);
  EXPECT_LE(wirePixels(image), 8 * side);
}

TEST(Preview, EmptyAndDegenerateModelsStillDraw) {
  PreviewOptions options;
  options.width = 64, options.height = 64;
  ModelView empty;
  EXPECT_EQ(64, renderPreview(empty, options).width);
  ModelView point = square({{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}}, 0);
  point.positions.push_back({std::nanf(""), 1e38f, -1e38f});
  point.normalIndices.push_back(200);  // past the table
  point.triangles.push_back({{4, 0, 1}});
  const Image image = renderPreview(point, options);
  const PixelRect f = previewFrameRect(kFrontPanel, 64, 64);
  EXPECT_EQ(0, coverage(image, f).count);
}

}  // namespace
