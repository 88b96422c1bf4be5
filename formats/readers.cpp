// The readers' entry points: the one loader with a format and a choice of
// frames.
#include "formats/readers.h"

#include "formats/frame_loading.h"

using Name = const std::string&;
using Bytes = const unsigned char*;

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
