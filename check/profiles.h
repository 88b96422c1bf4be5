// The engines a model is checked against: for each, the limits it puts on a
// file and what its loading and drawing code does with a file beyond them.
#pragma once
#include <cstdint>
#include <limits>
#include <string_view>

enum class Severity { kWarning, kError };

enum class ModelFormat { kMd2, kMdx };

// What an engine does with a file that breaks one of its rules. The
// severity follows from it: refusing, stopping and reading or writing
// outside its memory are errors; drawing something other than the file
// means, or ignoring data, is a warning; so is a file that is odd in itself
// though every engine draws what it says.
enum class Effect {
  kNone,      // nothing: the rule does not apply to this engine
  kNote,      // the engine draws what the file says; the file itself is odd
  kMisdraws,  // loads, but draws something other than the file means, or ignores data
  kRefuses,   // refuses the file, or stops with an error
  kCrashes,   // reads or writes outside the memory it has
};

Severity severityOf(Effect effect);

// One rule of an engine: what it does, and a short text saying so in the
// engine's terms for the finding's message ("refuses it: \"model has no
// vertices\"").
struct Rule {
  Effect effect = Effect::kNone;
  const char* does = "";
};

// A range a header field must lie in, and what the engine does with a
// value below or above it.
struct Limit {
  static constexpr int64_t kNoMin = std::numeric_limits<int64_t>::min();
  static constexpr int64_t kNoMax = std::numeric_limits<int64_t>::max();
  int64_t min = kNoMin;
  int64_t max = kNoMax;
  Rule below;
  Rule above;
};

// How an engine sizes the memory it copies a model into.
enum class ModelMemory {
  kFileBytes,    // reads the file where it lies; ofsEnd unused
  kEndOffset,    // copies every block into a block of ofsEnd bytes
};

// ORDER PROFILES: one row per engine in profiles.cpp.
struct Profile {
  std::string_view name;
  ModelFormat format = ModelFormat::kMd2;  // the ident and version the engine loads
  // Reads the header's words as unsigned: a negative count or offset is a
  // huge one.
  bool unsignedHeader = false;

  // Header counts and sizes.
  Limit vertices, texCoords, triangles, frames, skins, glWords, skinWidth, skinHeight;
  Limit drawnVertices;  // a second bound on numVertices, from a renderer's table
  // Loaded as an empty model, which draws nothing, when numTris < 1,
  // numSt < 3, numVertices < 3 or numFrames < 1 (kNone: no such rule).
  Rule emptyModel;
  int32_t skinsRead = 0;  // skins past this many are never read; 0: all of them

  // frameSize against the frame record of 40 + 4 x numVertices bytes.
  Rule frameSizeShort;  // smaller: frame records overlap
  Rule frameSizeLong;   // larger than frameSizeMax (0: than the record)
  int32_t frameSizeMax = 0;
  // Alignment in bytes the engine needs of each block offset and of
  // frameSize (0: none), and what it does with one that is off.
  int32_t alignSt = 0, alignTris = 0, alignFrames = 0, alignFrameSize = 0;
  Rule misaligned;

  // Blocks: one that starts before the file, lies over the header, ends
  // past the end of the file, or overlaps another.
  Rule blockBeforeFile, blockOverHeader, blockPastFile, blockOverlap;
  bool readsGlList = true;       // false: the GL block is never read
  bool placesEmptyBlocks = false;  // an offset is checked even with a count of 0

  // ofsEnd and the memory a model takes.
  ModelMemory memory = ModelMemory::kFileBytes;
  int64_t memoryCap = 0;  // bytes the engine may take for a model (0: no cap)
  Rule memoryTooLarge;    // past memoryCap
  Rule endNegative;       // a negative ofsEnd
  Rule endBeforeHeader;   // kEndOffset: an ofsEnd smaller than the header
  Rule endPastFile;       // ofsEnd past the end of the file
  Rule endShortOfFile;    // ofsEnd short of the file's size
  Rule copyPastEnd;       // kEndOffset: a block copied past ofsEnd

  Rule skinNameEnd;  // a skin name without its zero byte

  // Triangles: an index past the vertices but inside a renderer's table of
  // triangleTable entries draws a stale entry; one outside it, the other
  // rule (triangleTable 0: every bad index is the first rule).
  Rule triangleIndex;
  int32_t triangleTable = 0;
  Rule triangleIndexOutside;
  Rule triangleTexCoord;     // a texture coordinate index past the st records
  Rule triangleTexCoordOutside;  // kEndOffset: one whose record lies outside the copy
  Rule noValidTriangle;      // every triangle has a bad index
  Limit splitVertices;       // vertices once each is split on its texture coordinates

  Rule normalIndex;  // a normal index past the table of 162

  // The GL list: vertex indices past the vertices but inside a table of
  // glTable entries (glIndex), outside it (glIndexOutside); a count past
  // the list; no 0 word; commands of one corner, or more than glMaxCorners.
  Rule glIndex;
  int32_t glTable = 0;
  Rule glIndexOutside;
  Rule glCount;
  Rule glEnd;
  Rule glOneCorner;
  int32_t glMaxCorners = 0;
  Rule glTooLong;
};

// The profile called `name`, or null.
const Profile* findProfile(std::string_view name);

// The default: the original Quake II engine.
const Profile& defaultProfile();

// The profile for files of `format` when none is chosen: the default for
// MD2 files, "mdx" for MDX files.
const Profile& defaultProfileFor(ModelFormat format);

// Every profile, in table order.
const Profile* profilesBegin();
const Profile* profilesEnd();

// Profile names in table order, separated by ", ", for messages and help.
std::string_view profileNames();
