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
constexpr int64_t kMaxSkinSide = 8192;
constexpr int64_t kMaxSkinPixels = int64_t{1} << 24;

int64_t littleEndian(const std::string& bytes, size_t at, int size) {
  int64_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | uint8_t(bytes[at + size_t(i)]);
  return value;
}

int64_t bigEndian32(const std::string& bytes, size_t at) {
  int64_t value = 0;
  for (int i = 0; i < 4; ++i) value = value << 8 | uint8_t(bytes[at + size_t(i)]);
  return value;
}

// The format of a skin file and the size its header claims, read before
// the decoder sees it: only the four skin formats are decoded (the reader
// would take others it recognises, whatever the name says), and a header
// that claims a picture larger than a skin can be is refused before any
// memory is taken for it. Returns the reader's type name, or null with
// `reason` set.
const char* checkSkinHeader(const std::string& bytes, const std::string& extension, std::string& reason) {
  const char* type = nullptr;
  int64_t width = 0, height = 0;
  if (bytes.size() >= 24 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) {
    type = "PNG";
    width = bigEndian32(bytes, 16);
    height = bigEndian32(bytes, 20);
  } else if (bytes.size() >= 26 && bytes.compare(0, 2, "BM") == 0) {
    type = "BMP";
    const bool os2 = littleEndian(bytes, 14, 4) == 12;  // the old header of 16-bit sizes
    width = os2 ? littleEndian(bytes, 18, 2) : int32_t(littleEndian(bytes, 18, 4));
    height = os2 ? littleEndian(bytes, 20, 2) : int32_t(littleEndian(bytes, 22, 4));
    if (height < 0) height = -height;  // rows stored from the top
  } else if (bytes.size() >= 128 && bytes[0] == 10) {
    type = "PCX";
    width = littleEndian(bytes, 8, 2) - littleEndian(bytes, 4, 2) + 1;
    height = littleEndian(bytes, 10, 2) - littleEndian(bytes, 6, 2) + 1;
  } else if (bytes.size() >= 18 && extension == "TGA") {
    type = "TGA";
    width = littleEndian(bytes, 12, 2);
    height = littleEndian(bytes, 14, 2);
  } else {
    reason = "not a PCX, PNG, TGA or BMP image";
    return nullptr;
  }
  if (width <= 0 || height <= 0) {
    reason = std::string("a ") + type + " header without a picture size";
    return nullptr;
  }
  if (width > kMaxSkinSide || height > kMaxSkinSide || width * height > kMaxSkinPixels) {
    reason = "its header claims " + std::to_string(width) + " x " + std::to_string(height) +
             " pixels, more than a skin can be (at most " + std::to_string(kMaxSkinSide) + " on a side, " +
             std::to_string(kMaxSkinPixels) + " pixels in all)";
    return nullptr;
  }
  return type;
}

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
  std::string problem;
  const char* type = checkSkinHeader(bytes, dot == std::string::npos ? "" : upperAscii(base.substr(dot + 1)), problem);
  if (!type) {
    if (reason) *reason = problem;
    return false;
  }
  return decodeImage(bytes, type, image, reason);
}
