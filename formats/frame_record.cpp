// The frame record codec: positions on a frame's 256-step grid and back.
#include "formats/frame_record.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

void storeFloat(unsigned char* at, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>((bits >> (8 * i)) & 0xFF);
}

}  // namespace

int64_t roundToInteger(long double value) {
  // Below 2^53 the rounded value converts exactly through double, whose
  // conversion to an integer needs no change of the x87 rounding mode.
  if (std::fabs(value) < 0x1p53L) return static_cast<int64_t>(static_cast<double>(std::rint(value)));
  if (!(std::fabs(value) < 9.2e18L)) return 0;
  // rint rounds as nearbyint does in the default mode (nearest, ties to
  // even) and compiles to one instruction; nearbyint saves and restores the
  // floating-point environment around it on every call.
  return static_cast<int64_t>(std::rint(value));
}

uint8_t encodeCoordinate(float p, float boundsMin, float extent) {
  if (extent == 0) return 0;
  long double value = (static_cast<long double>(p) - boundsMin) / static_cast<long double>(extent) * 255;
  return static_cast<uint8_t>(roundToInteger(value) & 0xFF);
}

Result decodeFrameRecord(const unsigned char* record, size_t vertexCount, bool named, Frame& frame) {
  const ByteReader head(record, kMd2FrameHeaderSize);
  for (int a = 0; a < 3; ++a) {
    frame.scale[a] = head.f32(4 * a);
    frame.translate[a] = head.f32(12 + 4 * a);
  }
  if (named) {
    const char* field = reinterpret_cast<const char*>(record + kFrameNameOffset);
    size_t length = 0;
    while (length < kFrameNameSize && field[length] != 0) ++length;
    frame.name = std::string(field, length);
  }
  frame.vertices.resize(vertexCount);
  const unsigned char* packed = record + kMd2FrameHeaderSize;
  for (size_t i = 0; i < vertexCount; ++i, packed += kMd2VertexRecordSize) {
    float decoded[3];
    for (int a = 0; a < 3; ++a) {
      decoded[a] = decodeCoordinate(packed[a], frame.scale[a], frame.translate[a]);
      if (!std::isfinite(decoded[a])) {
        return failure(kCorruptFile, "decodes vertex " + std::to_string(i) +
                                         " to a position that is not finite (corrupt scale or translate)");
      }
    }
    ModelVertex& v = frame.vertices[i];
    v.x = decoded[0], v.y = decoded[1], v.z = decoded[2];
    // Kept as stored, even past the 162-entry table: the script writer has
    // no use for it, but a picture of the frame is lit by it and a check of
    // the file reports an index the table lacks.
    v.normalIndex = packed[3];
  }
  setBounds(frame);
  return success();
}

void encodeFrameRecord(const Frame& frame, unsigned char* out) {
  const bool onGrid = frame.gridBytes.size() == 3 * frame.vertices.size() && !frame.gridBytes.empty();
  for (int a = 0; a < 3; ++a) {
    storeFloat(out + 4 * a, onGrid ? frame.scale[a] : static_cast<float>(static_cast<double>(frame.extent[a]) / 255.0));
  }
  for (int a = 0; a < 3; ++a) storeFloat(out + 12 + 4 * a, onGrid ? frame.translate[a] : frame.boundsMin[a]);
  // The name itself, not a copy: a script may give one of any length.
  const size_t kept = frame.name ? std::min(frame.name->size(), size_t{kFrameNameSize}) : 0;
  if (kept > 0) std::memcpy(out + kFrameNameOffset, frame.name->data(), kept);
  std::memset(out + kFrameNameOffset + kept, 0, kFrameNameSize - kept);
  unsigned char* packed = out + kMd2FrameHeaderSize;
  if (onGrid) {
    for (size_t i = 0; i < frame.vertices.size(); ++i) {
      for (size_t a = 0; a < 3; ++a) *packed++ = frame.gridBytes[3 * i + a];
      *packed++ = frame.vertices[i].normalIndex;
    }
    return;
  }
  const GridPacker grid(frame.boundsMin, frame.extent);
  for (const ModelVertex& v : frame.vertices) {
    const float p[3] = {v.x, v.y, v.z};
    grid.pack(p, packed);
    packed[3] = v.normalIndex;
    packed += kMd2VertexRecordSize;
  }
}

RecordErrors recordErrors(const std::vector<ModelVertex>& exact, const unsigned char* record) {
  const ByteReader head(record, kMd2FrameHeaderSize);
  RecordErrors e;
  float translate[3];
  for (int a = 0; a < 3; ++a) e.step[a] = head.f32(4 * a), translate[a] = head.f32(12 + 4 * a);
  const unsigned char* packed = record + kMd2FrameHeaderSize;
  for (const ModelVertex& v : exact) {
    const float p[3] = {v.x, v.y, v.z};
    for (int a = 0; a < 3; ++a) {
      const float decoded = decodeCoordinate(packed[a], e.step[a], translate[a]);
      e.units[a] = std::max(e.units[a], std::fabs(double{decoded} - p[a]));
    }
    packed += kMd2VertexRecordSize;
  }
  return e;
}

RecordErrors recordErrors(const Frame& frame) {
  std::vector<unsigned char> record(static_cast<size_t>(frameRecordSize(frame.vertices.size())));
  encodeFrameRecord(frame, record.data());
  return recordErrors(frame.vertices, record.data());
}
