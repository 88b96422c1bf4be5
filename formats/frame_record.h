// One frame record of an MD2 or MDX file, decoded and encoded in one place:
// scale and translate (three floats each), a 16-byte name field, then four
// bytes per vertex (x, y, z on the frame's grid, a normal index).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/md2_layout.h"
#include "model/model.h"
#include "platform/status.h"

constexpr size_t kFrameNameOffset = 24;  // after scale and translate

// Bytes of the record of a frame of `vertices` vertices.
constexpr uint64_t frameRecordSize(uint64_t vertices) {
  return kMd2FrameHeaderSize + kMd2VertexRecordSize * vertices;
}

// Nearest integer, ties to even, as every integer field of the file is
// rounded; values that no integer field can hold (not finite, or beyond the
// 64-bit range) give 0.
int64_t roundToInteger(long double value);

// A stored coordinate: byte times scale plus translate, in extended
// precision, rounded to a float once.
inline float decodeCoordinate(uint8_t byte, float scale, float translate) {
  return static_cast<float>(static_cast<long double>(byte) * scale + static_cast<long double>(translate));
}

// A coordinate as the byte of the step nearest to it (ties to even) among
// the 256 steps across [boundsMin, boundsMin + extent]; 0 when the extent
// is 0.
uint8_t encodeCoordinate(float p, float boundsMin, float extent);

// encodeCoordinate(p, boundsMin, extent), with `steps` 255 / extent in
// double: the same byte at less cost, as the writer packs a frame's
// hundreds of coordinates. Where |(p - boundsMin) * steps| < 1000 the
// double product lies within 1e-12 of the exact value, and the long double
// one of encodeCoordinate within 1e-15: unless the value lies within 1e-6
// of halfway between two whole numbers, both round to the same one, the
// double value's found by truncating it plus 1024.5. Elsewhere (near a
// tie, far off the box) encodeCoordinate itself.
inline uint8_t gridCoordinate(float p, float boundsMin, float extent, double steps) {
  if (extent == 0) return 0;
  const double lifted = (static_cast<double>(p) - static_cast<double>(boundsMin)) * steps + 1024.5;
  if (lifted > 24.5 && lifted < 2024.5) {
    const int32_t whole = static_cast<int32_t>(lifted);
    const double part = lifted - whole;
    if (part > 1e-6 && part < 1 - 1e-6) return static_cast<uint8_t>((whole - 1024) & 0xFF);
  }
  return encodeCoordinate(p, boundsMin, extent);
}

// Decodes the record of `vertexCount` vertices at `record` (frameRecordSize
// bytes) into `frame`: its grid (`scale`, `translate`), with `named` its
// name (the field's bytes up to the first zero), each position by
// decodeCoordinate with its normal index as stored, and its box
// (setBounds). A position that is not finite fails with kCorruptFile and
// the reason "decodes vertex 5 to a position that is not finite (corrupt
// scale or translate)", for the caller to prefix with the frame.
Result decodeFrameRecord(const unsigned char* record, size_t vertexCount, bool named, Frame& frame);

// Writes the record of `frame` into out[0, frameRecordSize(vertices)):
// the grid that spans the frame's box (boundsMin, extent) in 255 steps, the
// name cut or padded with zero bytes to its field, each position by
// gridCoordinate (encodeCoordinate's byte) with its normal index. A frame that keeps its bytes
// (gridBytes, three per vertex) is written on its own scale and translate
// with those bytes.
void encodeFrameRecord(const Frame& frame, unsigned char* out);

// How closely a record holds positions: per axis the largest distance
// between the exact positions and those the record decodes to, and the
// record's scale, one step of its grid.
struct RecordErrors {
  double units[3] = {0, 0, 0};
  float step[3] = {0, 0, 0};
};

// The errors of the record at `record` against `exact` (one position per
// vertex of the record).
RecordErrors recordErrors(const std::vector<ModelVertex>& exact, const unsigned char* record);

// The errors of the record encodeFrameRecord makes of `frame`.
RecordErrors recordErrors(const Frame& frame);
