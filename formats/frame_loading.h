// The part of loading frames that MD2 and MDX files share: reading byte
// ranges from memory or from an open file, checking the header's counts and
// offsets, decoding the vertices and checking the GL command list.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "formats/md2_layout.h"
#include "model/model.h"
#include "platform/each_index.h"
#include "platform/status.h"

// Bytes by position. Bytes before offset 0 or past the end read as zero.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Fills out[0, size) with the bytes from `offset`; on a read error
  // kCannotOpen with "read error: " and the system's text.
  virtual Result read(int64_t offset, size_t size, unsigned char* out) = 0;
  // Sets `reached` to whether the source holds at least `end` bytes; a read
  // error as for read.
  virtual Result reaches(int64_t end, bool& reached) = 0;
  // The bytes [offset, offset + size) where the source holds them all in
  // memory, to be read in place (by several threads at once); else null.
  virtual const unsigned char* held(int64_t, size_t) { return nullptr; }
};

class MemorySource : public ByteSource {
 public:
  MemorySource(const unsigned char* data, size_t size) : data_(data), size_(size) {}
  Result read(int64_t offset, size_t size, unsigned char* out) override;
  Result reaches(int64_t end, bool& reached) override {
    reached = end <= static_cast<int64_t>(size_);
    return success();
  }
  const unsigned char* held(int64_t offset, size_t size) override {
    const bool inside = offset >= 0 && size <= size_ && static_cast<uint64_t>(offset) <= size_ - size;
    return inside ? data_ + offset : nullptr;
  }

 private:
  const unsigned char* data_;
  size_t size_;
};

// Reads an open file at positions, never holding more of it than one
// request. The caller owns `file`.
class FileSource : public ByteSource {
 public:
  explicit FileSource(std::FILE* file);
  Result read(int64_t offset, size_t size, unsigned char* out) override;
  Result reaches(int64_t end, bool& reached) override;

 private:
  std::FILE* file_;
};

enum class GlListForm {
  kMd2,  // count, then s t index per vertex; numGlCmds counts the final 0
  kMdx,  // count, one unused word, then s t index per vertex
};

// Which frames a reader loads: one by its number, or every frame.
// With `exact`, also the st and triangle blocks of an MD2 file (the
// model's texCoords, in whole skin pixels, and triangles, as stored) and
// each frame's bytes on its grid (Frame::gridBytes).
struct FrameChoice {
  bool all = false;
  int32_t number = 0;  // when not `all`
  bool exact = false;
  // Where set, the frames' records are read in turn and decoded through
  // it (on several threads, say), the failure the one a frame-by-frame
  // read would meet first.
  const EachIndex* spread = nullptr;
  static FrameChoice one(int32_t number) { return {false, number, false}; }
  static FrameChoice every() { return {true, 0, false}; }
};

// What tells the two formats apart when they are read.
struct FileFormat {
  const char* name;  // "MD2", "MDX"
  int32_t ident;
  int32_t version;
  int32_t headerSize;
  int32_t wrongIdent;    // the status of a file without the ident
  int32_t wrongVersion;  // the status of another version
  GlListForm form;
  FrameLayout (*layout)(const ByteReader& header);
};

extern const FileFormat kMd2Format;
extern const FileFormat kMdxFormat;

// Reads the chosen frames of a file of `format` into `model`, which must be
// fresh. The header's ident and version are tested first (the format's
// wrongIdent and wrongVersion statuses, with "not an MD2 file" or
// "unsupported MD2 version 7" as the reason); then -5 for a frame out of
// range (or, for every frame, a file without frames), then kCorruptFile for
// counts, offsets, GL lists or values that cannot be real, the reason
// naming the problem. On failure `model` is unchanged. The GL command list
// is left in the Model's form (an MDX list converted, a list without its 0
// word given one, words after the 0 count dropped); MDX frames get no name.
// Reading every frame also refuses frames that overlap or run past the end
// of the source, so that what is held stays in proportion to the file.
Result readModel(const FileFormat& format, ByteSource& source, FrameChoice frames, Model& model);

// The same on a file's bytes in memory.
Result parseModel(const FileFormat& format, const unsigned char* data, size_t size, FrameChoice frames,
                  Model& model);

// The same on the file `fileName`, opened with the checks every input gets
// first (-3 empty name, -2 no regular file, -1 no file handle, -4 cannot
// open) and closed on every path.
Result readModelFile(const FileFormat& format, const std::string& fileName, FrameChoice frames, Model& model);
