// The Mdx readers: the shared frame loading with the Mdx format.
#include "formats/mdx_reader.h"

#include "formats/frame_loading.h"

// The frame number is handed on as given; its range is not checked here.
int32_t readMdxFrame(const std::string& name, int32_t frame, Model& model, std::string* reason) {
  return readModelFile(kMdxFormat, name, FrameChoice::one(frame), model, reason);
}
int32_t readMdxFrameBytes(const unsigned char* data, size_t size, int32_t frame, Model& model, std::string* reason) {
  return readModelBytes(kMdxFormat, data, size, FrameChoice::one(frame), model, reason);
}
// Loads all frames into `model`, using the same loader and format as the single-frame call.
int32_t readMdxFrames(const std::string& name, Model& model, std::string* reason) {
  return readModelFile(kMdxFormat, name, FrameChoice::every(), model, reason);
}
// A file without frames is refused with kFrameOutOfRange rather than giving an empty model.
int32_t readMdxFramesBytes(const unsigned char* data, size_t size, Model& model, std::string* reason) {
  return readModelBytes(kMdxFormat, data, size, FrameChoice::every(), model, reason);
}
