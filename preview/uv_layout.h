// The skin layout: where every triangle's texture pixels fall on the skin.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "platform/status.h"
#include "preview/image.h"
#include "preview/view.h"

struct UvOptions {
  int scale = 1;                // picture pixels per skin pixel, 1 to kMaxUvScale
  const Image* skin = nullptr;  // drawn underneath when given
};

constexpr int kMaxUvScale = 64;
constexpr int kMaxUvSide = 16384;           // pixels along either side
constexpr int64_t kMaxUvPixels = int64_t{1} << 26;  // and in all

// A texture coordinate off the skin: which triangle's corner, and where.
struct UvPointOutside {
  size_t triangle = 0;
  int corner = 0;
  float s = 0, t = 0;
};

struct UvLayoutResult {
  Image image;
  int cornersOutside = 0;    // texture coordinates off the skin, each marked
  std::vector<UvPointOutside> firstOutside;  // the first kListedOutside of them
  int overlappingPixels = 0;  // skin pixels under more than one triangle
};

constexpr size_t kListedOutside = 5;

// The least whole scale that makes the longer side of the layout at least
// kUvDefaultSide pixels (1 for a skin as large, kMaxUvScale at most).
constexpr int kUvDefaultSide = 1024;
int defaultUvScale(int skinWidth, int skinHeight);

// Draws the layout at skinWidth x skinHeight pixels times the scale: the
// skin (or a checkerboard), a tint where triangles overlap, every
// triangle's edges (light with a dark edge, seen on any skin), and a large
// ringed cross at the skin's border towards each texture coordinate that
// lies outside it. A texture coordinate (s, t) in skin
// pixels lies at picture pixel (floor(s * scale), floor(t * scale)).
// Fails with kCorruptFile and the reason when the skin size is 0, the
// scale is out of range or the picture would be too large.
Result renderUvLayout(const ModelView& view, const UvOptions& options, UvLayoutResult& result);

extern const Rgba kUvEdgeColour;     // the edges' lines
extern const Rgba kUvEdgeOutline;    // the dark pixels beside them
extern const Rgba kUvOutsideColour;  // the marks of corners off the skin
