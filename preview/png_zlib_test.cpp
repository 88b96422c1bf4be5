// The PNG writer: each file read back chunk by chunk decodes to the
// picture's pixels, and where libpng is at hand the bytes are the ones its
// simplified writer makes, which the pictures have always had.
#include <gtest/gtest.h>
#include <zlib.h>

#ifdef MD2SCRIPT_COMPARE_LIBPNG
#include <png.h>
#endif

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "preview/picture_files.h"

namespace {

struct Case {
  const char* what;
  int width, height;
  int pattern;  // 0 flat, 1 gradient, 2 noise (the stored rows larger than the input)
};

// Sizes on each side of the points where the stream's window changes: the
// stored rows (3 bytes a pixel and a filter byte) of 1x1, 7872 bytes (window
// cut to 2^13), 16384 (the last size whose header names a smaller window)
// and 16448, and pictures of many data chunks.
const Case kCases[] = {
    {"one pixel", 1, 1, 1},       {"five by three", 5, 3, 2},      {"7872 bytes", 21, 123, 1},
    {"16384 bytes", 21, 256, 2},  {"16448 bytes", 21, 257, 2},     {"a flat preview", 1024, 768, 0},
    {"a gradient", 300, 200, 1},  {"noise, many chunks", 257, 190, 2},
};

Image picture(const Case& c, uint8_t alpha = 255) {
  Image image(c.width, c.height);
  uint32_t state = 12345;
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      Rgba colour{40, 60, 80, alpha};
      if (c.pattern == 1) colour = {uint8_t(x), uint8_t(y), uint8_t(x + y), alpha};
      if (c.pattern == 2) {
        state = state * 1664525u + 1013904223u;
        colour = {uint8_t(state >> 24), uint8_t(state >> 16), uint8_t(state >> 8), alpha};
      }
      image.set(x, y, colour);
    }
  }
  return image;
}

uint32_t wordAt(const std::string& bytes, size_t at) {
  return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
         uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
}

TEST(PngWriter, ChunksAndStreamHoldThePixels) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const Image image = picture(c);
    std::string file;
    ASSERT_TRUE(encodePng(image, file));
    ASSERT_EQ(std::string("\x89PNG\r\n\x1a\n", 8), file.substr(0, 8));

    std::vector<std::string> types;
    std::vector<size_t> dataSizes;
    std::string header, stream;
    for (size_t at = 8; at < file.size();) {
      ASSERT_LE(at + 12, file.size());
      const uint32_t size = wordAt(file, at);
      ASSERT_LE(at + 12 + size, file.size());
      const std::string type = file.substr(at + 4, 4);
      const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(file.data() + at + 4), uInt(size + 4));
      EXPECT_EQ(uint32_t(crc), wordAt(file, at + 8 + size)) << type;
      if (type == "IHDR") header = file.substr(at + 8, size);
      if (type == "IDAT") stream += file.substr(at + 8, size), dataSizes.push_back(size);
      if (types.empty() || types.back() != type) types.push_back(type);
      at += 12 + size;
    }
    EXPECT_EQ((std::vector<std::string>{"IHDR", "sRGB", "IDAT", "IEND"}), types);
    ASSERT_EQ(13u, header.size());
    EXPECT_EQ(uint32_t(c.width), wordAt(header, 0));
    EXPECT_EQ(uint32_t(c.height), wordAt(header, 4));
    EXPECT_EQ(std::string("\x08\x02\x00\x00\x00", 5), header.substr(8));
    // Every data chunk but the last is full.
    for (size_t k = 0; k + 1 < dataSizes.size(); ++k) EXPECT_EQ(8192u, dataSizes[k]) << "chunk " << k;
    EXPECT_LE(dataSizes.back(), 8192u);

    // Inflated with the window its header names: a window named too small
    // for the distances used fails here.
    const size_t rowSize = size_t(c.width) * 3 + 1;
    std::string rows(rowSize * size_t(c.height) + 1, '\x7f');
    z_stream z;
    std::memset(&z, 0, sizeof z);
    ASSERT_EQ(Z_OK, inflateInit2(&z, 0));
    z.next_in = reinterpret_cast<Bytef*>(&stream[0]);
    z.avail_in = uInt(stream.size());
    z.next_out = reinterpret_cast<Bytef*>(&rows[0]);
    z.avail_out = uInt(rows.size());
    EXPECT_EQ(Z_STREAM_END, inflate(&z, Z_FINISH)) << (z.msg ? z.msg : "");
    EXPECT_EQ(0u, z.avail_in);
    EXPECT_EQ(rows.size() - 1, z.total_out);
    inflateEnd(&z);
    for (int y = 0; y < c.height; ++y) {
      const char* row = &rows[size_t(y) * rowSize];
      ASSERT_EQ(0, row[0]) << "row " << y << " filtered";
      for (int x = 0; x < c.width; ++x) {
        const Rgba p = image.at(x, y);
        const uint8_t* got = reinterpret_cast<const uint8_t*>(row + 1 + 3 * x);
        ASSERT_TRUE(got[0] == p.r && got[1] == p.g && got[2] == p.b) << "pixel " << x << ", " << y;
      }
    }

    // Alpha is dropped: a translucent picture makes the same file.
    std::string translucent;
    ASSERT_TRUE(encodePng(picture(c, 7), translucent));
    EXPECT_EQ(file, translucent);
  }
  std::string none;
  EXPECT_FALSE(encodePng(Image(), none));
}

TEST(PngWriter, SameBytesAsLibpngsFastWriter) {
#ifndef MD2SCRIPT_COMPARE_LIBPNG
  GTEST_SKIP() << "libpng not found (libpng-dev): nothing to compare with";
#else
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const Image image = picture(c);
    std::string ours;
    ASSERT_TRUE(encodePng(image, ours));

    std::vector<uint8_t> rgb;
    for (size_t k = 0; k < image.pixels.size(); k += 4)
      rgb.insert(rgb.end(), image.pixels.begin() + long(k), image.pixels.begin() + long(k) + 3);
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(c.width);
    png.height = png_uint_32(c.height);
    png.format = PNG_FORMAT_RGB;
    png.flags = PNG_IMAGE_FLAG_FAST;
    png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(png);
    std::vector<uint8_t> theirs(size);
    ASSERT_TRUE(png_image_write_to_memory(&png, theirs.data(), &size, 0, rgb.data(), 0, nullptr)) << png.message;
    theirs.resize(size);
    EXPECT_TRUE(ours == std::string(theirs.begin(), theirs.end()))
        << "ours " << ours.size() << " bytes, libpng's " << theirs.size();
  }
#endif
}

}  // namespace
