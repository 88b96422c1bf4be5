// The skin layout renderer.
#include "preview/uv_layout.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "preview/raster.h"

const Rgba kUvEdgeColour{255, 225, 0, 255};
const Rgba kUvEdgeOutline{0, 0, 0, 255};
const Rgba kUvOutsideColour{255, 0, 255, 255};

namespace {

const Rgba kCheckerDark{52, 56, 64, 255};
const Rgba kCheckerLight{72, 76, 84, 255};
const Rgba kOverlapTint{255, 40, 40, 255};

Rgba blend(Rgba under, Rgba over, double amount) {
  auto mix = [amount](uint8_t a, uint8_t b) { return uint8_t(std::lround(a + (b - a) * amount)); };
  return {mix(under.r, over.r), mix(under.g, over.g), mix(under.b, over.b), 255};
}

// A skin pixel coordinate in picture pixels. Texture coordinates read back
// from fractions of the skin size can miss a whole pixel by a rounding:
// values that close to a whole number are taken as it.
double picturePixel(float value, int scale) {
  const double v = double(value) * scale;
  const double whole = std::round(v);
  return std::fabs(v - whole) < 1e-3 ? whole : v;
}

ScreenPoint cornerPixel(const ViewTriangle& tri, int k, int scale) {
  return {picturePixel(tri.s[k], scale), picturePixel(tri.t[k], scale)};
}

// The skin stretched over the picture (each picture pixel takes the skin
// pixel under it), or a checkerboard of 8 skin pixels a square.
void drawBackground(Image& image, const Image* skin, int scale) {
  const size_t width = size_t(image.width);
  if (!skin) {
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x)
        image.set(x, y, ((x / scale / 8) + (y / scale / 8)) % 2 == 0 ? kCheckerLight : kCheckerDark);
    return;
  }
  std::vector<size_t> column(width);
  for (size_t x = 0; x < width; ++x) column[x] = size_t(uint64_t(x) * uint64_t(skin->width) / width) * 4;
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* from = &skin->pixels[size_t(int64_t{y} * skin->height / image.height) * size_t(skin->width) * 4];
    uint8_t* to = &image.pixels[size_t(y) * width * 4];
    for (size_t x = 0; x < width; ++x) std::memcpy(to + 4 * x, from + column[x], 4);
  }
}

// Tints the pixels more than one triangle covers; returns their number.
int tintOverlaps(const ModelView& view, int scale, Image& image) {
  const PixelRect all{0, 0, image.width, image.height};
  const size_t width = size_t(image.width);
  std::vector<uint8_t> cover(width * size_t(image.height), 0);
  std::vector<size_t> overlaps;  // each pixel once, when a second triangle covers it
  for (const ViewTriangle& tri : view.triangles) {
    rasterTriangle(cornerPixel(tri, 0, scale), cornerPixel(tri, 1, scale), cornerPixel(tri, 2, scale), all,
                   [&](int x, int y, double, double, double) {
                     const size_t at = size_t(y) * width + size_t(x);
                     if (cover[at] < 2 && ++cover[at] == 2) overlaps.push_back(at);
                   });
  }
  for (size_t at : overlaps) {
    const int x = int(at % width), y = int(at / width);
    image.set(x, y, blend(image.at(x, y), kOverlapTint, 0.45));
  }
  return int(overlaps.size());
}

// Every triangle's edges, one pixel wide, with a dark pixel beside them
// wherever no edge is, so they show on a light skin and on a dark one.
void drawEdges(const ModelView& view, int scale, Image& image) {
  const PixelRect all{0, 0, image.width, image.height};
  const size_t width = size_t(image.width);
  std::vector<uint8_t> edge(width * size_t(image.height), 0);
  std::vector<size_t> pixels;  // each edge pixel once
  for (const ViewTriangle& tri : view.triangles)
    for (int k = 0; k < 3; ++k)
      rasterLine(cornerPixel(tri, k, scale), cornerPixel(tri, (k + 1) % 3, scale), all, [&](int x, int y) {
        const size_t at = size_t(y) * width + size_t(x);
        if (!edge[at]) pixels.push_back(at);
        edge[at] = 1;
      });
  for (size_t at : pixels) {
    const int x = int(at % width), y = int(at / width);
    image.set(x, y, kUvEdgeColour);
    for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
      const int nx = x + dx, ny = y + dy;
      if (nx >= 0 && ny >= 0 && nx < image.width && ny < image.height && !edge[size_t(ny) * width + size_t(nx)])
        image.set(nx, ny, kUvEdgeOutline);
    }
  }
}

// A ringed cross 21 pixels across, three wide, outlined in black, centred
// at (cx, cy): plain to see at any scale.
void drawOutsideMark(Image& image, int cx, int cy) {
  auto put = [&](int x, int y, Rgba c) {
    if (x >= 0 && x < image.width && y >= 0 && y < image.height) image.set(x, y, c);
  };
  for (int pass = 0; pass < 2; ++pass) {
    const int grow = pass == 0 ? 1 : 0;  // the outline first, one pixel wider
    const Rgba colour = pass == 0 ? kUvEdgeOutline : kUvOutsideColour;
    for (int dy = -10 - grow; dy <= 10 + grow; ++dy) {
      for (int dx = -10 - grow; dx <= 10 + grow; ++dx) {
        const double r = std::sqrt(double(dx * dx + dy * dy));
        const bool ring = std::fabs(r - 8.5) <= 1 + grow;
        const bool cross = std::abs(std::abs(dx) - std::abs(dy)) <= 1 + grow && r <= 7 + grow;
        if (ring || cross) put(cx + dx, cy + dy, colour);
      }
    }
  }
}

// Marks, at the skin's border where it leaves the skin, every texture
// coordinate that lies off it; counts them and lists the first few.
void markOutside(const ModelView& view, int scale, UvLayoutResult& result) {
  Image& image = result.image;
  result.cornersOutside = 0;
  result.firstOutside.clear();
  for (size_t t = 0; t < view.triangles.size(); ++t) {
    const ViewTriangle& tri = view.triangles[t];
    for (int k = 0; k < 3; ++k) {
      const float s = tri.s[k], u = tri.t[k];
      if (s >= 0 && s <= view.skinWidth && u >= 0 && u <= view.skinHeight) continue;
      ++result.cornersOutside;
      if (result.firstOutside.size() < kListedOutside) result.firstOutside.push_back({t, k, s, u});
      const double fs = std::isnan(s) ? 0 : std::clamp(double(s), 0.0, double(view.skinWidth));
      const double ft = std::isnan(u) ? 0 : std::clamp(double(u), 0.0, double(view.skinHeight));
      drawOutsideMark(image, std::min(int(fs * scale), image.width - 1), std::min(int(ft * scale), image.height - 1));
    }
  }
}

}  // namespace

int defaultUvScale(int skinWidth, int skinHeight) {
  const int longer = std::max(skinWidth, skinHeight);
  if (longer <= 0) return 1;
  return std::clamp((kUvDefaultSide + longer - 1) / longer, 1, kMaxUvScale);
}

Result renderUvLayout(const ModelView& view, const UvOptions& options, UvLayoutResult& result) {
  auto fail = [](const std::string& text) { return failure(kCorruptFile, text); };
  if (view.skinWidth <= 0 || view.skinHeight <= 0) return fail("the model's skin size is 0");
  if (options.scale < 1 || options.scale > kMaxUvScale)
    return fail("the scale must be a whole number from 1 to " + std::to_string(kMaxUvScale));
  const int64_t width = int64_t{view.skinWidth} * options.scale, height = int64_t{view.skinHeight} * options.scale;
  if (width > kMaxUvSide || height > kMaxUvSide || width * height > kMaxUvPixels)
    return fail("a layout of " + std::to_string(width) + " x " + std::to_string(height) +
                " pixels is too large (at most " + std::to_string(kMaxUvSide) + " on a side, " +
                std::to_string(kMaxUvPixels) + " pixels in all)");
  result.image = Image::unfilled(int(width), int(height));
  drawBackground(result.image, options.skin && !options.skin->empty() ? options.skin : nullptr, options.scale);
  result.overlappingPixels = tintOverlaps(view, options.scale, result.image);
  // The edges once the overlap tint is down, so they stay sharp; the marks last.
  drawEdges(view, options.scale, result.image);
  markOutside(view, options.scale, result);
  return success();
}
