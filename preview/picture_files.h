// Picture files: PNG writing (over zlib) and the skins' image files (a PCX
// decoder of our own and stb_image's PNG, TGA and BMP decoders), both
// optional at build time. A build without them still converts models; it
// only cannot make pictures, or draws them without skins.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/status.h"
#include "preview/image.h"

// True when this build writes PNG files. Without it there are no pictures.
bool pngWritingBuiltIn();
// True when this build reads skins of all four types.
bool skinReadingBuiltIn();

// The image as an 8-bit RGB PNG file (the alpha channel is dropped; the
// pictures are opaque), compressed once: the same bytes on every system,
// those libpng's simplified writer makes with its fast flag.
Result encodePng(const Image& image, std::string& bytes);

// The four image types a skin may be.
enum class SkinType { kPcx, kPng, kTga, kBmp };

// A skin at most this many pixels on a side and in all.
constexpr int64_t kMaxSkinSide = 8192;
constexpr int64_t kMaxSkinPixels = int64_t{1} << 24;

// The type a file name's extension gives it (".pcx", ".png", ".tga" or
// ".bmp", in any letter case); false for every other name.
bool skinTypeOfName(std::string_view name, SkinType& type);
// The type whose signature `bytes` begin with: PNG ("\x89PNG\r\n\x1a\n")
// or BMP ("BM"), the two skin types that have one; false for any other
// start (a JPEG, a PCX or TGA, which have none). For images that come
// without a name, as a glTF file holds them.
bool skinTypeOfSignature(std::string_view bytes, SkinType& type);
// "PCX", "PNG", "TGA" or "BMP".
const char* skinTypeName(SkinType type);

// Decodes `bytes` as an image of `type` and of that type alone, into RGBA.
// The content must be one (a PNG signature and header, a BMP's "BM" and a
// header size it has, a PCX's or TGA's header fields), and the size its
// header claims at most kMaxSkinSide a side and kMaxSkinPixels in all,
// before any memory is taken for the pixels. Fails with kCorruptFile and
// the reason otherwise.
Result decodeSkin(std::string_view bytes, SkinType type, Image& image);
