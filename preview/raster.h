// Triangle and line rasterisation on whole pixels.
//
// Triangles are sampled at pixel centres with edge functions in 24.8 fixed
// point: a pixel is covered when its centre lies inside the triangle, or on
// a top or left edge (the usual tie rule), so two triangles sharing an edge
// cover every pixel along it exactly once, and a triangle covers exactly
// the pixels whose centres it contains, whatever its size or position.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "preview/image.h"

struct ScreenPoint {
  double x = 0, y = 0;  // pixels; the centre of pixel (i, j) is (i + 0.5, j + 0.5)
};

// Twice the signed area of the triangle in pixel coordinates (y down):
// positive when a, b, c turn clockwise on the screen.
inline double screenArea(const ScreenPoint& a, const ScreenPoint& b, const ScreenPoint& c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

namespace raster_detail {
constexpr int kSubBits = 8;  // 256 steps a pixel
inline int64_t fixed(double v) { return std::llround(v * 256.0); }
// Coordinates beyond this many pixels from the origin are not drawn: the
// edge products stay far inside 64 bits.
constexpr double kFarthest = 1 << 22;
inline bool drawable(const ScreenPoint& p) {
  return std::fabs(p.x) <= kFarthest && std::fabs(p.y) <= kFarthest;  // false for NaN too
}
}  // namespace raster_detail

// Calls plot(x, y, b0, b1, b2) for every pixel of `clip` the triangle
// covers, with the pixel centre's barycentric weights of the three corners
// (they add up to 1). Either winding is drawn; a triangle of no area covers
// nothing, and so does one with a corner that is not finite or lies more
// than 2^22 pixels out.
template <typename Plot>
void rasterTriangle(ScreenPoint p0, ScreenPoint p1, ScreenPoint p2, PixelRect clip, Plot&& plot) {
  using namespace raster_detail;
  if (!drawable(p0) || !drawable(p1) || !drawable(p2)) return;
  int64_t x[3] = {fixed(p0.x), fixed(p1.x), fixed(p2.x)};
  int64_t y[3] = {fixed(p0.y), fixed(p1.y), fixed(p2.y)};
  int64_t area = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
  if (area == 0) return;
  int order[3] = {0, 1, 2};
  if (area < 0) {  // turn it clockwise so that inside means all edges >= 0
    std::swap(order[1], order[2]);
    std::swap(x[1], x[2]);
    std::swap(y[1], y[2]);
    area = -area;
  }
  const int64_t minX = std::min({x[0], x[1], x[2]}), maxX = std::max({x[0], x[1], x[2]});
  const int64_t minY = std::min({y[0], y[1], y[2]}), maxY = std::max({y[0], y[1], y[2]});
  // Pixels whose centres (i + 0.5) * 256 lie in [min, max].
  auto firstPixel = [](int64_t v) { return (v - 128 + 255) >> kSubBits; };
  auto lastPixel = [](int64_t v) { return (v - 128) >> kSubBits; };
  const int64_t x0 = std::max<int64_t>(firstPixel(minX), clip.x);
  const int64_t x1 = std::min<int64_t>(lastPixel(maxX), int64_t{clip.x} + clip.width - 1);
  const int64_t y0 = std::max<int64_t>(firstPixel(minY), clip.y);
  const int64_t y1 = std::min<int64_t>(lastPixel(maxY), int64_t{clip.y} + clip.height - 1);
  if (x0 > x1 || y0 > y1) return;

  // Edge k runs from corner k+1 to corner k+2 and weighs corner k. Its
  // value at a point P is (B - A) x (P - A); a bias of 1 leaves points
  // exactly on an edge outside unless the edge is a top or a left one.
  int64_t stepX[3], stepY[3], rowStart[3], bias[3];
  const int64_t px = x0 * 256 + 128, py = y0 * 256 + 128;
  for (int k = 0; k < 3; ++k) {
    const int a = (k + 1) % 3, b = (k + 2) % 3;
    const int64_t dx = x[b] - x[a], dy = y[b] - y[a];
    const bool topLeft = (dy == 0 && dx > 0) || dy < 0;
    bias[k] = topLeft ? 0 : 1;
    stepX[k] = -dy * 256;
    stepY[k] = dx * 256;
    rowStart[k] = dx * (py - y[a]) - dy * (px - x[a]) - bias[k];
  }
  const double inverseArea = 1.0 / double(area);
  for (int64_t j = y0; j <= y1; ++j) {
    int64_t e[3] = {rowStart[0], rowStart[1], rowStart[2]};
    for (int64_t i = x0; i <= x1; ++i) {
      if ((e[0] | e[1] | e[2]) >= 0) {
        double w[3];
        for (int k = 0; k < 3; ++k) w[order[k]] = double(e[k] + bias[k]) * inverseArea;
        plot(int(i), int(j), w[0], w[1], w[2]);
      }
      for (int k = 0; k < 3; ++k) e[k] += stepX[k];
    }
    for (int k = 0; k < 3; ++k) rowStart[k] += stepY[k];
  }
}

// Calls plot(x, y) for the pixels of a one-pixel line from a to b (pixel
// coordinates as above), each once, the ends included; pixels outside
// `clip` are skipped.
template <typename Plot>
void rasterLine(ScreenPoint a, ScreenPoint b, PixelRect clip, Plot&& plot) {
  // Cut the segment to the clip rectangle (one pixel wider all round, so
  // the pixels it crosses are the same), so far ends cost nothing.
  if (!(std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y))) return;
  const double lo[2] = {double(clip.x) - 1, double(clip.y) - 1};
  const double hi[2] = {double(clip.x) + clip.width + 1, double(clip.y) + clip.height + 1};
  double t0 = 0, t1 = 1;
  const double start[2] = {a.x, a.y}, delta[2] = {b.x - a.x, b.y - a.y};
  for (int axis = 0; axis < 2; ++axis) {
    if (delta[axis] == 0) {
      if (start[axis] < lo[axis] || start[axis] > hi[axis]) return;
      continue;
    }
    double ta = (lo[axis] - start[axis]) / delta[axis], tb = (hi[axis] - start[axis]) / delta[axis];
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (t0 > t1) return;
  }
  if (t0 > 0) a = {start[0] + t0 * delta[0], start[1] + t0 * delta[1]};
  if (t1 < 1) b = {start[0] + t1 * delta[0], start[1] + t1 * delta[1]};
  // The cut ends lie inside the widened rectangle, but far ends (a texture
  // coordinate of 1e30 pixels) lose their low digits in the sum above, and
  // a walk to where rounding left them would take longer than any run may.
  // Held to the rectangle, the walk is at most its width plus its height.
  a = {std::clamp(a.x, lo[0], hi[0]), std::clamp(a.y, lo[1], hi[1])};
  b = {std::clamp(b.x, lo[0], hi[0]), std::clamp(b.y, lo[1], hi[1])};
  auto pixel = [](double v) { return int64_t(std::floor(v)); };
  int64_t x = pixel(a.x), y = pixel(a.y);
  const int64_t xEnd = pixel(b.x), yEnd = pixel(b.y);
  const int64_t dx = std::llabs(xEnd - x), dy = -std::llabs(yEnd - y);
  const int64_t sx = x < xEnd ? 1 : -1, sy = y < yEnd ? 1 : -1;
  int64_t error = dx + dy;
  for (;;) {
    if (x >= clip.x && x < int64_t{clip.x} + clip.width && y >= clip.y && y < int64_t{clip.y} + clip.height)
      plot(int(x), int(y));
    if (x == xEnd && y == yEnd) break;
    const int64_t twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x += sx;
    }
    if (twice <= dx) {
      error += dx;
      y += sy;
    }
  }
}
