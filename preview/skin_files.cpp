// Skin files: where a model's skin is looked for, and reading it.
#include "preview/skin_files.h"

#include <cstdio>

#include "platform/status.h"
#include "platform/files.h"
#include "platform/text.h"
#include "preview/picture_files.h"

namespace {

std::string directoryOf(const std::string& name) {
  const size_t slash = name.rfind('/');
  return slash == std::string::npos ? "" : name.substr(0, slash + 1);
}

// Skin names are often paths from the game's root with either separator.
std::string lastComponent(const std::string& name) {
  const size_t slash = name.find_last_of("/\\");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

constexpr size_t kMaxSkinFileBytes = size_t{64} << 20;

}  // namespace

std::string findSkinBeside(const std::string& inputName, const std::vector<std::string>& skinNames) {
  const std::string directory = directoryOf(inputName);
  for (const std::string& skinName : skinNames) {
    const std::string base = lastComponent(skinName);
    if (base.empty() || base == "." || base == "..") continue;
    std::vector<std::string> candidates = {base};
    const size_t dot = base.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
    for (const char* extension : {".pcx", ".png", ".tga", ".bmp", ".PCX", ".PNG", ".TGA", ".BMP"})
      candidates.push_back(stem + extension);
    for (const std::string& candidate : candidates)
      if (fileExists(directory + candidate)) return directory + candidate;
  }
  return "";
}

bool readSkinImage(const std::string& name, Image& image, std::string* reason) {
  std::FILE* file = nullptr;
  if (openInputFile(name, file, reason) != kOk) return false;
  std::string bytes;
  char buffer[1 << 16];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    bytes.append(buffer, got);
    if (bytes.size() > kMaxSkinFileBytes) {
      std::fclose(file);
      if (reason) *reason = "larger than a skin can be (64 MiB)";
      return false;
    }
  }
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    if (reason) *reason = "read error";
    return false;
  }
  const std::string base = lastComponent(name);
  const size_t dot = base.rfind('.');
  return decodeImage(bytes, dot == std::string::npos ? "" : upperAscii(base.substr(dot + 1)), image, reason);
}
