// The floor of --all-frames: a plain program that reads an MD2 file and
// writes every frame as the same script text md2script writes, with a hand
// formatter and nothing else (no checks beyond what it needs not to read
// past the file, no atomic replacement: open, write, close). bench/
// all_frames.sh runs both and compares every byte they write.
//
//   md2script_floor MODEL.md2 FOLDER
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

uint32_t word(const std::string& file, size_t at) {
  uint32_t value = 0;
  if (at + 4 <= file.size()) std::memcpy(&value, file.data() + at, 4);
  return value;
}

float real(const std::string& file, size_t at) {
  const uint32_t bits = word(file, at);
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}

const uint64_t kTens[] = {1,        10,        100,        1000,        10000,        100000,
                          1000000,  10000000,  100000000,  1000000000,  10000000000,  100000000000,
                          1000000000000, 10000000000000};

// |value| rounded to seven significant digits, ties to even, then cut to
// five decimals: a count of 10^-5. The value is a float of 2^-14 to 2^24
// in magnitude, exactly mantissa * 2^-shift.
uint64_t hundredThousandths(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  const int biased = static_cast<int>((bits >> 23) & 0xFF);
  if (biased < 127 - 14) return 0;  // below 1e-4: printed as 0
  const uint64_t mantissa = (bits & 0x7FFFFF) | 0x800000;
  const int shift = 150 - biased;
  int exponent = (biased - 127) * 1233 / 4096;  // within one of the decimal exponent
  uint64_t scaled = 0;
  for (;;) {
    scaled = mantissa * kTens[6 - exponent];
    if (scaled >= kTens[7] << shift) {
      ++exponent;
    } else if (scaled < kTens[6] << shift) {
      --exponent;
    } else {
      break;
    }
  }
  uint64_t digits = scaled >> shift;
  if (shift > 0) {
    const uint64_t rest = scaled & ((uint64_t{1} << shift) - 1), half = uint64_t{1} << (shift - 1);
    if (rest > half || (rest == half && (digits & 1))) ++digits;
  }
  if (exponent < -4) return 0;
  return exponent >= 1 ? digits * kTens[exponent - 1] : digits / kTens[1 - exponent];
}

// "%5d"-like: `text` right-aligned in `width`.
char* padded(char* at, const char* text, size_t length, size_t width) {
  for (size_t i = length; i < width; ++i) *at++ = ' ';
  std::memcpy(at, text, length);
  return at + length;
}

char* coordinate(char* at, float value) {
  const uint64_t n = hundredThousandths(value);
  char text[24];
  size_t length = 0;
  char reversed[24];
  size_t count = 0;
  uint64_t whole = n / 100000;
  do {
    reversed[count++] = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole);
  if (std::signbit(value)) text[length++] = '-';
  while (count) text[length++] = reversed[--count];
  at = padded(at, text, length, 5);
  *at++ = '.';
  uint32_t fraction = static_cast<uint32_t>(n % 100000);
  for (int i = 4; i >= 0; --i) at[i] = static_cast<char>('0' + fraction % 10), fraction /= 10;
  return at + 5;
}

// A whole number of skin pixels, right-aligned in three characters.
char* pixel(char* at, float value) {
  char text[16];
  size_t length = 0;
  if (std::signbit(value)) text[length++] = '-';
  uint32_t rest = static_cast<uint32_t>(std::fabs(value));
  char reversed[12];
  size_t count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest);
  while (count) text[length++] = reversed[--count];
  return padded(at, text, length, 3);
}

void add(std::string& out, const char* text) { out += text, out += "\r\n"; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s MODEL.md2 FOLDER\n", argv[0]);
    return 2;
  }
  std::string file;
  if (FILE* in = std::fopen(argv[1], "rb")) {
    char buffer[65536];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) file.append(buffer, got);
    std::fclose(in);
  } else {
    std::perror(argv[1]);
    return 1;
  }
  const uint32_t skinWidth = word(file, 8), skinHeight = word(file, 12), frameSize = word(file, 16);
  const uint32_t skins = word(file, 20), vertices = word(file, 24), frames = word(file, 40);
  const uint32_t glWords = word(file, 36), ofsSkins = word(file, 44), ofsFrames = word(file, 56),
                 ofsGl = word(file, 60);
  if (file.size() < ofsFrames + uint64_t{frames} * frameSize || file.size() < ofsGl + uint64_t{glWords} * 4 ||
      frameSize < 40 + 4 * uint64_t{vertices}) {
    std::fprintf(stderr, "%s: too short\n", argv[1]);
    return 1;
  }
  std::vector<uint32_t> gl(glWords);
  std::memcpy(gl.data(), file.data() + ofsGl, 4 * size_t{glWords});
  // What every frame shares: the text after the position of each corner
  // (the skin pixels and the line end), and the lines between commands.
  struct Corner {
    uint32_t vertex;
    uint32_t tail;  // into tails
    bool opens;     // the first corner of a command: its glMethod line before it
    bool fan;
  };
  std::vector<Corner> corners;
  std::string tails;
  for (size_t at = 0; at < gl.size() && gl[at] != 0;) {
    const int32_t count = static_cast<int32_t>(gl[at++]);
    for (int32_t c = 0; c < std::abs(count); ++c, at += 3) {
      float s, t;
      std::memcpy(&s, &gl[at], 4);
      std::memcpy(&t, &gl[at + 1], 4);
      char line[32];
      char* end = line;
      *end++ = ' ', *end++ = ' ', *end++ = ' ', *end++ = ' ';
      end = pixel(end, static_cast<float>(std::nearbyint(static_cast<double>(skinWidth) * s)));
      *end++ = ' ';
      end = pixel(end, static_cast<float>(std::nearbyint(static_cast<double>(skinHeight) * t)));
      *end++ = '\r', *end++ = '\n';
      corners.push_back({gl[at + 2], static_cast<uint32_t>(tails.size()), c == 0, count < 0});
      tails.append(line, end);
    }
  }
  corners.push_back({0, static_cast<uint32_t>(tails.size()), false, false});
  // Each vertex's "  x y z" once per frame, in slots of 48 characters.
  constexpr size_t kSlot = 48;
  std::vector<char> positions(kSlot * vertices);
  std::vector<uint8_t> lengths(vertices);
  std::string out;
  for (uint32_t f = 0; f < frames; ++f) {
    const size_t record = ofsFrames + size_t{f} * frameSize;
    float scale[3], translate[3];
    for (int a = 0; a < 3; ++a) scale[a] = real(file, record + 4 * a), translate[a] = real(file, record + 12 + 4 * a);
    const std::string name(file.c_str() + record + 24, strnlen(file.c_str() + record + 24, 16));
    const auto* packed = reinterpret_cast<const unsigned char*>(file.data() + record + 40);
    for (size_t v = 0; v < vertices; ++v) {
      char* const slot = &positions[kSlot * v];
      char* end = slot;
      for (int a = 0; a < 3; ++a) {
        *end++ = ' ';
        if (a == 0) *end++ = ' ';
        end = coordinate(end, static_cast<float>(static_cast<long double>(packed[4 * v + a]) * scale[a] +
                                                 static_cast<long double>(translate[a])));
      }
      lengths[v] = static_cast<uint8_t>(end - slot);
    }
    out.clear();
    add(out, "//");
    add(out, "// Converted from model file");
    add(out, "//");
    add(out, "");
    if (!name.empty()) add(out, ("MetaFrameName " + name).c_str());
    add(out, ("MetaSkinSize " + std::to_string(skinWidth) + " " + std::to_string(skinHeight)).c_str());
    for (uint32_t s = 0; s < skins; ++s) {
      const char* skin = file.c_str() + ofsSkins + 64 * s;
      add(out, ("MetaSkinFile " + std::string(skin, strnlen(skin, 64))).c_str());
    }
    add(out, "");
    add(out, "mdlSub main");
    add(out, "  {");
    const size_t head = out.size();
    out.resize(head + tails.size() + corners.size() * (kSlot + 20));
    char* at = &out[head];
    for (size_t c = 0; c + 1 < corners.size(); ++c) {
      const Corner& corner = corners[c];
      if (corner.opens) {
        if (c > 0) *at++ = '\r', *at++ = '\n';
        const char* method = corner.fan ? "  glMethod fan\r\n" : "  glMethod strip\r\n";
        const size_t length = std::strlen(method);
        std::memcpy(at, method, length);
        at += length;
      }
      std::memcpy(at, &positions[kSlot * corner.vertex], kSlot);  // the slot whole, then cut to its length
      at += lengths[corner.vertex];
      const size_t tail = corners[c + 1].tail - corner.tail;
      std::memcpy(at, tails.data() + corner.tail, tail);
      at += tail;
    }
    out.resize(static_cast<size_t>(at - out.data()));
    add(out, "  }");
    char number[16];
    std::snprintf(number, sizeof number, "%03u", f);
    std::string path = std::string(argv[2]) + "/" + number;
    if (!name.empty()) {
      path += '_';
      for (char c : name) path += (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ? c : '_';
    }
    path += ".txt";
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 || write(fd, out.data(), out.size()) != static_cast<ssize_t>(out.size()) || close(fd) != 0) {
      std::perror(path.c_str());
      return 1;
    }
  }
  return 0;
}
