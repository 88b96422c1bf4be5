// The checker: header, blocks, skins, texture coordinates, triangles,
// frames and the GL list, each read from the file's bytes.
#include "check/model_check.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <string_view>
#include <unordered_set>

#include "check/model_header.h"
#include "formats/md2_layout.h"
#include "model/gl_commands.h"

namespace {

constexpr int32_t kNormalCount = 162;  // entries of the standard normal table
constexpr size_t kFrameNameBytes = 16;

using Triple = std::array<int32_t, 3>;  // vertex indices, sorted

std::string num(int64_t value) { return std::to_string(value); }

std::string plural(int64_t count, const char* one, const char* many) {
  return num(count) + " " + (count == 1 ? one : many);
}

bool printable(unsigned char c) { return c >= 0x20 && c < 0x7f; }

Triple sortedTriple(int32_t a, int32_t b, int32_t c) {
  Triple t{a, b, c};
  std::sort(t.begin(), t.end());
  return t;
}

// A block of records the header locates, by the fields it came from.
struct Block {
  const char* name;
  HeaderField offsetField;
  int64_t start;
  int64_t end;  // past its last byte
};

class Checker {
 public:
  Checker(const unsigned char* data, size_t size, const Profile& profile, CheckResult& result)
      : data_(data), size_(static_cast<int64_t>(size)), bytes_(data, size), profile_(profile), result_(result) {}

  void run();

 private:
  void add(int64_t offset, Severity severity, const char* rule, std::string message);
  bool inside(int64_t start, int64_t length) const { return start >= 0 && length >= 0 && start <= size_ - length; }
  const char* profileName() const { return profile_.name.data(); }

  bool checkIdent();
  void checkCounts();
  void checkLimit(HeaderField field, const Limit& limit, const char* rule, const char* one, const char* many);
  void checkSkinSize();
  void checkFrameSize();
  void checkBlocks();
  void checkEndOffset();
  void checkSkins();
  void checkTexCoords();
  void checkTriangles();
  void checkFrames();
  void checkFrame(int64_t number, int64_t at, std::unordered_set<std::string>& names);
  void checkGlList();
  void checkGlCorner(int64_t at, float s, float t, int32_t vertex);
  void checkTriangleSets();
  void checkUnusedVertices();
  void foldExtraFindings();

  int32_t field(HeaderField f) const { return header_[f]; }
  int64_t fieldAt(HeaderField f) const { return header_.at(f); }
  int64_t numVertices() const { return std::max(field(kNumVertices), 0); }
  void useVertex(int32_t index) {
    if (index >= 0 && static_cast<size_t>(index) < used_.size()) used_[static_cast<size_t>(index)] = true;
  }

  const unsigned char* data_;
  const int64_t size_;
  const ByteReader bytes_;
  const Profile& profile_;
  CheckResult& result_;
  ModelHeader header_;
  bool skinsInside_ = false, stInside_ = false, trisInside_ = false, glInside_ = false;
  std::vector<bool> used_;  // per vertex: drawn by a triangle or a GL command
  std::vector<Triple> triangles_, glTriangles_;
  bool glWalked_ = false;   // the whole list walked without a fault
  struct Folded {
    size_t listed = 0;
    size_t more = 0;
    int64_t firstOffset = 0;
    Severity severity = Severity::kWarning;
  };
  std::map<std::string_view, Folded> folded_;
};

void Checker::add(int64_t offset, Severity severity, const char* rule, std::string message) {
  (severity == Severity::kError ? result_.errors : result_.warnings) += 1;
  Folded& f = folded_[rule];
  if (f.listed < kMaxFindingsPerRule) {
    ++f.listed;
    result_.findings.push_back({offset, severity, std::move(message), rule});
    return;
  }
  if (f.more == 0 || offset < f.firstOffset) f.firstOffset = offset;
  if (severity == Severity::kError) f.severity = Severity::kError;
  ++f.more;
}

void Checker::foldExtraFindings() {
  for (const auto& [rule, f] : folded_) {
    if (f.more == 0) continue;
    result_.findings.push_back({f.firstOffset, f.severity,
                                plural(f.more, "more finding", "more findings") + " like the " +
                                    num(kMaxFindingsPerRule) + " above, from here on, not listed",
                                rule.data()});
  }
}

void Checker::run() {
  if (!checkIdent()) return;
  checkCounts();
  checkSkinSize();
  checkFrameSize();
  checkBlocks();
  checkEndOffset();
  if (numVertices() > 0 && numVertices() <= size_ / kMd2VertexRecordSize) {
    used_.assign(static_cast<size_t>(numVertices()), false);
  }
  if (skinsInside_) checkSkins();
  if (stInside_) checkTexCoords();
  if (trisInside_) checkTriangles();
  checkFrames();
  if (glInside_) checkGlList();
  checkTriangleSets();
  checkUnusedVertices();
  foldExtraFindings();
}

bool Checker::checkIdent() {
  const bool known = readModelHeader(data_, static_cast<size_t>(size_), header_);
  if (!known && header_.size == 0) {
    add(0, Severity::kError, "ident", "not an MD2 or MDX file: it does not start with \"IDP2\" or \"IDPX\"");
    return false;
  }
  const char* ident = identText(header_.format);
  if (!known) {
    add(size_, Severity::kError, "header",
        "file of " + plural(size_, "byte", "bytes") + " ends inside the " + num(header_.size) + "-byte " +
            ident + " header");
    return false;
  }
  if (header_.format != profile_.format) {
    add(0, Severity::kError, "ident",
        std::string("an ") + (header_.format == ModelFormat::kMdx ? "MDX" : "MD2") + " file (\"" + ident +
            "\"); " + profileName() + " loads " + (profile_.format == ModelFormat::kMdx ? "MDX" : "MD2") +
            " files (\"" + identText(profile_.format) + "\")");
    return false;
  }
  if (header_.version != header_.expectedVersion) {
    add(4, Severity::kError, "version",
        std::string(ident) + " version " + num(header_.version) + ", not " + num(header_.expectedVersion));
    return false;
  }
  return true;
}

void Checker::checkLimit(HeaderField f, const Limit& limit, const char* rule, const char* one, const char* many) {
  const int32_t value = field(f);
  if (value < 0) return;  // reported as a count that cannot be real
  if (limit.min > 0 && value < limit.min) {
    add(fieldAt(f), limit.severity, rule,
        std::string(header_.fields[f].name) + " " + num(value) + ": " + profileName() + " needs at least " +
            plural(limit.min, one, many) + " (" + limit.effect + ")");
  } else if (limit.max > 0 && value > limit.max) {
    add(fieldAt(f), limit.severity, rule,
        std::string(header_.fields[f].name) + " " + num(value) + ": " + profileName() + " takes at most " +
            plural(limit.max, one, many) + " (" + limit.effect + ")");
  }
}

void Checker::checkCounts() {
  for (HeaderField f : {kNumSkins, kNumVertices, kNumSt, kNumTris, kNumGlCmds, kNumFrames}) {
    if (fieldAt(f) >= 0 && field(f) < 0) {
      add(fieldAt(f), Severity::kError, "count",
          std::string(header_.fields[f].name) + " " + num(field(f)) + " cannot be a count");
    }
  }
  checkLimit(kNumVertices, profile_.vertices, "num-vertices", "vertex", "vertices");
  checkLimit(kNumSt, profile_.texCoords, "num-st", "texture coordinate", "texture coordinates");
  checkLimit(kNumTris, profile_.triangles, "num-tris", "triangle", "triangles");
  checkLimit(kNumFrames, profile_.frames, "num-frames", "frame", "frames");
  checkLimit(kNumSkins, profile_.skins, "num-skins", "skin", "skins");
  checkLimit(kNumGlCmds, profile_.glWords, "num-glcmds", "GL command word", "GL command words");
}

void Checker::checkSkinSize() {
  for (HeaderField f : {kSkinWidth, kSkinHeight}) {
    if (field(f) < 0) {
      add(fieldAt(f), Severity::kError, "skin-size",
          std::string(header_.fields[f].name) + " " + num(field(f)) + " is negative");
    }
  }
  checkLimit(kSkinWidth, profile_.skinWidth, "skin-size", "pixel", "pixels");
  checkLimit(kSkinHeight, profile_.skinHeight, "skin-size", "pixel", "pixels");
}

void Checker::checkFrameSize() {
  if (field(kNumVertices) < 0) return;
  const int64_t expected = kMd2FrameHeaderSize + int64_t{kMd2VertexRecordSize} * field(kNumVertices);
  if (field(kFrameSize) != expected) {
    add(fieldAt(kFrameSize), Severity::kError, "frame-size",
        "frameSize " + num(field(kFrameSize)) + " disagrees with 40 + 4 x " + num(field(kNumVertices)) +
            " vertices = " + num(expected));
  }
}

void Checker::checkBlocks() {
  const int64_t frameRecord = kMd2FrameHeaderSize + int64_t{kMd2VertexRecordSize} * numVertices();
  const int64_t frames = std::max(field(kNumFrames), 0);
  // Frame n lies at ofsFrames + n * frameSize: the first and the last
  // bound every one of them, whatever the sign of frameSize.
  const int64_t lastFrame = frames > 0 ? int64_t{field(kOfsFrames)} + (frames - 1) * field(kFrameSize) : 0;
  struct Candidate {
    const char* name;
    HeaderField offsetField;
    HeaderField countField;
    int64_t count;
    int64_t record;  // bytes of one record
    int64_t start, end;
    bool* inside;
  };
  auto span = [this](HeaderField ofs, int64_t count, int64_t record) {
    return std::pair<int64_t, int64_t>{field(ofs), field(ofs) + std::max<int64_t>(count, 0) * record};
  };
  const auto skins = span(kOfsSkins, field(kNumSkins), kMd2SkinRecordSize);
  const auto st = span(kOfsSt, field(kNumSt), kMd2StRecordSize);
  const auto tris = span(kOfsTris, field(kNumTris), kMd2TriangleRecordSize);
  const auto gl = span(kOfsGlCmds, field(kNumGlCmds), 4);
  bool framesInside = false;
  Candidate candidates[] = {
      {"skin", kOfsSkins, kNumSkins, field(kNumSkins), kMd2SkinRecordSize, skins.first, skins.second,
       &skinsInside_},
      {"texture coordinate", kOfsSt, kNumSt, fieldAt(kNumSt) < 0 ? 0 : field(kNumSt), kMd2StRecordSize, st.first,
       st.second, &stInside_},
      {"triangle", kOfsTris, kNumTris, field(kNumTris), kMd2TriangleRecordSize, tris.first, tris.second,
       &trisInside_},
      {"frame", kOfsFrames, kNumFrames, frames, frameRecord, std::min<int64_t>(field(kOfsFrames), lastFrame),
       std::max<int64_t>(field(kOfsFrames), lastFrame) + frameRecord, &framesInside},
      {"GL command", kOfsGlCmds, kNumGlCmds, field(kNumGlCmds), 4, gl.first, gl.second, &glInside_},
  };
  std::vector<Block> placed;
  for (const Candidate& c : candidates) {
    if (c.count <= 0) continue;
    const std::string what = std::string(c.name) + " block at " + num(c.start);
    const int64_t at = fieldAt(c.offsetField);
    if (c.start < header_.size) {
      add(at, Severity::kError, "block-bounds",
          what + (c.start < 0 ? " starts before the file" : " overlaps the header"));
    } else if (c.end > size_) {
      // A block too large for the whole file is its count's fault (a frame
      // too large, its vertex count's); one that would fit is misplaced.
      const int64_t room = size_ - header_.size;
      const HeaderField blamed = c.record > room ? kNumVertices : c.count * c.record > room ? c.countField : c.offsetField;
      add(fieldAt(blamed), Severity::kError, "block-bounds",
          what + " ends at " + num(c.end) + ", past the end of the file (" + num(size_) + " bytes)");
    } else {
      *c.inside = true;
      placed.push_back({c.name, c.offsetField, c.start, c.end});
    }
    if (profile_.alignedBlocks && c.start % 4 != 0) {
      add(at, Severity::kError, "block-align",
          what + " does not start on a 4-byte boundary (" + profileName() + " refuses it)");
    }
  }
  std::sort(placed.begin(), placed.end(), [](const Block& a, const Block& b) { return a.start < b.start; });
  for (size_t i = 1; i < placed.size(); ++i) {
    if (placed[i].start < placed[i - 1].end) {
      add(fieldAt(placed[i].offsetField), Severity::kWarning, "block-overlap",
          std::string(placed[i].name) + " block at " + num(placed[i].start) + " overlaps the " +
              placed[i - 1].name + " block (" + num(placed[i - 1].start) + " to " + num(placed[i - 1].end) + ")");
    }
  }
}

void Checker::checkEndOffset() {
  const int32_t end = field(kOfsEnd);
  if (end == size_) return;
  const bool larger = end > size_;
  add(fieldAt(kOfsEnd), larger ? Severity::kError : Severity::kWarning, "end-offset",
      "ofsEnd " + num(end) + (larger ? " lies past the end of the file (" : " is short of the file's size (") +
          num(size_) + " bytes)");
}

void Checker::checkSkins() {
  for (int32_t i = 0; i < field(kNumSkins); ++i) {
    const int64_t at = int64_t{field(kOfsSkins)} + int64_t{kMd2SkinRecordSize} * i;
    const unsigned char* name = data_ + at;
    const void* zero = std::memchr(name, 0, kMd2SkinRecordSize);
    const int64_t length = zero ? static_cast<const unsigned char*>(zero) - name : kMd2SkinRecordSize;
    const std::string text(reinterpret_cast<const char*>(name), static_cast<size_t>(length));
    if (!zero) {
      add(at, Severity::kError, "skin-name-end",
          "skin " + num(i) + " name has no zero byte in its 64 bytes: engines read past it");
    }
    for (int64_t k = 0; k < length; ++k) {
      if (!printable(name[k])) {
        add(at + k, Severity::kWarning, "skin-name-chars",
            "skin " + num(i) + " name " + quotedBytes(text) + " holds a byte that is not printable");
        break;
      }
    }
    if (const void* backslash = std::memchr(name, '\\', static_cast<size_t>(length))) {
      add(at + (static_cast<const unsigned char*>(backslash) - name), Severity::kWarning, "skin-name-separator",
          "skin " + num(i) + " name " + quotedBytes(text) + " separates with \"\\\"; engines look for \"/\"");
    }
  }
}

void Checker::checkTexCoords() {
  const int32_t width = field(kSkinWidth), height = field(kSkinHeight);
  if (width <= 0 || height <= 0) return;
  for (int32_t i = 0; i < field(kNumSt); ++i) {
    const int64_t at = int64_t{field(kOfsSt)} + int64_t{kMd2StRecordSize} * i;
    const int16_t s = static_cast<int16_t>(bytes_.u8(at) | bytes_.u8(at + 1) << 8);
    const int16_t t = static_cast<int16_t>(bytes_.u8(at + 2) | bytes_.u8(at + 3) << 8);
    const bool sInside = s >= 0 && s <= width;
    if (!sInside || t < 0 || t > height) {
      add(sInside ? at + 2 : at, Severity::kWarning, "texcoord-range",
          "texture coordinate " + num(i) + " (" + num(s) + ", " + num(t) + ") lies outside the " + num(width) +
              " x " + num(height) + " skin");
    }
  }
}

void Checker::checkTriangles() {
  const bool hasSt = fieldAt(kNumSt) >= 0;
  const int32_t numSt = std::max(field(kNumSt), 0);
  // q2pro draws each triangle corner as one vertex per pair of vertex and
  // texture coordinate.
  std::unordered_set<uint64_t> splitVertices;
  bool splitReported = false;
  for (int32_t i = 0; i < field(kNumTris); ++i) {
    const int64_t at = int64_t{field(kOfsTris)} + int64_t{kMd2TriangleRecordSize} * i;
    int32_t v[3], st[3];
    for (int k = 0; k < 3; ++k) {
      v[k] = static_cast<int16_t>(bytes_.u8(at + 2 * k) | bytes_.u8(at + 2 * k + 1) << 8);
      st[k] = static_cast<int16_t>(bytes_.u8(at + 6 + 2 * k) | bytes_.u8(at + 7 + 2 * k) << 8);
    }
    bool good = true;
    for (int k = 0; k < 3 && good; ++k) {
      if (v[k] < 0 || v[k] >= numVertices()) {
        add(at + 2 * k, profile_.triangleIndex, "triangle-index",
            "triangle " + num(i) + " uses vertex " + num(v[k]) + " of " + num(numVertices()) + " (" +
                profile_.triangleIndexEffect + ")");
        good = false;
      } else if (hasSt && (st[k] < 0 || st[k] >= numSt)) {
        add(at + 6 + 2 * k, profile_.triangleIndex, "triangle-index",
            "triangle " + num(i) + " uses texture coordinate " + num(st[k]) + " of " + num(numSt) + " (" +
                profile_.triangleIndexEffect + ")");
        good = false;
      }
    }
    if (!good) continue;
    for (int k = 0; k < 3; ++k) useVertex(v[k]);
    triangles_.push_back(sortedTriple(v[0], v[1], v[2]));
    if (v[0] == v[1] || v[1] == v[2] || v[0] == v[2]) {
      add(at, Severity::kWarning, "degenerate-triangle",
          "triangle " + num(i) + " has corners on one vertex (" + num(v[0]) + ", " + num(v[1]) + ", " + num(v[2]) +
              "): it covers no area");
    }
    if (profile_.splitVertices.max > 0 && hasSt && !splitReported) {
      for (int k = 0; k < 3; ++k) splitVertices.insert(uint64_t(uint32_t(v[k])) << 32 | uint32_t(st[k]));
      if (splitVertices.size() > static_cast<size_t>(profile_.splitVertices.max)) {
        add(at, profile_.splitVertices.severity, "split-vertices",
            "triangle " + num(i) + " brings the vertices split on texture coordinates past " +
                num(profile_.splitVertices.max) + " (" + profileName() + " " + profile_.splitVertices.effect + " it)");
        splitReported = true;
      }
    }
  }
}

void Checker::checkFrames() {
  const int64_t frames = std::max(field(kNumFrames), 0);
  const int64_t record = kMd2FrameHeaderSize + int64_t{kMd2VertexRecordSize} * numVertices();
  // Frames closer together than a frame's record overlap (reported as a
  // frame size that disagrees): only the first is checked, which also
  // keeps the walk to the file's size whatever numFrames claims.
  const int64_t checked = field(kFrameSize) >= record ? frames : std::min<int64_t>(frames, 1);
  std::unordered_set<std::string> names;
  for (int64_t n = 0; n < checked; ++n) {
    const int64_t at = int64_t{field(kOfsFrames)} + n * field(kFrameSize);
    // A frame outside the file is covered by the block's finding, and so is
    // every later one.
    if (!inside(at, record)) break;
    checkFrame(n, at, names);
  }
}

void Checker::checkFrame(int64_t number, int64_t at, std::unordered_set<std::string>& names) {
  const std::string frame = "frame " + num(number);
  for (int a = 0; a < 6; ++a) {
    const float value = bytes_.f32(at + 4 * a);
    const char* what = a < 3 ? "scale" : "translate";
    if (!std::isfinite(value)) {
      add(at + 4 * a, Severity::kError, "frame-not-finite",
          frame + " " + what + " " + "xyz"[a % 3] + " is not finite: every vertex decodes to nothing");
    } else if (a < 3 && std::isfinite(bytes_.f32(at + 12 + 4 * a)) &&
               !std::isfinite(255.0f * value + bytes_.f32(at + 12 + 4 * a))) {
      add(at + 4 * a, Severity::kError, "frame-not-finite",
          frame + " scale " + "xyz"[a] + " takes a vertex byte of 255 past the float range");
    } else if (a < 3 && value <= 0) {
      char text[32];
      std::snprintf(text, sizeof text, "%g", value);
      add(at + 4 * a, Severity::kWarning, "frame-scale",
          frame + " scale " + "xyz"[a] + " is " + text + (value == 0 ? ": the frame is flat" : ": the frame is mirrored"));
    }
  }
  const unsigned char* field = data_ + at + 24;
  size_t length = 0;
  while (length < kFrameNameBytes && field[length] != 0) ++length;
  const std::string name(reinterpret_cast<const char*>(field), length);
  if (name.empty()) {
    add(at + 24, Severity::kWarning, "frame-name-empty", frame + " has an empty name");
  } else if (!names.insert(name).second) {
    add(at + 24, Severity::kWarning, "frame-name-duplicate", frame + " name " + quotedBytes(name) + " is taken by an earlier frame");
  }
  for (size_t k = 0; k < length; ++k) {
    if (!printable(field[k])) {
      add(at + 24 + static_cast<int64_t>(k), Severity::kWarning, "frame-name-chars",
          frame + " name " + quotedBytes(name) + " holds a byte that is not printable");
      break;
    }
  }
  // The normal byte of every vertex: the one loop that runs over the
  // whole file, kept to a byte test per vertex.
  const unsigned char* normals = data_ + at + kMd2FrameHeaderSize + 3;
  const int64_t count = numVertices();
  for (int64_t v = 0;; ++v) {
    while (v < count && normals[kMd2VertexRecordSize * v] < kNormalCount) ++v;
    if (v == count) break;
    const unsigned char normal = normals[kMd2VertexRecordSize * v];
    add(at + kMd2FrameHeaderSize + kMd2VertexRecordSize * v + 3, profile_.normalIndex, "normal-index",
        frame + " vertex " + num(v) + " has normal index " + num(normal) + ", past the table of 162 (" +
            profile_.normalIndexEffect + ")");
  }
}

void Checker::checkGlCorner(int64_t at, float s, float t, int32_t vertex) {
  if (vertex < 0 || vertex >= numVertices()) {
    add(at + 8, profile_.glList, "gl-index",
        "GL command uses vertex " + num(vertex) + " of " + num(numVertices()) + " (" + profile_.glListEffect + ")");
  }
  // NaN fails both comparisons, so it counts as outside.
  const bool sInside = s >= 0 && s <= 1, tInside = t >= 0 && t <= 1;
  if (!sInside || !tInside) {
    char text[64];
    std::snprintf(text, sizeof text, "(%g, %g)", s, t);
    add(sInside ? at + 4 : at, Severity::kWarning, "texcoord-range",
        std::string("GL command texture coordinate ") + text + " lies outside the skin (0 to 1)");
  }
}

void Checker::checkGlList() {
  const int64_t start = field(kOfsGlCmds);
  const std::vector<uint32_t> words = readWords(data_, start, field(kNumGlCmds));
  const size_t skip = header_.format == ModelFormat::kMdx ? 1 : 0;
  GlCommandWalker walk(words.data(), words.size(), skip);
  bool indicesGood = true;
  for (GlCommand c; walk.next(c);) {
    for (size_t k = 0; k < c.corners; ++k) {
      const int32_t vertex = c.vertex(k);
      checkGlCorner(start + 4 * static_cast<int64_t>(c.at + 1 + skip + 3 * k), c.s(k), c.t(k), vertex);
      if (vertex < 0 || vertex >= numVertices()) indicesGood = false;
      useVertex(vertex);
      // A fan turns about its first corner, a strip runs along its last two.
      if (k >= 2) {
        glTriangles_.push_back(c.fan() ? sortedTriple(c.vertex(0), c.vertex(k - 1), vertex)
                                       : sortedTriple(c.vertex(k - 2), c.vertex(k - 1), vertex));
      }
    }
  }
  const int64_t endOffset = start + 4 * static_cast<int64_t>(walk.position());
  if (walk.end() == GlListEnd::kRunsPast) {
    add(endOffset, profile_.glList, "gl-count",
        "GL command count " + num(static_cast<int32_t>(words[walk.position()])) + " runs past the end of the list of " +
            num(field(kNumGlCmds)) + " words (" + profile_.glListEffect + ")");
  } else if (walk.end() == GlListEnd::kNoZero) {
    add(endOffset, profile_.glListEnd, "gl-end",
        "GL list of " + num(field(kNumGlCmds)) + " words ends without its 0 word");
  }
  glWalked_ = walk.end() != GlListEnd::kRunsPast && indicesGood;
}

// The GL list and the triangle list should draw the same triangles: an
// engine that draws from one shows what the other never does.
void Checker::checkTriangleSets() {
  if (!glWalked_ || !trisInside_ || field(kNumTris) <= 0) return;
  std::sort(triangles_.begin(), triangles_.end());
  std::sort(glTriangles_.begin(), glTriangles_.end());
  std::vector<Triple> onlyGl, onlyTris;
  std::set_difference(glTriangles_.begin(), glTriangles_.end(), triangles_.begin(), triangles_.end(),
                      std::back_inserter(onlyGl));
  std::set_difference(triangles_.begin(), triangles_.end(), glTriangles_.begin(), glTriangles_.end(),
                      std::back_inserter(onlyTris));
  if (onlyGl.empty() && onlyTris.empty()) return;
  add(field(kOfsGlCmds), Severity::kWarning, "gl-triangles",
      "GL list draws " + plural(static_cast<int64_t>(glTriangles_.size()), "triangle", "triangles") +
          ", the triangle list holds " + num(static_cast<int64_t>(triangles_.size())) + ": " +
          num(static_cast<int64_t>(onlyGl.size())) + " only in the GL list, " +
          num(static_cast<int64_t>(onlyTris.size())) + " only in the triangle list");
}

void Checker::checkUnusedVertices() {
  const auto first = std::find(used_.begin(), used_.end(), false);
  if (first == used_.end()) return;
  const int64_t index = first - used_.begin();
  const int64_t unused = std::count(used_.begin(), used_.end(), false);
  const int64_t frameVertex = int64_t{field(kOfsFrames)} + kMd2FrameHeaderSize + kMd2VertexRecordSize * index;
  const bool framesThere = field(kNumFrames) > 0 && inside(frameVertex, kMd2VertexRecordSize);
  add(framesThere ? frameVertex : fieldAt(kNumVertices), Severity::kWarning, "unused-vertex",
      plural(unused, "vertex", "vertices") + " of " + num(numVertices()) + " drawn by no triangle, vertex " +
          num(index) + " first");
}

}  // namespace

std::string quotedBytes(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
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

CheckResult checkModel(const unsigned char* data, size_t size, const Profile* profile) {
  CheckResult result;
  if (!profile) {
    ModelHeader header;
    readModelHeader(data, size, header);
    profile = header.size > 0 ? &defaultProfileFor(header.format) : &defaultProfile();
  }
  result.profile = profile;
  Checker(data, size, *profile, result).run();
  std::stable_sort(result.findings.begin(), result.findings.end(),
                   [](const Finding& a, const Finding& b) { return a.offset < b.offset; });
  return result;
}
