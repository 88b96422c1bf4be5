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

CheckResult check(const std::string& bytes, const char* profile = nullptr) {
  const Profile* p = profile ? findProfile(profile) : nullptr;
  if (profile) {
    EXPECT_NE(nullptr, p) << profile;
  }
  return checkModel(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), p);
}

std::string describe(const CheckResult& r) {
  std::string text;
  for (const Finding& f : r.findings) {
    text += std::to_string(f.offset) + (f.severity == Severity::kError ? " error " : " warning ") + f.rule + ": " +
            f.message + "\n";
  }
  return text.empty() ? "(no findings)\n" : text;
}

const Finding* findRule(const CheckResult& r, const std::string& rule) {
  for (const Finding& f : r.findings) {
    if (rule == f.rule) return &f;
  }
  return nullptr;
}

void poke8(std::string& bytes, int64_t at, uint8_t value) { bytes[static_cast<size_t>(at)] = static_cast<char>(value); }

void setNormal(ModelParts& p, size_t frame, size_t vertex, uint8_t value) {
  p.frames[frame].vertices[vertex].normal = value;
}

TEST(ModelCheck, SquareModelChecksClean) {
  for (const char* profile : {"quake2", "yquake2", "q2pro"}) {
    const CheckResult r = check(buildModel(squareModel(), ModelFormat::kMd2), profile);
    EXPECT_TRUE(r.findings.empty()) << profile << "\n" << describe(r);
  }
  const CheckResult mdx = check(buildModel(squareModel(), ModelFormat::kMdx), "mdx");
  EXPECT_TRUE(mdx.findings.empty()) << describe(mdx);
}

// One planted fault per row, in an MD2 and an MDX copy of the square: the
// finding each profile must give, at the offset of the field or record
// that holds the fault. MD2 profiles see the MD2 copy, "mdx" the MDX copy.
enum Expect { kNone, kWarn, kErr };

struct Planted {
  const char* what;
  const char* rule;
  std::function<void(ModelParts&)> plant;
  std::function<void(std::vector<int32_t>&, const PartsLayout&)> editHeader;
  std::function<void(std::string&, const PartsLayout&)> poke;
  std::function<int64_t(const PartsLayout&)> where;
  Expect quake2, yquake2, q2pro, mdx;
};

TEST(ModelCheck, FindsEachPlantedFaultAtItsOffsetUnderEachProfile) {
  auto header = [](const char* field) { return [field](const PartsLayout& l) -> int64_t { return l.at(field); }; };
  auto wordOf = [](const PartsLayout& l, const char* field) { return static_cast<size_t>(l.at(field) / 4); };
  const Planted rows[] = {
      {"33 skins", "num-skins", [](ModelParts& p) { p.skins.resize(33, "models/box/skin.pcx"); }, {}, {},
       header("numSkins"), kErr, kWarn, kErr, kNone},
      {"a skin name without its zero", "skin-name-end", [](ModelParts& p) { p.skins[0] = std::string(64, 'a'); }, {},
       {}, [](const PartsLayout& l) { return l.ofsSkins; }, kErr, kErr, kErr, kErr},
      {"a skin 481 pixels high", "skin-size", [](ModelParts& p) { p.skinHeight = 481; }, {}, {},
       header("skinHeight"), kErr, kErr, kNone, kNone},
      {"a skin 8193 pixels wide", "skin-size", [](ModelParts& p) { p.skinWidth = 8193; }, {}, {},
       header("skinWidth"), kNone, kNone, kErr, kNone},
      {"2049 vertices", "num-vertices",
       [](ModelParts& p) {
         for (FixtureFrame& f : p.frames) f.vertices.resize(2049, f.vertices[0]);
       },
       {}, {}, header("numVertices"), kErr, kErr, kErr, kNone},
      {"a triangle index past the vertices", "triangle-index",
       [](ModelParts& p) { p.triangles[1].vertex[2] = 4; }, {}, {},
       [](const PartsLayout& l) { return l.ofsTris + 12 + 4; }, kErr, kErr, kWarn, kErr},
      {"a GL index past the vertices", "gl-index", [](ModelParts& p) { p.glWords[9] = 4; }, {}, {},
       [](const PartsLayout& l) { return l.ofsGlCmds + 4 * (l.format == ModelFormat::kMdx ? 10 : 9); }, kErr, kErr,
       kWarn, kErr},
      {"a GL list without its 0 word", "gl-end", [](ModelParts& p) { p.glWords.pop_back(); }, {}, {},
       [](const PartsLayout& l) { return l.size; }, kErr, kWarn, kWarn, kErr},
      {"a GL count larger than the file", "block-bounds", {},
       [&](std::vector<int32_t>& h, const PartsLayout& l) { h[wordOf(l, "numGlCmds")] = l.size; }, {},
       header("numGlCmds"), kErr, kErr, kErr, kErr},
      {"the GL block past the end", "block-bounds", {},
       [&](std::vector<int32_t>& h, const PartsLayout& l) { h[wordOf(l, "ofsGlCmds")] = l.size - 8; }, {},
       header("ofsGlCmds"), kErr, kErr, kErr, kErr},
      {"a frame size that disagrees", "frame-size", {},
       [&](std::vector<int32_t>& h, const PartsLayout& l) { h[wordOf(l, "frameSize")] -= 4; }, {},
       header("frameSize"), kErr, kErr, kErr, kErr},
      {"a normal index of 162", "normal-index", [](ModelParts& p) { setNormal(p, 1, 2, 162); }, {}, {},
       [](const PartsLayout& l) { return l.ofsFrames + l.frameSize + 40 + 4 * 2 + 3; }, kErr, kErr, kWarn, kErr},
      {"a degenerate triangle", "degenerate-triangle",
       [](ModelParts& p) {
         p.triangles[1].vertex[1] = 3;
         p.triangles[1].st[1] = 3;
       },
       {}, {}, [](const PartsLayout& l) { return l.ofsTris + 12; }, kWarn, kWarn, kWarn, kWarn},
      {"an odd triangle offset", "block-align", {},
       [](std::vector<int32_t>&, const PartsLayout&) {},
       [](std::string& bytes, const PartsLayout& l) {
         // One byte more in front of the triangles, the offsets after it moved.
         bytes.insert(static_cast<size_t>(l.ofsTris), 1, '\0');
         for (const char* f : {"ofsTris", "ofsFrames", "ofsGlCmds", "ofsEnd"}) {
           uint32_t v;
           std::memcpy(&v, bytes.data() + l.at(f), 4);
           v += 1;
           std::memcpy(bytes.data() + l.at(f), &v, 4);
         }
       },
       header("ofsTris"), kNone, kNone, kErr, kNone},
  };
  for (const Planted& row : rows) {
    for (ModelFormat format : {ModelFormat::kMd2, ModelFormat::kMdx}) {
      ModelParts parts = squareModel();
      if (row.plant) row.plant(parts);
      PartsLayout layout{};
      buildModel(parts, format, {}, &layout);
      std::string bytes = buildModel(
          parts, format, [&](std::vector<int32_t>& h) { if (row.editHeader) row.editHeader(h, layout); });
      if (row.poke) row.poke(bytes, layout);
      const std::vector<std::pair<const char*, Expect>> profiles =
          format == ModelFormat::kMdx ? std::vector<std::pair<const char*, Expect>>{{"mdx", row.mdx}}
                                      : std::vector<std::pair<const char*, Expect>>{
                                            {"quake2", row.quake2}, {"yquake2", row.yquake2}, {"q2pro", row.q2pro}};
      for (const auto& [profile, expect] : profiles) {
        SCOPED_TRACE(std::string(row.what) + " under " + profile);
        const CheckResult r = check(bytes, profile);
        const Finding* f = findRule(r, row.rule);
        if (expect == kNone) {
          EXPECT_EQ(nullptr, f) << describe(r);
          continue;
        }
        ASSERT_NE(nullptr, f) << describe(r);
        EXPECT_EQ(row.where(layout), f->offset) << describe(r);
        EXPECT_EQ(expect == kErr ? Severity::kError : Severity::kWarning, f->severity) << describe(r);
        // The planted fault is the only kind of error.
        for (const Finding& other : r.findings) {
          if (other.severity == Severity::kError) {
            EXPECT_STREQ(row.rule, other.rule) << describe(r);
          }
        }
      }
    }
  }
}

// The checks every profile makes, each planted alone in the MD2 square and
// checked under the default profile.
TEST(ModelCheck, MakesTheStructuralChecks) {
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
  const Case cases[] = {
      {"ofsEnd short of the size", {}, [&](std::vector<int32_t>& h) { h[16] -= 4; }, "end-offset", Severity::kWarning, 64},
      {"ofsEnd past the size", {}, [&](std::vector<int32_t>& h) { h[16] += 1; }, "end-offset", Severity::kError, 64},
      {"the skins over the header", {}, [](std::vector<int32_t>& h) { h[11] = 60; }, "block-bounds",
       Severity::kError, 44},
      {"a negative frame offset", {}, [](std::vector<int32_t>& h) { h[14] = -8; }, "block-bounds", Severity::kError,
       56},
      {"the triangles over the st records", {}, [&](std::vector<int32_t>& h) { h[13] -= 4; }, "block-overlap",
       Severity::kWarning, 52},
      {"a negative count", {}, [](std::vector<int32_t>& h) { h[8] = -1; }, "count", Severity::kError, 32},
      {"no triangles", [](ModelParts& p) { p.triangles.clear(); }, {}, "num-tris", Severity::kError, 32},
      {"no GL list", [](ModelParts& p) { p.glWords.clear(); }, {}, "num-glcmds", Severity::kError, 36},
      {"513 frames", [](ModelParts& p) { p.frames.resize(513, p.frames[0]); }, {}, "num-frames", Severity::kError, 40},
      {"a backslash in a skin name", [](ModelParts& p) { p.skins[0] = "models\\box/skin.pcx"; }, {},
       "skin-name-separator", Severity::kWarning, l.ofsSkins + 6},
      {"a control byte in a skin name", [](ModelParts& p) { p.skins[0][3] = '\t'; }, {}, "skin-name-chars",
       Severity::kWarning, l.ofsSkins + 3},
      {"a texture coordinate past the skin", [](ModelParts& p) { p.st[5] = 65; }, {}, "texcoord-range",
       Severity::kWarning, l.ofsSt + 8 + 2},
      {"a GL coordinate past the skin", [](ModelParts& p) { p.glWords[5] = 0x3fc00000; /* 1.5 */ }, {},
       "texcoord-range", Severity::kWarning, l.ofsGlCmds + 20},
      {"a triangle index past the st records", [](ModelParts& p) { p.triangles[0].st[1] = 4; }, {},
       "triangle-index", Severity::kError, l.ofsTris + 8},
      {"a GL count past the list", [](ModelParts& p) { p.glWords[0] = static_cast<uint32_t>(-5); }, {}, "gl-count",
       Severity::kError, l.ofsGlCmds},
      {"a GL list of other triangles", [](ModelParts& p) { p.glWords[0] = 4; /* a strip: 0 1 2, 1 2 3 */ }, {},
       "gl-triangles", Severity::kWarning, l.ofsGlCmds},
      {"an unused vertex",
       [](ModelParts& p) {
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
      {"a negative scale", [](ModelParts& p) { p.frames[0].scale[0] = -1; }, {}, "frame-scale", Severity::kWarning,
       l.ofsFrames},
      {"a translate that is not a number", [&](ModelParts& p) { p.frames[0].translate[1] = nan; }, {},
       "frame-not-finite", Severity::kError, l.ofsFrames + 16},
      {"a scale that overflows at 255", [&](ModelParts& p) { p.frames[1].scale[2] = 3e38f; }, {},
       "frame-not-finite", Severity::kError, l.ofsFrames + l.frameSize + 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ModelParts parts = squareModel();
    if (c.plant) c.plant(parts);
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
  for (FixtureFrame& f : many.frames) f.vertices.resize(2048, f.vertices[0]);
  many.st.assign(2 * 9000, 1);
  many.triangles.clear();
  for (int16_t i = 0; i < 3000; ++i) {
    const int16_t a = static_cast<int16_t>(i % 2046);
    const int16_t s = static_cast<int16_t>(3 * i);
    many.triangles.push_back({{a, static_cast<int16_t>(a + 1), static_cast<int16_t>(a + 2)},
                              {s, static_cast<int16_t>(s + 1), static_cast<int16_t>(s + 2)}});
  }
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

TEST(ModelCheck, RefusesFilesOfAnotherKind) {
  const std::string md2 = buildModel(squareModel(), ModelFormat::kMd2);
  const std::string mdx = buildModel(squareModel(), ModelFormat::kMdx);
  std::string version7 = md2;
  poke8(version7, 4, 7);
  struct Case {
    const char* what;
    std::string bytes;
    const char* profile;
    const char* rule;
    int64_t offset;
    const char* message;
  };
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
  for (FixtureFrame& f : parts.frames) {
    for (FixtureVertex& v : f.vertices) v.normal = 200;
  }
  parts.frames.resize(8, parts.frames[0]);
  for (size_t i = 0; i < parts.frames.size(); ++i) parts.frames[i].name = "f" + std::to_string(i);
  parts.triangles[0].vertex[2] = 9;  // one more error before the frames
  const CheckResult r = check(buildModel(parts, ModelFormat::kMd2));
  EXPECT_EQ(33u, r.errors);  // 32 normals and the triangle
  EXPECT_TRUE(std::is_sorted(r.findings.begin(), r.findings.end(),
                             [](const Finding& a, const Finding& b) { return a.offset < b.offset; }));
  size_t normals = 0;
  const Finding* more = nullptr;
  for (const Finding& f : r.findings) {
    if (std::string("normal-index") != f.rule) continue;
    ++normals;
    if (f.message.find("more") != std::string::npos) more = &f;
  }
  EXPECT_EQ(kMaxFindingsPerRule + 1, normals);
  ASSERT_NE(nullptr, more) << describe(r);
  EXPECT_EQ("12 more findings like the 20 above, from here on, not listed", more->message);
  // The first left out: frame 5, vertex 0.
  PartsLayout l{};
  buildModel(parts, ModelFormat::kMd2, {}, &l);
  EXPECT_EQ(l.ofsFrames + 5 * l.frameSize + 40 + 3, more->offset);
  EXPECT_EQ(Severity::kError, more->severity);
}

TEST(ModelCheck, RealModelsHaveNoErrorsUnderQuake2) {
  const std::filesystem::path dir = "/usr/share/assimp/models/MD2";
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "assimp-testmodels is not installed";
  size_t models = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".md2") continue;
    ++models;
    SCOPED_TRACE(entry.path().string());
    const CheckResult r = check(readFile(entry.path().string()), "quake2");
    EXPECT_EQ(0u, r.errors) << describe(r);
  }
  EXPECT_GT(models, 0u);
}

// Every cut of the square and every header word set to each hostile value:
// findings lie inside the file (or at its end) and come sorted, and a cut
// file always has an error.
TEST(ModelCheck, DamagedFilesGiveFindingsInsideTheFile) {
  for (ModelFormat format : {ModelFormat::kMd2, ModelFormat::kMdx}) {
    const std::string good = buildModel(squareModel(), format);
    const size_t words = format == ModelFormat::kMdx ? 23 : 17;
    const std::vector<std::string> copies = damagedCopies(good, 2, words - 1);
    for (size_t i = 0; i < copies.size(); ++i) {
      const std::string& bytes = copies[i];
      const CheckResult r = check(bytes);
      for (const Finding& f : r.findings) {
        ASSERT_GE(f.offset, 0) << i << ": " << describe(r);
        ASSERT_LE(f.offset, static_cast<int64_t>(bytes.size())) << i << ": " << describe(r);
      }
      EXPECT_TRUE(std::is_sorted(r.findings.begin(), r.findings.end(),
                                 [](const Finding& a, const Finding& b) { return a.offset < b.offset; }));
      if (bytes.size() < good.size()) {
        EXPECT_GT(r.errors, 0u) << "cut at " << bytes.size();
      }
    }
  }
}

}  // namespace
