// The engine profiles: one table row per engine, every limit in one place.
#include "check/profiles.h"

#include <string>

namespace {

constexpr Severity kError = Severity::kError;
constexpr Severity kWarning = Severity::kWarning;
constexpr Limit kNone{};

// ORDER PROFILES
const Profile kProfiles[] = {
    // The original Quake II renderers (id Software, 1997). They refuse a
    // model outside their vertex range, without st records, triangles or
    // frames, or with a skin taller than 480 rows (MAX_LBM_HEIGHT). They do
    // not check the triangle, frame and skin counts against their tables
    // (MAX_TRIANGLES 4096, MAX_FRAMES 512, MAX_MD2SKINS 32), nor any index:
    // a larger count or a bad index reads or writes past a table.
    {"quake2", ModelFormat::kMd2,
     /*vertices*/ {1, 2048, kError, "refused"},
     /*texCoords*/ {1, 0, kError, "refused"},
     /*triangles*/ {1, 4096, kError, "refused when none; more are not checked and overrun its tables"},
     /*frames*/ {1, 512, kError, "refused when none; more are not checked and overrun its tables"},
     /*skins*/ {0, 32, kError, "not checked: more overrun its skin table"},
     /*skinWidth*/ kNone,
     /*skinHeight*/ {0, 480, kError, "refused"},
     /*glWords*/ {1, 0, kError, "its GL renderer draws from the GL list"},
     /*splitVertices*/ kNone,
     /*alignedBlocks*/ false,
     kError, "not checked: reads past its tables",
     kError, "not checked: reads past its tables",
     kError,
     kError, "not checked: reads past its normal table"},
    // Yamagi Quake II: the original's limits, refused with a message
    // instead of crashing; more than 32 skins are cut to 32.
    {"yquake2", ModelFormat::kMd2,
     {1, 2048, kError, "refused"},
     {1, 0, kError, "refused"},
     {1, 4096, kError, "refused"},
     {1, 512, kError, "refused"},
     {0, 32, kWarning, "cut to 32"},
     kNone,
     {0, 480, kError, "refused"},
     {1, 0, kError, "its GL renderer draws from the GL list"},
     kNone,
     false,
     kError, "refused",
     kError, "refused",
     kWarning,
     kError, "refused"},
    // q2pro: checks every block and drops what it cannot use; draws from
    // the triangle list, so the GL list is optional and never used.
    {"q2pro", ModelFormat::kMd2,
     {0, 2048, kError, "refused"},
     kNone,
     {0, 6144, kError, "refused"},
     {0, 1024, kError, "refused"},
     {0, 32, kError, "refused"},
     {1, 8192, kError, "refused"},
     {1, 8192, kError, "refused"},
     kNone,
     {0, 6144, kError, "refused"},
     true,
     kWarning, "the triangle is dropped",
     kWarning, "the GL list is not used",
     kWarning,
     kWarning, "used as a zero normal"},
    // Kingpin's MDX files: the structural checks alone.
    {"mdx", ModelFormat::kMdx,
     kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,
     false,
     kError, "reads past the vertices",
     kError, "reads past the vertices",
     kError,
     kError, "reads past the normal table"},
};

}  // namespace

const Profile* findProfile(std::string_view name) {
  for (const Profile& p : kProfiles) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

const Profile& defaultProfile() { return kProfiles[0]; }

const Profile& defaultProfileFor(ModelFormat format) {
  return format == ModelFormat::kMdx ? *findProfile("mdx") : defaultProfile();
}

std::string_view profileNames() {
  static const std::string names = [] {
    std::string text;
    for (const Profile& p : kProfiles) text += (text.empty() ? "" : ", ") + std::string(p.name);
    return text;
  }();
  return names;
}
