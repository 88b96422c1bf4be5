// The checker: header, blocks, skins, texture coordinates, triangles,
// frames and the GL list, each read from the file's bytes and judged by
// what the profile's engine does with it.
#include "check/model_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string_view>
#include <unordered_set>

#include "check/model_header.h"
#include "formats/md2_layout.h"
#include "model/gl_commands.h"
#include "platform/text.h"

namespace {

// Reads a model from its raw bytes and reports what the chosen profile's engine would refuse,
// crash on or misdraw, together with notes. checkModel picks the profile, runs one Checker and
// sorts its findings by offset. The order inside run() matters: the block checks set the flags
// that allow later steps to read a block, the triangle and GL walks collect packed triangles and
// used vertices, and the closing steps compare those. Findings pass through add(), which filters,
// counts and caps them; what exceeds the cap returns as one line per rule.
constexpr int32_t kNormalCount = 162;  // entries of the standard normal table
// The name takes bytes 24 to 39 of the 40-byte frame header; a name that uses all of them has no
// zero byte.
constexpr size_t kFrameNameBytes = 16;

// ORDER RULES: every rule name a finding may carry.
constexpr const char* kRules[] = {
    "ident",          "header",         "version",         "count",          "empty-model",
    "num-vertices",   "num-st",         "num-tris",        "num-frames",     "num-skins",
    "num-glcmds",     "skin-size",      "frame-size",      "block-bounds",   "block-align",
    "block-overlap",  "end-offset",     "model-memory",    "skin-name-end",  "skin-name-chars",
    "skin-name-separator", "texcoord-range", "triangle-index", "valid-triangles", "degenerate-triangle",
    "split-vertices", "frame-not-finite", "frame-scale",   "frame-name-empty", "frame-name-duplicate",
    "frame-name-chars", "frame-name-end", "normal-index",  "gl-index",       "gl-count",
    "gl-end",         "gl-command-size", "gl-triangles",   "unused-vertex",
};

std::string num(int64_t value) { return std::to_string(value); }


// ASCII only, whatever the locale: bytes from 0x80 up, and so UTF-8 letters too, count as not
// printable.
bool printable(unsigned char c) { return c >= 0x20 && c < 0x7f; }

// Three vertex indices below 2^21, sorted and packed into one word, so
// that the triangle lists sort and compare as integers.
constexpr int32_t kPackedIndexLimit = 1 << 21;
// Indices must be non-negative and below the limit, or they spill into each other's 21 bits. The
// three swaps sort them: (5, 2, 9) and (9, 5, 2) both become 2, 5, 9. Corner order is lost, so two
// triangles that differ only in winding compare equal.
uint64_t packedTriangle(int32_t a, int32_t b, int32_t c) {
  if (a > b) std::swap(a, b);
  if (b > c) std::swap(b, c);
  if (a > b) std::swap(a, b);
  return uint64_t(uint32_t(a)) << 42 | uint64_t(uint32_t(b)) << 21 | uint32_t(c);
}

// a * b, held within +-2^61 so that sums of a few stay exact: a block that
// large lies past the end of any file read.
int64_t product(int64_t a, int64_t b) {
  // On overflow p holds a wrapped value, so the sign is taken from the operands: 2^40 * -2^40
  // gives -2^61. A zero operand cannot overflow.
  constexpr int64_t kCap = int64_t{1} << 61;
  int64_t p = 0;
  if (__builtin_mul_overflow(a, b, &p) || p > kCap || p < -kCap) return (a < 0) != (b < 0) ? -kCap : kCap;
  return p;
}

// Sorts packed triangles by their bytes from the lowest, as many passes as
// the largest key has bytes: linear in the count whatever the order they
// come in (a comparison sort meets orders it handles in n log n steps of a
// heap).
void radixSort(std::vector<uint64_t>& keys) {
  // The OR of all keys is not their maximum but has the same highest bit, which is all the pass
  // count needs. With no keys it stays 0 and no pass runs.
  uint64_t largest = 0;
  for (uint64_t k : keys) largest |= k;
  std::vector<uint64_t> other(keys.size());
  // The bound of 64 comes first because shifting a 64-bit value by 64 is undefined.
  for (int shift = 0; shift < 64 && (largest >> shift) != 0; shift += 8) {
    // Counting each digit one slot up makes the running sum leave in counts[d] the first position
    // for digit d. Digits 2, 0, 2 give counts[0] = 0 and counts[2] = 1: the 0 goes to position 0,
    // the 2s to 1 and 2.
    size_t counts[257] = {};
    for (uint64_t k : keys) ++counts[((k >> shift) & 255) + 1];
    for (int d = 0; d < 256; ++d) counts[d + 1] += counts[d];
    // Keys are taken in their present order, so equal digits keep the order of earlier passes;
    // sorting from the lowest byte depends on that.
    for (uint64_t k : keys) other[counts[(k >> shift) & 255]++] = k;
    keys.swap(other);
  }
}

// A block of records the header locates, by the fields it came from.
struct Block {
  const char* name;
  // Both header fields are kept so that a finding can point at the one to blame.
  HeaderField offsetField;
  HeaderField countField;
  // For frames this is the lower of the first and last frame's offsets, as frameSize may be
  // negative.
  int64_t start;
  int64_t end;  // past its last byte
};

// State for one pass over one file. It keeps a bare pointer to the bytes and references to the
// profile, options and result, so all of them must outlive run(). The collected triangles, split
// vertices and counters are not reset, so a second file needs a new Checker.
class Checker {
 public:
  Checker(const unsigned char* data, size_t size, const Profile& profile, const CheckOptions& options,
          CheckResult& result)
      : data_(data), size_(static_cast<int64_t>(size)), bytes_(data, size), profile_(profile), options_(options),
        result_(result) {}

  void run();

 private:
  void add(int64_t offset, Effect effect, const char* rule, std::string message);
  // A finding of an engine's rule: the message says what the engine does.
  void report(int64_t offset, const Rule& r, const char* rule, const std::string& what);
  // For remarks that hold whatever the profile: they bypass its rules and carry the mildest effect
  // that is still shown.
  void note(int64_t offset, const char* rule, std::string message) { add(offset, Effect::kNote, rule, std::move(message)); }
  // Compares against size_ - length so that no sum can overflow. In a 340-byte file a 56-byte
  // frame may start at 284 but not at 285.
  bool inside(int64_t start, int64_t length) const { return start >= 0 && length >= 0 && start <= size_ - length; }
  // Joined to messages as a C string, so a profile's name has to end in a zero byte.
  const char* profileName() const { return profile_.name.data(); }

  bool checkIdent();
  bool checkEmptyModel();
  void checkCounts();
  void checkLimit(HeaderField field, const Limit& limit, const char* rule, const char* one, const char* many);
  void checkFrameSize();
  void checkBlocks();
  void checkBlock(const Block& block, int64_t count, int32_t align, bool* placed);
  void checkOverlaps();
  void checkEndOffset();
  void checkSkins();
  void checkTexCoords();
  void checkTriangles();
  bool checkTriangleIndex(int64_t at, int32_t i, int32_t vertex, int32_t st, bool hasSt, int32_t numSt);
  void countSplitVertices(int64_t at, int32_t i, const int32_t* v, const int32_t* st);
  void checkMemory();
  void checkFrames();
  void checkFrame(int64_t number, int64_t at, std::unordered_set<std::string>& names);
  void checkFrameName(const std::string& frame, int64_t at, std::unordered_set<std::string>& names);
  void checkGlList();
  void checkGlCorner(int64_t at, float s, float t, int32_t vertex);
  void checkTriangleSets();
  void checkUnusedVertices();
  void foldExtraFindings();

  // A header word as the engine reads it: signed, or unsigned for an
  // engine whose header is unsigned.
  int64_t field(HeaderField f) const {
    // A word of all one bits reads as -1, or as 4294967295 with an unsigned header, where it then
    // fails an upper limit instead of a lower one.
    const int32_t v = header_[f];
    return profile_.unsignedHeader ? int64_t{static_cast<uint32_t>(v)} : int64_t{v};
  }
  // The word as signed whatever the profile, for tests on the sign itself.
  int32_t signedField(HeaderField f) const { return header_[f]; }
  // The field's place in the file, used as the offset of findings about it; negative when the
  // format has no such field.
  int64_t fieldAt(HeaderField f) const { return header_.at(f); }
  // A negative count becomes 0, so loops over vertices and the frame size derived from it need no
  // test of their own.
  int64_t numVertices() const { return std::max<int64_t>(signedField(kNumVertices), 0); }
  // The bytes one frame needs: 4 vertices take 40 + 4 * 4 = 56.
  int64_t frameRecord() const { return kMd2FrameHeaderSize + int64_t{kMd2VertexRecordSize} * numVertices(); }
  // Takes any index: one out of range is ignored, and so is every index while used_ is empty.
  void useVertex(int32_t index) {
    if (index >= 0 && static_cast<size_t>(index) < used_.size()) used_[static_cast<size_t>(index)] = true;
  }

  const unsigned char* data_;
  const int64_t size_;
  const ByteReader bytes_;
  const Profile& profile_;
  const CheckOptions& options_;
  CheckResult& result_;
  ModelHeader header_;
  // Each flag is set once a non-empty block is known to lie wholly within the file; run() reads
  // skins, texture coordinates, triangles and GL words only behind them.
  bool skinsInside_ = false, stInside_ = false, trisInside_ = false, glInside_ = false;
  std::vector<Block> blocks_;  // the blocks inside the file
  std::vector<bool> used_;     // per vertex: drawn by a triangle or a GL command
  std::vector<uint64_t> triangles_, glTriangles_;  // packed, while every index fits
  bool packable_ = false;
  bool glWalked_ = false;  // the whole list walked without a fault
  // Triangles with good indices, degenerate ones included; checkMemory derives the index bytes
  // from it.
  int64_t validTriangles_ = 0;
  // Vertex index in the upper half, the four bytes of s and t in the lower.
  std::unordered_set<uint64_t> splitVertices_;
  // Once set, the set above stops growing, so its size is no longer the true number of drawn
  // vertices.
  bool splitReported_ = false;
  // Per rule: how many findings were listed, and for the unlisted ones their number, lowest offset
  // and strongest effect.
  struct Folded {
    size_t listed = 0;
    size_t more = 0;
    int64_t firstOffset = 0;
    Effect effect = Effect::kNote;
  };
  // Keys compare by text and view the rule literals themselves, so they stay valid without a copy.
  std::map<std::string_view, Folded> folded_;
};

// Findings without effect or of an ignored rule vanish before they are counted. Everything else
// counts as an error or a warning even when the cap keeps it off the list, so the totals do not
// depend on maxFindingsPerRule; a cap of 0 lists all.
void Checker::add(int64_t offset, Effect effect, const char* rule, std::string message) {
  if (effect == Effect::kNone) return;
  for (const std::string& ignored : options_.ignoredRules) {
    if (ignored == rule) return;
  }
  const Severity severity = severityOf(effect);
  (severity == Severity::kError ? result_.errors : result_.warnings) += 1;
  Folded& f = folded_[rule];
  if (options_.maxFindingsPerRule == 0 || f.listed < options_.maxFindingsPerRule) {
    ++f.listed;
    result_.findings.push_back({offset, severity, effect, std::move(message), rule});
    return;
  }
  // Findings do not arrive in file order, so the lowest offset is tracked rather than the first
  // one seen.
  if (f.more == 0 || offset < f.firstOffset) f.firstOffset = offset;
  // Takes the larger enumerator, so the order in which Effect is declared decides which one is
  // kept.
  f.effect = std::max(f.effect, effect);
  ++f.more;
}

// The profile decides both whether there is a finding and how bad it is; the caller only describes
// the fact, and the engine's behaviour follows in brackets.
void Checker::report(int64_t offset, const Rule& r, const char* rule, const std::string& what) {
  if (r.effect == Effect::kNone) return;
  add(offset, r.effect, rule, what + " (" + profileName() + ": " + r.does + ")");
}

// With a cap of 3 and 5 findings of a rule, 3 are listed and this adds "2 more findings like the 3
// above". It writes to the list directly, since add() has counted these already and would count
// the line again. rule.data() works as a C string because the keys view whole literals.
void Checker::foldExtraFindings() {
  for (const auto& [rule, f] : folded_) {
    if (f.more == 0) continue;
    result_.findings.push_back({f.firstOffset, severityOf(f.effect), f.effect,
                                countText(static_cast<int64_t>(f.more), "more finding", "more findings") +
                                    " like the " + num(static_cast<int64_t>(options_.maxFindingsPerRule)) +
                                    " above, from here on, not listed",
                                rule.data()});
  }
}

// checkIdent gives at most one finding before it stops the run, so that exit has nothing to fold.
// checkMemory must follow checkTriangles, whose counts it uses, and the last two checks need both
// the triangle walk and the GL walk behind them.
void Checker::run() {
  if (!checkIdent()) return;
  if (checkEmptyModel()) {
    foldExtraFindings();
    return;
  }
  checkCounts();
  checkFrameSize();
  checkBlocks();
  checkEndOffset();
  // The header may claim up to 2^31 - 1 vertices, so memory is taken only when one record for each
  // would fit in the file: at most 85 for 340 bytes. Otherwise used_ stays empty and unused
  // vertices are not reported.
  if (numVertices() > 0 && numVertices() <= size_ / kMd2VertexRecordSize) {
    used_.assign(static_cast<size_t>(numVertices()), false);
  }
  // With more vertices than 21 bits can index, no triangles are packed and the two lists are not
  // compared.
  packable_ = numVertices() <= kPackedIndexLimit;
  if (skinsInside_) checkSkins();
  if (stInside_) checkTexCoords();
  if (trisInside_) checkTriangles();
  checkMemory();
  checkFrames();
  if (glInside_) checkGlList();
  checkTriangleSets();
  checkUnusedVertices();
  foldExtraFindings();
}

// Returns false when the remaining fields cannot be trusted to mean what their names say: unknown
// ident, cut header, a format the engine does not load, or a wrong version. The checks run in that
// order because each relies on the one before.
bool Checker::checkIdent() {
  const bool known = readModelHeader(data_, static_cast<size_t>(size_), header_);
  // A size of 0 marks an unknown ident; a known one has its header size set even when the file is
  // too short for it.
  if (!known && header_.size == 0) {
    add(0, Effect::kRefuses, "ident", "not an MD2 or MDX file: it does not start with \"IDP2\" or \"IDPX\"");
    return false;
  }
  const char* ident = identText(header_.format);
  if (!known) {
    // Placed at the end of the file, where the header's missing bytes would begin.
    add(size_, Effect::kRefuses, "header",
        "file of " + countText(size_, "byte", "bytes") + " ends inside the " + num(header_.size) + "-byte " +
            ident + " header");
    return false;
  }
  if (header_.format != profile_.format) {
    add(0, Effect::kRefuses, "ident",
        std::string("an ") + (header_.format == ModelFormat::kMdx ? "MDX" : "MD2") + " file (\"" + ident +
            "\"); " + profileName() + " loads " + (profile_.format == ModelFormat::kMdx ? "MDX" : "MD2") +
            " files (\"" + identText(profile_.format) + "\")");
    return false;
  }
  if (header_.version != header_.expectedVersion) {
    add(4, Effect::kRefuses, "version",
        std::string(ident) + " version " + num(header_.version) + ", not " + num(header_.expectedVersion));
    return false;
  }
  return true;
}

// An engine that loads a model of too few parts as an empty one checks
// nothing else of it.
bool Checker::checkEmptyModel() {
  // True tells run() to stop. Profiles whose rule has no effect go through the full check instead.
  if (profile_.emptyModel.effect == Effect::kNone) return false;
  // The order decides which part is named when several fall short, as the loop leaves at the
  // first.
  const struct {
    HeaderField field;
    int64_t least;
  } parts[] = {{kNumTris, 1}, {kNumSt, 3}, {kNumVertices, 3}, {kNumFrames, 1}};
  for (const auto& part : parts) {
    if (field(part.field) >= part.least) continue;
    // A file without triangles or frames draws nothing anyway.
    if (field(kNumTris) >= 1 && field(kNumFrames) >= 1) {
      // With triangles and frames present, a numSt of 2 gives "numSt 2 is below 3".
      report(fieldAt(part.field), profile_.emptyModel, "empty-model",
             std::string(header_.fields[part.field].name) + " " + num(field(part.field)) + " is below " +
                 num(part.least));
    }
    return true;
  }
  return false;
}

// Tells a negative value, one below the minimum and one above the maximum apart, and reports at
// most one of them. `one` and `many` are the unit's singular and plural for the message.
void Checker::checkLimit(HeaderField f, const Limit& limit, const char* rule, const char* one, const char* many) {
  if (fieldAt(f) < 0) return;  // a field this format does not have
  const int64_t value = field(f);
  const std::string name = header_.fields[f].name;
  if (value < 0 && limit.min != Limit::kNoMin) {
    // A numVertices of -1 "cannot be a count" and goes under the rule "count"; a skinWidth of -1
    // "is negative" and stays under the rule passed in.
    const bool size = f == kSkinWidth || f == kSkinHeight;
    report(fieldAt(f), limit.below, size ? rule : "count", name + " " + num(value) + (size ? " is negative" : " cannot be a count"));
  } else if (value < limit.min) {
    report(fieldAt(f), limit.below, rule, name + " " + num(value) + " is below " + countText(limit.min, one, many));
  } else if (value > limit.max) {
    report(fieldAt(f), limit.above, rule, name + " " + num(value) + " is above " + countText(limit.max, one, many));
  }
}

void Checker::checkCounts() {
  checkLimit(kNumVertices, profile_.vertices, "num-vertices", "vertex", "vertices");
  // The drawing limit is tried only on a count that passed the loading limit, so one bad count is
  // not reported twice.
  if (field(kNumVertices) >= profile_.vertices.min && field(kNumVertices) <= profile_.vertices.max) {
    checkLimit(kNumVertices, profile_.drawnVertices, "num-vertices", "vertex", "vertices");
  }
  checkLimit(kNumSt, profile_.texCoords, "num-st", "texture coordinate", "texture coordinates");
  checkLimit(kNumTris, profile_.triangles, "num-tris", "triangle", "triangles");
  checkLimit(kNumFrames, profile_.frames, "num-frames", "frame", "frames");
  checkLimit(kNumSkins, profile_.skins, "num-skins", "skin", "skins");
  checkLimit(kNumGlCmds, profile_.glWords, "num-glcmds", "GL command word", "GL command words");
  checkLimit(kSkinWidth, profile_.skinWidth, "skin-size", "pixel", "pixels");
  checkLimit(kSkinHeight, profile_.skinHeight, "skin-size", "pixel", "pixels");
}

void Checker::checkFrameSize() {
  // Without a real vertex count there is no record size to compare with; frameRecord() would
  // silently take it as 0 vertices.
  if (signedField(kNumVertices) < 0) return;
  const int64_t record = frameRecord();
  const int64_t size = field(kFrameSize);
  const std::string what = "frameSize " + num(size) + " against 40 + 4 x " + countText(numVertices(), "vertex", "vertices") + " = " +
                           num(record);
  // Frames that overlap matter only where there are two.
  if (size < record && (profile_.frameSizeShort.effect != Effect::kNote || field(kNumFrames) > 1)) {
    report(fieldAt(kFrameSize), profile_.frameSizeShort, "frame-size", what);
  } else if (size > (profile_.frameSizeMax > 0 ? profile_.frameSizeMax : record)) {
    // A profile without frameSizeMax reports every size above the record itself, even by one byte.
    report(fieldAt(kFrameSize), profile_.frameSizeLong, "frame-size",
           what + (profile_.frameSizeMax > 0 ? ", above " + num(profile_.frameSizeMax) : ""));
  } else if (profile_.alignFrameSize > 0 && size % profile_.alignFrameSize != 0) {
    // Last in the chain, so a frameSize already reported as short or long gets no second finding
    // for its alignment.
    report(fieldAt(kFrameSize), profile_.misaligned, "frame-size",
           "frameSize " + num(size) + " is not a multiple of " + num(profile_.alignFrameSize));
  }
}

void Checker::checkBlocks() {
  const int64_t frames = std::max<int64_t>(field(kNumFrames), 0);
  // Frame n lies at ofsFrames + n * frameSize: the first and the last
  // bound every one of them, whatever the sign of frameSize.
  const int64_t ofsFrames = field(kOfsFrames), frameSize = field(kFrameSize);
  // Two frames at 284 with a frameSize of -56 put the last one at 228: the block then runs from
  // 228 to 284 + 56 = 340.
  const int64_t lastFrame = frames > 0 ? ofsFrames + product(frames - 1, frameSize) : ofsFrames;
  const int64_t framesEnd = std::max(ofsFrames, lastFrame) + frameRecord();
  // For blocks of fixed-size records laid end to end. A negative count is taken as 0, so the end
  // never lies before the start.
  auto span = [this](const char* name, HeaderField ofs, HeaderField countField, int64_t count, int64_t record) {
    return Block{name, ofs, countField, field(ofs), field(ofs) + product(std::max<int64_t>(count, 0), record)};
  };
  // Skins the engine does not read may lie anywhere. checkSkins applies the same limit and has to,
  // because skinsInside_ vouches for these records only.
  int64_t skins = field(kNumSkins);
  if (profile_.skinsRead > 0) skins = std::min<int64_t>(skins, profile_.skinsRead);
  const int64_t st = fieldAt(kNumSt) < 0 ? 0 : field(kNumSt);
  checkBlock(span("skin", kOfsSkins, kNumSkins, skins, kMd2SkinRecordSize), skins, 0, &skinsInside_);
  checkBlock(span("texture coordinate", kOfsSt, kNumSt, st, kMd2StRecordSize), st, profile_.alignSt, &stInside_);
  checkBlock(span("triangle", kOfsTris, kNumTris, field(kNumTris), kMd2TriangleRecordSize), field(kNumTris),
             profile_.alignTris, &trisInside_);
  bool framesInside = false;
  // The flag is not kept: checkFrames tests the range of each frame itself.
  checkBlock({"frame", kOfsFrames, kNumFrames, std::min(ofsFrames, lastFrame), framesEnd}, frames, profile_.alignFrames,
             &framesInside);
  // For an engine that ignores the GL list the flag stays false, so the list is neither walked nor
  // compared with the triangles.
  if (profile_.readsGlList) {
    checkBlock(span("GL command", kOfsGlCmds, kNumGlCmds, field(kNumGlCmds), 4), field(kNumGlCmds), 0, &glInside_);
  }
  checkOverlaps();
}

void Checker::checkBlock(const Block& block, int64_t count, int32_t align, bool* placed) {
  // An empty block has no bytes to misplace, except for a profile that tests the offsets of empty
  // blocks as well.
  if (count <= 0 && !(profile_.placesEmptyBlocks && count == 0)) return;
  const std::string what = std::string(block.name) + " block at " + num(block.start);
  const int64_t at = fieldAt(block.offsetField);
  // A block too large for the whole file is its count's fault (a frame
  // too large, its vertex count's); one that would fit is misplaced.
  const int64_t room = size_ - header_.size;
  // In a 340-byte MD2 file, room is 272. Thirty triangles need 360 bytes, so numTris is blamed;
  // ten need 120 and would fit, so when they start at 300 and end at 420, ofsTris is.
  const HeaderField blamed = block.offsetField == kOfsFrames && frameRecord() > room ? kNumVertices
                             : block.end - block.start > room                        ? block.countField
                                                                                     : block.offsetField;
  if (signedField(block.offsetField) < 0) {
    report(at, profile_.blockBeforeFile, "block-bounds", what + " starts before the file");
  } else if (block.end > size_) {
    report(fieldAt(blamed), profile_.blockPastFile, "block-bounds",
           what + " ends at " + num(block.end) + ", past the end of the file (" + countText(size_, "byte", "bytes") + ")");
  } else {
    if (block.start < header_.size && count > 0) {
      report(at, profile_.blockOverHeader, "block-bounds", what + " overlaps the header");
    }
    // A block over the header still lies within the file, so its contents get checked too. An
    // empty one leaves its flag false and takes no part in the overlap test.
    if (count > 0) {
      *placed = true;
      blocks_.push_back(block);
    }
  }
  if (align > 0 && block.start % align != 0) {
    report(at, profile_.misaligned, "block-align",
           what + " does not start on a " + num(align) + "-byte boundary");
  }
}

// Sorted by start, each block is compared with the one just before it. Blocks that only touch are
// fine: triangles at 148 after texture coordinates ending at 148 give no finding. The sort works
// on a copy, which leaves blocks_ in the order checkBlocks placed them.
void Checker::checkOverlaps() {
  std::vector<Block> placed = blocks_;
  std::sort(placed.begin(), placed.end(), [](const Block& a, const Block& b) { return a.start < b.start; });
  for (size_t i = 1; i < placed.size(); ++i) {
    if (placed[i].start < placed[i - 1].end) {
      report(fieldAt(placed[i].offsetField), profile_.blockOverlap, "block-overlap",
             std::string(placed[i].name) + " block at " + num(placed[i].start) + " overlaps the " +
                 placed[i - 1].name + " block (" + num(placed[i - 1].start) + " to " + num(placed[i - 1].end) + ")");
    }
  }
}

void Checker::checkEndOffset() {
  // Read as signed for every profile, so a word with its top bit set counts as negative here.
  const int64_t end = signedField(kOfsEnd);
  const int64_t at = fieldAt(kOfsEnd);
  const std::string what = "ofsEnd " + num(end);
  // For an engine that sizes its copy of the model by ofsEnd. A negative end or one inside the
  // header ends the check, since measuring blocks against it would only repeat the fault; an end
  // above the cap goes on.
  if (profile_.memory == ModelMemory::kEndOffset) {
    if (end < 0) return report(at, profile_.endNegative, "end-offset", what + " is negative");
    if (end < header_.size) {
      return report(at, profile_.endBeforeHeader, "end-offset", what + " is smaller than the header");
    }
    if (profile_.memoryCap > 0 && end > profile_.memoryCap) {
      report(at, profile_.memoryTooLarge, "model-memory", what + " is above " + num(profile_.memoryCap) + " bytes");
    }
  }
  if (end > size_) {
    report(at, profile_.endPastFile, "end-offset", what + " lies past the end of the file (" + countText(size_, "byte", "bytes") + ")");
    // An engine that refuses the file never makes the copy, so blocks past its end no longer
    // matter.
    if (profile_.endPastFile.effect == Effect::kRefuses) return;
  } else if (end < size_) {
    report(at, profile_.endShortOfFile, "end-offset", what + " is short of the file's size (" + countText(size_, "byte", "bytes") + ")");
  }
  if (profile_.memory != ModelMemory::kEndOffset) return;
  for (const Block& b : blocks_) {
    // A block can lie inside the file yet outside the copy: with ofsEnd at 284 in a 340-byte file,
    // a GL list from 284 to 340 is reported, while frames ending at 284 are not.
    if (b.end > end) {
      report(at, profile_.copyPastEnd, "end-offset",
             std::string("the ") + b.name + " block ends at " + num(b.end) + ", past " + what);
    }
  }
}

void Checker::checkSkins() {
  int64_t count = field(kNumSkins);
  if (profile_.skinsRead > 0) count = std::min<int64_t>(count, profile_.skinsRead);
  for (int64_t i = 0; i < count; ++i) {
    const int64_t at = field(kOfsSkins) + int64_t{kMd2SkinRecordSize} * i;
    const unsigned char* name = data_ + at;
    const void* zero = std::memchr(name, 0, kMd2SkinRecordSize);
    // Without a zero byte the name is taken as the full 64 bytes, so nothing is read from the next
    // record.
    const int64_t length = zero ? static_cast<const unsigned char*>(zero) - name : kMd2SkinRecordSize;
    const std::string text(reinterpret_cast<const char*>(name), static_cast<size_t>(length));
    if (!zero) report(at, profile_.skinNameEnd, "skin-name-end", "skin " + num(i) + " name has no zero byte in its 64 bytes");
    for (int64_t k = 0; k < length; ++k) {
      if (!printable(name[k])) {
        note(at + k, "skin-name-chars", "skin " + num(i) + " name " + quotedBytes(text) + " holds a byte that is not printable");
        // One note per name, at its first bad byte.
        break;
      }
    }
    // Searches only up to the zero byte; whatever lies behind it is not part of the name.
    if (const void* backslash = std::memchr(name, '\\', static_cast<size_t>(length))) {
      note(at + (static_cast<const unsigned char*>(backslash) - name), "skin-name-separator",
           "skin " + num(i) + " name " + quotedBytes(text) + " separates with \"\\\"; engines look for \"/\"");
    }
  }
}

void Checker::checkTexCoords() {
  const int64_t width = signedField(kSkinWidth), height = signedField(kSkinHeight);
  // Without a positive skin size there is nothing to measure against; the size itself is judged by
  // checkCounts.
  if (width <= 0 || height <= 0) return;
  for (int64_t i = 0; i < field(kNumSt); ++i) {
    const int64_t at = field(kOfsSt) + int64_t{kMd2StRecordSize} * i;
    const int16_t s = static_cast<int16_t>(bytes_.u16(static_cast<size_t>(at)));
    const int16_t t = static_cast<int16_t>(bytes_.u16(static_cast<size_t>(at + 2)));
    // The far edge counts as inside: on a skin 64 wide, s may be 0 to 64.
    const bool sInside = s >= 0 && s <= width;
    if (!sInside || t < 0 || t > height) {
      // Points at s, or two bytes on at t when only t is out.
      note(sInside ? at + 2 : at, "texcoord-range",
           "texture coordinate " + num(i) + " (" + num(s) + ", " + num(t) + ") lies outside the " + num(width) +
               " x " + num(height) + " skin");
    }
  }
}

// One corner's indices; false when one is bad, reported as the engine
// takes it.
bool Checker::checkTriangleIndex(int64_t at, int32_t i, int32_t vertex, int32_t st, bool hasSt, int32_t numSt) {
  if (vertex < 0 || vertex >= numVertices()) {
    // With a triangleTable, an index past the model's vertices but inside the table falls under
    // one rule, and one outside the table under another. A table of 0 means a single rule for
    // both.
    const bool outside = profile_.triangleTable > 0 && (vertex < 0 || vertex >= profile_.triangleTable);
    report(at, outside ? profile_.triangleIndexOutside : profile_.triangleIndex, "triangle-index",
           "triangle " + num(i) + " uses vertex " + num(vertex) + " of " + num(numVertices()));
    return false;
  }
  if (hasSt && (st < 0 || st >= numSt)) {
    // An engine that copies the model reads the record wherever it lies
    // in the copy, and outside it past the copy's end.
    const int64_t record = field(kOfsSt) + int64_t{kMd2StRecordSize} * st;
    // With ofsSt 132 and ofsEnd 340, index 10 means the record at 172, still in the copy; index 60
    // means 372, which is outside.
    const bool outside = profile_.memory == ModelMemory::kEndOffset &&
                         (record < 0 || record + kMd2StRecordSize > signedField(kOfsEnd));
    // A corner's texture coordinate index lies 6 bytes after its vertex index, as the three vertex
    // indices come first.
    report(at + 6, outside ? profile_.triangleTexCoordOutside : profile_.triangleTexCoord, "triangle-index",
           "triangle " + num(i) + " uses texture coordinate " + num(st) + " of " + num(numSt));
    return false;
  }
  return true;
}

// An engine that draws each pair of vertex and texture coordinate as one
// vertex (q2pro: pairs of equal s and t are one).
void Checker::countSplitVertices(int64_t at, int32_t i, const int32_t* v, const int32_t* st) {
  // Nothing is collected for a profile without this limit, nor once the limit has been reported,
  // so the set grows to at most three entries past the maximum.
  if (profile_.splitVertices.max == Limit::kNoMax || splitReported_) return;
  for (int k = 0; k < 3; ++k) {
    const size_t record = static_cast<size_t>(field(kOfsSt) + int64_t{kMd2StRecordSize} * st[k]);
    // Keyed by the s and t bytes instead of the record's index, so two records with equal values
    // do not split a vertex.
    splitVertices_.insert(uint64_t(uint32_t(v[k])) << 32 | bytes_.u32(record));
  }
  if (static_cast<int64_t>(splitVertices_.size()) > profile_.splitVertices.max) {
    report(at, profile_.splitVertices.above, "split-vertices",
           "triangle " + num(i) + " brings the vertices split on texture coordinates past " +
               num(profile_.splitVertices.max));
    splitReported_ = true;
  }
}

void Checker::checkTriangles() {
  const bool hasSt = fieldAt(kNumSt) >= 0;
  const int32_t numSt = static_cast<int32_t>(std::clamp<int64_t>(field(kNumSt), 0, INT32_MAX));
  for (int64_t n = 0; n < field(kNumTris); ++n) {
    const int32_t i = static_cast<int32_t>(n);
    const int64_t at = field(kOfsTris) + int64_t{kMd2TriangleRecordSize} * n;
    int32_t v[3], st[3];
    for (int k = 0; k < 3; ++k) {
      // The engine's indices are signed 16-bit: 0xffff becomes -1 and fails the range test.
      v[k] = static_cast<int16_t>(bytes_.u16(static_cast<size_t>(at + 2 * k)));
      st[k] = static_cast<int16_t>(bytes_.u16(static_cast<size_t>(at + 6 + 2 * k)));
    }
    bool good = true;
    // Stops at the first bad corner, which gives a broken triangle one finding instead of up to
    // three.
    for (int k = 0; k < 3 && good; ++k) good = checkTriangleIndex(at + 2 * k, i, v[k], st[k], hasSt, numSt);
    // A broken triangle is left out of everything that follows: the valid count, the used
    // vertices, the packed list and the split count.
    if (!good) continue;
    ++validTriangles_;
    for (int k = 0; k < 3; ++k) useVertex(v[k]);
    if (packable_) triangles_.push_back(packedTriangle(v[0], v[1], v[2]));
    // Such a triangle still counts as valid and stays in the packed list; it is only noted.
    if (v[0] == v[1] || v[1] == v[2] || v[0] == v[2]) {
      note(at, "degenerate-triangle",
           "triangle " + num(i) + " has corners on one vertex (" + num(v[0]) + ", " + num(v[1]) + ", " + num(v[2]) +
               "): it covers no area");
    }
    if (hasSt) countSplitVertices(at, i, v, st);
  }
  if (validTriangles_ == 0 && field(kNumTris) > 0) {
    report(fieldAt(kNumTris), profile_.noValidTriangle, "valid-triangles",
           "none of the " + countText(field(kNumTris), "triangle", "triangles") + " has good indices");
  }
}

// The memory a loaded model takes, as q2pro's MOD_AllocMesh takes it: per
// frame 8 bytes a drawn vertex and 52 for the frame, per drawn vertex 8
// bytes of texture coordinate, 2 bytes an index, 8 a skin.
void Checker::checkMemory() {
  // Past the split limit the set is incomplete, so no size can be worked out from it.
  if (profile_.memory != ModelMemory::kFileBytes || profile_.memoryCap == 0 || splitReported_) return;
  const int64_t vertices = static_cast<int64_t>(splitVertices_.size());
  const int64_t frames = std::max<int64_t>(field(kNumFrames), 0);
  // Four drawn vertices, two frames, two triangles and one skin: 64 + 104 + 32 + 12 + 8 = 220
  // bytes.
  const int64_t bytes = vertices * frames * 8 + frames * 52 + vertices * 8 + validTriangles_ * 3 * 2 +
                        std::max<int64_t>(field(kNumSkins), 0) * 8;
  if (bytes > profile_.memoryCap) {
    report(fieldAt(kNumFrames), profile_.memoryTooLarge, "model-memory",
           countText(frames, "frame", "frames") + " of " + countText(vertices, "drawn vertex", "drawn vertices") + " take " + num(bytes) +
               " bytes");
  }
}

void Checker::checkFrames() {
  const int64_t frames = std::max<int64_t>(field(kNumFrames), 0);
  const int64_t record = frameRecord();
  // Frames closer together than a frame's record overlap: only the first
  // is checked, which also keeps the walk to the file's size whatever
  // numFrames claims.
  const int64_t checked = field(kFrameSize) >= record ? frames : std::min<int64_t>(frames, 1);
  // Shared by all frames of this walk, so a repeated name is found however far apart the two
  // frames are.
  std::unordered_set<std::string> names;
  for (int64_t n = 0; n < checked; ++n) {
    const int64_t at = field(kOfsFrames) + n * field(kFrameSize);
    // A frame outside the file is covered by the block's finding, and so is
    // every later one.
    if (!inside(at, record)) break;
    checkFrame(n, at, names);
  }
}

void Checker::checkFrame(int64_t number, int64_t at, std::unordered_set<std::string>& names) {
  const std::string frame = "frame " + num(number);
  // Six floats: 0 to 2 are the scale and 3 to 5 the translate, each in x, y, z order, so a % 3
  // picks the axis letter.
  for (int a = 0; a < 6; ++a) {
    const float value = bytes_.f32(static_cast<size_t>(at + 4 * a));
    const char* what = a < 3 ? "scale" : "translate";
    if (!std::isfinite(value)) {
      // Goes to add() directly with a fixed effect, so it is reported alike for every profile.
      add(at + 4 * a, Effect::kCrashes, "frame-not-finite",
          frame + " " + what + " " + "xyz"[a % 3] + " is not finite: every vertex decodes to nothing");
    } else if (a < 3 && std::isfinite(bytes_.f32(static_cast<size_t>(at + 12 + 4 * a))) &&
               !std::isfinite(255.0f * value + bytes_.f32(static_cast<size_t>(at + 12 + 4 * a)))) {
      // A scale of 2e36 is finite, but 255 times it is about 5.1e38, above the float maximum of
      // about 3.4e38. The test needs a finite translate, so that a bad one is reported only in its
      // own turn.
      add(at + 4 * a, Effect::kCrashes, "frame-not-finite",
          frame + " scale " + "xyz"[a] + " takes a vertex byte of 255 past the float range");
    } else if (a < 3 && value == 0) {
      // A negative scale is no fault: the frame decodes to the right
      // positions.
      note(at + 4 * a, "frame-scale", frame + " scale " + "xyz"[a] + " is 0: the frame is flat");
    }
  }
  checkFrameName(frame, at + 24, names);
  // The normal byte of every vertex: the one loop that runs over the
  // whole file, kept to a byte test per vertex.
  const unsigned char* normals = data_ + at + kMd2FrameHeaderSize + 3;
  const int64_t count = numVertices();
  // The inner loop runs over good vertices and halts at a bad one or at the count. The outer step
  // then moves past the vertex just reported; without it the same one would be found again
  // forever.
  for (int64_t v = 0;; ++v) {
    while (v < count && normals[kMd2VertexRecordSize * v] < kNormalCount) ++v;
    if (v == count) break;
    const unsigned char normal = normals[kMd2VertexRecordSize * v];
    report(at + kMd2FrameHeaderSize + kMd2VertexRecordSize * v + 3, profile_.normalIndex, "normal-index",
           frame + " vertex " + num(v) + " has normal index " + num(normal) + ", past the table of 162");
  }
}

void Checker::checkFrameName(const std::string& frame, int64_t at, std::unordered_set<std::string>& names) {
  // This local hides the member function field() for the rest of the method.
  const unsigned char* field = data_ + at;
  size_t length = 0;
  while (length < kFrameNameBytes && field[length] != 0) ++length;
  const std::string name(reinterpret_cast<const char*>(field), length);
  // An empty name is not entered into the set, so several unnamed frames are not called duplicates
  // as well.
  if (name.empty()) {
    note(at, "frame-name-empty", frame + " has an empty name");
  } else if (!names.insert(name).second) {
    note(at, "frame-name-duplicate", frame + " name " + quotedBytes(name) + " is taken by an earlier frame");
  }
  // All 16 bytes are in use. This is tested apart from the duplicate check, so one name can get
  // both notes.
  if (length == kFrameNameBytes) {
    note(at, "frame-name-end",
         frame + " name " + quotedBytes(name) + " fills its 16 bytes with no zero byte: a tool that reads it as text reads past it");
  }
  for (size_t k = 0; k < length; ++k) {
    if (!printable(field[k])) {
      note(at + static_cast<int64_t>(k), "frame-name-chars",
           frame + " name " + quotedBytes(name) + " holds a byte that is not printable");
      break;
    }
  }
}

void Checker::checkGlCorner(int64_t at, float s, float t, int32_t vertex) {
  if (vertex < 0 || vertex >= numVertices()) {
    // The same split as for triangle indices, with the GL list's own table: inside it one rule,
    // outside it another.
    const bool outside = profile_.glTable > 0 && (vertex < 0 || vertex >= profile_.glTable);
    // The vertex index is the entry's third word, after s and t.
    report(at + 8, outside ? profile_.glIndexOutside : profile_.glIndex, "gl-index",
           "GL command uses vertex " + num(vertex) + " of " + num(numVertices()));
  }
  // NaN fails both comparisons, so it counts as outside.
  const bool sInside = s >= 0 && s <= 1, tInside = t >= 0 && t <= 1;
  if (!sInside || !tInside) {
    // Two numbers of at most 13 characters in %g form plus the punctuation fit well within 64.
    char text[64];
    std::snprintf(text, sizeof text, "(%g, %g)", s, t);
    note(sInside ? at + 4 : at, "texcoord-range",
         std::string("GL command texture coordinate ") + text + " lies outside the skin (0 to 1)");
  }
}

void Checker::checkGlList() {
  const int64_t start = field(kOfsGlCmds);
  // run() calls this only with glInside_ set, so all numGlCmds words lie in the file.
  const std::vector<uint32_t> words = readWords(data_, start, field(kNumGlCmds));
  // MDX has one more word between a command's count and its corners.
  const size_t skip = header_.format == ModelFormat::kMdx ? 1 : 0;
  GlCommandWalker walk(words.data(), words.size(), skip);
  bool indicesGood = true;
  for (GlCommand c; walk.next(c);) {
    // c.at is the index of the command's count word in the list; times 4 it becomes a file offset.
    const int64_t commandAt = start + 4 * static_cast<int64_t>(c.at);
    if (c.corners == 1) {
      report(commandAt, profile_.glOneCorner, "gl-command-size", "GL command of one corner");
    } else if (profile_.glMaxCorners > 0 && c.corners > static_cast<size_t>(profile_.glMaxCorners)) {
      report(commandAt, profile_.glTooLong, "gl-command-size",
             "GL command of " + num(static_cast<int64_t>(c.corners)) + " corners");
    }
    for (size_t k = 0; k < c.corners; ++k) {
      const int32_t vertex = c.vertex(k);
      // In an MD2 command at word 0, corner 2 starts at word 0 + 1 + 0 + 3 * 2 = 7, which is 28
      // bytes into the list.
      checkGlCorner(start + 4 * static_cast<int64_t>(c.at + 1 + skip + 3 * k), c.s(k), c.t(k), vertex);
      // Stays false for the rest of the walk. From then on no triangles are packed, since
      // packedTriangle needs indices in range, and the comparison with the triangle list is
      // dropped.
      if (vertex < 0 || vertex >= numVertices()) indicesGood = false;
      useVertex(vertex);
    }
    if (indicesGood && packable_) {
      c.forEachTriangle([&](size_t a, size_t b, size_t d) {
        glTriangles_.push_back(packedTriangle(c.vertex(a), c.vertex(b), c.vertex(d)));
      });
    }
  }
  const int64_t endOffset = start + 4 * static_cast<int64_t>(walk.position());
  // The walker stops on the count that does not fit, so position() still names a word that exists.
  if (walk.end() == GlListEnd::kRunsPast) {
    report(endOffset, profile_.glCount, "gl-count",
           "GL command count " + num(static_cast<int32_t>(words[walk.position()])) +
               " runs past the end of the list of " + countText(field(kNumGlCmds), "word", "words"));
  } else if (walk.end() == GlListEnd::kNoZero) {
    report(endOffset, profile_.glEnd, "gl-end", "GL list of " + countText(field(kNumGlCmds), "word", "words") + " ends without its 0 word");
  }
  // A missing 0 word does not matter here: all commands were complete, so the triangles can still
  // be compared.
  glWalked_ = walk.end() != GlListEnd::kRunsPast && indicesGood;
}

// The GL list and the triangle list should draw the same triangles: an
// engine that draws from one shows what the other never does.
void Checker::checkTriangleSets() {
  // Both lists must be complete, or the missing triangles would be reported as differences.
  if (!glWalked_ || !packable_ || !trisInside_ || field(kNumTris) <= 0) return;
  // Sorts in place; nothing after this needs the order in which the file lists the triangles.
  radixSort(triangles_);
  radixSort(glTriangles_);
  size_t onlyGl = 0, onlyTris = 0;
  // Walks both sorted lists together, pairing equal triangles one for one, so repeats count. GL
  // list A, B, B against triangles A, B, C gives one only in the GL list (the second B) and one
  // only in the triangle list (C).
  for (size_t i = 0, j = 0; i < glTriangles_.size() || j < triangles_.size();) {
    if (j == triangles_.size() || (i < glTriangles_.size() && glTriangles_[i] < triangles_[j])) {
      ++onlyGl, ++i;
    } else if (i == glTriangles_.size() || triangles_[j] < glTriangles_[i]) {
      ++onlyTris, ++j;
    } else {
      ++i, ++j;
    }
  }
  if (onlyGl == 0 && onlyTris == 0) return;
  note(field(kOfsGlCmds), "gl-triangles",
       "GL list draws " + countText(static_cast<int64_t>(glTriangles_.size()), "triangle", "triangles") +
           ", the triangle list holds " + num(static_cast<int64_t>(triangles_.size())) + ": " +
           num(static_cast<int64_t>(onlyGl)) + " only in the GL list, " + num(static_cast<int64_t>(onlyTris)) +
           " only in the triangle list");
}

void Checker::checkUnusedVertices() {
  // An empty used_ also ends here, because find() then returns end().
  const auto first = std::find(used_.begin(), used_.end(), false);
  if (first == used_.end()) return;
  const int64_t index = first - used_.begin();
  const int64_t unused = std::count(used_.begin(), used_.end(), false);
  // The vertex's record in frame 0: vertex 3 with frames at 172 lies at 172 + 40 + 12 = 224. If
  // there is no frame or the record is not in the file, the note points at numVertices instead.
  const int64_t frameVertex = field(kOfsFrames) + kMd2FrameHeaderSize + kMd2VertexRecordSize * index;
  const bool framesThere = field(kNumFrames) > 0 && inside(frameVertex, kMd2VertexRecordSize);
  note(framesThere ? frameVertex : fieldAt(kNumVertices), "unused-vertex",
       countText(unused, "vertex", "vertices") + " of " + num(numVertices()) + " drawn by no triangle, vertex " +
           num(index) + " first");
}

}  // namespace

// The worst effect among the findings decides. Folded lines carry the strongest effect of what
// they stand for, so a cap on the list does not soften the verdict; findings of ignored rules have
// no say.
Verdict verdictOf(const CheckResult& result) {
  Verdict verdict = Verdict::kLoads;
  for (const Finding& f : result.findings) {
    const Verdict v = f.effect == Effect::kRefuses   ? Verdict::kRefuses
                      : f.effect == Effect::kCrashes  ? Verdict::kCrashes
                      : f.effect == Effect::kMisdraws ? Verdict::kMisdraws
                                                      : Verdict::kLoads;
    // Relies on Verdict being declared from loads up to refuses.
    verdict = std::max(verdict, v);
  }
  return verdict;
}

const char* verdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::kLoads: return "loads";
    case Verdict::kMisdraws: return "misdraws";
    case Verdict::kCrashes: return "crashes";
    case Verdict::kRefuses: return "refuses";
  }
  // Reached only by a value that is no enumerator. There is no default label, so a compiler that
  // checks switches can point out a missing case.
  return "";
}

std::string_view ruleNames() {
  // Built on the first call and kept for the life of the program, which is what lets the method
  // return a view.
  static const std::string names = [] {
    std::string text;
    for (const char* rule : kRules) text += (text.empty() ? "" : ", ") + std::string(rule);
    return text;
  }();
  return names;
}

// Compares text, case included. add() does not consult this table, so a new rule has to be entered
// in kRules by hand to be recognised here.
bool isRuleName(std::string_view name) {
  return std::find(std::begin(kRules), std::end(kRules), name) != std::end(kRules);
}

std::string quotedBytes(const std::string& text) {
  std::string out = "\"";
  // Taken as unsigned char so that a byte such as 0xE9 prints as \xE9 and not as a sign-extended
  // number.
  for (unsigned char c : text) {
    // Quotes and backslashes are escaped so that a written \x01 can be told from those four
    // characters in the name itself.
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (printable(c)) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out + "\"";
}

// Entry point for a whole check. The result keeps only a pointer to the profile, so a profile
// passed in must outlive the result.
CheckResult checkModel(const unsigned char* data, size_t size, const Profile* profile, const CheckOptions& options) {
  CheckResult result;
  if (!profile) {
    ModelHeader header;
    readModelHeader(data, size, header);
    // The header size is set for a known ident even when the header is cut short, so such a file
    // still gets the default profile of its own format. An unknown ident gets the general default.
    profile = header.size > 0 ? &defaultProfileFor(header.format) : &defaultProfile();
  }
  result.profile = profile;
  Checker(data, size, *profile, options, result).run();
  // Stable, so findings at one offset stay in the order they were made. Folded lines, added last,
  // follow listed findings at the same offset.
  std::stable_sort(result.findings.begin(), result.findings.end(),
                   [](const Finding& a, const Finding& b) { return a.offset < b.offset; });
  return result;
}
