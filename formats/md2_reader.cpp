// The Md2 readers: the shared frame loading with the Md2 format.
#include "formats/md2_reader.h"

#include "formats/frame_loading.h"

// Binds the shared frame loading to the MD2 format; the four functions differ only in source, a
// named file or bytes in memory, and in choosing one frame or all. The frame number is passed on
// untested, and the loader's status is returned unchanged.
int32_t readMd2Frame(const std::string& name, int32_t frame, Model& model, std::string* reason) {
  return readModelFile(kMd2Format, name, FrameChoice::one(frame), model, reason);
}
int32_t readMd2FrameBytes(const unsigned char* data, size_t size, int32_t frame, Model& model, std::string* reason) {
  return readModelBytes(kMd2Format, data, size, FrameChoice::one(frame), model, reason);
}
int32_t readMd2Frames(const std::string& name, Model& model, std::string* reason) {
  return readModelFile(kMd2Format, name, FrameChoice::every(), model, reason);
}
int32_t readMd2FramesBytes(const unsigned char* data, size_t size, Model& model, std::string* reason) {
  return readModelBytes(kMd2Format, data, size, FrameChoice::every(), model, reason);
}
