// PNG writing over zlib, the same on every system. The file is the one
// libpng's simplified writer makes with its "fast" flag (an 8-bit RGB image,
// an sRGB chunk, rows unfiltered, deflate at level 3 in data chunks of 8192
// bytes, the stream header's window size cut down for small pictures), so
// that the pictures keep their bytes wherever the program is built: zlib is
// on every system the program is built for, libpng is not.
#include <zlib.h>

#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "preview/picture_files.h"

bool pngWritingBuiltIn() { return true; }

namespace {

// The compressed data goes out in chunks of this many bytes, the last one
// shorter (libpng's buffer size).
constexpr size_t kDataChunkSize = 8192;

void appendWord(std::string& out, uint32_t word) {
  const char bytes[4] = {char(word >> 24), char(word >> 16), char(word >> 8), char(word)};
  out.append(bytes, 4);
}

// A chunk: its length, its type and data, and the CRC of those two.
void appendChunk(std::string& out, const char* type, const uint8_t* data, size_t size) {
  appendWord(out, uint32_t(size));
  const size_t typeAt = out.size();
  out.append(type, 4);
  if (size > 0) out.append(reinterpret_cast<const char*>(data), size);
  const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(out.data() + typeAt), uInt(size + 4));
  appendWord(out, uint32_t(crc));
}

// The window zlib needs for a stream of `size` bytes, from the largest (15)
// down while the data and zlib's 262 bytes of look-ahead fit in half of it;
// a picture's stream is then made with as little memory as it needs.
int deflateWindowBits(uint64_t size) {
  int bits = 15;
  if (size > 16384) return bits;
  for (uint64_t half = uint64_t{1} << (bits - 1); size + 262 <= half; half >>= 1) --bits;
  return bits == 8 ? 9 : bits;
}

// The stream header then names the smallest window that holds the whole
// data (inflating needs no look-ahead), its check bits made again.
void shrinkStreamWindow(uint8_t header[2], uint64_t size) {
  if (size > 16384) return;
  unsigned cmf = header[0];
  if ((cmf & 0x0f) != 8 || (cmf & 0xf0) > 0x70) return;
  unsigned info = cmf >> 4;
  unsigned half = 1U << (info + 7);
  if (size > half) return;
  do {
    half >>= 1;
    --info;
  } while (info > 0 && size <= half);
  cmf = (cmf & 0x0f) | (info << 4);
  header[0] = uint8_t(cmf);
  unsigned flags = header[1] & 0xe0;
  flags += 0x1f - ((cmf << 8) + flags) % 0x1f;
  header[1] = uint8_t(flags);
}

}  // namespace

Result encodePng(const Image& image, std::string& bytes) {
  if (image.empty()) return failure(kWriteFailed, "the picture is empty");
  const uint64_t width = uint64_t(image.width), height = uint64_t(image.height);
  // A row: its filter byte (0, none), then three bytes a pixel; the alpha
  // channel is dropped, the pictures are opaque.
  const uint64_t rowSize = width * 3 + 1;
  if (rowSize > std::numeric_limits<uInt>::max()) return failure(kWriteFailed, "PNG encoding failed: the picture is too wide");
  // The size of the data as libpng counts it for the window: not counted
  // (as large) from rows of 32768 bytes or 32768 rows.
  const uint64_t dataSize = rowSize - 1 < 32768 && height < 32768 ? rowSize * height : 0xffffffffU;

  z_stream stream;
  std::memset(&stream, 0, sizeof stream);
  if (deflateInit2(&stream, 3, Z_DEFLATED, deflateWindowBits(dataSize), 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return failure(kWriteFailed, "PNG encoding failed: zlib cannot start");

  std::string out;
  out.append("\x89PNG\r\n\x1a\n", 8);
  uint8_t header[13] = {0};
  for (int k = 0; k < 4; ++k) {
    header[k] = uint8_t(width >> (24 - 8 * k));
    header[4 + k] = uint8_t(height >> (24 - 8 * k));
  }
  header[8] = 8;  // bits a channel
  header[9] = 2;  // RGB; compression, filter and interlace methods 0
  appendChunk(out, "IHDR", header, sizeof header);
  const uint8_t perceptual = 0;
  appendChunk(out, "sRGB", &perceptual, 1);

  std::string row(size_t(rowSize), '\0');
  uint8_t chunk[kDataChunkSize];
  bool first = true;
  // Sends what the buffer holds as a data chunk, the stream header mended
  // in the first.
  auto sendChunk = [&](size_t size) {
    if (first && size >= 2) shrinkStreamWindow(chunk, dataSize);
    first = false;
    appendChunk(out, "IDAT", chunk, size);
    stream.next_out = chunk;
    stream.avail_out = uInt(kDataChunkSize);
  };
  stream.next_out = chunk;
  stream.avail_out = uInt(kDataChunkSize);
  int status = Z_OK;
  const uint8_t* from = image.pixels.data();
  // Row by row, as libpng feeds zlib.
  for (uint64_t y = 0; y < height && status == Z_OK; ++y) {
    char* to = &row[1];
    for (uint64_t x = 0; x < width; ++x, from += 4, to += 3) std::memcpy(to, from, 3);
    stream.next_in = reinterpret_cast<Bytef*>(&row[0]);
    stream.avail_in = uInt(rowSize);
    while (stream.avail_in > 0 && status == Z_OK) {
      status = deflate(&stream, Z_NO_FLUSH);
      if (stream.avail_out == 0) sendChunk(kDataChunkSize);
    }
  }
  while (status == Z_OK) {
    status = deflate(&stream, Z_FINISH);
    if (status == Z_STREAM_END) {
      sendChunk(kDataChunkSize - stream.avail_out);
    } else if (stream.avail_out == 0) {
      sendChunk(kDataChunkSize);
    }
  }
  deflateEnd(&stream);
  if (status != Z_STREAM_END) return failure(kWriteFailed, "PNG encoding failed: zlib stopped");
  appendChunk(out, "IEND", nullptr, 0);
  bytes = std::move(out);
  return success();
}
