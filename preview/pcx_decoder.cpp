// PCX, Quake II's skin format: a 128-byte header, run-length encoded lines
// (a byte of 0xC0 or more repeats the next byte its low six bits times),
// each line its planes one after the other, and for 8-bit pictures the
// 256-colour palette after a 12 byte at the end. Runs may go on into the
// next line, as some writers make them.
#include <cstdint>
#include <utility>
#include <vector>

#include "preview/skin_codecs.h"

namespace {

constexpr size_t kHeaderBytes = 128;
constexpr size_t kPaletteBytes = 768;

}  // namespace

Result decodePcx(std::string_view bytes, int width, int height, Image& image) {
  const int planes = uint8_t(bytes[65]);
  const size_t bytesPerLine = size_t(uint8_t(bytes[66])) | size_t(uint8_t(bytes[67])) << 8;
  if (bytesPerLine < size_t(width)) return failure(kCorruptFile, "a PCX line shorter than the picture");
  size_t end = bytes.size();
  if (planes == 1) {
    if (end < kHeaderBytes + 1 + kPaletteBytes || uint8_t(bytes[end - kPaletteBytes - 1]) != 12)
      return failure(kCorruptFile, "an 8-bit PCX image without its 256-colour palette");
    end -= kPaletteBytes + 1;
  }
  const size_t lineBytes = bytesPerLine * size_t(planes);
  // Two bytes give at most 63 and one byte one: data too short for the
  // picture is refused before the picture's memory is taken.
  const size_t total = lineBytes * size_t(height), rest = total % 63;
  const size_t fewest = total / 63 * 2 + (rest == 0 ? 0 : rest == 1 ? 1 : 2);
  if (end - kHeaderBytes < fewest) return failure(kCorruptFile, "the PCX data ends before the picture does");

  std::vector<uint8_t> line(lineBytes);
  Image decoded(width, height);
  size_t at = kHeaderBytes;
  uint8_t value = 0;
  size_t run = 0;  // bytes of the current run still to give
  const uint8_t* palette = planes == 1 ? reinterpret_cast<const uint8_t*>(bytes.data()) + end + 1 : nullptr;
  for (int y = 0; y < height; ++y) {
    size_t i = 0;
    while (i < lineBytes) {
      if (run == 0) {
        if (at >= end) return failure(kCorruptFile, "the PCX data ends before the picture does");
        value = uint8_t(bytes[at++]);
        run = 1;
        if (value >= 0xC0) {
          run = value & 0x3F;  // a run of none gives nothing
          if (at >= end) return failure(kCorruptFile, "the PCX data ends before the picture does");
          value = uint8_t(bytes[at++]);
          continue;
        }
      }
      line[i++] = value;
      --run;
    }
    uint8_t* row = &decoded.pixels[size_t(y) * size_t(width) * 4];
    for (int x = 0; x < width; ++x, row += 4) {
      if (palette) {
        const uint8_t* colour = palette + 3 * size_t(line[size_t(x)]);
        row[0] = colour[0], row[1] = colour[1], row[2] = colour[2];
      } else {
        row[0] = line[size_t(x)], row[1] = line[bytesPerLine + size_t(x)], row[2] = line[2 * bytesPerLine + size_t(x)];
      }
      row[3] = 255;
    }
  }
  image = std::move(decoded);
  return success();
}
