// Skin images: the type a name gives, the header of each type checked
// before its decoder sees a byte, and the one decoder of that type.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/text.h"
#include "preview/picture_files.h"
#include "preview/skin_codecs.h"

namespace {

uint8_t byteAt(std::string_view bytes, size_t at) { return uint8_t(bytes[at]); }

int64_t littleEndian(std::string_view bytes, size_t at, int size) {
  int64_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | byteAt(bytes, at + size_t(i));
  return value;
}

int64_t bigEndian32(std::string_view bytes, size_t at) {
  int64_t value = 0;
  for (int i = 0; i < 4; ++i) value = value << 8 | byteAt(bytes, at + size_t(i));
  return value;
}

struct Header {
  bool ok = false;
  int64_t width = 0, height = 0;
};

Header pngHeader(std::string_view bytes) {
  // The signature, then the IHDR chunk of 13 bytes, which must come first.
  if (bytes.size() < 33 || bytes.compare(0, 16, std::string_view("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16)) != 0)
    return {};
  return {true, bigEndian32(bytes, 16), bigEndian32(bytes, 20)};
}

Header bmpHeader(std::string_view bytes) {
  if (bytes.size() < 26 || bytes.compare(0, 2, "BM") != 0) return {};
  const int64_t headerSize = littleEndian(bytes, 14, 4);
  if (headerSize == 12) return {true, littleEndian(bytes, 18, 2), littleEndian(bytes, 20, 2)};  // 16-bit sizes
  if (headerSize != 40 && headerSize != 56 && headerSize != 108 && headerSize != 124) return {};
  const int64_t height = int32_t(uint32_t(littleEndian(bytes, 22, 4)));
  return {true, int32_t(uint32_t(littleEndian(bytes, 18, 4))), height < 0 ? -height : height};  // < 0: from the top
}

// A TGA file has no signature: its colour-map type, image type and pixel
// depth must be ones the format has.
Header tgaHeader(std::string_view bytes) {
  if (bytes.size() < 18) return {};
  const uint8_t mapType = byteAt(bytes, 1), imageType = byteAt(bytes, 2), depth = byteAt(bytes, 16);
  const bool mapped = imageType == 1 || imageType == 9;
  const bool known = mapped || imageType == 2 || imageType == 3 || imageType == 10 || imageType == 11;
  if (mapType > 1 || !known || (mapped && mapType != 1)) return {};
  if (depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32) return {};
  return {true, littleEndian(bytes, 12, 2), littleEndian(bytes, 14, 2)};
}

// Run-length encoded, 8 bits a plane, one plane (palette) or three (RGB).
Header pcxHeader(std::string_view bytes) {
  if (bytes.size() < 128 || byteAt(bytes, 0) != 10 || byteAt(bytes, 2) != 1 || byteAt(bytes, 3) != 8) return {};
  const uint8_t version = byteAt(bytes, 1), planes = byteAt(bytes, 65);
  if (version > 5 || version == 1 || (planes != 1 && planes != 3)) return {};
  return {true, littleEndian(bytes, 8, 2) - littleEndian(bytes, 4, 2) + 1,
          littleEndian(bytes, 10, 2) - littleEndian(bytes, 6, 2) + 1};
}

// The fewest bytes a file of the header's type and size can hold its
// pixels in: a damaged header over a few bytes is refused before memory is
// taken for a picture they cannot fill. PNG data is deflated, which packs
// at most 1032 bytes into one; TGA runs give at most 128 pixels; BMP rows
// are stored whole (stb_image reads no compressed BMP). PCX is measured by
// its decoder.
int64_t fewestBytes(std::string_view bytes, SkinType type, const Header& header) {
  const int64_t pixels = header.width * header.height;
  switch (type) {
    case SkinType::kPng: {
      const int64_t depth = byteAt(bytes, 24), colourType = byteAt(bytes, 25);
      const int64_t channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
      return ((header.width * channels * depth + 7) / 8 + 1) * header.height / 1032;
    }
    case SkinType::kTga: {
      const int64_t pixelBytes = (byteAt(bytes, 16) + 7) / 8;
      const bool runs = byteAt(bytes, 2) >= 9;
      return runs ? (pixels + 127) / 128 * (1 + pixelBytes) : pixels * pixelBytes;
    }
    case SkinType::kBmp: {
      const bool os2 = littleEndian(bytes, 14, 4) == 12;
      if (bytes.size() < (os2 ? 26u : 34u)) return 0;
      const int64_t bits = littleEndian(bytes, os2 ? 24 : 28, 2);
      const int64_t compression = os2 ? 0 : littleEndian(bytes, 30, 4);
      return compression == 0 || compression == 3 ? (header.width * bits + 31) / 32 * 4 * header.height : 0;
    }
    default:
      return 0;
  }
}

// The PNG file as stb_image is given it. Every chunk up to IEND must lie
// whole inside the file: stb_image takes the room a chunk's length claims
// before it reads the chunk, so a few bytes could claim gigabytes. The
// empty IDAT chunks before the first with data (a file may have them) are
// left out of a copy: stb_image would copy their nothing from a buffer it
// has not made yet, a null pointer, which is undefined behaviour and may
// let a compiler drop its later check that there is any data. Most files
// are given as they are.
Result preparePng(std::string_view bytes, std::string& copy, std::string_view& prepared) {
  std::vector<size_t> empty;
  bool data = false;
  for (size_t at = 8; at < bytes.size();) {
    if (bytes.size() - at < 12) return failure(kCorruptFile, "the PNG file ends inside a chunk");
    const int64_t length = bigEndian32(bytes, at);
    if (length > int64_t(bytes.size() - at - 12)) return failure(kCorruptFile, "the PNG file ends inside a chunk");
    const std::string_view type = bytes.substr(at + 4, 4);
    if (type == "IEND") break;
    if (type == "IDAT" && length == 0 && !data) empty.push_back(at);
    data = data || (type == "IDAT" && length > 0);
    at += 12 + size_t(length);
  }
  prepared = bytes;
  if (empty.empty()) return success();
  copy.clear();
  size_t from = 0;
  for (size_t chunk : empty) {
    copy.append(bytes.substr(from, chunk - from));
    from = chunk + 12;
  }
  copy.append(bytes.substr(from));
  prepared = copy;
  return success();
}

}  // namespace

bool skinTypeOfName(std::string_view name, SkinType& type) {
  const size_t dot = name.rfind('.');
  const size_t slash = name.find_last_of("/\\");
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return false;
  const std::string extension = upperAscii(name.substr(dot + 1));
  const SkinType types[] = {SkinType::kPcx, SkinType::kPng, SkinType::kTga, SkinType::kBmp};
  for (SkinType t : types) {
    if (extension == skinTypeName(t)) {
      type = t;
      return true;
    }
  }
  return false;
}

bool skinTypeOfSignature(std::string_view bytes, SkinType& type) {
  if (bytes.compare(0, 8, std::string_view("\x89PNG\r\n\x1a\n", 8)) == 0) {
    type = SkinType::kPng;
    return true;
  }
  if (bytes.compare(0, 2, "BM") == 0) {
    type = SkinType::kBmp;
    return true;
  }
  return false;
}

const char* skinTypeName(SkinType type) {
  switch (type) {
    case SkinType::kPcx:
      return "PCX";
    case SkinType::kPng:
      return "PNG";
    case SkinType::kTga:
      return "TGA";
    default:
      return "BMP";
  }
}

Result decodeSkin(std::string_view bytes, SkinType type, Image& image) {
  const std::string name = skinTypeName(type);
  Header header;
  switch (type) {
    case SkinType::kPcx:
      header = pcxHeader(bytes);
      break;
    case SkinType::kPng:
      header = pngHeader(bytes);
      break;
    case SkinType::kTga:
      header = tgaHeader(bytes);
      break;
    case SkinType::kBmp:
      header = bmpHeader(bytes);
      break;
  }
  if (!header.ok) return failure(kCorruptFile, "not a " + name + " image");
  if (header.width <= 0 || header.height <= 0)
    return failure(kCorruptFile, "a " + name + " header without a picture size");
  if (header.width > kMaxSkinSide || header.height > kMaxSkinSide || header.width * header.height > kMaxSkinPixels)
    return failure(kCorruptFile, "its header claims " + std::to_string(header.width) + " x " +
                                     std::to_string(header.height) + " pixels, more than a skin can be (at most " +
                                     std::to_string(kMaxSkinSide) + " on a side, " +
                                     std::to_string(kMaxSkinPixels) + " pixels in all)");
  if (int64_t(bytes.size()) < fewestBytes(bytes, type, header))
    return failure(kCorruptFile, "the " + name + " file is too short for the picture its header claims");
  Result decoded;
  std::string copy;
  switch (type) {
    case SkinType::kPcx:
      decoded = decodePcx(bytes, int(header.width), int(header.height), image);
      break;
    case SkinType::kPng: {
      std::string_view prepared;
      decoded = preparePng(bytes, copy, prepared);
      if (decoded) decoded = decodePngWithStb(prepared, image);
      break;
    }
    case SkinType::kTga:
      decoded = decodeTgaWithStb(bytes, image);
      break;
    case SkinType::kBmp:
      decoded = decodeBmpWithStb(bytes, image);
      break;
  }
  if (!decoded) return decoded;
  // The decoders must give the size the header claims.
  if (int64_t{image.width} != header.width || int64_t{image.height} != header.height) {
    image = Image();
    return failure(kCorruptFile, "a damaged " + name + " image");
  }
  return success();
}
