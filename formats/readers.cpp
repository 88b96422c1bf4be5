// The readers' entry points: the one loader with a format and a choice of
// frames.
#include "formats/readers.h"

#include "formats/frame_loading.h"

using Name = const std::string&;
using Bytes = const unsigned char*;

// The eight plain entry points differ only in the format passed, in one frame or every frame, and
// in their source: those taking a name go through readModelFile, those taking bytes through
// parseModel. A rule for reading belongs in that shared loader, or the variants drift apart.
Result readMd2Frame(Name name, int32_t frame, Model& m) {
  return readModelFile(kMd2Format, name, FrameChoice::one(frame), m);
}
Result readMdxFrame(Name name, int32_t frame, Model& m) {
  return readModelFile(kMdxFormat, name, FrameChoice::one(frame), m);
}
Result readMd2Frames(Name name, Model& m) { return readModelFile(kMd2Format, name, FrameChoice::every(), m); }
Result readMdxFrames(Name name, Model& m) { return readModelFile(kMdxFormat, name, FrameChoice::every(), m); }
Result readMd2FrameBytes(Bytes data, size_t size, int32_t frame, Model& m) {
  return parseModel(kMd2Format, data, size, FrameChoice::one(frame), m);
}
Result readMdxFrameBytes(Bytes data, size_t size, int32_t frame, Model& m) {
  return parseModel(kMdxFormat, data, size, FrameChoice::one(frame), m);
}
Result readMd2FramesBytes(Bytes data, size_t size, Model& m) {
  return parseModel(kMd2Format, data, size, FrameChoice::every(), m);
}
Result readMdxFramesBytes(Bytes data, size_t size, Model& m) {
  return parseModel(kMdxFormat, data, size, FrameChoice::every(), m);
}
Result readExactFrames(Name name, Model& m) {
  // The length test comes first because name.size() - 4 is unsigned and would wrap for a shorter
  // name, making compare throw. The extension must be in one case throughout: "a.MDX" selects MDX,
  // "a.Mdx" falls to MD2.
  const bool mdx = name.size() >= 4 && (name.compare(name.size() - 4, 4, ".mdx") == 0 ||
                                        name.compare(name.size() - 4, 4, ".MDX") == 0);
  FrameChoice every = FrameChoice::every();
  every.exact = true;
  return readModelFile(mdx ? kMdxFormat : kMd2Format, name, every, m);
}
// Bytes carry no name to take a format from, so the caller chooses it with `mdx`.
Result readExactFramesBytes(Bytes data, size_t size, bool mdx, Model& m) {
  FrameChoice every = FrameChoice::every();
  every.exact = true;
  return parseModel(mdx ? kMdxFormat : kMd2Format, data, size, every, m);
}
