// The preview renderer: per view, project the frame, frame it to its
// bounds, fill the triangles through a depth buffer and label the view.
#include "preview/render.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "formats/normal_table.h"
#include "preview/font.h"
#include "preview/raster.h"

const Rgba kPreviewBackground{38, 42, 50, 255};
const Rgba kBackFaceColour{220, 40, 170, 255};
const Rgba kWireColour{245, 245, 235, 255};
const Rgba kWireOutline{10, 10, 10, 255};

namespace {

const Rgba kPanelBorder{20, 22, 26, 255};
const Rgba kLabelColour{235, 235, 235, 255};
const Rgba kUntexturedColour{205, 200, 190, 255};

constexpr int kLabelBand = 14;  // pixels above the frame for the label
constexpr int kMargin = 8;

using Vec3 = std::array<double, 3>;

double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 normalised(Vec3 v) {
  const double length = std::sqrt(dot(v, v));
  return {v[0] / length, v[1] / length, v[2] / length};
}

// A view's axes in model space; right x up = toward, so the projection
// keeps the winding a viewer at `toward` sees.
struct Camera {
  Vec3 right, up, toward;
  bool perspective = false;
  const char* label;
};

Camera cameraOf(int panel) {
  switch (panel) {
    case kFrontPanel:
      return {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}, false, "FRONT, FROM +X   RIGHT +Y, UP +Z"};
    case kSidePanel:
      return {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}, false, "SIDE, FROM -Y   RIGHT +X, UP +Z"};
    case kTopPanel:
      return {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, false, "TOP, FROM +Z   RIGHT +X, UP +Y"};
    default: {
      const Vec3 toward = normalised({1, -1, 0.8});
      const Vec3 right = normalised({-toward[1], toward[0], 0});  // (0, 0, 1) x toward
      const Vec3 up = {toward[1] * right[2] - toward[2] * right[1], toward[2] * right[0] - toward[0] * right[2],
                       toward[0] * right[1] - toward[1] * right[0]};  // toward x right
      return {right, up, toward, true, "3/4 PERSPECTIVE, FROM +X -Y +Z"};
    }
  }
}

// A corner after projection: its pixel, 1/w for perspective-correct
// interpolation (1 in the orthographic views) and a depth that grows away
// from the viewer and is linear on the screen.
struct Projected {
  ScreenPoint point;
  double q = 1;
  double depth = 0;
  bool valid = false;
};

bool finite3(const std::array<float, 3>& p) {
  return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

// The box of the model's finite positions; (0, 0, 0) both ends when none is.
struct Box {
  Vec3 lo{0, 0, 0}, hi{0, 0, 0};
};

Box boxOf(const ModelView& view) {
  Box box;
  bool any = false;
  for (const auto& p : view.positions) {
    if (!finite3(p)) continue;
    for (int a = 0; a < 3; ++a) {
      box.lo[a] = any ? std::min(box.lo[a], double(p[a])) : p[a];
      box.hi[a] = any ? std::max(box.hi[a], double(p[a])) : p[a];
    }
    any = true;
  }
  return box;
}

// A view's corners in the camera's own units (x right, y up, from the
// box's centre), and their bounds.
struct ViewCorners {
  std::vector<Projected> corners;
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
};

ViewCorners cameraCorners(const ModelView& view, const Camera& camera, const Box& box) {
  ViewCorners out;
  out.corners.resize(view.positions.size());
  const Vec3 centre{(box.lo[0] + box.hi[0]) / 2, (box.lo[1] + box.hi[1]) / 2, (box.lo[2] + box.hi[2]) / 2};
  const Vec3 half{(box.hi[0] - box.lo[0]) / 2, (box.hi[1] - box.lo[1]) / 2, (box.hi[2] - box.lo[2]) / 2};
  double radius = std::sqrt(dot(half, half));
  if (!(radius > 0) || !std::isfinite(radius)) radius = 1;
  const double distance = 3 * radius;  // from the centre; every corner is in front
  bool first = true;
  for (size_t i = 0; i < view.positions.size(); ++i) {
    if (!finite3(view.positions[i])) continue;
    const Vec3 r{view.positions[i][0] - centre[0], view.positions[i][1] - centre[1],
                 view.positions[i][2] - centre[2]};
    Projected& p = out.corners[i];
    double x = dot(r, camera.right), y = dot(r, camera.up), z = dot(r, camera.toward);
    if (camera.perspective) {
      p.q = 1 / (distance - z);
      x *= p.q;
      y *= p.q;
      p.depth = -p.q;
    } else {
      p.depth = -z;
    }
    p.point = {x, y};
    p.valid = std::isfinite(x) && std::isfinite(y) && std::isfinite(p.depth);
    if (!p.valid) continue;
    out.minX = first ? x : std::min(out.minX, x);
    out.maxX = first ? x : std::max(out.maxX, x);
    out.minY = first ? y : std::min(out.minY, y);
    out.maxY = first ? y : std::max(out.maxY, y);
    first = false;
  }
  return out;
}

// The scale that fits the corners' bounds to `frame`.
double fitScale(const ViewCorners& view, const PixelRect& frame) {
  const double spanX = view.maxX - view.minX, spanY = view.maxY - view.minY;
  double scale = 1;
  if (spanX > 0 && spanY > 0) {
    scale = std::min(frame.width / spanX, frame.height / spanY);
  } else if (spanX > 0) {
    scale = frame.width / spanX;
  } else if (spanY > 0) {
    scale = frame.height / spanY;
  }
  return std::isfinite(scale) && scale > 0 ? scale : 1;
}

// The corners at `scale` pixels a unit, centred on `frame`, y turned down.
std::vector<Projected> placeOnFrame(ViewCorners view, double scale, const PixelRect& frame) {
  const double midX = (view.minX + view.maxX) / 2, midY = (view.minY + view.maxY) / 2;
  const double frameX = frame.x + frame.width / 2.0, frameY = frame.y + frame.height / 2.0;
  for (Projected& p : view.corners) {
    if (!p.valid) continue;
    p.point = {frameX + (p.point.x - midX) * scale, frameY - (p.point.y - midY) * scale};
  }
  return std::move(view.corners);
}

Rgba scaled(Rgba c, double f) {
  auto channel = [f](uint8_t v) { return uint8_t(std::min(v * f + 0.5, 255.0)); };
  return {channel(c.r), channel(c.g), channel(c.b), 255};
}

// Brightness of a corner whose normal has table index `index`: ambient
// plus diffuse light. An index past the table gets the ambient alone.
double cornerLight(uint8_t index, const Vec3& light) {
  constexpr double kAmbient = 0.45, kDiffuse = 0.75;
  if (index >= kNumNormals) return kAmbient;
  const Vec3 n{kNormalTable[index][0], kNormalTable[index][1], kNormalTable[index][2]};
  return kAmbient + kDiffuse * std::max(0.0, dot(n, light));
}

// Each corner's brightness, lit from over the viewer's left shoulder.
std::vector<double> cornerBrightness(const ModelView& view, const Camera& camera) {
  const Vec3 lightView = normalised({-0.35, 0.5, 0.8});
  Vec3 light{};
  for (int a = 0; a < 3; ++a)
    light[a] = lightView[0] * camera.right[a] + lightView[1] * camera.up[a] + lightView[2] * camera.toward[a];
  std::vector<double> brightness(view.positions.size());
  for (size_t i = 0; i < view.positions.size(); ++i)
    brightness[i] = cornerLight(i < view.normalIndices.size() ? view.normalIndices[i] : kNumNormals, light);
  return brightness;
}

// The skin pixel of texture coordinate (s, t); the skin repeats, as the
// engine's textures do.
Rgba texel(const Image& skin, double s, double t, double skinW, double skinH) {
  auto wrap = [](double v, double size, int pixels) {
    const double f = std::floor(v / size * pixels);
    if (!(std::fabs(f) < 9e15)) return 0;
    const int64_t wrapped = int64_t(f) % pixels;
    return int(wrapped < 0 ? wrapped + pixels : wrapped);
  };
  return skin.at(wrap(s, skinW, skin.width), wrap(t, skinH, skin.height));
}

// A panel's depth buffer and, for --wire, which triangle owns each pixel.
struct PanelBuffers {
  PixelRect rect;
  std::vector<double> depth;
  std::vector<int32_t> owner;
  size_t at(int x, int y) const { return size_t(y - rect.y) * size_t(rect.width) + size_t(x - rect.x); }
};

// Fills the triangles through the depth buffer: front faces lit (and
// textured), back faces in kBackFaceColour.
void fillTriangles(const ModelView& view, const PreviewOptions& options, const std::vector<Projected>& corners,
                   const std::vector<double>& brightness, const PixelRect& frame, PanelBuffers& buffers,
                   Image& image) {
  // A back face in the plane of a front face is behind it: its depth is
  // pushed away by a sliver of the depth range. Faces in one plane that
  // overlap (a wheel on a body's side) would take pixels from each other by
  // the last bits of their depths: the one drawn first keeps them.
  double nearest = std::numeric_limits<double>::infinity(), farthest = -nearest;
  for (const Projected& p : corners) {
    if (!p.valid) continue;
    nearest = std::min(nearest, p.depth);
    farthest = std::max(farthest, p.depth);
  }
  const double range = farthest > nearest ? farthest - nearest : 1e-5;
  const double backBias = range * 1e-4, tie = range * 1e-7;
  const Image* skin = options.skin && !options.skin->empty() ? options.skin : nullptr;
  const double skinW = view.skinWidth > 0 ? view.skinWidth : (skin ? skin->width : 1);
  const double skinH = view.skinHeight > 0 ? view.skinHeight : (skin ? skin->height : 1);
  for (size_t t = 0; t < view.triangles.size(); ++t) {
    const ViewTriangle& tri = view.triangles[t];
    const Projected* k[3] = {&corners[tri.vertex[0]], &corners[tri.vertex[1]], &corners[tri.vertex[2]]};
    if (!k[0]->valid || !k[1]->valid || !k[2]->valid) continue;
    const bool front = screenArea(k[0]->point, k[1]->point, k[2]->point) > 0;
    const double light3[3] = {brightness[tri.vertex[0]], brightness[tri.vertex[1]], brightness[tri.vertex[2]]};
    rasterTriangle(k[0]->point, k[1]->point, k[2]->point, frame, [&](int x, int y, double w0, double w1, double w2) {
      const double z = w0 * k[0]->depth + w1 * k[1]->depth + w2 * k[2]->depth + (front ? 0 : backBias);
      const size_t at = buffers.at(x, y);
      if (!(z < buffers.depth[at] - tie)) return;
      buffers.depth[at] = z;
      if (!buffers.owner.empty()) buffers.owner[at] = int32_t(t);
      if (!front) return image.set(x, y, kBackFaceColour);
      // Perspective-correct weights (the same weights when q is 1).
      double p[3] = {w0 * k[0]->q, w1 * k[1]->q, w2 * k[2]->q};
      const double sum = p[0] + p[1] + p[2];
      for (double& v : p) v /= sum;
      const double shade = p[0] * light3[0] + p[1] * light3[1] + p[2] * light3[2];
      const Rgba base = skin ? texel(*skin, p[0] * tri.s[0] + p[1] * tri.s[1] + p[2] * tri.s[2],
                                     p[0] * tri.t[0] + p[1] * tri.t[1] + p[2] * tri.t[2], skinW, skinH)
                             : kUntexturedColour;
      image.set(x, y, scaled(base, shade));
    });
  }
}

// The wire: a covered pixel beside a pixel of another triangle or of the
// background is an edge, drawn light; the pixels beside the edges that are
// none are drawn dark, so the lines show on any skin.
void drawWire(const PanelBuffers& buffers, const PixelRect& frame, Image& image) {
  auto owner = [&](int x, int y) {
    return x < frame.x || y < frame.y || x >= frame.x + frame.width || y >= frame.y + frame.height
               ? -1
               : buffers.owner[buffers.at(x, y)];
  };
  const std::pair<int, int> sides[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  std::vector<uint8_t> edge(buffers.owner.size(), 0);
  for (int y = frame.y; y < frame.y + frame.height; ++y) {
    for (int x = frame.x; x < frame.x + frame.width; ++x) {
      const int32_t id = owner(x, y);
      if (id < 0) continue;
      for (const auto& [dx, dy] : sides) edge[buffers.at(x, y)] |= owner(x + dx, y + dy) != id;
    }
  }
  for (int y = frame.y; y < frame.y + frame.height; ++y) {
    for (int x = frame.x; x < frame.x + frame.width; ++x) {
      if (!edge[buffers.at(x, y)]) continue;
      image.set(x, y, kWireColour);
      for (const auto& [dx, dy] : sides) {
        const int nx = x + dx, ny = y + dy;
        if (nx >= frame.x && ny >= frame.y && nx < frame.x + frame.width && ny < frame.y + frame.height &&
            !edge[buffers.at(nx, ny)])
          image.set(nx, ny, kWireOutline);
      }
    }
  }
}

void renderPanel(const ModelView& view, const PreviewOptions& options, int panel,
                 const std::vector<Projected>& corners, Image& image) {
  const PixelRect rect = previewPanelRect(panel, image.width, image.height);
  const PixelRect frame = previewFrameRect(panel, image.width, image.height);
  const Camera camera = cameraOf(panel);
  PanelBuffers buffers;
  buffers.rect = rect;
  buffers.depth.assign(size_t(rect.width) * size_t(rect.height), std::numeric_limits<double>::infinity());
  if (options.wire) buffers.owner.assign(buffers.depth.size(), -1);
  fillTriangles(view, options, corners, cornerBrightness(view, camera), frame, buffers, image);
  if (options.wire) drawWire(buffers, frame, image);
  drawText(image, rect.x + 4, rect.y + 4, camera.label, kLabelColour, rect);
  if (panel == kPerspectivePanel && !options.caption.empty())
    drawText(image, rect.x + 4, rect.y + rect.height - kGlyphHeight - 5, options.caption, kLabelColour, rect);
  // A one-pixel border on the right and bottom separates the views.
  for (int y = rect.y; y < rect.y + rect.height; ++y) image.set(rect.x + rect.width - 1, y, kPanelBorder);
  for (int x = rect.x; x < rect.x + rect.width; ++x) image.set(x, rect.y + rect.height - 1, kPanelBorder);
}

}  // namespace

PixelRect previewPanelRect(int panel, int width, int height) {
  const int column = panel % 2, row = panel / 2;
  const int x0 = column * (width / 2), x1 = column ? width : width / 2;
  const int y0 = row * (height / 2), y1 = row ? height : height / 2;
  return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect previewFrameRect(int panel, int width, int height) {
  const PixelRect r = previewPanelRect(panel, width, height);
  return {r.x + kMargin, r.y + kLabelBand + kMargin / 2, std::max(1, r.width - 2 * kMargin),
          std::max(1, r.height - kLabelBand - kMargin / 2 - kMargin)};
}

Image renderPreview(const ModelView& view, const PreviewOptions& options) {
  const int width = std::max(options.width, 32), height = std::max(options.height, 32);
  Image image(width, height, kPreviewBackground);
  const Box box = boxOf(view);
  ViewCorners corners[4];
  // The front, side and top views share the largest scale at which each
  // holds the model, so its proportions compare between them; the
  // perspective view is framed alone.
  double shared = std::numeric_limits<double>::infinity();
  for (int panel = 0; panel < 4; ++panel) {
    corners[panel] = cameraCorners(view, cameraOf(panel), box);
    if (panel != kPerspectivePanel)
      shared = std::min(shared, fitScale(corners[panel], previewFrameRect(panel, width, height)));
  }
  for (int panel = 0; panel < 4; ++panel) {
    const PixelRect frame = previewFrameRect(panel, width, height);
    const double scale = panel == kPerspectivePanel ? fitScale(corners[panel], frame) : shared;
    renderPanel(view, options, panel, placeOnFrame(std::move(corners[panel]), scale, frame), image);
  }
  return image;
}
