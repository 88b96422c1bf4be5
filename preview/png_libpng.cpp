// PNG writing through libpng's simplified interface, which keeps libpng's
// error handling (setjmp and longjmp) inside libpng.
#include <png.h>

#include <cstring>
#include <memory>

#include "preview/picture_files.h"

bool pngWritingBuiltIn() { return true; }

Result encodePng(const Image& image, std::string& bytes) {
  if (image.empty()) return failure(kWriteFailed, "the picture is empty");
  // RGBA to RGB: the pictures are opaque, and the file a quarter smaller.
  // The buffers are not cleared first: every byte is written before it is read.
  const size_t rgbSize = size_t(image.width) * size_t(image.height) * 3;
  const std::unique_ptr<uint8_t[]> rgb(new uint8_t[rgbSize]);
  const uint8_t* from = image.pixels.data();
  uint8_t* to = rgb.get();
  for (size_t n = rgbSize / 3; n > 0; --n, from += 4, to += 3) std::memcpy(to, from, 3);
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
  const std::unique_ptr<uint8_t[]> file(new uint8_t[size]);
  if (!png_image_write_to_memory(&png, file.get(), &size, 0, rgb.get(), 0, nullptr)) {
    const std::string text = png.message;
    png_image_free(&png);
    return failure(kWriteFailed, "PNG encoding failed: " + text);
  }
  bytes.assign(reinterpret_cast<const char*>(file.get()), size);
  return success();
}
