// The skin layout: where every triangle's texture pixels fall on the skin.
#pragma once
#include <string>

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

struct UvLayoutResult {
  Image image;
  int cornersOutside = 0;    // texture coordinates off the skin, each marked
  int overlappingPixels = 0;  // skin pixels under more than one triangle
};

// Draws the layout at skinWidth x skinHeight pixels times the scale: the
// skin (or a checkerboard), a tint where triangles overlap, every
// triangle's edges, and a cross at the skin's border towards each texture
// coordinate that lies outside it. A texture coordinate (s, t) in skin
// pixels lies at picture pixel (floor(s * scale), floor(t * scale)).
// Fails with kCorruptFile and the reason when the skin size is 0, the
// scale is out of range or the picture would be too large.
Result renderUvLayout(const ModelView& view, const UvOptions& options, UvLayoutResult& result);

extern const Rgba kUvEdgeColour;
extern const Rgba kUvOutsideColour;
