// Times the pictures of one model frame: the rendering of a preview and a
// skin layout against the PNG encoding of each (and the skin's decoding),
// each the median of many rounds.
//
//   md2script_picturebench MODEL.md2 [SKIN] [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "formats/readers.h"
#include "preview/picture_files.h"
#include "preview/render.h"
#include "preview/skin_files.h"
#include "preview/uv_layout.h"

namespace {

// Calls `work` `rounds` times, sorts the timings and takes the one at index size / 2: the middle
// one of 51 is index 25, and an even number of rounds gives the upper of the two middle ones.
// `rounds` must be at least 1, or there is no element to take. Whatever `work` stores through its
// captures stays as the last round left it.
double medianMilliseconds(int rounds, const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) {
    // The steady clock never runs backwards, so a change of the system time can't spoil a round.
    const auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s MODEL.md2 [SKIN] [ROUNDS]\n", argv[0]);
    return 2;
  }
  // atoi gives 0 for text that isn't a number, which is lifted to 1 round to keep the median
  // defined.
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 51;
  Model model;
  std::string reason;
  const Result read = readMd2Frame(argv[1], 0, model);
  if (!read) {
    std::fprintf(stderr, "%s: %s\n", argv[1], read.message().c_str());
    return 1;
  }
  const ModelView view = viewOfModel(model);
  std::printf("%s: %zu vertices, %zu triangles, skin %d x %d\n", argv[1], view.positions.size(),
              view.triangles.size(), view.skinWidth, view.skinHeight);

  Image skin;
  const Image* skinUsed = nullptr;
  if (argc > 2) {
    // The time covers reading the file as well as decoding it, since each round starts again from
    // the path.
    double decode = medianMilliseconds(rounds, [&] {
      const Result read = readSkinImage(argv[2], skin);
      if (!read) std::fprintf(stderr, "%s: %s\n", argv[2], read.message().c_str());
    });
    // A skin that can't be read doesn't end the run: while `skin` is empty, `skinUsed` stays null
    // and the pictures are timed without one.
    if (!skin.empty()) {
      skinUsed = &skin;
      std::printf("skin read and decoded (%d x %d): %.3f ms\n", skin.width, skin.height, decode);
    }
  }

  PreviewOptions preview;
  preview.skin = skinUsed;
  Image picture;
  std::string bytes;
  // Must run before the encoding below, which takes the picture the last round left here.
  const double render = medianMilliseconds(rounds, [&] { picture = renderPreview(view, preview); });
  const double encode = medianMilliseconds(rounds, [&] { (void)encodePng(picture, bytes); });
  std::printf("preview %d x %d: render %.3f ms, PNG encoding %.3f ms (%zu bytes), render/encode %.2f\n",
              picture.width, picture.height, render, encode, bytes.size(), render / encode);
  preview.wire = true;
  const double wire = medianMilliseconds(rounds, [&] { picture = renderPreview(view, preview); });
  std::printf("preview with --wire: render %.3f ms\n", wire);

  // `uv` and `layout` are new for each scale. Drawing comes first because it fills the
  // `layout.image` that is then encoded.
  for (int scale : {1, 4}) {
    UvOptions uv;
    uv.skin = skinUsed;
    uv.scale = scale;
    UvLayoutResult layout;
    const double draw = medianMilliseconds(rounds, [&] { (void)renderUvLayout(view, uv, layout); });
    const double png = medianMilliseconds(rounds, [&] { (void)encodePng(layout.image, bytes); });
    std::printf("layout %d x %d (--scale %d): render %.3f ms, PNG encoding %.3f ms (%zu bytes), render/encode %.2f\n",
                layout.image.width, layout.image.height, scale, draw, png, bytes.size(), draw / png);
  }
  return 0;
}
