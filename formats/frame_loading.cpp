// Loading frames of either format: byte sources, header checks, skins,
// vertex decoding and the GL command list brought to the Model's form.
#include "formats/frame_loading.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "formats/md2_layout.h"
#include "model/gl_commands.h"
#include "platform/files.h"
#include "platform/status.h"

namespace {

// Counts a 16-bit field of the Model can hold; anything larger, or
// negative, is no count a real file carries.
constexpr int32_t kMaxHeaderCount = 65535;

int32_t fail(int32_t status, std::string* reason, const std::string& text) {
  if (reason) *reason = text;
  return status;
}

std::string framesText(int32_t numFrames) {
  if (numFrames <= 0) return "file has no frames";
  if (numFrames == 1) return "file has 1 frame (0)";
  return "file has " + std::to_string(numFrames) + " frames (0-" + std::to_string(numFrames - 1) + ")";
}

std::string verticesText(int32_t numVertices) {
  if (numVertices == 0) return "file has no vertices";
  if (numVertices == 1) return "file has 1 vertex (0)";
  return "file has " + std::to_string(numVertices) + " vertices (0-" +
         std::to_string(numVertices - 1) + ")";
}

std::string runsPastText(size_t command, size_t word, int32_t count, size_t listWords) {
  return "GL command " + std::to_string(command) + " at word " + std::to_string(word) + " (count " +
         std::to_string(count) + ") runs past the end of the list of " + std::to_string(listWords) +
         " words";
}

// The corners of one command: finite texture coordinates and vertex indices
// the frames hold.
bool checkCorners(const GlCommand& c, size_t number, int32_t numVertices, std::string* reason) {
  for (size_t k = 0; k < c.corners; ++k) {
    if (!std::isfinite(c.s(k)) || !std::isfinite(c.t(k))) {
      fail(kCorruptFile, reason,
           "GL command " + std::to_string(number) + " has a texture coordinate that is not finite");
      return false;
    }
    const int32_t index = c.vertex(k);
    if (index < 0 || index >= numVertices) {
      fail(kCorruptFile, reason,
           "GL command " + std::to_string(number) + " uses vertex " + std::to_string(index) + ", " +
               verticesText(numVertices));
      return false;
    }
  }
  return true;
}

// Checks the list of `words` in the file's form and leaves it in the
// Model's: the MD2 form, ended by one 0 word. An MDX list loses the unused
// word after each count, in place (the write position never passes the read
// position). The list ends at a 0 count or where its words run out; every
// command must lie inside them.
bool takeGlList(std::vector<uint32_t>& words, GlListForm form, int32_t numVertices, std::string* reason) {
  GlCommandWalker walk(words.data(), words.size(), form == GlListForm::kMdx ? 1 : 0);
  size_t written = 0;
  for (GlCommand c; walk.next(c);) {
    if (!checkCorners(c, walk.commands(), numVertices, reason)) return false;
    words[written] = words[c.at];
    const uint32_t* corners = c.corner0;
    if (corners != &words[written + 1]) {
      std::memmove(&words[written + 1], corners, 3 * c.corners * sizeof(uint32_t));
    }
    written += 1 + 3 * c.corners;
  }
  if (walk.end() == GlListEnd::kRunsPast) {
    fail(kCorruptFile, reason,
         runsPastText(walk.commands() + 1, walk.position(), static_cast<int32_t>(words[walk.position()]),
                      words.size()));
    return false;
  }
  words.resize(written + 1);
  words[written] = 0;
  return true;
}

}  // namespace

bool MemorySource::read(int64_t offset, size_t size, unsigned char* out, std::string*) {
  // An empty request may come with no buffer at all (an empty vector's data).
  if (size == 0) return true;
  std::memset(out, 0, size);
  if (offset >= static_cast<int64_t>(size_) || offset + static_cast<int64_t>(size) <= 0) return true;
  const int64_t start = std::max<int64_t>(offset, 0);
  const int64_t end = std::min<int64_t>(offset + static_cast<int64_t>(size), static_cast<int64_t>(size_));
  std::memcpy(out + (start - offset), data_ + start, static_cast<size_t>(end - start));
  return true;
}

FileSource::FileSource(std::FILE* file) : file_(file) {}

bool FileSource::read(int64_t offset, size_t size, unsigned char* out, std::string* reason) {
  if (size == 0) return true;
  std::memset(out, 0, size);
  if (offset + static_cast<int64_t>(size) <= 0) return true;
  const int64_t start = std::max<int64_t>(offset, 0);
  // The file's length is not asked for: files such as those under /proc
  // report 0 and still hold bytes, or fail to read. Reading stops at the
  // end of the file, and what lies past it stays zero.
  const size_t wanted = static_cast<size_t>(offset + static_cast<int64_t>(size) - start);
  if (!readFileAt(file_, start, wanted, out + (start - offset), reason)) {
    if (reason) *reason = "read error: " + *reason;
    return false;
  }
  return true;
}

bool FileSource::reaches(int64_t end, std::string* reason) {
  if (end <= 0) return true;
  // The last byte wanted is read twice into different fill values: a byte
  // the file holds reads the same both times, one past its end keeps the
  // fill. The file's reported length is not trusted (see read).
  unsigned char probe[2] = {0x00, 0xFF};
  if (!readFileAt(file_, end - 1, 1, &probe[0], reason) || !readFileAt(file_, end - 1, 1, &probe[1], reason)) {
    if (reason) *reason = "read error: " + *reason;
    return false;
  }
  return probe[0] == probe[1];
}


namespace {

// The header's counts and offsets for the chosen frames, before anything
// else is read.
int32_t checkLayout(const FrameLayout& layout, FrameChoice frames, std::string* reason) {
  if (frames.all ? layout.numFrames <= 0 : frames.number < 0 || frames.number >= layout.numFrames) {
    const std::string which = frames.all ? "" : "frame " + std::to_string(frames.number) + " out of range, ";
    return fail(kFrameOutOfRange, reason, which + framesText(layout.numFrames));
  }
  struct Count {
    const char* name;
    int32_t value;
  };
  const Count counts[] = {{"skin", layout.numSkins},
                          {"vertex", layout.numVertices},
                          {"GL command word", layout.numGlCmds},
                          {"frame", layout.numFrames}};
  for (const Count& c : counts) {
    if (c.value < 0 || c.value > kMaxHeaderCount) {
      return fail(kCorruptFile, reason,
                  std::string(c.name) + " count " + std::to_string(c.value) + " cannot be real");
    }
  }
  if (layout.skinWidth < 0 || layout.skinWidth > kMaxHeaderCount || layout.skinHeight < 0 ||
      layout.skinHeight > kMaxHeaderCount) {
    return fail(kCorruptFile, reason,
                "skin size " + std::to_string(layout.skinWidth) + " x " +
                    std::to_string(layout.skinHeight) + " cannot be real");
  }
  if (layout.numSkins > kMaxSkins) {
    return fail(kCorruptFile, reason,
                "file has " + std::to_string(layout.numSkins) + " skins, a model holds at most " +
                    std::to_string(kMaxSkins));
  }
  // Positions in 64 bits: ofsFrames + frame * frameSize cannot overflow.
  const int64_t frameOffset = int64_t{layout.ofsFrames} + int64_t{frames.number} * layout.frameSize;
  struct Offset {
    const char* name;
    int64_t value;
    bool used;
  };
  const Offset offsets[] = {{"skin", layout.ofsSkins, layout.numSkins > 0},
                            {"frame", frameOffset, true},
                            {"GL command", layout.ofsGlCmds, layout.numGlCmds > 0}};
  for (const Offset& o : offsets) {
    if (o.used && o.value < 0) {
      return fail(kCorruptFile, reason,
                  std::string(o.name) + " offset " + std::to_string(o.value) + " is negative");
    }
  }
  return kOk;
}

// Every frame is held in memory at four times its size in the file, so
// every frame must have bytes of its own in the file: frames that overlap,
// or that lie past its end, could make a small file ask for gigabytes.
int32_t checkAllFramesFit(ByteSource& source, const FrameLayout& layout, std::string* reason) {
  const int64_t recordSize = kMd2FrameHeaderSize + int64_t{kMd2VertexRecordSize} * layout.numVertices;
  if (layout.frameSize < recordSize) {
    return fail(kCorruptFile, reason,
                "frame size " + std::to_string(layout.frameSize) + " is less than the " +
                    std::to_string(recordSize) + " bytes a frame of " + std::to_string(layout.numVertices) +
                    " vertices holds");
  }
  const int64_t end = int64_t{layout.ofsFrames} + int64_t{layout.numFrames} * layout.frameSize;
  std::string error;
  if (!source.reaches(end, &error)) {
    if (!error.empty()) return fail(kCannotOpen, reason, error);
    return fail(kCorruptFile, reason, "frames end at byte " + std::to_string(end) + ", past the end of the file");
  }
  return kOk;
}

int32_t readSkins(ByteSource& source, const FrameLayout& layout, Model& model, std::string* reason) {
  for (int i = 0; i < layout.numSkins; ++i) {
    if (!source.read(int64_t{layout.ofsSkins} + int64_t{kMd2SkinRecordSize} * i, kSkinNameSize,
                     reinterpret_cast<unsigned char*>(model.skins[i].data()), reason)) {
      return kCannotOpen;
    }
  }
  model.numSkins = static_cast<uint16_t>(layout.numSkins);
  model.skinWidth = static_cast<uint16_t>(layout.skinWidth);
  model.skinHeight = static_cast<uint16_t>(layout.skinHeight);
  return kOk;
}

// Frame `number`: its grid, its name (MD2 only) and its positions, each
// byte times the scale plus the translate in extended precision, rounded to
// a float once when stored. `packed` is a buffer kept between frames.
int32_t readFrame(ByteSource& source, const FrameLayout& layout, GlListForm form, int32_t number,
                  std::vector<unsigned char>& packed, Frame& frame, std::string* reason) {
  const int64_t offset = int64_t{layout.ofsFrames} + int64_t{number} * layout.frameSize;
  unsigned char head[kMd2FrameHeaderSize];
  if (!source.read(offset, sizeof head, head, reason)) return kCannotOpen;
  const ByteReader h(head, sizeof head);
  for (int a = 0; a < 3; ++a) {
    frame.scale[a] = h.f32(4 * a);
    frame.translate[a] = h.f32(12 + 4 * a);
  }
  if (form == GlListForm::kMd2) {
    size_t nameLength = 0;
    while (nameLength < kFrameNameSize && head[24 + nameLength] != 0) ++nameLength;
    frame.name = std::string(reinterpret_cast<const char*>(head + 24), nameLength);
  }

  const size_t numVertices = static_cast<size_t>(layout.numVertices);
  packed.resize(numVertices * kMd2VertexRecordSize);
  if (!source.read(offset + kMd2FrameHeaderSize, packed.size(), packed.data(), reason)) return kCannotOpen;
  frame.vertices.resize(numVertices);
  for (size_t i = 0; i < numVertices; ++i) {
    float decoded[3];
    for (int a = 0; a < 3; ++a) {
      const long double p = static_cast<long double>(packed[i * kMd2VertexRecordSize + a]) * frame.scale[a] +
                            static_cast<long double>(frame.translate[a]);
      decoded[a] = static_cast<float>(p);
      if (!std::isfinite(decoded[a])) {
        return fail(kCorruptFile, reason,
                    "frame " + std::to_string(number) + " decodes vertex " + std::to_string(i) +
                        " to a position that is not finite (corrupt scale or translate)");
      }
    }
    frame.vertices[i].x = decoded[0];
    frame.vertices[i].y = decoded[1];
    frame.vertices[i].z = decoded[2];
    // Kept as stored, even past the 162-entry table: the script writer has no
    // use for it, but a picture of the frame is lit by it and a check of the
    // file reports an index the table lacks.
    frame.vertices[i].normalIndex = packed[i * kMd2VertexRecordSize + 3];
  }
  setBounds(frame);
  return kOk;
}

int32_t readGlList(ByteSource& source, const FrameLayout& layout, GlListForm form, Model& model,
                   std::string* reason) {
  const size_t listWords = static_cast<size_t>(layout.numGlCmds);
  std::vector<unsigned char> bytes(listWords * 4);
  if (!source.read(layout.ofsGlCmds, bytes.size(), bytes.data(), reason)) return kCannotOpen;
  std::vector<uint32_t> words(listWords);
  for (size_t i = 0; i < listWords; ++i) {
    const unsigned char* b = &bytes[4 * i];
    words[i] = uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
  }
  if (!takeGlList(words, form, layout.numVertices, reason)) return kCorruptFile;
  model.glCmds = std::move(words);
  return kOk;
}

}  // namespace

namespace {

// The chosen frames of a file whose header gave `layout`, its ident and
// version already accepted.
int32_t loadFrames(ByteSource& source, const FrameLayout& layout, GlListForm form, FrameChoice frames,
                   Model& model, std::string* reason) {
  int32_t status = checkLayout(layout, frames, reason);
  if (status == kOk && frames.all) status = checkAllFramesFit(source, layout, reason);
  if (status != kOk) return status;

  // Filled aside: a refusal leaves `model` as it was.
  Model loaded;
  status = readSkins(source, layout, loaded, reason);
  const int32_t first = frames.all ? 0 : frames.number;
  const int32_t count = frames.all ? layout.numFrames : 1;
  loaded.frames.resize(static_cast<size_t>(count));
  std::vector<unsigned char> packed;
  for (int32_t i = 0; i < count && status == kOk; ++i) {
    status = readFrame(source, layout, form, first + i, packed, loaded.frames[static_cast<size_t>(i)], reason);
  }
  if (status == kOk) status = readGlList(source, layout, form, loaded, reason);
  if (status == kOk) model = std::move(loaded);
  return status;
}

FrameLayout md2Layout(const ByteReader& header) { return frameLayout(readMd2Header(header)); }
FrameLayout mdxLayout(const ByteReader& header) { return frameLayout(readMdxHeader(header)); }

}  // namespace

const FileFormat kMd2Format = {"MD2", kMd2Ident, kMd2Version, kMd2HeaderSize,
                               kNotMd2, kBadMd2Version, GlListForm::kMd2, md2Layout};
const FileFormat kMdxFormat = {"MDX", kMdxIdent, kMdxVersion, kMdxHeaderSize,
                               kNotMdx, kBadMdxVersion, GlListForm::kMdx, mdxLayout};

int32_t readModel(const FileFormat& format, ByteSource& source, FrameChoice frames, Model& model,
                  std::string* reason) {
  unsigned char bytes[kMdxHeaderSize];  // the larger of the two headers
  const size_t size = static_cast<size_t>(format.headerSize);
  if (!source.read(0, size, bytes, reason)) return kCannotOpen;
  const ByteReader header(bytes, size);
  if (header.i32(0) != format.ident) {
    return fail(format.wrongIdent, reason, std::string("not an ") + format.name + " file");
  }
  if (header.i32(4) != format.version) {
    return fail(format.wrongVersion, reason,
                std::string("unsupported ") + format.name + " version " + std::to_string(header.i32(4)));
  }
  return loadFrames(source, format.layout(header), format.form, frames, model, reason);
}

int32_t readModelBytes(const FileFormat& format, const unsigned char* data, size_t size, FrameChoice frames,
                       Model& model, std::string* reason) {
  MemorySource source(data, size);
  return readModel(format, source, frames, model, reason);
}

int32_t readModelFile(const FileFormat& format, const std::string& fileName, FrameChoice frames, Model& model,
                      std::string* reason) {
  std::FILE* file = nullptr;
  int32_t status = openInputFile(fileName, file, reason);
  if (status != kOk) return status;
  FileSource source(file);
  status = readModel(format, source, frames, model, reason);
  std::fclose(file);
  return status;
}
