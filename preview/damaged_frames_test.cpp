// Frames of damaged and hostile model files, as the readers accept them,
// through the preview and the skin layout: every one is drawn (or its
// layout refused with a reason) without a fault the sanitizers would see.
#include <gtest/gtest.h>


#include "formats/readers.h"
#include "preview/render.h"
#include "preview/uv_layout.h"
#include "tests/model_files.h"

namespace {

// Positions near the ends of a float's range, texture coordinates far off
// the skin, a fan and a strip. (The readers refuse values that are not
// finite.)
ModelFixture hostileFrames() {
  ModelFixture f = workedExample();
  f.frames.push_back(f.frames[0]);
  f.frames[1].scale[0] = 1.3e36f;  // up to 3.3e38
  f.frames[1].translate[1] = -3e38f;
  f.frames[1].scale[2] = 1e-38f;  // a frame flat in z
  f.commands.push_back({false, {{1e30f, -1e30f, 2}, {1e-30f, 0.5f, 1}, {1, 1, 0}, {-3e38f, 3e38f, 2}}});
  return f;
}

int drawAll(const std::string& bytes, bool mdx) {
  int drawn = 0;
  Image skin(4, 4, {200, 100, 50, 255});
  for (int frame : {0, 1}) {
    Model model;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const int32_t status = (mdx ? readMdxFrameBytes(data, bytes.size(), frame, model)
                                : readMd2FrameBytes(data, bytes.size(), frame, model)).status;
    if (status != 0) continue;
    const ModelView view = viewOfModel(model);
    PreviewOptions preview;
    preview.width = 96, preview.height = 64;
    preview.wire = true;
    preview.skin = &skin;
    const Image picture = renderPreview(view, preview);
    EXPECT_EQ(96, picture.width);
    UvOptions uv;
    uv.skin = &skin;
    UvLayoutResult layout;
    const Result layoutDrawn = renderUvLayout(view, uv, layout);
    if (layoutDrawn) {
      EXPECT_EQ(view.skinWidth, layout.image.width);
    } else {
      EXPECT_FALSE(layoutDrawn.reason.empty());
    }
    ++drawn;
  }
  return drawn;
}

TEST(DamagedFrames, AreDrawnWithoutFaults) {
  for (bool mdx : {false, true}) {
    SCOPED_TRACE(mdx ? "MDX" : "MD2");
    const ModelFixture fixture = hostileFrames();
    const std::string good = mdx ? mdxFile(fixture) : md2File(fixture);
    EXPECT_EQ(2, drawAll(good, mdx));
    int drawn = 0;
    for (const std::string& copy : damagedCopies(good, 2, mdx ? 22 : 16)) drawn += drawAll(copy, mdx);
    EXPECT_GT(drawn, 100);  // the readers accept many of them
  }
}

}  // namespace
