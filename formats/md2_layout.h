// The MD2 file layout shared by the readers and the writer: little-endian
// 32-bit header fields, fixed record sizes, and the byte helpers that read
// and write them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

constexpr int32_t kMd2Ident = 0x32504449;  // "IDP2" read as a little-endian word
constexpr int32_t kMd2Version = 8;
constexpr int32_t kMd2HeaderSize = 68;
constexpr int32_t kMd2SkinRecordSize = 64;
constexpr int32_t kMd2StRecordSize = 4;         // s, t: signed 16-bit skin pixels
constexpr int32_t kMd2TriangleRecordSize = 12;  // 3 vertex, 3 st indices, 16-bit
constexpr int32_t kMd2FrameHeaderSize = 40;     // scale, translate, 16-byte name
constexpr int32_t kMd2VertexRecordSize = 4;     // x, y, z bytes and a normal index

// Seventeen signed 32-bit fields, in file order.
struct Md2Header {
  int32_t ident = 0;
  int32_t version = 0;
  int32_t skinWidth = 0;
  int32_t skinHeight = 0;
  int32_t frameSize = 0;
  int32_t numSkins = 0;
  int32_t numVertices = 0;
  int32_t numSt = 0;
  int32_t numTris = 0;
  int32_t numGlCmds = 0;
  int32_t numFrames = 0;
  int32_t ofsSkins = 0;
  int32_t ofsSt = 0;
  int32_t ofsTris = 0;
  int32_t ofsFrames = 0;
  int32_t ofsGlCmds = 0;
  int32_t ofsEnd = 0;
};

// Little-endian words from bytes in memory; anything past the end reads as
// zero, so a short file reads as if padded with zero bytes.
class ByteReader {
 public:
  ByteReader(const unsigned char* data, size_t size) : data_(data), size_(size) {}
  uint8_t u8(size_t offset) const { return offset < size_ ? data_[offset] : 0; }
  uint32_t u32(size_t offset) const {
    return uint32_t{u8(offset)} | uint32_t{u8(offset + 1)} << 8 | uint32_t{u8(offset + 2)} << 16 |
           uint32_t{u8(offset + 3)} << 24;
  }
  int32_t i32(size_t offset) const { return static_cast<int32_t>(u32(offset)); }
  float f32(size_t offset) const {
    uint32_t bits = u32(offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  size_t size() const { return size_; }

 private:
  const unsigned char* data_;
  size_t size_;
};

inline void appendU8(std::string& out, uint8_t value) { out.push_back(static_cast<char>(value)); }
inline void appendU16(std::string& out, uint16_t value) {
  appendU8(out, static_cast<uint8_t>(value));
  appendU8(out, static_cast<uint8_t>(value >> 8));
}
inline void appendU32(std::string& out, uint32_t value) {
  appendU16(out, static_cast<uint16_t>(value));
  appendU16(out, static_cast<uint16_t>(value >> 16));
}
inline void appendF32(std::string& out, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  appendU32(out, bits);
}
