// The readers' entry points: the one loader with a format and a choice of
// frames.
#include "formats/readers.h"

#include "formats/frame_loading.h"

using Name = const std::string&;
using Bytes = const unsigned char*;

int32_t readMd2Frame(Name name, int32_t frame, Model& m, std::string* r) {
  return readModelFile(kMd2Format, name, FrameChoice::one(frame), m, r);
}
int32_t readMdxFrame(Name name, int32_t frame, Model& m, std::string* r) {
  return readModelFile(kMdxFormat, name, FrameChoice::one(frame), m, r);
}
int32_t readMd2Frames(Name name, Model& m, std::string* r) { return readModelFile(kMd2Format, name, FrameChoice::every(), m, r); }
int32_t readMdxFrames(Name name, Model& m, std::string* r) { return readModelFile(kMdxFormat, name, FrameChoice::every(), m, r); }
int32_t readMd2FrameBytes(Bytes data, size_t size, int32_t frame, Model& m, std::string* r) {
  return readModelBytes(kMd2Format, data, size, FrameChoice::one(frame), m, r);
}
int32_t readMdxFrameBytes(Bytes data, size_t size, int32_t frame, Model& m, std::string* r) {
  return readModelBytes(kMdxFormat, data, size, FrameChoice::one(frame), m, r);
}
int32_t readMd2FramesBytes(Bytes data, size_t size, Model& m, std::string* r) {
  return readModelBytes(kMd2Format, data, size, FrameChoice::every(), m, r);
}
int32_t readMdxFramesBytes(Bytes data, size_t size, Model& m, std::string* r) {
  return readModelBytes(kMdxFormat, data, size, FrameChoice::every(), m, r);
}
