// Building the checker's test models.
#include "tests/check_models.h"

#include <cstring>
#include <utility>

#include "check/model_check.h"

#include "formats/md2_layout.h"

namespace {

// Copying the bytes gives the float's exact bit pattern without breaking aliasing rules, so it can
// sit in a list of command words: 1.0f becomes 0x3F800000.
uint32_t floatWord(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Walks the list command by command, since only the count word tells where the next command
// starts, and adds one word after each non-zero count. The square's 14 words (-4, twelve vertex
// words, 0) become 15. A zero count is copied without the extra word.
std::vector<uint32_t> mdxWords(const std::vector<uint32_t>& md2) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < md2.size();) {
    const int32_t count = static_cast<int32_t>(md2[i]);
    out.push_back(md2[i++]);
    if (count == 0) continue;
    out.push_back(0);  // the sub-object the command belongs to
    // The sign only selects the kind of command, so the size is its magnitude. Widening before
    // negating keeps the most negative count from overflowing.
    const size_t n = static_cast<size_t>(count < 0 ? -int64_t{count} : count);
    // Each vertex takes three words: s, t and the vertex index. The second condition ends the copy
    // early when a count promises more words than the list holds.
    for (size_t k = 0; k < 3 * n && i < md2.size(); ++k) out.push_back(md2[i++]);
  }
  return out;
}

}  // namespace

// A name's place in the table is its header word, so the byte offset is four times that:
// "ofsFrames" is word 14 in MD2, giving 56, and word 15 in MDX, giving 60. A name the format
// lacks, such as "numSt" in MDX, gives -1.
int32_t PartsLayout::at(const char* field) const {
  static const char* const md2[] = {"ident",     "version",   "skinWidth", "skinHeight", "frameSize", "numSkins",
                                    "numVertices", "numSt",   "numTris",   "numGlCmds",  "numFrames", "ofsSkins",
                                    "ofsSt",     "ofsTris",   "ofsFrames", "ofsGlCmds",  "ofsEnd"};
  // The blank entries hold the places of words without a name here; removing one would shift each
  // later offset by four.
  static const char* const mdx[] = {"ident",     "version",   "skinWidth", "skinHeight", "frameSize", "numSkins",
                                    "numVertices", "numTris", "numGlCmds", "numFrames",  "", "", "",
                                    "ofsSkins",  "ofsTris",   "ofsFrames", "ofsGlCmds",  "", "", "", "", "", "ofsEnd"};
  const bool isMdx = format == ModelFormat::kMdx;
  const size_t words = isMdx ? 23 : 17;
  for (size_t w = 0; w < words; ++w) {
    if (std::strcmp(isMdx ? mdx[w] : md2[w], field) == 0) return static_cast<int32_t>(4 * w);
  }
  return -1;
}

// Two triangles share the diagonal from vertex 0 to vertex 2. The two frames differ only in name.
ModelParts squareModel() {
  ModelParts p;
  p.skins = {"models/box/skin.pcx"};
  p.st = {0, 0, 64, 0, 64, 64, 0, 64};
  p.triangles = {{{0, 1, 2}, {0, 1, 2}}, {{0, 2, 3}, {0, 2, 3}}};
  for (const char* name : {"stand01", "stand02"}) {
    FixtureFrame f;
    f.name = name;
    f.vertices = {{0, 0, 0, 5}, {255, 0, 0, 6}, {255, 255, 0, 7}, {0, 255, 10, 161}};
    p.frames.push_back(f);
  }
  // A negative count is a fan: four vertices around vertex 0 yield triangles 0,1,2 and 0,2,3, the
  // same as the triangle records.
  p.glWords = {static_cast<uint32_t>(-4)};
  const float st[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (uint32_t v = 0; v < 4; ++v) {
    p.glWords.push_back(floatWord(st[v][0]));
    p.glWords.push_back(floatWord(st[v][1]));
    p.glWords.push_back(v);
  }
  p.glWords.push_back(0);
  return p;
}

// Sections follow one another without gaps, so each offset is the previous one plus that section's
// size. The square as MD2 has skins at 68, st at 132, triangles at 148, frames at 172, commands at
// 284 and ends at 340.
std::string buildModel(const ModelParts& parts, ModelFormat format,
                       const std::function<void(std::vector<int32_t>&)>& edit, PartsLayout* layout) {
  const bool mdx = format == ModelFormat::kMdx;
  const std::vector<uint32_t> gl = mdx ? mdxWords(parts.glWords) : parts.glWords;
  // Frame 0 sets the vertex count and frame size for the whole file, so the other frames need as
  // many vertices for the offsets to hold.
  const int32_t numVertices = parts.frames.empty() ? 0 : static_cast<int32_t>(parts.frames[0].vertices.size());
  PartsLayout l{};
  l.format = format;
  l.headerSize = mdx ? 92 : 68;
  l.frameSize = 40 + 4 * numVertices;
  l.ofsSkins = l.headerSize;
  l.ofsSt = l.ofsSkins + 64 * static_cast<int32_t>(parts.skins.size());
  // MDX gets no st section, so there ofsSt equals ofsTris.
  l.ofsTris = l.ofsSt + (mdx ? 0 : 2 * static_cast<int32_t>(parts.st.size()));
  l.ofsFrames = l.ofsTris + 12 * static_cast<int32_t>(parts.triangles.size());
  l.ofsGlCmds = l.ofsFrames + l.frameSize * static_cast<int32_t>(parts.frames.size());
  l.size = l.ofsGlCmds + 4 * static_cast<int32_t>(gl.size());

  std::vector<int32_t> h(static_cast<size_t>(l.headerSize / 4), 0);
  const int32_t numSkins = static_cast<int32_t>(parts.skins.size());
  const int32_t numTris = static_cast<int32_t>(parts.triangles.size());
  const int32_t numFrames = static_cast<int32_t>(parts.frames.size());
  const int32_t numGl = static_cast<int32_t>(gl.size());
  if (mdx) {
    h = {0x58504449, 4, parts.skinWidth, parts.skinHeight, l.frameSize, numSkins, numVertices, numTris, numGl,
         numFrames, 0, 0, 1, l.ofsSkins, l.ofsTris, l.ofsFrames, l.ofsGlCmds, l.size, l.size, l.size, l.size,
         l.size, l.size};
  } else {
    h = {kMd2Ident, kMd2Version, parts.skinWidth, parts.skinHeight, l.frameSize, numSkins, numVertices,
         static_cast<int32_t>(parts.st.size() / 2), numTris, numGl, numFrames, l.ofsSkins, l.ofsSt, l.ofsTris,
         l.ofsFrames, l.ofsGlCmds, l.size};
  }
  // Runs after the layout is computed and before anything is written, so a changed header word
  // leaves the body and the reported layout as they were.
  if (edit) edit(h);
  std::string out;
  ByteWriter w(out);
  for (int32_t word : h) w.i32(word);
  for (const std::string& skin : parts.skins) w.padded(skin, 64);
  if (!mdx) {
    for (int16_t value : parts.st) w.i16(value);
  }
  for (const PartsTriangle& t : parts.triangles) {
    for (int16_t v : t.vertex) w.i16(v);
    for (int16_t s : t.st) w.i16(s);
  }
  for (const FixtureFrame& f : parts.frames) {
    for (float v : f.scale) w.f32(v);
    for (float v : f.translate) w.f32(v);
    w.padded(f.name, 16);
    for (const FixtureVertex& v : f.vertices) {
      for (uint8_t b : {v.x, v.y, v.z, v.normal}) w.u8(b);
    }
  }
  for (uint32_t word : gl) w.u32(word);
  if (layout) *layout = l;
  return out;
}

namespace {

// Keeps the findings in the checker's order, so comparing two lists also compares order.
std::vector<std::pair<std::string, int64_t>> rulesAndOffsets(const std::string& bytes, const char* profile) {
  const CheckResult r = checkModel(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                   findProfile(profile));
  std::vector<std::pair<std::string, int64_t>> found;
  for (const Finding& f : r.findings) found.emplace_back(f.rule, f.offset);
  return found;
}

}  // namespace

// Returns an empty string on success. A named rule must be found at exactly the given offset, and
// further findings are tolerated; without a rule, the findings must equal those of the good file.
std::string plantedFaultProblem(const std::string& bytes, const std::string& good, const PlantedFault& fault,
                                const char* profile) {
  const auto found = rulesAndOffsets(bytes, profile);
  if (fault.rule) {
    for (const auto& f : found) {
      if (f.first == fault.rule && f.second == fault.offset) return "";
    }
  } else if (found == rulesAndOffsets(good, profile)) {
    return "";
  }
  std::string text = std::string("expected ") + (fault.rule ? fault.rule : "the undamaged file's findings") +
                     (fault.rule ? " at " + std::to_string(fault.offset) : "") + ", found:";
  for (const auto& f : found) text += " " + f.first + "@" + std::to_string(f.second);
  return text;
}
