// Summarising a model file: header words, skins, frames with their decoded
// bounds, and the GL list's commands.
#include "check/model_info.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "formats/frame_record.h"
#include "formats/md2_layout.h"
#include "model/gl_commands.h"

namespace {

constexpr size_t kFrameNameBytes = 16;

bool inside(int64_t start, int64_t length, int64_t size) {
  return start >= 0 && length >= 0 && start <= size - length;
}

void readSkins(const unsigned char* data, int64_t size, ModelInfo& info) {
  const int32_t count = info.header[kNumSkins];
  for (int32_t i = 0; i < count; ++i) {
    const int64_t at = int64_t{info.header[kOfsSkins]} + int64_t{kMd2SkinRecordSize} * i;
    if (!inside(at, kMd2SkinRecordSize, size)) break;
    const char* name = reinterpret_cast<const char*>(data + at);
    info.skins.emplace_back(name, strnlen(name, kMd2SkinRecordSize));
  }
}

// The least and greatest decoded position on each axis of a frame's
// `count` vertex records at `vertices` (inside the file). A finite scale
// and translate decode bytes in their order (reversed for a negative
// scale), so the smallest and largest byte give the bounds; otherwise
// every vertex is decoded and compared in turn.
void frameBounds(const unsigned char* vertices, int64_t count, const float* scale, const float* translate,
                 std::array<float, 3>& low, std::array<float, 3>& high) {
  // All four bytes of each record, the normal's too, so that the loop
  // runs over whole records, which the compiler turns into wide steps.
  uint8_t least[4] = {255, 255, 255, 255}, most[4] = {0, 0, 0, 0};
  for (int64_t v = 0; v < count; ++v) {
    const unsigned char* record = vertices + kMd2VertexRecordSize * v;
    for (int a = 0; a < 4; ++a) {
      least[a] = record[a] < least[a] ? record[a] : least[a];
      most[a] = record[a] > most[a] ? record[a] : most[a];
    }
  }
  for (int a = 0; a < 3; ++a) {
    if (std::isfinite(scale[a]) && std::isfinite(translate[a])) {
      const float first = decodeCoordinate(least[a], scale[a], translate[a]), last = decodeCoordinate(most[a], scale[a], translate[a]);
      low[a] = std::min(first, last);
      high[a] = std::max(first, last);
      continue;
    }
    for (int64_t v = 0; v < count; ++v) {
      const float p = decodeCoordinate(vertices[kMd2VertexRecordSize * v + a], scale[a], translate[a]);
      low[a] = v == 0 ? p : std::min(low[a], p);
      high[a] = v == 0 ? p : std::max(high[a], p);
    }
  }
}

FrameSummary readFrame(const unsigned char* data, const ByteReader& bytes, int64_t number, int64_t at, int64_t numVertices) {
  FrameSummary frame;
  frame.number = number;
  frame.offset = at;
  for (int a = 0; a < 3; ++a) {
    frame.scale[a] = bytes.f32(static_cast<size_t>(at + 4 * a));
    frame.translate[a] = bytes.f32(static_cast<size_t>(at + 12 + 4 * a));
  }
  for (size_t k = 0; k < kFrameNameBytes; ++k) {
    const uint8_t c = bytes.u8(static_cast<size_t>(at + 24) + k);
    if (c == 0) break;
    frame.name += static_cast<char>(c);
  }
  std::array<float, 3> low{}, high{};
  frameBounds(data + at + kMd2FrameHeaderSize, numVertices, frame.scale, frame.translate, low, high);
  if (numVertices > 0) {
    frame.boundsMin = low;
    frame.boundsMax = high;
  }
  return frame;
}

void readFrames(const unsigned char* data, int64_t size, ModelInfo& info) {
  const ByteReader bytes(data, static_cast<size_t>(size));
  const int64_t numVertices = std::max(info.header[kNumVertices], 0);
  const int64_t record = kMd2FrameHeaderSize + int64_t{kMd2VertexRecordSize} * numVertices;
  const int64_t frameSize = info.header[kFrameSize];
  // Frames closer together than a record overlap: the first alone stands
  // for them, which keeps the walk to the file's size.
  const int64_t count = std::max(info.header[kNumFrames], 0);
  const int64_t shown = frameSize >= record ? count : std::min<int64_t>(count, 1);
  for (int64_t n = 0; n < shown; ++n) {
    const int64_t at = int64_t{info.header[kOfsFrames]} + n * frameSize;
    if (!inside(at, record, size)) break;
    info.frames.push_back(readFrame(data, bytes, n, at, numVertices));
  }
}

void readGlList(const unsigned char* data, int64_t size, ModelInfo& info) {
  const int64_t start = info.header[kOfsGlCmds];
  int64_t words = std::max(info.header[kNumGlCmds], 0);
  if (words == 0) return;
  if (start < 0 || start > size) {
    info.glListInside = false;
    return;
  }
  if (words > (size - start) / 4) {
    info.glListInside = false;
    words = (size - start) / 4;
  }
  const std::vector<uint32_t> list = readWords(data, start, words);
  GlCommandWalker walk(list.data(), list.size(), info.header.format == ModelFormat::kMdx ? 1 : 0);
  for (GlCommand c; walk.next(c);) {
    ++(c.fan() ? info.fans : info.strips);
    info.corners += static_cast<int64_t>(c.corners);
  }
  info.glListEnd = walk.end();
}

}  // namespace

ModelInfo describeModel(const unsigned char* data, size_t size) {
  ModelInfo info;
  info.fileSize = static_cast<int64_t>(size);
  if (!readModelHeader(data, size, info.header)) {
    info.problem = info.header.size == 0 ? "not an MD2 or MDX file"
                                         : std::string("file ends inside its ") + identText(info.header.format) +
                                               " header";
    return info;
  }
  info.known = true;
  readSkins(data, info.fileSize, info);
  readFrames(data, info.fileSize, info);
  readGlList(data, info.fileSize, info);
  return info;
}
