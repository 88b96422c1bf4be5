// The skin decoders: each type decoded to its pixels, bytes of one type
// refused under another, sizes refused from the header before any pixel
// memory is taken, and the PCX decoder's bounds.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "preview/picture_files.h"
#include "tests/test_support.h"

namespace {

// A seed of the skin fuzzer: the file after the byte that picks the type.
std::string seed(const char* name) {
  return readFile(std::string(MD2SCRIPT_SOURCE_DIR "/fuzz/corpus/skin/") + name).substr(1);
}

// The colour the seeds' true-colour files give pixel (x, y).
Rgba gradient(int x, int y) { return {uint8_t(x * 40), uint8_t(y * 60), uint8_t((x + y) * 25), 255}; }

TEST(SkinDecoding, EachTypeGivesItsPixels) {
  if (!skinReadingBuiltIn()) GTEST_SKIP() << "built without stb_image";
  const Rgba pcxPalette[8] = {{0, 255, 0, 255},   {30, 225, 10, 255}, {60, 195, 20, 255}, {90, 165, 30, 255},
                              {120, 135, 40, 255}, {150, 105, 50, 255}, {180, 75, 60, 255}, {210, 45, 70, 255}};
  const Rgba fourColours[4] = {{0, 0, 0, 255}, {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
  const Rgba bmpColours[4] = {{0, 0, 0, 255}, {0, 0, 255, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}};  // stored BGR
  struct Case {
    const char* seed;
    SkinType type;
    std::function<Rgba(int, int)> expected;
  };
  const Case cases[] = {
      {"pcx8", SkinType::kPcx, [&](int x, int y) { return pcxPalette[(x + y * 3) % 8]; }},
      {"pcx24", SkinType::kPcx, gradient},
      {"png-rgb", SkinType::kPng, gradient},
      {"png-palette", SkinType::kPng, [&](int x, int y) { return fourColours[(x + y) % 4]; }},
      {"tga24", SkinType::kTga, [](int x, int y) { return gradient(x, 3 - y); }},  // rows from the bottom
      {"tga32-rle", SkinType::kTga, [](int, int y) { return gradient(0, y); }},   // rows from the top
      {"bmp24", SkinType::kBmp, gradient},
      {"bmp8", SkinType::kBmp, [&](int x, int y) { return bmpColours[(x * (3 - y)) % 4]; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    Image image;
    const Result decoded = decodeSkin(seed(c.seed), c.type, image);
    ASSERT_TRUE(decoded) << decoded.reason;
    ASSERT_EQ(6, image.width);
    ASSERT_EQ(4, image.height);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) EXPECT_EQ(c.expected(x, y), image.at(x, y)) << x << ", " << y;
  }
}

TEST(SkinDecoding, ContentMustBeTheTypeTheNameSays) {
  const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"30000\" height=\"30000\"></svg>";
  struct Case {
    std::string bytes;
    SkinType type;
  };
  const Case cases[] = {
      {seed("png-rgb"), SkinType::kPcx}, {seed("bmp24"), SkinType::kPng}, {seed("pcx8"), SkinType::kTga},
      {seed("tga24"), SkinType::kBmp},   {svg, SkinType::kPcx},            {svg, SkinType::kTga},
      {"GIF89a" + std::string(40, '\0'), SkinType::kPng}, {"", SkinType::kBmp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(skinTypeName(c.type)) + " of " + c.bytes.substr(0, 8));
    Image image;
    const Result decoded = decodeSkin(c.bytes, c.type, image);
    EXPECT_FALSE(decoded);
    EXPECT_EQ(std::string("not a ") + skinTypeName(c.type) + " image", decoded.reason);
    EXPECT_TRUE(image.empty());
  }
}

// Little-endian and big-endian words written into a header.
void putLittle(std::string& bytes, size_t at, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[at + size_t(i)] = char(value >> (8 * i));
}
void putBig32(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = char(value >> (8 * (3 - i)));
}

TEST(SkinDecoding, SizesBeyondASkinAreRefusedFromTheHeader) {
  struct Case {
    const char* what;
    std::string bytes;
    SkinType type;
    const char* says;
  };
  std::string pcxWide = seed("pcx24"), pngHuge = seed("png-rgb"), bmpMany = seed("bmp24"), tgaEmpty = seed("tga24");
  std::string bmpTopDown = seed("bmp24");
  putLittle(pcxWide, 8, 8192, 2);                 // 8193 pixels wide
  putBig32(pngHuge, 16, 30000), putBig32(pngHuge, 20, 30000);
  putLittle(bmpMany, 18, 8192, 4), putLittle(bmpMany, 22, 4096, 4);  // 2^25 pixels, each side allowed
  putLittle(tgaEmpty, 12, 0, 2);
  putLittle(bmpTopDown, 22, 0x80000000u, 4);       // the most negative height
  // Sizes a skin may have, over a few bytes that cannot hold them.
  std::string pngTall = seed("png-rgb"), bmpWide = seed("bmp24"), tgaWide = seed("tga32-rle");
  putBig32(pngTall, 16, 4096), putBig32(pngTall, 20, 4096);
  putLittle(bmpWide, 18, 8000, 4);
  putLittle(tgaWide, 12, 8000, 2);
  const Case cases[] = {
      {"PCX 8193 wide", pcxWide, SkinType::kPcx, "its header claims 8193 x 4 pixels"},
      {"PNG 30000 square", pngHuge, SkinType::kPng, "its header claims 30000 x 30000 pixels"},
      {"BMP of 2^25 pixels", bmpMany, SkinType::kBmp, "its header claims 8192 x 4096 pixels"},
      {"BMP -2^31 high", bmpTopDown, SkinType::kBmp, "its header claims 6 x 2147483648 pixels"},
      {"TGA 0 wide", tgaEmpty, SkinType::kTga, "a TGA header without a picture size"},
      {"PNG 4096 square in 131 bytes", pngTall, SkinType::kPng, "the PNG file is too short for the picture"},
      {"BMP 8000 wide in 135 bytes", bmpWide, SkinType::kBmp, "the BMP file is too short for the picture"},
      {"TGA runs of 8000 x 4 in 39 bytes", tgaWide, SkinType::kTga, "the TGA file is too short for the picture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Image image;
    const Result decoded = decodeSkin(c.bytes, c.type, image);
    EXPECT_FALSE(decoded);
    EXPECT_EQ(0u, decoded.reason.find(c.says)) << decoded.reason;
  }
}

TEST(SkinDecoding, PcxDataIsReadWithinItsBounds) {
  const std::string good = seed("pcx8");
  std::string shortLine = good, noPalette = good, lineBeyond = seed("pcx24");
  putLittle(shortLine, 66, 5, 2);     // 5 bytes a line for 6 pixels
  noPalette[good.size() - 769] = 0;   // no 12 before the palette
  putLittle(lineBeyond, 10, 40, 2);   // 41 lines claimed, 4 stored
  struct Case {
    const char* what;
    std::string bytes;
    const char* says;
  };
  const Case cases[] = {
      {"a line shorter than the picture", shortLine, "a PCX line shorter than the picture"},
      {"no palette mark", noPalette, "an 8-bit PCX image without its 256-colour palette"},
      {"cut short", good.substr(0, 133) + good.substr(good.size() - 769), "the PCX data ends before the picture does"},
      {"more lines than stored", lineBeyond, "the PCX data ends before the picture does"},
      {"a run cut off", good.substr(0, 128) + "\xC5" + good.substr(good.size() - 769), "the PCX data ends"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Image image;
    const Result decoded = decodeSkin(c.bytes, SkinType::kPcx, image);
    EXPECT_FALSE(decoded);
    EXPECT_EQ(0u, decoded.reason.find(c.says)) << decoded.reason;
  }
}

TEST(SkinDecoding, TheExtensionNamesTheType) {
  struct Case {
    const char* name;
    bool known;
    SkinType type;
  };
  const Case cases[] = {
      {"skin.pcx", true, SkinType::kPcx},      {"models/a/SKIN.PNG", true, SkinType::kPng},
      {"a.b.Tga", true, SkinType::kTga},       {"C:\\q2\\skin.bmp", true, SkinType::kBmp},
      {"skin.jpg", false, SkinType::kPcx},     {"skin", false, SkinType::kPcx},
      {"skins.pcx/file", false, SkinType::kPcx}, {"skin.pcx.svg", false, SkinType::kPcx},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SkinType type = SkinType::kPcx;
    EXPECT_EQ(c.known, skinTypeOfName(c.name, type));
    if (c.known) {
      EXPECT_EQ(c.type, type);
    }
  }
}

TEST(SkinDecoding, PngAndBmpAreKnownByTheirSignature) {
  const struct {
    std::string bytes;
    bool known;
    SkinType type;
  } cases[] = {
      {std::string("\x89PNG\r\n\x1a\n\0\0", 10), true, SkinType::kPng},
      {"BM\x36\x00", true, SkinType::kBmp},
      {"\xff\xd8\xff\xe0", false, SkinType::kPcx},  // a JPEG
      {std::string("\x0a\x05\x01\x08", 4), false, SkinType::kPcx},  // a PCX has no signature
      {"\x89PNG", false, SkinType::kPcx},  // cut short
      {"", false, SkinType::kPcx},
  };
  for (const auto& c : cases) {
    SkinType type = SkinType::kPcx;
    EXPECT_EQ(c.known, skinTypeOfSignature(c.bytes, type)) << c.bytes.size();
    if (c.known) {
      EXPECT_EQ(c.type, type);
    }
  }
}

}  // namespace

namespace {

// A pixel may name a palette entry the file does not give: it is black,
// never what the memory under the palette held before.
TEST(SkinDecoding, PaletteEntriesAFileDoesNotGiveAreBlack) {
  if (!skinReadingBuiltIn()) GTEST_SKIP() << "built without stb_image";
  std::string bmp = seed("bmp8");
  bmp[bmp.size() - 8] = char(200);  // row 1 from the bottom, pixel 0 (of a palette of 4)
  const std::string png =
      readFile(MD2SCRIPT_SOURCE_DIR "/fuzz/regressions/skin/png-index-past-its-palette").substr(1);
  struct Case {
    const char* what;
    std::string bytes;
    SkinType type;
    int x, y;
  };
  const Case cases[] = {{"BMP", bmp, SkinType::kBmp, 0, 2}, {"PNG", png, SkinType::kPng, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int round = 0; round < 2; ++round) {
      Image image;
      ASSERT_TRUE(decodeSkin(c.bytes, c.type, image));
      const Rgba pixel = image.at(c.x, c.y);
      EXPECT_EQ(0, pixel.r + pixel.g + pixel.b);
    }
  }
}

}  // namespace

namespace {

TEST(SkinDecoding, PngChunksLieInsideTheFile) {
  if (!skinReadingBuiltIn()) GTEST_SKIP() << "built without stb_image";
  const std::string png = seed("png-rgb");  // signature, IHDR (33 bytes), IDAT, IEND
  Image plain, withEmpty;
  ASSERT_TRUE(decodeSkin(png, SkinType::kPng, plain));
  // An empty IDAT chunk before the data is allowed, and changes nothing.
  const std::string empty = png.substr(0, 33) + std::string("\0\0\0\0IDAT\x35\xaf\x06\x1e", 12) + png.substr(33);
  const Result decoded = decodeSkin(empty, SkinType::kPng, withEmpty);
  ASSERT_TRUE(decoded) << decoded.reason;
  EXPECT_EQ(plain.pixels, withEmpty.pixels);
  // A chunk that claims more than the file holds, whole or cut off.
  std::string longChunk = png;
  putBig32(longChunk, 33, 0x40000000);
  for (const std::string& bytes : {longChunk, png.substr(0, png.size() - 3)}) {
    Image image;
    const Result refused = decodeSkin(bytes, SkinType::kPng, image);
    EXPECT_FALSE(refused);
    EXPECT_EQ("the PNG file ends inside a chunk", refused.reason);
  }
}

}  // namespace
