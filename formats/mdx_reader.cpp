// The MDX frame reader: its larger header, then the shared frame loading
// with the GL command list turned into the MD2 form.
#include "formats/mdx_reader.h"

#include "formats/frame_loading.h"
#include "formats/md2_layout.h"
#include "model/status.h"

namespace {

int32_t readMdx(ByteSource& source, FrameChoice frames, Model& model, std::string* reason) {
  unsigned char bytes[kMdxHeaderSize];
  if (!source.read(0, sizeof bytes, bytes, reason)) return kCannotOpen;
  const ByteReader h(bytes, sizeof bytes);
  if (h.i32(0) != kMdxIdent) {
    if (reason) *reason = "not an MDX file";
    return kNotMdx;
  }
  if (h.i32(4) != kMdxVersion) {
    if (reason) *reason = "unsupported MDX version " + std::to_string(h.i32(4));
    return kBadMdxVersion;
  }
  // Words of the header by index; the others are not used.
  auto word = [&h](int index) { return h.i32(4 * static_cast<size_t>(index)); };
  FrameLayout layout;
  layout.skinWidth = word(2);
  layout.skinHeight = word(3);
  layout.frameSize = word(4);
  layout.numSkins = word(5);
  layout.numVertices = word(6);
  layout.numGlCmds = word(8);
  layout.numFrames = word(9);
  layout.ofsSkins = word(13);
  layout.ofsFrames = word(15);
  layout.ofsGlCmds = word(16);
  return loadFrames(source, layout, GlListForm::kMdx, frames, model, reason);
}

}  // namespace

int32_t readMdxFrameBytes(const unsigned char* data, size_t size, int32_t frameNumber, Model& model,
                          std::string* reason) {
  MemorySource source(data, size);
  return readMdx(source, FrameChoice::one(frameNumber), model, reason);
}

int32_t readMdxFrame(const std::string& fileName, int32_t frameNumber, Model& model,
                     std::string* reason) {
  return readModelFile(fileName, FrameChoice::one(frameNumber), model, reason, readMdx);
}

int32_t readMdxFramesBytes(const unsigned char* data, size_t size, Model& model, std::string* reason) {
  MemorySource source(data, size);
  return readMdx(source, FrameChoice::every(), model, reason);
}

int32_t readMdxFrames(const std::string& fileName, Model& model, std::string* reason) {
  return readModelFile(fileName, FrameChoice::every(), model, reason, readMdx);
}
