// The MD2 and MDX file layouts in one place: the two headers, each word
// with its name and position, their reading and writing, the record sizes,
// and the byte reader and writer every part of a file goes through. The
// readers, the writer, the checker, the tests and the fuzz checks all use
// this description.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

constexpr int32_t kMd2Ident = 0x32504449;  // "IDP2" read as a little-endian word
constexpr int32_t kMd2Version = 8;
constexpr int32_t kMdxIdent = 0x58504449;  // "IDPX" read as a little-endian word
constexpr int32_t kMdxVersion = 4;
constexpr int32_t kMd2HeaderSize = 68;          // 17 signed 32-bit words
constexpr int32_t kMdxHeaderSize = 92;          // 23 signed 32-bit words
constexpr int32_t kMd2SkinRecordSize = 64;
constexpr int32_t kMd2StRecordSize = 4;         // s, t: signed 16-bit skin pixels
constexpr int32_t kMd2TriangleRecordSize = 12;  // 3 vertex, 3 st indices, 16-bit
constexpr int32_t kMd2FrameHeaderSize = 40;     // scale, translate, 16-byte name
constexpr int32_t kMd2VertexRecordSize = 4;     // x, y, z bytes and a normal index

// Little-endian words from bytes in memory; anything past the end reads as
// zero, so a short file reads as if padded with zero bytes.
class ByteReader {
 public:
  ByteReader(const unsigned char* data, size_t size) : data_(data), size_(size) {}
  uint8_t u8(size_t offset) const { return offset < size_ ? data_[offset] : 0; }
  uint16_t u16(size_t offset) const { return static_cast<uint16_t>(u8(offset) | u8(offset + 1) << 8); }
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

// Little-endian fields appended to a string.
class ByteWriter {
 public:
  explicit ByteWriter(std::string& out) : out_(out) {}
  void u8(uint8_t value) { out_.push_back(static_cast<char>(value)); }
  void u16(uint16_t value) {
    u8(static_cast<uint8_t>(value));
    u8(static_cast<uint8_t>(value >> 8));
  }
  void i16(int16_t value) { u16(static_cast<uint16_t>(value)); }
  void u32(uint32_t value) {
    u16(static_cast<uint16_t>(value));
    u16(static_cast<uint16_t>(value >> 16));
  }
  void i32(int32_t value) { u32(static_cast<uint32_t>(value)); }
  void f32(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    u32(bits);
  }
  void bytes(const char* data, size_t size) { out_.append(data, size); }
  // `text` cut or padded with zero bytes to `width`.
  void padded(const std::string& text, size_t width) {
    const size_t kept = text.size() < width ? text.size() : width;
    out_.append(text, 0, kept);
    out_.append(width - kept, '\0');
  }

 private:
  std::string& out_;
};

// The MD2 header: seventeen signed 32-bit words, in file order: ident and
// version, sizes, counts, offsets.
struct Md2Header {
  int32_t ident = 0, version = 0;
  int32_t skinWidth = 0, skinHeight = 0, frameSize = 0;
  int32_t numSkins = 0, numVertices = 0, numSt = 0, numTris = 0, numGlCmds = 0, numFrames = 0;
  int32_t ofsSkins = 0, ofsSt = 0, ofsTris = 0, ofsFrames = 0, ofsGlCmds = 0, ofsEnd = 0;
};

// The MDX header: twenty-three words. Its skins, triangles, frames and GL
// commands have the MD2 roles; it holds no st records (texture coordinates
// live in the GL list) and adds sound effects, sub-objects and their boxes.
struct MdxHeader {
  int32_t ident = 0, version = 0;
  int32_t skinWidth = 0, skinHeight = 0, frameSize = 0;
  int32_t numSkins = 0, numVertices = 0, numTris = 0, numGlCmds = 0, numFrames = 0;
  int32_t numSfxDefines = 0, numSfxEntries = 0, numSubObjects = 0;
  int32_t ofsSkins = 0, ofsTris = 0, ofsFrames = 0, ofsGlCmds = 0, ofsVertexInfo = 0;
  int32_t ofsSfxDefines = 0, ofsSfxEntries = 0, ofsBBoxFrames = 0, ofsDummyEnd = 0, ofsEnd = 0;
};

// One header word: its name and the field holding it. Word i of a table
// stands at byte 4 * i of the file.
template <typename Header>
struct HeaderEntry {
  const char* name;
  int32_t Header::*field;
};

extern const std::array<HeaderEntry<Md2Header>, 17> kMd2HeaderWords;
extern const std::array<HeaderEntry<MdxHeader>, 23> kMdxHeaderWords;

// The header at the start of `bytes` (missing bytes read as zero).
Md2Header readMd2Header(const ByteReader& bytes);
MdxHeader readMdxHeader(const ByteReader& bytes);

// The header's words appended in file order.
void writeHeader(ByteWriter& out, const Md2Header& header);
void writeHeader(ByteWriter& out, const MdxHeader& header);

// The header fields the frame loading of both formats uses.
struct FrameLayout {
  int32_t skinWidth = 0;
  int32_t skinHeight = 0;
  int32_t frameSize = 0;
  int32_t numSkins = 0;
  int32_t numVertices = 0;
  int32_t numGlCmds = 0;
  int32_t numFrames = 0;
  int32_t ofsSkins = 0;
  int32_t ofsFrames = 0;
  int32_t ofsGlCmds = 0;
  // The st and triangle blocks (MD2 only; an MDX file has no st block).
  int32_t numSt = 0;
  int32_t numTris = 0;
  int32_t ofsSt = 0;
  int32_t ofsTris = 0;
};

FrameLayout frameLayout(const Md2Header& header);
FrameLayout frameLayout(const MdxHeader& header);
