// The MD2 frame reader: the header's ID and version, then the shared frame
// loading.
#include "formats/md2_reader.h"

#include "formats/frame_loading.h"
#include "formats/md2_layout.h"
#include "model/status.h"

namespace {

int32_t readMd2(ByteSource& source, FrameChoice frames, Model& model, std::string* reason) {
  unsigned char bytes[kMd2HeaderSize];
  if (!source.read(0, sizeof bytes, bytes, reason)) return kCannotOpen;
  const ByteReader h(bytes, sizeof bytes);
  if (h.i32(0) != kMd2Ident) {
    if (reason) *reason = "not an MD2 file";
    return kNotMd2;
  }
  if (h.i32(4) != kMd2Version) {
    if (reason) *reason = "unsupported MD2 version " + std::to_string(h.i32(4));
    return kBadMd2Version;
  }
  FrameLayout layout;
  layout.skinWidth = h.i32(8);
  layout.skinHeight = h.i32(12);
  layout.frameSize = h.i32(16);
  layout.numSkins = h.i32(20);
  layout.numVertices = h.i32(24);
  layout.numGlCmds = h.i32(36);
  layout.numFrames = h.i32(40);
  layout.ofsSkins = h.i32(44);
  layout.ofsFrames = h.i32(56);
  layout.ofsGlCmds = h.i32(60);
  return loadFrames(source, layout, GlListForm::kMd2, frames, model, reason);
}

}  // namespace

int32_t readMd2FrameBytes(const unsigned char* data, size_t size, int32_t frameNumber, Model& model,
                          std::string* reason) {
  MemorySource source(data, size);
  return readMd2(source, FrameChoice::one(frameNumber), model, reason);
}

int32_t readMd2Frame(const std::string& fileName, int32_t frameNumber, Model& model,
                     std::string* reason) {
  return readModelFile(fileName, FrameChoice::one(frameNumber), model, reason, readMd2);
}

int32_t readMd2FramesBytes(const unsigned char* data, size_t size, Model& model, std::string* reason) {
  MemorySource source(data, size);
  return readMd2(source, FrameChoice::every(), model, reason);
}

int32_t readMd2Frames(const std::string& fileName, Model& model, std::string* reason) {
  return readModelFile(fileName, FrameChoice::every(), model, reason, readMd2);
}
