// Properties of rendered previews on small models built in place.
#include "preview/render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "preview/font.h"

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

namespace {

// A box 1 deep (x), 2 wide (y) and 4 high (z): its twelve triangles.
ModelView box124() {
  ModelView view;
  for (int i = 0; i < 8; ++i) {
    view.positions.push_back({float(i & 1), float(2 * ((i >> 1) & 1)), float(4 * (i >> 2))});
    view.normalIndices.push_back(kTowardFront);
  }
  const uint32_t faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  for (const auto& f : faces) {
    view.triangles.push_back({{f[0], f[1], f[2]}});
    view.triangles.push_back({{f[0], f[2], f[3]}});
  }
  return view;
}

TEST(Preview, FrontSideAndTopViewsShareOneScale) {
  PreviewOptions options;
  options.width = 400, options.height = 300;
  const Image image = renderPreview(box124(), options);
  Coverage c[3];
  for (int panel : {kFrontPanel, kSidePanel, kTopPanel})
    c[panel] = coverage(image, previewFrameRect(panel, options.width, options.height));
  auto width = [](const Coverage& v) { return v.maxX - v.minX + 1; };
  auto height = [](const Coverage& v) { return v.maxY - v.minY + 1; };
  // One model unit is the same number of pixels in every view: the height
  // (z) of the front and side views, the depth (x) of the side and top
  // views, the width (y) of the front and top views.
  EXPECT_NEAR(height(c[kFrontPanel]), height(c[kSidePanel]), 1);
  EXPECT_NEAR(width(c[kSidePanel]), width(c[kTopPanel]), 1);
  EXPECT_NEAR(width(c[kFrontPanel]), height(c[kTopPanel]), 1);
  // The scale is the largest that holds the model in all three: 4 units
  // high fill the frame's height.
  const PixelRect f = previewFrameRect(kFrontPanel, options.width, options.height);
  EXPECT_NEAR(f.height, height(c[kFrontPanel]), 1);
  EXPECT_NEAR(2.0 * width(c[kSidePanel]), width(c[kFrontPanel]), 2);
}

TEST(Preview, WireIsLightWithADarkEdgeOnAnySkin) {
  for (Rgba colour : {Rgba{0, 0, 0, 255}, Rgba{255, 255, 255, 255}}) {
    Image skin(8, 8, colour);
    PreviewOptions options;
    options.width = 200, options.height = 160;
    options.skin = &skin;
    options.wire = true;
    const Image image = renderPreview(square(kFrontFacing, kTowardFront), options);
    const PixelRect f = previewFrameRect(kFrontPanel, options.width, options.height);
    int lines = 0, edgedLines = 0;
    for (int y = f.y + 1; y < f.y + f.height - 1; ++y) {
      for (int x = f.x + 1; x < f.x + f.width - 1; ++x) {
        if (image.at(x, y) != kWireColour) continue;
        ++lines;
        edgedLines += image.at(x + 1, y) == kWireOutline || image.at(x - 1, y) == kWireOutline ||
                      image.at(x, y + 1) == kWireOutline || image.at(x, y - 1) == kWireOutline;
      }
    }
    EXPECT_GT(lines, 150) << int(colour.r);
    EXPECT_GT(edgedLines, lines * 9 / 10) << int(colour.r);
    EXPECT_GT(brightness(kWireColour), 600);
    EXPECT_LT(brightness(kWireOutline), 60);
  }
}

TEST(Preview, TheCaptionIsWrittenUnderThePerspectiveView) {
  PreviewOptions options;
  options.width = 400, options.height = 300;
  const ModelView view = square(kFrontFacing, kTowardFront);
  const PixelRect r = previewPanelRect(kPerspectivePanel, options.width, options.height);
  const PixelRect band{r.x, r.y + r.height - kGlyphHeight - 6, r.width, kGlyphHeight + 2};
  auto letters = [&](const Image& image) {
    std::vector<int> lit;
    for (int y = band.y; y < band.y + band.height; ++y)
      for (int x = band.x; x < band.x + 120; ++x)
        if (brightness(image.at(x, y)) > 650) lit.push_back(y * options.width + x);
    return lit;
  };
  EXPECT_TRUE(letters(renderPreview(view, options)).empty());
  options.caption = "BOX.MD2   FRAME 1 RUN1";
  const std::vector<int> one = letters(renderPreview(view, options));
  options.caption = "BOX.MD2   FRAME 2 RUN2";
  const std::vector<int> two = letters(renderPreview(view, options));
  EXPECT_GT(one.size(), 100u);
  EXPECT_NE(one, two);
}

}  // namespace
