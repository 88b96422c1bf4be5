// PNG writing through libpng's simplified interface, which keeps libpng's
// error handling (setjmp and longjmp) inside libpng.
#include <png.h>

#include <cstring>

#include "preview/picture_files.h"

bool pngWritingBuiltIn() { return true; }

Result encodePng(const Image& image, std::string& bytes) {
  if (image.empty()) return failure(kWriteFailed, "the picture is empty");
  // RGBA to RGB: the pictures are opaque, and the file a quarter smaller.
  std::vector<uint8_t> rgb(size_t(image.width) * size_t(image.height) * 3);
  for (size_t i = 0, o = 0; o < rgb.size(); i += 4, o += 3) {
    rgb[o] = image.pixels[i];
    rgb[o + 1] = image.pixels[i + 1];
    rgb[o + 2] = image.pixels[i + 2];
  }
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = png_uint_32(image.width);
  png.height = png_uint_32(image.height);
  png.format = PNG_FORMAT_RGB;
  // Faster filtering and compression: a preview is made a third as fast
  // otherwise, for files about a seventh smaller.
  png.flags = PNG_IMAGE_FLAG_FAST;
  // One pass into room for the largest file the picture can make (its rows
  // stored, not compressed, and the chunks around them): compressing once
  // to learn the size and again to write would double the work.
  png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(png);
  bytes.resize(size);
  if (!png_image_write_to_memory(&png, &bytes[0], &size, 0, rgb.data(), 0, nullptr)) {
    const std::string text = png.message;
    png_image_free(&png);
    bytes.clear();
    return failure(kWriteFailed, "PNG encoding failed: " + text);
  }
  bytes.resize(size);
  return success();
}
