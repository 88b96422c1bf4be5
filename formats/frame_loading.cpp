// Loading one frame: byte sources, header checks, vertex decoding and the
// GL command list, shared by the MD2 and MDX readers.
#include "formats/frame_loading.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "formats/md2_layout.h"
#include "model/status.h"
#include "platform/files.h"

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

// Checks the entries of one command at `words[first]` (count `n` entries of
// s, t, vertex index) and copies them to `out[to]`; `out` may be `words`
// itself with `to` not after `first`.
bool checkEntries(const std::vector<uint32_t>& words, size_t first, uint64_t n, size_t to,
                  std::vector<uint32_t>& out, int32_t numVertices, size_t command,
                  std::string* reason) {
  for (uint64_t e = 0; e < n; ++e) {
    const size_t at = first + 3 * e;
    const float s = bitsFloat(words[at]);
    const float t = bitsFloat(words[at + 1]);
    const int32_t index = static_cast<int32_t>(words[at + 2]);
    if (!std::isfinite(s) || !std::isfinite(t)) {
      fail(kCorruptFile, reason,
           "GL command " + std::to_string(command) + " has a texture coordinate that is not finite");
      return false;
    }
    if (index < 0 || index >= numVertices) {
      fail(kCorruptFile, reason,
           "GL command " + std::to_string(command) + " uses vertex " + std::to_string(index) +
               ", " + verticesText(numVertices));
      return false;
    }
    out[to + 3 * e] = words[at];
    out[to + 3 * e + 1] = words[at + 1];
    out[to + 3 * e + 2] = words[at + 2];
  }
  return true;
}

std::string runsPastText(size_t command, size_t word, int32_t count, size_t listWords) {
  return "GL command " + std::to_string(command) + " at word " + std::to_string(word) + " (count " +
         std::to_string(count) + ") runs past the end of the list of " + std::to_string(listWords) +
         " words";
}

// Walks an MD2-form list of words[0, size): stops at a 0 count or at the
// end of the words; every command must lie inside them.
bool checkMd2List(const std::vector<uint32_t>& words, int32_t numVertices, std::string* reason,
                  std::vector<uint32_t>& out) {
  const size_t size = words.size();
  size_t i = 0;
  for (size_t command = 1; i < size; ++command) {
    const int32_t count = static_cast<int32_t>(words[i]);
    if (count == 0) break;
    const uint64_t n = static_cast<uint64_t>(std::llabs(int64_t{count}));
    if (n > (size - i - 1) / 3) {
      fail(kCorruptFile, reason, runsPastText(command, i, count, size));
      return false;
    }
    if (!checkEntries(words, i + 1, n, i + 1, out, numVertices, command, reason)) return false;
    i += 1 + 3 * n;
  }
  return true;
}

// Turns an MDX list of words[0, size) into the MD2 form in place (the write
// position never passes the read position) and returns the number of words
// before its 0 count; the list is then followed by one 0 word. Words past
// `size` read as zero, so a list without its 0 word ends there.
bool convertMdxList(std::vector<uint32_t>& words, int32_t numVertices, size_t& convertedWords,
                    std::string* reason) {
  const size_t size = words.size();
  size_t r = 0, w = 0;
  for (size_t command = 1;; ++command) {
    const int32_t count = r < size ? static_cast<int32_t>(words[r]) : 0;
    if (count == 0) break;
    const uint64_t n = static_cast<uint64_t>(std::llabs(int64_t{count}));
    // The count, the unused word, then n entries of three words.
    if (size - r < 2 || n > (size - r - 2) / 3) {
      fail(kCorruptFile, reason, runsPastText(command, r, count, size));
      return false;
    }
    words[w] = words[r];
    if (!checkEntries(words, r + 2, n, w + 1, words, numVertices, command, reason)) return false;
    r += 2 + 3 * n;
    w += 1 + 3 * n;
  }
  words.resize(w + 1);
  words[w] = 0;
  convertedWords = w;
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

int32_t loadFrame(ByteSource& source, const FrameLayout& layout, GlListForm form,
                  int32_t frameNumber, Model& model, std::string* reason) {
  if (frameNumber < 0 || frameNumber >= layout.numFrames) {
    return fail(kFrameOutOfRange, reason,
                "frame " + std::to_string(frameNumber) + " out of range, " + framesText(layout.numFrames));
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
  const int64_t frameOffset = int64_t{layout.ofsFrames} + int64_t{frameNumber} * layout.frameSize;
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

  std::array<SkinName, kMaxSkins> skins{};
  for (int i = 0; i < layout.numSkins; ++i) {
    if (!source.read(int64_t{layout.ofsSkins} + int64_t{kMd2SkinRecordSize} * i, kSkinNameSize,
                     reinterpret_cast<unsigned char*>(skins[i].data()), reason)) {
      return kCannotOpen;
    }
  }

  unsigned char frameHeader[kMd2FrameHeaderSize];
  if (!source.read(frameOffset, sizeof frameHeader, frameHeader, reason)) return kCannotOpen;
  const ByteReader head(frameHeader, sizeof frameHeader);
  const float scale[3] = {head.f32(0), head.f32(4), head.f32(8)};
  const float translate[3] = {head.f32(12), head.f32(16), head.f32(20)};
  size_t nameLength = 0;
  while (nameLength < kFrameNameSize && frameHeader[24 + nameLength] != 0) ++nameLength;

  const size_t numVertices = static_cast<size_t>(layout.numVertices);
  std::vector<unsigned char> packed(numVertices * kMd2VertexRecordSize);
  if (!source.read(frameOffset + kMd2FrameHeaderSize, packed.size(), packed.data(), reason)) {
    return kCannotOpen;
  }
  std::vector<ModelVertex> vertices(numVertices);
  for (size_t i = 0; i < numVertices; ++i) {
    float decoded[3];
    for (int a = 0; a < 3; ++a) {
      // Extended precision, rounded to a float once when stored.
      const long double p = static_cast<long double>(packed[i * kMd2VertexRecordSize + a]) * scale[a] +
                            static_cast<long double>(translate[a]);
      decoded[a] = static_cast<float>(p);
      if (!std::isfinite(decoded[a])) {
        return fail(kCorruptFile, reason,
                    "frame " + std::to_string(frameNumber) + " decodes vertex " + std::to_string(i) +
                        " to a position that is not finite (corrupt scale or translate)");
      }
    }
    vertices[i].x = decoded[0];
    vertices[i].y = decoded[1];
    vertices[i].z = decoded[2];
  }

  const size_t listWords = static_cast<size_t>(layout.numGlCmds);
  std::vector<unsigned char> listBytes(listWords * 4);
  if (!source.read(layout.ofsGlCmds, listBytes.size(), listBytes.data(), reason)) return kCannotOpen;
  std::vector<uint32_t> glCmds(listWords);
  const ByteReader list(listBytes.data(), listBytes.size());
  for (size_t i = 0; i < listWords; ++i) glCmds[i] = list.u32(4 * i);

  size_t numGlCmds = listWords;
  if (form == GlListForm::kMd2) {
    if (!checkMd2List(glCmds, layout.numVertices, reason, glCmds)) return kCorruptFile;
  } else {
    if (!convertMdxList(glCmds, layout.numVertices, numGlCmds, reason)) return kCorruptFile;
  }

  // Every check has passed: fill the model.
  model.skinWidth = static_cast<uint16_t>(layout.skinWidth);
  model.skinHeight = static_cast<uint16_t>(layout.skinHeight);
  model.numSkins = static_cast<uint16_t>(layout.numSkins);
  model.skins = skins;
  if (form == GlListForm::kMd2) {
    model.frameName = std::string(reinterpret_cast<const char*>(frameHeader + 24), nameLength);
  }
  model.numVertices = static_cast<uint16_t>(numVertices);
  model.vertices = std::move(vertices);
  model.numGlCmds = static_cast<uint16_t>(numGlCmds);
  model.glCmds = std::move(glCmds);
  return kOk;
}

int32_t readModelFile(const std::string& fileName, int32_t frameNumber, Model& model,
                      std::string* reason, SourceReader read) {
  std::FILE* file = nullptr;
  int32_t status = openInputFile(fileName, file, reason);
  if (status != kOk) return status;
  FileSource source(file);
  status = read(source, frameNumber, model, reason);
  std::fclose(file);
  return status;
}
