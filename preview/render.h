// The preview picture: four views of one frame in a two-by-two grid.
#pragma once
#include <string>

#include "preview/image.h"
#include "preview/view.h"

struct PreviewOptions {
  int width = 1024;
  int height = 768;
  bool wire = false;           // outline every visible triangle
  const Image* skin = nullptr;  // texture the faces with it when given
  std::string caption;          // written at the bottom of the perspective view
};

// The views, in their places in the grid: front (seen from +x, Quake's
// forward), side (from -y, the model's right), top (from +z) and a
// three-quarter perspective from the front right, above.
enum PreviewPanel { kFrontPanel = 0, kSidePanel = 1, kTopPanel = 2, kPerspectivePanel = 3 };

// Renders `view` into a width x height picture (each at least 32). The
// front, side and top views share one scale, the largest at which each
// holds the model's bounds; the perspective view is framed to them alone. A
// label along each view's top names it and its axes. Faces whose
// corners run clockwise on the screen are front faces, the faces Quake II
// draws (it culls the others: counter-clockwise on the screen); they are
// lit from over the viewer's shoulder through the frame's normal indices,
// as the engine lights them. Back faces are filled with kBackFaceColour.
Image renderPreview(const ModelView& view, const PreviewOptions& options);

// Panel `panel`'s whole rectangle, and the part of it the model is framed
// to, for a picture of width x height.
PixelRect previewPanelRect(int panel, int width, int height);
PixelRect previewFrameRect(int panel, int width, int height);

extern const Rgba kPreviewBackground;  // behind the model
extern const Rgba kBackFaceColour;
extern const Rgba kWireColour;   // the wire's lines
extern const Rgba kWireOutline;  // the dark pixels beside them
