// Loading frames of either format: byte sources, header checks, skins,
// vertex decoding and the GL command list brought to the Model's form.
#include "formats/frame_loading.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "formats/frame_record.h"
#include "formats/frame_selection.h"
#include "formats/md2_layout.h"
#include "model/gl_commands.h"
#include "platform/files.h"
#include "platform/status.h"
#include "platform/text.h"

namespace {

// Counts a 16-bit field of the Model can hold; anything larger, or
// negative, is no count a real file carries.
constexpr int32_t kMaxHeaderCount = 65535;

std::string verticesText(int32_t numVertices) {
  if (numVertices == 0) return "file has no vertices";
  if (numVertices == 1) return "file has 1 vertex (0)";
  return "file has " + std::to_string(numVertices) + " vertices (0-" +
         std::to_string(numVertices - 1) + ")";
}

std::string runsPastText(size_t command, size_t word, int32_t count, size_t listWords) {
  return "GL command " + std::to_string(command) + " at word " + std::to_string(word) + " (count " +
         std::to_string(count) + ") runs past the end of the list of " + countText(listWords, "word", "words");
}

// The corners of one command: finite texture coordinates and vertex indices
// the frames hold.
Result checkCorners(const GlCommand& c, size_t number, int32_t numVertices) {
  for (size_t k = 0; k < c.corners; ++k) {
    if (!std::isfinite(c.s(k)) || !std::isfinite(c.t(k))) {
      return failure(kCorruptFile,
                     "GL command " + std::to_string(number) + " has a texture coordinate that is not finite");
    }
    const int32_t index = c.vertex(k);
    if (index < 0 || index >= numVertices) {
      return failure(kCorruptFile, "GL command " + std::to_string(number) + " uses vertex " +
                                       std::to_string(index) + ", " + verticesText(numVertices));
    }
  }
  return success();
}

// Checks the list of `words` in the file's form and leaves it in the
// Model's: the MD2 form, ended by one 0 word. An MDX list loses the unused
// word after each count, in place (the write position never passes the read
// position). The list ends at a 0 count or where its words run out; every
// command must lie inside them.
Result takeGlList(std::vector<uint32_t>& words, GlListForm form, int32_t numVertices) {
  GlCommandWalker walk(words.data(), words.size(), form == GlListForm::kMdx ? 1 : 0);
  size_t written = 0;
  for (GlCommand c; walk.next(c);) {
    Result checked = checkCorners(c, walk.commands(), numVertices);
    if (!checked) return checked;
    words[written] = words[c.at];
    const uint32_t* corners = c.corner0;
    if (corners != &words[written + 1]) {
      std::memmove(&words[written + 1], corners, 3 * c.corners * sizeof(uint32_t));
    }
    written += 1 + 3 * c.corners;
  }
  if (walk.end() == GlListEnd::kRunsPast) {
    return failure(kCorruptFile, runsPastText(walk.commands() + 1, walk.position(),
                                              static_cast<int32_t>(words[walk.position()]), words.size()));
  }
  words.resize(written + 1);
  words[written] = 0;
  return success();
}

}  // namespace

Result MemorySource::read(int64_t offset, size_t size, unsigned char* out) {
  // An empty request may come with no buffer at all (an empty vector's data).
  if (size == 0) return success();
  std::memset(out, 0, size);
  if (offset >= static_cast<int64_t>(size_) || offset + static_cast<int64_t>(size) <= 0) return success();
  const int64_t start = std::max<int64_t>(offset, 0);
  const int64_t end = std::min<int64_t>(offset + static_cast<int64_t>(size), static_cast<int64_t>(size_));
  std::memcpy(out + (start - offset), data_ + start, static_cast<size_t>(end - start));
  return success();
}

FileSource::FileSource(std::FILE* file) : file_(file) {}

Result FileSource::read(int64_t offset, size_t size, unsigned char* out) {
  if (size == 0) return success();
  std::memset(out, 0, size);
  if (offset + static_cast<int64_t>(size) <= 0) return success();
  const int64_t start = std::max<int64_t>(offset, 0);
  // The file's length is not asked for: files such as those under /proc
  // report 0 and still hold bytes, or fail to read. Reading stops at the
  // end of the file, and what lies past it stays zero.
  const size_t wanted = static_cast<size_t>(offset + static_cast<int64_t>(size) - start);
  std::string error;
  if (!readFileAt(file_, start, wanted, out + (start - offset), &error)) {
    return failure(kCannotOpen, "read error: " + error);
  }
  return success();
}

Result FileSource::reaches(int64_t end, bool& reached) {
  reached = true;
  if (end <= 0) return success();
  // The last byte wanted is read twice into different fill values: a byte
  // the file holds reads the same both times, one past its end keeps the
  // fill. The file's reported length is not trusted (see read).
  unsigned char probe[2] = {0x00, 0xFF};
  std::string error;
  if (!readFileAt(file_, end - 1, 1, &probe[0], &error) || !readFileAt(file_, end - 1, 1, &probe[1], &error)) {
    return failure(kCannotOpen, "read error: " + error);
  }
  reached = probe[0] == probe[1];
  return success();
}


namespace {

// The header's counts and offsets for the chosen frames, before anything
// else is read.
Result checkLayout(const FrameLayout& layout, FrameChoice frames) {
  if (frames.all ? layout.numFrames <= 0 : frames.number < 0 || frames.number >= layout.numFrames) {
    const std::string which = frames.all ? "" : "frame " + std::to_string(frames.number) + " out of range, ";
    return failure(kFrameOutOfRange, which + framesHeldText(layout.numFrames));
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
      return failure(kCorruptFile, std::string(c.name) + " count " + std::to_string(c.value) + " cannot be real");
    }
  }
  if (layout.skinWidth < 0 || layout.skinWidth > kMaxHeaderCount || layout.skinHeight < 0 ||
      layout.skinHeight > kMaxHeaderCount) {
    return failure(kCorruptFile, "skin size " + std::to_string(layout.skinWidth) + " x " +
                                     std::to_string(layout.skinHeight) + " cannot be real");
  }
  if (layout.numSkins > kMaxSkins) {
    return failure(kCorruptFile, "file has " + std::to_string(layout.numSkins) + " skins, a model holds at most " +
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
      return failure(kCorruptFile, std::string(o.name) + " offset " + std::to_string(o.value) + " is negative");
    }
  }
  return success();
}

// Every frame is held in memory at four times its size in the file, so
// every frame must have bytes of its own in the file: frames that overlap,
// or that lie past its end, could make a small file ask for gigabytes.
Result checkAllFramesFit(ByteSource& source, const FrameLayout& layout) {
  const int64_t recordSize = static_cast<int64_t>(frameRecordSize(static_cast<uint64_t>(layout.numVertices)));
  if (layout.frameSize < recordSize) {
    return failure(kCorruptFile, "frame size " + std::to_string(layout.frameSize) + " is less than the " +
                                     std::to_string(recordSize) + " bytes a frame of " +
                                     countText(layout.numVertices, "vertex", "vertices") + " holds");
  }
  const int64_t end = int64_t{layout.ofsFrames} + int64_t{layout.numFrames} * layout.frameSize;
  bool reached = false;
  Result read = source.reaches(end, reached);
  if (!read) return read;
  if (!reached) {
    return failure(kCorruptFile, "frames end at byte " + std::to_string(end) + ", past the end of the file");
  }
  return success();
}

Result readSkins(ByteSource& source, const FrameLayout& layout, Model& model) {
  for (int i = 0; i < layout.numSkins; ++i) {
    Result read = source.read(int64_t{layout.ofsSkins} + int64_t{kMd2SkinRecordSize} * i, kSkinNameSize,
                              reinterpret_cast<unsigned char*>(model.skins[i].data()));
    if (!read) return read;
  }
  model.numSkins = static_cast<uint16_t>(layout.numSkins);
  model.skinWidth = static_cast<uint16_t>(layout.skinWidth);
  model.skinHeight = static_cast<uint16_t>(layout.skinHeight);
  return success();
}

// Frame `number` by the frame record codec (its name for MD2 only).
// `record` is a buffer kept between frames.
// Frame `number` from its record as read.
Result decodeFrame(const unsigned char* record, const FrameLayout& layout, GlListForm form, int32_t number,
                   bool keepBytes, Frame& frame) {
  const size_t numVertices = static_cast<size_t>(layout.numVertices);
  Result decoded = decodeFrameRecord(record, numVertices, form == GlListForm::kMd2, frame);
  if (!decoded) decoded.reason = "frame " + std::to_string(number) + " " + decoded.reason;
  if (decoded && keepBytes) {
    frame.gridBytes.resize(3 * numVertices);
    for (size_t i = 0; i < numVertices; ++i) {
      std::memcpy(&frame.gridBytes[3 * i], &record[kMd2FrameHeaderSize + kMd2VertexRecordSize * i], 3);
    }
  }
  return decoded;
}

Result readFrame(ByteSource& source, const FrameLayout& layout, GlListForm form, int32_t number,
                 std::vector<unsigned char>& record, bool keepBytes, Frame& frame) {
  const int64_t offset = int64_t{layout.ofsFrames} + int64_t{number} * layout.frameSize;
  record.resize(static_cast<size_t>(frameRecordSize(static_cast<size_t>(layout.numVertices))));
  Result read = source.read(offset, record.size(), record.data());
  if (!read) return read;
  return decodeFrame(record.data(), layout, form, number, keepBytes, frame);
}

// Frames `first` to `first + count` as readFrame reads them in turn, their
// records read here and decoded through `spread`; the failure is the one
// the loop of readFrame would meet first.
Result readFramesSpread(ByteSource& source, const FrameLayout& layout, GlListForm form, int32_t first, int32_t count,
                        bool keepBytes, const EachIndex& spread, std::vector<Frame>& frames) {
  const size_t recordSize = static_cast<size_t>(frameRecordSize(static_cast<size_t>(layout.numVertices)));
  // Records the source holds in memory are decoded where they are, rather
  // than copied first (fresh memory costs a page fault a page).
  const int64_t start = int64_t{layout.ofsFrames} + int64_t{first} * layout.frameSize;
  const int64_t span = int64_t{count - 1} * layout.frameSize + static_cast<int64_t>(recordSize);
  if (const unsigned char* held = source.held(start, static_cast<size_t>(span))) {
    std::vector<Result> decoded(static_cast<size_t>(count));
    spread(static_cast<size_t>(count), [&](size_t i) {
      decoded[i] = decodeFrame(held + static_cast<size_t>(layout.frameSize) * i, layout, form,
                               first + static_cast<int32_t>(i), keepBytes, frames[i]);
    });
    for (const Result& frame : decoded) {
      if (!frame) return frame;
    }
    return success();
  }
  std::vector<unsigned char> records(recordSize * static_cast<size_t>(count));
  int32_t readable = count;  // the frames before the first read error
  Result readFailure = success();
  for (int32_t i = 0; i < count; ++i) {
    const int64_t offset = int64_t{layout.ofsFrames} + int64_t{first + i} * layout.frameSize;
    readFailure = source.read(offset, recordSize, records.data() + recordSize * static_cast<size_t>(i));
    if (!readFailure) {
      readable = i;
      break;
    }
  }
  std::vector<Result> decoded(static_cast<size_t>(readable));
  spread(static_cast<size_t>(readable), [&](size_t i) {
    decoded[i] = decodeFrame(records.data() + recordSize * i, layout, form, first + static_cast<int32_t>(i), keepBytes,
                             frames[i]);
  });
  for (const Result& frame : decoded) {
    if (!frame) return frame;
  }
  return readFailure;
}

// The st and triangle blocks of an MD2 file, as stored: st records as
// whole skin pixels, triangles' indices unchecked (an exact script carries
// them as they are, and its compile checks them).
Result readTables(ByteSource& source, const FrameLayout& layout, Model& model) {
  struct Block {
    const char* name;
    int32_t count, offset;
  };
  const Block blocks[] = {{"st", layout.numSt, layout.ofsSt}, {"triangle", layout.numTris, layout.ofsTris}};
  for (const Block& b : blocks) {
    if (b.count < 0 || b.count > kMaxHeaderCount) {
      return failure(kCorruptFile, std::string(b.name) + " count " + std::to_string(b.count) + " cannot be real");
    }
    if (b.count > 0 && b.offset < 0) {
      return failure(kCorruptFile, std::string(b.name) + " offset " + std::to_string(b.offset) + " is negative");
    }
  }
  std::vector<unsigned char> bytes(size_t{kMd2StRecordSize} * static_cast<size_t>(layout.numSt));
  Result read = source.read(layout.ofsSt, bytes.size(), bytes.data());
  if (!read) return read;
  const ByteReader st(bytes.data(), bytes.size());
  model.texCoords.resize(static_cast<size_t>(layout.numSt));
  for (size_t i = 0; i < model.texCoords.size(); ++i) {
    model.texCoords[i] = {static_cast<float>(static_cast<int16_t>(st.u16(4 * i))),
                          static_cast<float>(static_cast<int16_t>(st.u16(4 * i + 2)))};
  }
  bytes.assign(size_t{kMd2TriangleRecordSize} * static_cast<size_t>(layout.numTris), 0);
  read = source.read(layout.ofsTris, bytes.size(), bytes.data());
  if (!read) return read;
  const ByteReader tris(bytes.data(), bytes.size());
  model.triangles.resize(static_cast<size_t>(layout.numTris));
  for (size_t i = 0; i < model.triangles.size(); ++i) {
    for (size_t k = 0; k < 3; ++k) {
      model.triangles[i].vertexIndices[k] = static_cast<int16_t>(tris.u16(12 * i + 2 * k));
      model.triangles[i].texCoordIndices[k] = static_cast<int16_t>(tris.u16(12 * i + 6 + 2 * k));
    }
  }
  return success();
}

Result readGlList(ByteSource& source, const FrameLayout& layout, GlListForm form, Model& model) {
  const size_t listWords = static_cast<size_t>(layout.numGlCmds);
  std::vector<unsigned char> bytes(listWords * 4);
  Result read = source.read(layout.ofsGlCmds, bytes.size(), bytes.data());
  if (!read) return read;
  std::vector<uint32_t> words(listWords);
  for (size_t i = 0; i < listWords; ++i) {
    const unsigned char* b = &bytes[4 * i];
    words[i] = uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
  }
  Result taken = takeGlList(words, form, layout.numVertices);
  if (taken) model.glCmds = std::move(words);
  return taken;
}

}  // namespace

namespace {

// The chosen frames of a file whose header gave `layout`, its ident and
// version already accepted.
Result loadFrames(ByteSource& source, const FrameLayout& layout, GlListForm form, FrameChoice frames,
                  Model& model) {
  Result status = checkLayout(layout, frames);
  if (status && frames.all) status = checkAllFramesFit(source, layout);
  if (!status) return status;

  // Filled aside: a refusal leaves `model` as it was.
  Model loaded;
  status = readSkins(source, layout, loaded);
  const int32_t first = frames.all ? 0 : frames.number;
  const int32_t count = frames.all ? layout.numFrames : 1;
  loaded.frames.resize(static_cast<size_t>(count));
  if (status && frames.spread && *frames.spread && count > 1) {
    status = readFramesSpread(source, layout, form, first, count, frames.exact, *frames.spread, loaded.frames);
  } else {
    std::vector<unsigned char> record;
    for (int32_t i = 0; i < count && status; ++i) {
      status = readFrame(source, layout, form, first + i, record, frames.exact, loaded.frames[static_cast<size_t>(i)]);
    }
  }
  if (status) status = readGlList(source, layout, form, loaded);
  if (status && frames.exact && form == GlListForm::kMd2) status = readTables(source, layout, loaded);
  if (status) model = std::move(loaded);
  return status;
}

FrameLayout md2Layout(const ByteReader& header) { return frameLayout(readMd2Header(header)); }
FrameLayout mdxLayout(const ByteReader& header) { return frameLayout(readMdxHeader(header)); }

}  // namespace

const FileFormat kMd2Format = {"MD2", kMd2Ident, kMd2Version, kMd2HeaderSize,
                               kNotMd2, kBadMd2Version, GlListForm::kMd2, md2Layout};
const FileFormat kMdxFormat = {"MDX", kMdxIdent, kMdxVersion, kMdxHeaderSize,
                               kNotMdx, kBadMdxVersion, GlListForm::kMdx, mdxLayout};

Result readModel(const FileFormat& format, ByteSource& source, FrameChoice frames, Model& model) {
  unsigned char bytes[kMdxHeaderSize];  // the larger of the two headers
  const size_t size = static_cast<size_t>(format.headerSize);
  Result read = source.read(0, size, bytes);
  if (!read) return read;
  const ByteReader header(bytes, size);
  if (header.i32(0) != format.ident) return failure(format.wrongIdent, std::string("not an ") + format.name + " file");
  if (header.i32(4) != format.version) {
    return failure(format.wrongVersion,
                   std::string("unsupported ") + format.name + " version " + std::to_string(header.i32(4)));
  }
  return loadFrames(source, format.layout(header), format.form, frames, model);
}

Result parseModel(const FileFormat& format, const unsigned char* data, size_t size, FrameChoice frames,
                  Model& model) {
  MemorySource source(data, size);
  return readModel(format, source, frames, model);
}

Result readModelFile(const FileFormat& format, const std::string& fileName, FrameChoice frames, Model& model) {
  std::FILE* file = nullptr;
  std::string reason;
  const int32_t opened = openInputFile(fileName, file, &reason);
  if (opened != kOk) return failure(opened, reason);
  FileSource source(file);
  Result status = readModel(format, source, frames, model);
  std::fclose(file);
  return status;
}
