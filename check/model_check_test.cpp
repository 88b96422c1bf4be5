// The checker: one planted fault per file, each expected at its offset with
// the severity each engine profile gives it; the checks every profile
// makes; real models; and damaged files that must never lead it outside
// the file.
#include "check/model_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>

#include "tests/check_models.h"
#include "tests/model_files.h"
#include "tests/test_support.h"

namespace {

// Passes the bytes by pointer and length, so zero bytes inside a file do not cut it short. Without
// a profile name checkModel gets null and picks the profile from the file's format.
CheckResult check(const std::string& bytes, const char* profile = nullptr) {
  const Profile* p = profile ? findProfile(profile) : nullptr;
  if (profile) {
    // A misspelt profile name fails the test here, but the check goes on with null and so under
    // the format's default profile. ASSERT_NE cannot stand here, as it needs a function that
    // returns void.
    EXPECT_NE(nullptr, p) << profile;
  }
  return checkModel(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), p);
}

// Builds the text that a failed expectation prints, one line per finding in the result's order.
// Any severity other than kError is written as a warning, and an empty result gives a line of its
// own so that the output is never blank.
std::string describe(const CheckResult& r) {
  std::string text;
  for (const Finding& f : r.findings) {
    text += std::to_string(f.offset) + (f.severity == Severity::kError ? " error " : " warning ") + f.rule + ": " +
            f.message + "\n";
  }
  return text.empty() ? "(no findings)\n" : text;
}

// Compares the text of the rule, not its address, and returns the first match, which is the one at
// the lowest offset because findings are sorted. The pointer leads into r.findings, so it lives no
// longer than the result: where a temporary CheckResult is passed, the pointer may only be
// compared with null in the same statement.
const Finding* findRule(const CheckResult& r, const std::string& rule) {
  for (const Finding& f : r.findings) {
    if (rule == f.rule) return &f;
  }
  return nullptr;
}

void poke8(std::string& bytes, int64_t at, uint8_t value) { bytes[static_cast<size_t>(at)] = static_cast<char>(value); }

// The baseline for the other tests: they plant a fault in this square and look for one rule, so a
// finding the square had by itself could be mistaken for the planted one. Warnings count too,
// since the list must be empty.
TEST(ModelCheck, SquareModelChecksClean) {
  for (const char* profile : {"quake2", "yquake2", "q2pro"}) {
    const CheckResult r = check(buildModel(squareModel(), ModelFormat::kMd2), profile);
    EXPECT_TRUE(r.findings.empty()) << profile << "\n" << describe(r);
  }
  const CheckResult mdx = check(buildModel(squareModel(), ModelFormat::kMdx), "mdx");
  EXPECT_TRUE(mdx.findings.empty()) << describe(mdx);
}

// One planted fault per row, in an MD2 and an MDX copy of the square: what
// each engine does with it, as the finding of the row's rule must say, at
// the offset of the field or record that holds the fault. MD2 profiles see
// the MD2 copy, "mdx" the MDX copy (rows of fields MDX files lack: none).
constexpr Effect kNo = Effect::kNone, kNote = Effect::kNote, kDraw = Effect::kMisdraws,
                 kRefuse = Effect::kRefuses, kCrash = Effect::kCrashes;

// The edits apply in the order plant, editHeader, poke: first the parts, then the header words as
// the file is built, then the finished bytes. Any of the three may be empty, but where must be set
// if an engine is expected to report, as it is then called. The four effects at the end are filled
// by position, so swapped columns still compile.
struct Planted {
  const char* what;
  const char* rule;
  std::function<void(ModelParts&)> plant;
  std::function<void(std::vector<int32_t>&, const PartsLayout&)> editHeader;
  std::function<void(std::string&, const PartsLayout&)> poke;
  std::function<int64_t(const PartsLayout&)> where;
  Effect quake2, yquake2, q2pro, mdx;
};

// The layout gives a field's byte offset and the header is a vector of 4-byte words, hence the
// division: byte 32 is word 8. Looking the field up by name lets one row serve both MD2 and MDX
// headers.
void setWord(std::vector<int32_t>& h, const PartsLayout& l, const char* field, int32_t value) {
  h[static_cast<size_t>(l.at(field) / 4)] = value;
}
// Moves a field relative to its true value, so a row can say "8 bytes too far" without knowing
// where the block lies.
void addToWord(std::vector<int32_t>& h, const PartsLayout& l, const char* field, int32_t delta) {
  h[static_cast<size_t>(l.at(field) / 4)] += delta;
}

std::vector<Planted> plantedFaults() {
  // These helpers keep only the pointer to the field name, which is enough because the rows pass
  // string literals, and those last as long as the program.
  auto header = [](const char* field) { return [field](const PartsLayout& l) -> int64_t { return l.at(field); }; };
  auto edit = [](const char* field, int32_t value) {
    return [field, value](std::vector<int32_t>& h, const PartsLayout& l) { setWord(h, l, field, value); };
  };
  auto shift = [](const char* field, int32_t delta) {
    return [field, delta](std::vector<int32_t>& h, const PartsLayout& l) { addToWord(h, l, field, delta); };
  };
  // Resizes the vertices of all frames alike, because the file has one vertex count and one frame
  // size for all of them. Shrinking to 2 also leaves the square's triangles pointing past the end,
  // so such a row brings findings of other rules as well.
  auto vertices = [](size_t n) {
    return [n](ModelParts& p) {
      for (FixtureFrame& f : p.frames) f.vertices.resize(n, f.vertices[0]);
    };
  };
  // Turns an index into glWords into a file offset. An MDX command has one more word after its
  // count, so a word behind the first count lies 4 bytes further on: word 9 is at byte 36 of an
  // MD2 list and byte 40 of an MDX list. The shift is wrong for word 0, which is why the row that
  // changes the first count uses ofsGlCmds itself.
  auto glWord = [](size_t word) {
    return [word](const PartsLayout& l) -> int64_t {
      return l.ofsGlCmds + 4 * static_cast<int64_t>(l.format == ModelFormat::kMdx ? word + 1 : word);
    };
  };
  // The square has 4 vertices and one GL fan of 4 corners: a count, three words a corner and the
  // closing 0, so 14 words. Word 9 is therefore the vertex index of the third corner (1 + 3 * 2 +
  // 2), and a count of -5 would need 15 more words where 13 are left. A triangle takes 12 bytes,
  // three 2-byte vertex indices before three st indices, so vertex[2] of triangle 1 is at 12 + 4.
  return {
      {"33 skins", "num-skins", [](ModelParts& p) { p.skins.resize(33, "models/box/skin.pcx"); }, {}, {},
       header("numSkins"), kCrash, kDraw, kRefuse, kNo},
      {"a skin name without its zero", "skin-name-end", [](ModelParts& p) { p.skins[0] = std::string(64, 'a'); },
       {}, {}, [](const PartsLayout& l) { return l.ofsSkins; }, kDraw, kDraw, kRefuse, kCrash},
      {"a skin 481 pixels high", "skin-size", [](ModelParts& p) { p.skinHeight = 481; }, {}, {},
       header("skinHeight"), kRefuse, kRefuse, kNo, kNo},
      {"a skin 8193 pixels wide", "skin-size", [](ModelParts& p) { p.skinWidth = 8193; }, {}, {},
       header("skinWidth"), kNo, kNo, kRefuse, kNo},
      {"a negative skin height", "skin-size", [](ModelParts& p) { p.skinHeight = -4; }, {}, {},
       header("skinHeight"), kDraw, kDraw, kRefuse, kCrash},
      {"2049 vertices", "num-vertices", vertices(2049), {}, {}, header("numVertices"), kRefuse, kRefuse, kRefuse,
       kNo},
      {"2003 vertices, past ref_soft's table", "num-vertices", vertices(2003), {}, {}, header("numVertices"),
       kCrash, kNo, kNo, kNo},
      {"2002 vertices", "num-vertices", vertices(2002), {}, {}, header("numVertices"), kNo, kNo, kNo, kNo},
      {"2 vertices", "empty-model", vertices(2), {}, {}, header("numVertices"), kNo, kNo, kDraw, kNo},
      {"a triangle index past the vertices", "triangle-index",
       [](ModelParts& p) { p.triangles[1].vertex[2] = 4; }, {}, {},
       [](const PartsLayout& l) { return l.ofsTris + 12 + 4; }, kDraw, kDraw, kDraw, kCrash},
      {"a triangle index past ref_soft's table", "triangle-index",
       [](ModelParts& p) { p.triangles[1].vertex[2] = 2002; }, {}, {},
       [](const PartsLayout& l) { return l.ofsTris + 12 + 4; }, kCrash, kCrash, kDraw, kCrash},
      {"a negative triangle index", "triangle-index", [](ModelParts& p) { p.triangles[0].vertex[0] = -1; }, {},
       {}, [](const PartsLayout& l) { return l.ofsTris; }, kCrash, kCrash, kDraw, kCrash},
      {"every triangle bad", "valid-triangles",
       [](ModelParts& p) {
         // One bad corner spoils a triangle, and 9 is past the square's 4 vertices, so no valid
         // triangle is left. The fault belongs to the whole list, so it is expected at the count
         // in the header.
         for (PartsTriangle& t : p.triangles) t.vertex[0] = 9;
       },
       {}, {}, header("numTris"), kNo, kNo, kRefuse, kNo},
      {"a GL index past the vertices", "gl-index", [](ModelParts& p) { p.glWords[9] = 4; }, {}, {}, glWord(9),
       kDraw, kDraw, kNo, kCrash},
      {"a GL index past the lerp table", "gl-index", [](ModelParts& p) { p.glWords[9] = 2048; }, {}, {},
       glWord(9), kCrash, kCrash, kNo, kCrash},
      {"a GL list without its 0 word", "gl-end", [](ModelParts& p) { p.glWords.pop_back(); }, {}, {},
       [](const PartsLayout& l) { return l.size; }, kDraw, kDraw, kNo, kCrash},
      {"a GL count past the list", "gl-count", [](ModelParts& p) { p.glWords[0] = static_cast<uint32_t>(-5); },
       {}, {}, [](const PartsLayout& l) -> int64_t { return l.ofsGlCmds; }, kDraw, kDraw, kNo, kCrash},
      {"no GL list", "num-glcmds", [](ModelParts& p) { p.glWords.clear(); }, {}, {}, header("numGlCmds"), kDraw,
       kDraw, kNo, kNo},
      {"a GL command of one corner", "gl-command-size",
       [](ModelParts& p) { p.glWords.insert(p.glWords.end() - 1, {1, 0, 0, 0}); }, {}, {}, glWord(13), kNo,
       kCrash, kNo, kNo},
      {"a GL count larger than the file", "block-bounds", {},
       [](std::vector<int32_t>& h, const PartsLayout& l) { setWord(h, l, "numGlCmds", l.size); }, {},
       header("numGlCmds"), kCrash, kCrash, kNo, kCrash},
      {"the GL block past the end", "block-bounds", {},
       [](std::vector<int32_t>& h, const PartsLayout& l) { setWord(h, l, "ofsGlCmds", l.size - 8); }, {},
       header("ofsGlCmds"), kCrash, kCrash, kNo, kCrash},
      {"a negative triangle offset", "block-bounds", {}, edit("ofsTris", -12), {}, header("ofsTris"), kCrash,
       kCrash, kRefuse, kCrash},
      {"the skins over the header", "block-bounds", {}, shift("ofsSkins", -8), {}, header("ofsSkins"), kNo, kNo,
       kNo, kCrash},
      {"a frame size that overlaps the frames", "frame-size", {}, shift("frameSize", -4), {}, header("frameSize"),
       kNote, kNote, kRefuse, kCrash},
      {"a frame size of a larger stride", "frame-size", [](ModelParts& p) { p.frames.resize(1); },
       shift("frameSize", 4), {}, header("frameSize"), kNo, kNo, kNo, kCrash},
      {"an odd frame size", "frame-size", [](ModelParts& p) { p.frames.resize(1); }, shift("frameSize", 2), {},
       header("frameSize"), kNo, kNo, kRefuse, kCrash},
      {"ofsEnd past the end of the file", "end-offset", {}, shift("ofsEnd", 8), {}, header("ofsEnd"), kNo,
       kRefuse, kNo, kCrash},
      {"ofsEnd short of the GL block", "end-offset", {}, shift("ofsEnd", -4), {}, header("ofsEnd"), kCrash,
       kCrash, kNo, kNote},
      {"a negative ofsEnd", "end-offset", {}, edit("ofsEnd", -1), {}, header("ofsEnd"), kCrash, kRefuse, kNo,
       kNote},
      {"ofsEnd past 2 MiB", "model-memory", {}, edit("ofsEnd", 0x200001), {}, header("ofsEnd"), kRefuse, kNo, kNo,
       kNo},
      {"a normal index of 162", "normal-index", [](ModelParts& p) { p.frames[1].vertices[2].normal = 162; }, {},
       {}, [](const PartsLayout& l) { return l.ofsFrames + l.frameSize + 40 + 4 * 2 + 3; }, kCrash, kCrash, kDraw,
       kCrash},
      {"a degenerate triangle", "degenerate-triangle",
       [](ModelParts& p) {
         // A corner's vertex index and st index are stored apart, so both are changed to move the
         // corner as a whole.
         p.triangles[1].vertex[1] = 3;
         p.triangles[1].st[1] = 3;
       },
       {}, {}, [](const PartsLayout& l) { return l.ofsTris + 12; }, kNote, kNote, kNote, kNote},
      {"a negative scale", "frame-scale", [](ModelParts& p) { p.frames[0].scale[0] = -1; }, {}, {},
       [](const PartsLayout& l) { return l.ofsFrames; }, kNo, kNo, kNo, kNo},
      {"a frame name of 16 bytes", "frame-name-end", [](ModelParts& p) { p.frames[1].name = "sixteen_chars_xy"; },
       {}, {}, [](const PartsLayout& l) { return l.ofsFrames + l.frameSize + 24; }, kNote, kNote, kNote, kNote},
      {"an odd triangle offset", "block-align", {},
       [](std::vector<int32_t>&, const PartsLayout&) {},
       [](std::string& bytes, const PartsLayout& l) {
         // One byte more in front of the triangles, the offsets after it moved.
         bytes.insert(static_cast<size_t>(l.ofsTris), 1, '\0');
         // The skins and st records lie in front of the inserted byte, so their offsets stay. The
         // header does too, so the layout taken before the insertion still finds the fields to
         // change.
         for (const char* f : {"ofsTris", "ofsFrames", "ofsGlCmds", "ofsEnd"}) {
           uint32_t v;
           // Copied out and back because the bytes of a string may not be read through a uint32_t
           // pointer.
           std::memcpy(&v, bytes.data() + l.at(f), 4);
           v += 1;
           std::memcpy(bytes.data() + l.at(f), &v, 4);
         }
       },
       header("ofsTris"), kNo, kNo, kRefuse, kNo},
  };
}

// Each rule lists at most the one effect the row expects; errors of other
// rules may come with a fault that breaks more than one rule of an engine
// (q2pro refuses 2049 vertices and the frame size that follows from them).
TEST(ModelCheck, SaysWhatEachEngineDoesWithEachPlantedFault) {
  // Each row runs on a fresh square in both formats, so no fault carries over from one row to the
  // next.
  for (const Planted& row : plantedFaults()) {
    for (ModelFormat format : {ModelFormat::kMd2, ModelFormat::kMdx}) {
      ModelParts parts = squareModel();
      if (row.plant) row.plant(parts);
      PartsLayout layout{};
      // The first build serves only to fill the layout, and its bytes are dropped. It comes after
      // plant, so that offsets follow blocks the fault has resized, and before the header edit, so
      // that where() gives the true places and not the edited ones.
      buildModel(parts, format, {}, &layout);
      // The second build makes the file under test. The header callback receives only the words,
      // so it takes the field positions from the layout of the first build.
      std::string bytes = buildModel(
          parts, format, [&](std::vector<int32_t>& h) { if (row.editHeader) row.editHeader(h, layout); });
      if (row.poke) row.poke(bytes, layout);
      // A profile given a file of the other format reports just that and nothing else, so each
      // copy is checked only under profiles that load its format.
      const std::vector<std::pair<const char*, Effect>> profiles =
          format == ModelFormat::kMdx ? std::vector<std::pair<const char*, Effect>>{{"mdx", row.mdx}}
                                      : std::vector<std::pair<const char*, Effect>>{
                                            {"quake2", row.quake2}, {"yquake2", row.yquake2}, {"q2pro", row.q2pro}};
      for (const auto& [profile, expect] : profiles) {
        SCOPED_TRACE(std::string(row.what) + " under " + profile);
        const CheckResult r = check(bytes, profile);
        const Finding* f = findRule(r, row.rule);
        // Only the row's own rule must be silent; the same fault may rightly break others.
        if (expect == kNo) {
          EXPECT_EQ(nullptr, f) << describe(r);
          continue;
        }
        // An ASSERT, since the lines below read through f. It ends the whole test, so the rows
        // after a failing one do not run.
        ASSERT_NE(nullptr, f) << describe(r);
        EXPECT_EQ(row.where(layout), f->offset) << describe(r);
        EXPECT_EQ(expect, f->effect) << describe(r);
        EXPECT_EQ(severityOf(expect), f->severity) << describe(r);
        if (expect != kNote) {
          // The message says what the engine does.
          EXPECT_NE(std::string::npos, f->message.find(std::string("(") + profile + ": ")) << f->message;
        }
      }
    }
  }
}

// The faults every row plants where no engine refuses or crashes leave
// the file loadable: the verdict follows the worst effect.
TEST(ModelCheck, VerdictFollowsTheWorstEffect) {
  // Plants a fault in a fresh MD2 square and returns only the verdict. An empty plant leaves the
  // square as it is.
  const auto verdict = [](const std::function<void(ModelParts&)>& plant, const char* profile) {
    ModelParts parts = squareModel();
    if (plant) plant(parts);
    return verdictOf(check(buildModel(parts, ModelFormat::kMd2), profile));
  };
  EXPECT_EQ(Verdict::kLoads, verdict({}, "quake2"));
  // Index 4 is one past the square's 4 vertices. Quake 2 draws from the GL list and so misdraws,
  // while q2pro, which needs no GL list, loads the same file without a complaint.
  const auto glIndex = [](ModelParts& p) { p.glWords[9] = 4; };
  EXPECT_EQ(Verdict::kMisdraws, verdict(glIndex, "quake2"));
  EXPECT_EQ(Verdict::kLoads, verdict(glIndex, "q2pro"));
  // Any index from 162 up is outside the table of normals, as the row with 162 in plantedFaults
  // shows.
  const auto normal = [](ModelParts& p) { p.frames[0].vertices[0].normal = 200; };
  EXPECT_EQ(Verdict::kCrashes, verdict(normal, "quake2"));
  // Refusing comes first: the engine never draws what it refused.
  const auto both = [](ModelParts& p) {
    // Alone, this normal gives kCrashes, as checked above; the skin height of 481 is what must
    // turn the verdict into kRefuses.
    p.frames[0].vertices[0].normal = 200;
    p.skinHeight = 481;
  };
  EXPECT_EQ(Verdict::kRefuses, verdict(both, "quake2"));
}

// The checks every profile makes, each planted alone in the MD2 square and
// checked under the default profile.
TEST(ModelCheck, MakesTheStructuralChecks) {
  // Offsets of the unchanged square, shared by all the cases. This works only while a case does
  // not move what lies in front of its expected offset: the added vertex, for one, lengthens the
  // frames, but the offset expected for it is in frame 0, whose start stays put.
  const PartsLayout l = [] {
    PartsLayout layout{};
    buildModel(squareModel(), ModelFormat::kMd2, {}, &layout);
    return layout;
  }();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    std::function<void(ModelParts&)> plant;
    std::function<void(std::vector<int32_t>&)> editHeader;
    const char* rule;
    Severity severity;
    int64_t offset;
  };
  // The header edits use plain word indices, which hold for MD2 alone, and the expected offset is
  // four times the index: word 14 is byte 56, word 13 byte 52, word 8 byte 32. The last case needs
  // a finite scale that fails only when multiplied: 3e38 fits a float, whose limit is about
  // 3.4e38, but 255 times that does not.
  const Case cases[] = {
      {"a negative frame offset", {}, [](std::vector<int32_t>& h) { h[14] = -8; }, "block-bounds", Severity::kError,
       56},
      {"the triangles over the st records", {}, [&](std::vector<int32_t>& h) { h[13] -= 4; }, "block-overlap",
       Severity::kWarning, 52},
      {"a negative count", {}, [](std::vector<int32_t>& h) { h[8] = -1; }, "count", Severity::kError, 32},
      {"no triangles", [](ModelParts& p) { p.triangles.clear(); }, {}, "num-tris", Severity::kError, 32},
      {"a backslash in a skin name", [](ModelParts& p) { p.skins[0] = "models\\box/skin.pcx"; }, {},
       "skin-name-separator", Severity::kWarning, l.ofsSkins + 6},
      {"a control byte in a skin name", [](ModelParts& p) { p.skins[0][3] = '\t'; }, {}, "skin-name-chars",
       Severity::kWarning, l.ofsSkins + 3},
      {"a texture coordinate past the skin", [](ModelParts& p) { p.st[5] = 65; }, {}, "texcoord-range",
       Severity::kWarning, l.ofsSt + 8 + 2},
      {"a GL coordinate past the skin", [](ModelParts& p) { p.glWords[5] = 0x3fc00000; /* 1.5 */ }, {},
       "texcoord-range", Severity::kWarning, l.ofsGlCmds + 20},
      {"a triangle index past the st records", [](ModelParts& p) { p.triangles[0].st[1] = 4; }, {},
       "triangle-index", Severity::kWarning, l.ofsTris + 8},
      {"a GL count past the list", [](ModelParts& p) { p.glWords[0] = static_cast<uint32_t>(-5); }, {}, "gl-count",
       Severity::kWarning, l.ofsGlCmds},
      {"a GL list of other triangles", [](ModelParts& p) { p.glWords[0] = 4; /* a strip: 0 1 2, 1 2 3 */ }, {},
       "gl-triangles", Severity::kWarning, l.ofsGlCmds},
      {"an unused vertex",
       [](ModelParts& p) {
         // The vertex is added to every frame to keep their counts equal. It becomes index 4,
         // which no triangle uses, and its record is 4 * 4 bytes behind the 40-byte frame header.
         for (FixtureFrame& f : p.frames) f.vertices.push_back({1, 2, 3, 0});
       },
       {}, "unused-vertex", Severity::kWarning, l.ofsFrames + 40 + 16},
      {"an empty frame name", [](ModelParts& p) { p.frames[1].name = ""; }, {}, "frame-name-empty",
       Severity::kWarning, l.ofsFrames + l.frameSize + 24},
      {"a frame name taken twice", [](ModelParts& p) { p.frames[1].name = "stand01"; }, {}, "frame-name-duplicate",
       Severity::kWarning, l.ofsFrames + l.frameSize + 24},
      {"a frame name with a control byte", [](ModelParts& p) { p.frames[0].name = "run\x7f"; }, {},
       "frame-name-chars", Severity::kWarning, l.ofsFrames + 24 + 3},
      {"a zero scale", [](ModelParts& p) { p.frames[1].scale[2] = 0; }, {}, "frame-scale", Severity::kWarning,
       l.ofsFrames + l.frameSize + 8},
      {"a translate that is not a number", [&](ModelParts& p) { p.frames[0].translate[1] = nan; }, {},
       "frame-not-finite", Severity::kError, l.ofsFrames + 16},
      {"a scale that overflows at 255", [&](ModelParts& p) { p.frames[1].scale[2] = 3e38f; }, {},
       "frame-not-finite", Severity::kError, l.ofsFrames + l.frameSize + 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ModelParts parts = squareModel();
    if (c.plant) c.plant(parts);
    // With no profile named, an MD2 file falls to the default one, which the next line pins down,
    // because the severities in the table are those of that profile.
    const CheckResult r = check(buildModel(parts, ModelFormat::kMd2, c.editHeader));
    EXPECT_EQ("quake2", r.profile->name);
    const Finding* f = findRule(r, c.rule);
    ASSERT_NE(nullptr, f) << describe(r);
    EXPECT_EQ(c.offset, f->offset) << describe(r);
    EXPECT_EQ(c.severity, f->severity) << describe(r);
  }
}

TEST(ModelCheck, LimitsThatOnlyOneProfileHas) {
  // q2pro splits vertices on texture coordinates: 3000 triangles of their
  // own corners need 9000.
  ModelParts many = squareModel();
  // 2048 is the highest count the quake2 and q2pro profiles accept, so the vertex count itself
  // raises no finding and only the split can.
  for (FixtureFrame& f : many.frames) f.vertices.resize(2048, f.vertices[0]);
  many.st.clear();
  for (int16_t i = 0; i < 9000; ++i) many.st.insert(many.st.end(), {static_cast<int16_t>(i % 100), static_cast<int16_t>(i / 100)});
  many.triangles.clear();
  for (int16_t i = 0; i < 3000; ++i) {
    // Wrapping at 2046 keeps a + 2 at 2047 or less, the last valid vertex index.
    const int16_t a = static_cast<int16_t>(i % 2046);
    // Every triangle gets three st records of its own, so no pair of vertex and st index ever
    // repeats, although the vertices do. The highest, 3 * 2999 + 2 = 8999, is the last of the 9000
    // records and fits an int16_t.
    const int16_t s = static_cast<int16_t>(3 * i);
    many.triangles.push_back({{a, static_cast<int16_t>(a + 1), static_cast<int16_t>(a + 2)},
                              {s, static_cast<int16_t>(s + 1), static_cast<int16_t>(s + 2)}});
  }
  // Removes the GL list, so that the same file also shows which of the two profiles needs one.
  many.glWords.clear();
  PartsLayout l{};
  const std::string bytes = buildModel(many, ModelFormat::kMd2, {}, &l);
  const CheckResult q2pro = check(bytes, "q2pro");
  const Finding* split = findRule(q2pro, "split-vertices");
  ASSERT_NE(nullptr, split) << describe(q2pro);
  EXPECT_EQ(Severity::kError, split->severity);
  // Triangle 2048 brings the pairs to 6147: each triangle adds three.
  EXPECT_EQ(l.ofsTris + 12 * 2048, split->offset);
  // q2pro needs no GL list; the original engine does, and splits nothing.
  EXPECT_EQ(nullptr, findRule(q2pro, "num-glcmds"));
  const CheckResult quake2 = check(bytes, "quake2");
  EXPECT_EQ(nullptr, findRule(quake2, "split-vertices"));
  EXPECT_NE(nullptr, findRule(quake2, "num-glcmds"));
}

// The limits that come from an engine's memory rather than a count: the
// original engine's 2 MiB model hunk, q2pro's 16 MiB of model memory, and
// Yamagi's gl1 vertex buffer of 16384 entries.
TEST(ModelCheck, LimitsOfEachEnginesMemory) {
  ModelParts big = squareModel();
  // A frame of 2048 vertices takes 40 + 4 * 2048 = 8232 bytes, so 255 frames make 2,099,160 bytes
  // and 254 make 2,090,928. The small blocks around them do not close the gap of 6,224 bytes to
  // the limit.
  for (FixtureFrame& f : big.frames) f.vertices.resize(2048, f.vertices[1]);
  big.frames.resize(255, big.frames[0]);
  // The frames are copies and would otherwise share one name, which has a rule of its own.
  for (size_t i = 0; i < big.frames.size(); ++i) big.frames[i].name = "f" + std::to_string(i);
  // 255 frames of 8232 bytes pass 2,097,152 bytes; 254 do not.
  for (size_t frames : {size_t{254}, size_t{255}}) {
    SCOPED_TRACE(frames);
    ModelParts parts = big;
    parts.frames.resize(frames);
    const CheckResult quake2 = check(buildModel(parts, ModelFormat::kMd2), "quake2");
    const Finding* hunk = findRule(quake2, "model-memory");
    // Tests both sides of the limit in one line: the finding must be there with 255 frames and
    // absent with 254.
    EXPECT_EQ(frames == 255, hunk != nullptr) << describe(quake2);
    if (hunk) {
      EXPECT_EQ(Effect::kRefuses, hunk->effect);
      EXPECT_NE(std::string::npos, hunk->message.find("Hunk_Alloc overflow")) << hunk->message;
    }
    EXPECT_EQ(nullptr, findRule(check(buildModel(parts, ModelFormat::kMd2), "yquake2"), "model-memory"));
  }
  // 1024 frames of 2048 vertices, each drawn once: q2pro's 16 MiB hold
  // 8 bytes a vertex a frame and a little more.
  ModelParts drawn = big;
  // 1024 * 2048 * 8 bytes is exactly 16 MiB, so whatever else the model needs pushes it over. The
  // new frames all carry the name of frame 0, which does not matter here because only model-memory
  // is looked up.
  drawn.frames.resize(1024, big.frames[0]);
  drawn.st.clear();
  drawn.triangles.clear();
  for (int16_t i = 0; i < 2048; ++i) drawn.st.insert(drawn.st.end(), {static_cast<int16_t>(i % 64), static_cast<int16_t>(i / 64)});
  // Steps through the vertices three at a time and ends with the triangle 2043, 2044, 2045. Vertex
  // and st index are the same in each corner, so no vertex is split and the count stays at 2048.
  for (int16_t a = 0; a + 2 < 2048; a = static_cast<int16_t>(a + 3)) {
    const int16_t b = static_cast<int16_t>(a + 1), c = static_cast<int16_t>(a + 2);
    drawn.triangles.push_back({{a, b, c}, {a, b, c}});
  }
  // Draws the last two vertices, 2046 and 2047, which the loop does not reach. Vertex 2045 comes
  // again with the same st index, so it adds no new pair.
  drawn.triangles.push_back({{2045, 2046, 2047}, {2045, 2046, 2047}});
  const CheckResult q2pro = check(buildModel(drawn, ModelFormat::kMd2), "q2pro");
  const Finding* memory = findRule(q2pro, "model-memory");
  ASSERT_NE(nullptr, memory) << describe(q2pro);
  EXPECT_EQ(Effect::kRefuses, memory->effect);
  // 1000 * 2048 * 8 is 16,384,000 bytes, which leaves about 393,000 below the 16,777,216 of the
  // limit for the rest of the model.
  drawn.frames.resize(1000);
  EXPECT_EQ(nullptr, findRule(check(buildModel(drawn, ModelFormat::kMd2), "q2pro"), "model-memory"));
  // A strip of 16385 corners overruns gl1's vertex buffer; 16384 fit.
  for (size_t corners : {size_t{16384}, size_t{16385}}) {
    SCOPED_TRACE(corners);
    ModelParts strip = squareModel();
    // A positive count makes the command a strip; a negative one would make it a fan.
    strip.glWords = {static_cast<uint32_t>(corners)};
    // Each corner is two texture coordinates and a vertex index. The index cycles through the
    // square's 4 vertices, so that the length of the command is its only fault under
    // gl-command-size.
    for (size_t k = 0; k < corners; ++k) strip.glWords.insert(strip.glWords.end(), {0, 0, static_cast<uint32_t>(k % 4)});
    strip.glWords.push_back(0);
    const std::string bytes = buildModel(strip, ModelFormat::kMd2);
    const CheckResult yquake2 = check(bytes, "yquake2");
    const Finding* size = findRule(yquake2, "gl-command-size");
    EXPECT_EQ(corners == 16385, size != nullptr);
    if (size) {
      EXPECT_EQ(Effect::kCrashes, size->effect);
    }
    EXPECT_EQ(nullptr, findRule(check(bytes, "quake2"), "gl-command-size"));
  }
}

TEST(ModelCheck, RefusesFilesOfAnotherKind) {
  const std::string md2 = buildModel(squareModel(), ModelFormat::kMd2);
  const std::string mdx = buildModel(squareModel(), ModelFormat::kMdx);
  std::string version7 = md2;
  // Byte 4 is the low byte of the little-endian version word, so this one byte turns version 8
  // into 7.
  poke8(version7, 4, 7);
  struct Case {
    const char* what;
    std::string bytes;
    const char* profile;
    const char* rule;
    int64_t offset;
    const char* message;
  };
  // In each of these cases the check must stop at its first finding, since the rest of the header
  // means nothing in a file of another kind. A file cut in its header is reported at its end, here
  // offset 40, where the bytes run out.
  const Case cases[] = {
      {"empty file", "", nullptr, "ident", 0, "not an MD2 or MDX file: it does not start with \"IDP2\" or \"IDPX\""},
      {"text", "hello world", nullptr, "ident", 0,
       "not an MD2 or MDX file: it does not start with \"IDP2\" or \"IDPX\""},
      {"cut in the header", md2.substr(0, 40), nullptr, "header", 40,
       "file of 40 bytes ends inside the 68-byte IDP2 header"},
      {"version 7", version7, nullptr, "version", 4, "IDP2 version 7, not 8"},
      {"an MDX file under q2pro", mdx, "q2pro", "ident", 0,
       "an MDX file (\"IDPX\"); q2pro loads MD2 files (\"IDP2\")"},
      {"an MD2 file under mdx", md2, "mdx", "ident", 0, "an MD2 file (\"IDP2\"); mdx loads MDX files (\"IDPX\")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CheckResult r = check(c.bytes, c.profile);
    ASSERT_EQ(1u, r.findings.size()) << describe(r);
    // Both sides are C strings, so EXPECT_EQ would compare their addresses.
    EXPECT_STREQ(c.rule, r.findings[0].rule);
    EXPECT_EQ(c.offset, r.findings[0].offset);
    EXPECT_EQ(c.message, r.findings[0].message);
    EXPECT_EQ(1u, r.errors);
  }
  // With no profile chosen an MDX file is checked as one.
  EXPECT_EQ("mdx", check(mdx).profile->name);
  EXPECT_EQ("quake2", check(md2).profile->name);
}

TEST(ModelCheck, SortsByOffsetAndFoldsARuleThatRepeats) {
  ModelParts parts = squareModel();
  // Both frames are spoiled before the resize below copies frame 0, so all 8 frames end up with 4
  // bad normals each, 32 in all.
  for (FixtureFrame& f : parts.frames) {
    for (FixtureVertex& v : f.vertices) v.normal = 200;
  }
  parts.frames.resize(8, parts.frames[0]);
  for (size_t i = 0; i < parts.frames.size(); ++i) parts.frames[i].name = "f" + std::to_string(i);
  // The value 2002 matters: under quake2 it crashes and counts as an error, whereas index 4 would
  // only misdraw, count as a warning and leave the total at 32.
  parts.triangles[0].vertex[2] = 2002;  // one more error before the frames
  const CheckResult r = check(buildModel(parts, ModelFormat::kMd2));
  // The total includes the findings that were folded away, so it is larger than the number of
  // errors listed.
  EXPECT_EQ(33u, r.errors);  // 32 normals and the triangle
  EXPECT_TRUE(std::is_sorted(r.findings.begin(), r.findings.end(),
                             [](const Finding& a, const Finding& b) { return a.offset < b.offset; }));
  size_t normals = 0;
  const Finding* more = nullptr;
  for (const Finding& f : r.findings) {
    if (std::string("normal-index") != f.rule) continue;
    ++normals;
    // Only the folded finding has this word in its message, which tells it apart from the 20
    // listed ones of the same rule.
    if (f.message.find("more") != std::string::npos) more = &f;
  }
  // 20 findings are listed and one more stands for the other 32 - 20 = 12.
  EXPECT_EQ(kMaxFindingsPerRule + 1, normals);
  ASSERT_NE(nullptr, more) << describe(r);
  EXPECT_EQ("12 more findings like the 20 above, from here on, not listed", more->message);
  // The first left out: frame 5, vertex 0.
  PartsLayout l{};
  buildModel(parts, ModelFormat::kMd2, {}, &l);
  // The 21st bad normal has index 20, and with 4 vertices a frame that is vertex 0 of frame 5. Its
  // normal is the last byte of the 4-byte vertex record, behind the 40 bytes of the frame header.
  EXPECT_EQ(l.ofsFrames + 5 * l.frameSize + 40 + 3, more->offset);
  EXPECT_EQ(Severity::kError, more->severity);
}

TEST(ModelCheck, RealModelsHaveNoErrorsUnderQuake2) {
  const std::filesystem::path dir = "/usr/share/assimp/models/MD2";
  // The models come from a system package, so a machine without it skips the test instead of
  // failing.
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "assimp-testmodels is not installed";
  size_t models = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".md2") continue;
    ++models;
    SCOPED_TRACE(entry.path().string());
    // Only errors are ruled out. Real models may well bring warnings.
    const CheckResult r = check(readFile(entry.path().string()), "quake2");
    EXPECT_EQ(0u, r.errors) << describe(r);
  }
  // Without this, a directory that holds no .md2 file would let the test pass having checked
  // nothing.
  EXPECT_GT(models, 0u);
}

// Every cut of the square and every header word set to each hostile value:
// findings lie inside the file (or at its end) and come sorted, and a cut
// file always has an error.
TEST(ModelCheck, DamagedFilesGiveFindingsInsideTheFile) {
  for (ModelFormat format : {ModelFormat::kMd2, ModelFormat::kMdx}) {
    const std::string good = buildModel(squareModel(), format);
    // The header length in 4-byte words: 17 for the 68 bytes of MD2, 23 for MDX. The range given
    // below starts at word 2, behind ident and version, because a wrong value in either ends the
    // check at once and leaves the other checks unused.
    const size_t words = format == ModelFormat::kMdx ? 23 : 17;
    const std::vector<std::string> copies = damagedCopies(good, 2, words - 1);
    for (size_t i = 0; i < copies.size(); ++i) {
      const std::string& bytes = copies[i];
      // No profile is named, so each copy is checked under the default for its format. A copy too
      // short to hold its ident is treated like any other file that is not MDX.
      const CheckResult r = check(bytes);
      for (const Finding& f : r.findings) {
        ASSERT_GE(f.offset, 0) << i << ": " << describe(r);
        // An offset equal to the size is allowed, as a block or header that runs out is reported
        // at the end of the file.
        ASSERT_LE(f.offset, static_cast<int64_t>(bytes.size())) << i << ": " << describe(r);
      }
      EXPECT_TRUE(std::is_sorted(r.findings.begin(), r.findings.end(),
                                 [](const Finding& a, const Finding& b) { return a.offset < b.offset; }));
      // Copies with a changed header word keep their full length, so this picks out the cut ones.
      // A hostile header value need not be an error under every profile, so nothing is demanded of
      // the others.
      if (bytes.size() < good.size()) {
        EXPECT_GT(r.errors, 0u) << "cut at " << bytes.size();
      }
    }
  }
}

}  // namespace
