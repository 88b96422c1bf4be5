// The README's pictures are the program's own: made again from the
// example, they have the committed pictures' size, coverage and colours
// (not their bytes, which follow the PNG encoder).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "preview/image.h"
#include "preview/picture_files.h"
#include "preview/render.h"
#include "preview/uv_layout.h"
#include "tests/test_support.h"

namespace {

// What is compared in a region: how many pixels are not the background,
// and their mean colour.
struct RegionSummary {
  long covered = 0;
  double mean[3] = {0, 0, 0};
};

RegionSummary summarise(const Image& image, const PixelRect& r, Rgba background) {
  RegionSummary s;
  for (int y = r.y; y < r.y + r.height; ++y) {
    for (int x = r.x; x < r.x + r.width; ++x) {
      const Rgba c = image.at(x, y);
      if (c == background) continue;
      ++s.covered;
      s.mean[0] += c.r, s.mean[1] += c.g, s.mean[2] += c.b;
    }
  }
  for (double& m : s.mean) m = s.covered ? m / double(s.covered) : 0;
  return s;
}

void expectAlike(const RegionSummary& made, const RegionSummary& committed, const std::string& what) {
  EXPECT_NEAR(double(committed.covered), double(made.covered), 0.01 * double(committed.covered) + 4) << what;
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(committed.mean[k], made.mean[k], 3.0) << what << " channel " << k;
}

// The README's command, from the top of the source tree.
TEST(DocsPictures, MadeAgainTheyMatchTheCommittedOnes) {
  if (!pngWritingBuiltIn() || !skinReadingBuiltIn()) GTEST_SKIP() << "built without pictures";
  ScopedTempDir dir;
  const ProgramResult r = runProgram({"--no-wait", "--preview", dir.file("cart-preview.png"), "--uv",
                                      dir.file("cart-uv.png"), "--scale", "4", "examples/cart.txt"},
                                     MD2SCRIPT_SOURCE_DIR);
  ASSERT_EQ(0, r.exitStatus) << r.err;
  EXPECT_EQ("", r.err);  // the skin beside the example is found and read
  const std::string remake =
      "if the pictures were meant to change, make them again with the README's command";

  for (const char* name : {"cart-preview.png", "cart-uv.png"}) {
    SCOPED_TRACE(name);
    Image made, committed;
    ASSERT_TRUE(decodeSkin(readFile(dir.file(name)), SkinType::kPng, made));
    ASSERT_TRUE(decodeSkin(readFile(std::string(MD2SCRIPT_SOURCE_DIR "/docs/images/") + name), SkinType::kPng, committed));
    ASSERT_EQ(committed.width, made.width);
    ASSERT_EQ(committed.height, made.height);
    if (std::string(name) == "cart-preview.png") {
      for (int panel = 0; panel < 4; ++panel) {
        const PixelRect frame = previewFrameRect(panel, made.width, made.height);
        expectAlike(summarise(made, frame, kPreviewBackground), summarise(committed, frame, kPreviewBackground),
                    "panel " + std::to_string(panel) + "; " + remake);
      }
    } else {
      // The edges, and the whole layout.
      long madeEdges = 0, committedEdges = 0;
      for (int y = 0; y < made.height; ++y) {
        for (int x = 0; x < made.width; ++x) {
          madeEdges += made.at(x, y) == kUvEdgeColour;
          committedEdges += committed.at(x, y) == kUvEdgeColour;
        }
      }
      EXPECT_GT(committedEdges, 1000);
      EXPECT_NEAR(double(committedEdges), double(madeEdges), 0.01 * double(committedEdges)) << remake;
      const PixelRect all{0, 0, made.width, made.height};
      expectAlike(summarise(made, all, kUvEdgeColour), summarise(committed, all, kUvEdgeColour), remake);
    }
  }
}

}  // namespace
