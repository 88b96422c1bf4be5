// Skin files: where a model's skin is looked for, and reading it.
#include "preview/skin_files.h"

#include <cstdio>

#include "platform/files.h"
#include "preview/picture_files.h"

namespace {

// Keeps the trailing slash so a file name can be appended as it is: "a/b.md2" gives "a/", and
// "b.md2" gives "".
std::string directoryOf(const std::string& name) {
  const size_t slash = name.rfind('/');
  return slash == std::string::npos ? "" : name.substr(0, slash + 1);
}

// Skin names are often paths from the game's root with either separator.
std::string lastComponent(const std::string& name) {
  // A name that ends in a separator gives "", which findSkinBeside skips.
  const size_t slash = name.find_last_of("/\\");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

constexpr int64_t kMaxSkinFileBytes = int64_t{64} << 20;

}  // namespace

std::string findSkinBeside(const std::string& inputName, const std::vector<std::string>& skinNames) {
  const std::string directory = directoryOf(inputName);
  for (const std::string& skinName : skinNames) {
    const std::string base = lastComponent(skinName);
    // These would name a directory, not a file in it.
    if (base.empty() || base == "." || base == "..") continue;
    std::vector<std::string> candidates;
    SkinType type;
    // The name as given goes first, so for "skin.png" an existing skin.png wins over skin.pcx.
    if (skinTypeOfName(base, type)) candidates.push_back(base);
    const size_t dot = base.rfind('.');
    // Only the last extension goes: "a.b.tga" gives "a.b", while a name whose only dot leads it
    // stays whole.
    const std::string stem = dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
    for (const char* extension : {".pcx", ".png", ".tga", ".bmp", ".PCX", ".PNG", ".TGA", ".BMP"})
      candidates.push_back(stem + extension);
    // Every spelling of one skin name is tried before the next name, so the order of skinNames
    // outranks that of the extensions.
    for (const std::string& candidate : candidates)
      if (fileExists(directory + candidate)) return directory + candidate;
  }
  return "";
}

Result readSkinImage(const std::string& name, Image& image) {
  SkinType type;
  if (!skinTypeOfName(name, type)) return failure(kCorruptFile, "a skin is a .pcx, .png, .tga or .bmp file");
  std::FILE* file = nullptr;
  std::string reason;
  const int32_t opened = openInputFile(name, file, &reason);
  if (opened != kOk) return failure(opened, reason);
  const int64_t length = openFileLength(file);
  std::string bytes;
  // Only saves regrowth; the loop below reads to the end whatever length was reported.
  if (length > 0 && length <= kMaxSkinFileBytes) bytes.reserve(size_t(length));
  char buffer[1 << 16];
  size_t got;
  while (length <= kMaxSkinFileBytes && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    bytes.append(buffer, got);
    // The file may yield more than its reported length, so the bytes really read are held to the
    // limit too.
    if (int64_t(bytes.size()) > kMaxSkinFileBytes) break;
  }
  // Must be asked before fclose, which ends the stream's life.
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (length > kMaxSkinFileBytes || int64_t(bytes.size()) > kMaxSkinFileBytes)
    return failure(kCorruptFile, "larger than a skin can be (64 MiB)");
  if (failed) return failure(kCannotOpen, "read error");
  return decodeSkin(bytes, type, image);
}
