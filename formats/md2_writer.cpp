// The MD2 writer: header, report and the file's bytes.
#include "formats/md2_writer.h"

#include "formats/frame_record.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/lines.h"
#include "platform/files.h"
#include "platform/status.h"

namespace {

// A skin-pixel coordinate as the signed 16-bit st field holds it: the
// nearest whole pixel, or, for a value out of the field's range, the end
// it is held at (`clamped` set).
int16_t stField(float pixels, bool& clamped) {
  const long double whole = std::rint(static_cast<long double>(pixels));
  if (!(whole >= INT16_MIN && whole <= INT16_MAX)) clamped = true;
  const int64_t value = roundToInteger(pixels);
  if (value < INT16_MIN) return INT16_MIN;
  if (value > INT16_MAX) return INT16_MAX;
  return static_cast<int16_t>(value);
}

}  // namespace

Md2Header makeMd2Header(const Model& model) {
  Md2Header h;
  h.ident = kMd2Ident;
  h.version = kMd2Version;
  h.skinWidth = model.skinWidth;
  h.skinHeight = model.skinHeight;
  h.numSkins = model.numSkins;
  h.numVertices = static_cast<int32_t>(model.vertexCount());
  h.frameSize = kMd2FrameHeaderSize + kMd2VertexRecordSize * h.numVertices;
  h.numSt = static_cast<int32_t>(model.texCoords.size());
  h.numTris = static_cast<int32_t>(model.triangles.size());
  h.numGlCmds = static_cast<int32_t>(model.glCmds.size());
  h.numFrames = static_cast<int32_t>(model.frames.size());
  h.ofsSkins = kMd2HeaderSize;
  h.ofsSt = h.ofsSkins + kMd2SkinRecordSize * h.numSkins;
  h.ofsTris = h.ofsSt + kMd2StRecordSize * h.numSt;
  h.ofsFrames = h.ofsTris + kMd2TriangleRecordSize * h.numTris;
  h.ofsGlCmds = h.ofsFrames + h.frameSize * h.numFrames;
  h.ofsEnd = h.ofsGlCmds + 4 * h.numGlCmds;
  return h;
}

std::string formatHeaderReport(const Md2Header& h) {
  std::string out = "         ID: ";
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((static_cast<uint32_t>(h.ident) >> (8 * i)) & 0xFF));
  out.append(kLineEnd);
  // Every other word by its name, right-aligned in 11 columns; a blank line
  // after the sizes and after the counts.
  for (size_t i = 1; i < kMd2HeaderWords.size(); ++i) {
    const HeaderEntry<Md2Header>& word = kMd2HeaderWords[i];
    const std::string name = word.name;
    appendLine(out, std::string(11 - name.size(), ' ') + name + ":" + consoleNumber(h.*word.field));
    if (word.field == &Md2Header::frameSize || word.field == &Md2Header::numFrames) appendLine(out, "");
  }
  return out;
}

namespace {

// Bytes of the file `model` makes, in 64 bits: no sum of its parts overflows.
uint64_t encodedSize(const Model& model, uint64_t frameSize) {
  return kMd2HeaderSize + uint64_t{kMd2SkinRecordSize} * model.numSkins +
         uint64_t{kMd2StRecordSize} * model.texCoords.size() +
         uint64_t{kMd2TriangleRecordSize} * model.triangles.size() + frameSize * model.frames.size() +
         4 * uint64_t{model.glCmds.size()};
}

// Little-endian fields stored into a buffer already sized to hold them: the
// encoder knows the file's size before it starts, so it writes each field in
// place instead of growing the string a byte at a time.
class PlacedWriter {
 public:
  explicit PlacedWriter(char* at) : at_(at) {}
  void u8(uint8_t value) { *at_++ = static_cast<char>(value); }
  void i16(int16_t value) {
    const auto bits = static_cast<uint16_t>(value);
    at_[0] = static_cast<char>(bits & 0xFF);
    at_[1] = static_cast<char>(bits >> 8);
    at_ += 2;
  }
  void u32(uint32_t value) {
    for (int i = 0; i < 4; ++i) at_[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    at_ += 4;
  }
  void f32(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    u32(bits);
  }
  // `text` cut or padded with zero bytes to `width`.
  void padded(const std::string& text, size_t width) {
    const size_t kept = text.size() < width ? text.size() : width;
    std::memcpy(at_, text.data(), kept);
    std::memset(at_ + kept, 0, width - kept);
    at_ += width;
  }
  void bytes(const char* data, size_t size) {
    std::memcpy(at_, data, size);
    at_ += size;
  }
  // The next `size` bytes, for a record encoded in place.
  unsigned char* take(size_t size) {
    unsigned char* start = reinterpret_cast<unsigned char*>(at_);
    at_ += size;
    return start;
  }
  const char* at() const { return at_; }

 private:
  char* at_;
};

}  // namespace

Result checkMd2Size(const Model& model) {
  struct Count {
    const char* what;
    size_t value;
    size_t limit;
  };
  const Count counts[] = {{"vertices", model.vertexCount(), kMaxVertices},
                          {"texture coordinates", model.texCoords.size(), kMaxTexCoords},
                          {"triangles", model.triangles.size(), kMaxTriangles},
                          {"GL command words", model.glCmds.size(), kMaxGlCmds},
                          {"frames", model.frames.size(), kMaxFrames}};
  for (const Count& c : counts) {
    if (c.value > c.limit) {
      return failure(kWriteFailed, std::to_string(c.value) + " " + c.what + ", more than the " +
                                       std::to_string(c.limit) + " an MD2 file holds");
    }
  }
  for (const Frame& frame : model.frames) {
    if (frame.vertices.size() != model.vertexCount()) {
      return failure(kWriteFailed, "frames with different numbers of vertices");
    }
  }
  const uint64_t frameSize = frameRecordSize(model.vertexCount());
  const uint64_t size = encodedSize(model, frameSize);
  if (size > INT32_MAX) {
    return failure(kWriteFailed,
                   "the file would be " + std::to_string(size) + " bytes, more than its 32-bit offsets reach");
  }
  return success();
}

namespace {

// Bytes of the file encodeInto writes, each frame counted by its own
// vertices, so that the buffer fits whatever frames the model holds.
size_t fileBytes(const Model& model) {
  uint64_t bytes = encodedSize(model, 0);
  for (const Frame& frame : model.frames) {
    bytes += frameRecordSize(frame.vertices.size());
  }
  return static_cast<size_t>(bytes);
}

// Writes the file into out[0, size), size being fileBytes(model). Returns
// the number of texture coordinates held at the ends of the st field.
size_t encodeInto(const Model& model, const Md2Header& h, char* out, size_t size, const EachIndex& spread = {}) {
  std::string header;
  ByteWriter headerWriter(header);
  writeHeader(headerWriter, h);
  std::memcpy(out, header.data(), header.size());
  PlacedWriter w(out + header.size());
  for (int i = 0; i < model.numSkins; ++i) w.bytes(model.skins[i].data(), kSkinNameSize);
  size_t clamped = 0;
  for (const TexCoord& st : model.texCoords) {
    bool held = false;
    w.i16(stField(st.s, held));
    w.i16(stField(st.t, held));
    clamped += held;
  }
  for (const Triangle& tri : model.triangles) {
    for (int16_t index : tri.vertexIndices) w.i16(index);
    for (int16_t index : tri.texCoordIndices) w.i16(index);
  }
  if (spread && model.frames.size() > 1) {
    std::vector<unsigned char*> records;
    records.reserve(model.frames.size());
    for (const Frame& frame : model.frames) records.push_back(w.take(frameRecordSize(frame.vertices.size())));
    spread(records.size(), [&](size_t f) { encodeFrameRecord(model.frames[f], records[f]); });
  } else {
    for (const Frame& frame : model.frames) encodeFrameRecord(frame, w.take(frameRecordSize(frame.vertices.size())));
  }
  for (uint32_t word : model.glCmds) w.u32(word);
  // Every record above is counted in `size`, so the writer ends on the
  // buffer's last byte.
  if (w.at() != out + size) std::abort();
  return clamped;
}

void addClampWarning(size_t clamped, std::vector<std::string>* warnings) {
  if (clamped == 0 || !warnings) return;
  warnings->push_back(std::to_string(clamped) + (clamped == 1 ? " texture point lies" : " texture points lie") +
                      " outside the MD2 range of -32768 to 32767 pixels; " + (clamped == 1 ? "it is" : "they are") +
                      " clamped to it");
}

}  // namespace

std::string encodeMd2(const Model& model, const Md2Header& h, std::vector<std::string>* warnings,
                      const EachIndex& spread) {
  std::string out(fileBytes(model), '\0');
  addClampWarning(encodeInto(model, h, &out[0], out.size(), spread), warnings);
  return out;
}

Result writeMd2(const std::string& fileName, const Model& model, std::vector<std::string>* warnings) {
  Result fits = checkMd2Size(model);
  if (!fits) return fits;
  const Md2Header header = makeMd2Header(model);
  // Left uninitialised: every byte is written, and clearing a buffer the
  // size of the file first would cost as much again as copying it.
  const size_t size = fileBytes(model);
  const std::unique_ptr<char[]> bytes(new char[size]);
  addClampWarning(encodeInto(model, header, bytes.get(), size), warnings);
  return writeFileAtomically(fileName, std::string_view(bytes.get(), size));
}
