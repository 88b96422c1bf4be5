// The skin layout renderer.
#include "preview/uv_layout.h"

#include <algorithm>
#include <cmath>

#include "preview/raster.h"

const Rgba kUvEdgeColour{255, 225, 0, 255};
const Rgba kUvOutsideColour{255, 30, 30, 255};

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

}  // namespace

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

  Image& image = result.image;
  image = Image(int(width), int(height));
  const Image* skin = options.skin && !options.skin->empty() ? options.skin : nullptr;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (skin) {
        image.set(x, y, skin->at(int(int64_t{x} * skin->width / width), int(int64_t{y} * skin->height / height)));
      } else {
        const bool light = ((x / options.scale / 8) + (y / options.scale / 8)) % 2 == 0;
        image.set(x, y, light ? kCheckerLight : kCheckerDark);
      }
    }
  }

  const PixelRect all{0, 0, image.width, image.height};
  std::vector<uint8_t> cover(size_t(width) * size_t(height), 0);
  for (const ViewTriangle& tri : view.triangles) {
    const ScreenPoint p[3] = {{picturePixel(tri.s[0], options.scale), picturePixel(tri.t[0], options.scale)},
                              {picturePixel(tri.s[1], options.scale), picturePixel(tri.t[1], options.scale)},
                              {picturePixel(tri.s[2], options.scale), picturePixel(tri.t[2], options.scale)}};
    rasterTriangle(p[0], p[1], p[2], all, [&](int x, int y, double, double, double) {
      uint8_t& c = cover[size_t(y) * size_t(width) + size_t(x)];
      if (c < 2) ++c;
    });
  }
  result.overlappingPixels = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (cover[size_t(y) * size_t(width) + size_t(x)] < 2) continue;
      image.set(x, y, blend(image.at(x, y), kOverlapTint, 0.45));
      ++result.overlappingPixels;
    }
  }
  // The edges' pixels, once the overlap layer is down, so they stay sharp.
  auto edgePixel = [&](int x, int y) { image.set(x, y, kUvEdgeColour); };
  for (const ViewTriangle& tri : view.triangles) {
    for (int k = 0; k < 3; ++k) {
      const int n = (k + 1) % 3;
      rasterLine({picturePixel(tri.s[k], options.scale), picturePixel(tri.t[k], options.scale)},
                 {picturePixel(tri.s[n], options.scale), picturePixel(tri.t[n], options.scale)}, all, edgePixel);
    }
  }
  // Crosses for the texture coordinates off the skin, where they leave it.
  result.cornersOutside = 0;
  for (const ViewTriangle& tri : view.triangles) {
    for (int k = 0; k < 3; ++k) {
      const float s = tri.s[k], t = tri.t[k];
      const bool inside = s >= 0 && s <= view.skinWidth && t >= 0 && t <= view.skinHeight;
      if (inside) continue;
      ++result.cornersOutside;
      const double fs = std::isnan(s) ? 0 : std::clamp(double(s), 0.0, double(view.skinWidth));
      const double ft = std::isnan(t) ? 0 : std::clamp(double(t), 0.0, double(view.skinHeight));
      const int cx = std::min(int(fs * options.scale), image.width - 1);
      const int cy = std::min(int(ft * options.scale), image.height - 1);
      for (int d = -3; d <= 3; ++d) {
        for (const auto& [x, y] : {std::pair{cx + d, cy + d}, std::pair{cx + d, cy - d}})
          if (x >= 0 && x < image.width && y >= 0 && y < image.height) image.set(x, y, kUvOutsideColour);
      }
    }
  }
  return success();
}
