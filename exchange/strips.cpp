// Strips through meshoptimizer's stripifier, opened at run time like the
// skin reader: a run that converts no glTF or OBJ model does not load it,
// and a machine without it still converts, one strip per triangle.
#include "exchange/strips.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>

#include "model/gl_commands.h"
#include "platform/shared_library.h"

namespace {

using StripifyFunction = size_t (*)(unsigned int*, const unsigned int*, size_t, size_t, unsigned int);
using StripifyBoundFunction = size_t (*)(size_t);

struct Stripifier {
  SharedLibrary library;
  StripifyFunction stripify = nullptr;
  StripifyBoundFunction bound = nullptr;
};

const Stripifier* stripifier() {
  static Stripifier loaded;
  static bool tried = false;
  if (!tried) {
    tried = true;
    if (loaded.library.open("libmeshoptimizer.so.2d", nullptr) ||
        loaded.library.open("libmeshoptimizer.so", nullptr)) {
      loaded.stripify = reinterpret_cast<StripifyFunction>(loaded.library.find("meshopt_stripify"));
      loaded.bound = reinterpret_cast<StripifyBoundFunction>(loaded.library.find("meshopt_stripifyBound"));
    }
  }
  return loaded.stripify && loaded.bound ? &loaded : nullptr;
}

constexpr unsigned int kRestart = 0xFFFFFFFFu;

// A triangle turned so that its smallest corner number comes first: two
// triangles are the same, wound the same way, when these are equal.
std::array<uint32_t, 3> turned(uint32_t a, uint32_t b, uint32_t c) {
  if (b < a && b <= c) return {b, c, a};
  if (c < a && c < b) return {c, a, b};
  return {a, b, c};
}

}  // namespace

bool stripifierLoaded() { return stripifier() != nullptr; }

std::vector<int32_t> triangleCommands(const std::vector<uint32_t>& corners) {
  std::vector<int32_t> commands;
  commands.reserve(corners.size() / 3 * 4);
  for (size_t i = 0; i + 2 < corners.size(); i += 3) {
    commands.push_back(3);
    for (int k = 0; k < 3; ++k) commands.push_back(static_cast<int32_t>(corners[i + k]));
  }
  return commands;
}

bool commandsDrawTriangles(const std::vector<int32_t>& commands, const std::vector<uint32_t>& corners) {
  std::vector<std::array<uint32_t, 3>> given, drawn;
  given.reserve(corners.size() / 3);
  for (size_t i = 0; i + 2 < corners.size(); i += 3) given.push_back(turned(corners[i], corners[i + 1], corners[i + 2]));

  // The commands as a GL list of corner numbers, walked as engines walk it.
  std::vector<uint32_t> list;
  list.reserve(commands.size() * 3 + 1);
  for (size_t p = 0; p < commands.size();) {
    const int32_t count = commands[p++];
    if (count <= 0 || static_cast<size_t>(count) > commands.size() - p) return false;
    list.push_back(static_cast<uint32_t>(count));
    for (int32_t k = 0; k < count; ++k) list.insert(list.end(), {0u, 0u, static_cast<uint32_t>(commands[p++])});
  }
  list.push_back(0);
  GlCommandWalker walk(list);
  for (GlCommand c; walk.next(c);) {
    c.forEachTriangle([&](size_t a, size_t b, size_t d) {
      drawn.push_back(turned(static_cast<uint32_t>(c.vertex(a)), static_cast<uint32_t>(c.vertex(b)),
                             static_cast<uint32_t>(c.vertex(d))));
    });
  }
  std::sort(given.begin(), given.end());
  std::sort(drawn.begin(), drawn.end());
  return given == drawn;
}

std::vector<int32_t> stripCommands(const std::vector<uint32_t>& corners, uint32_t cornerCount) {
  const Stripifier* library = stripifier();
  if (!library || corners.size() < 6) return triangleCommands(corners);

  // A triangle with a corner twice draws nothing and the stripifier may
  // leave it out: such triangles keep their own strips, after the others.
  std::vector<uint32_t> proper, degenerate;
  proper.reserve(corners.size());
  for (size_t i = 0; i + 2 < corners.size(); i += 3) {
    const uint32_t a = corners[i], b = corners[i + 1], c = corners[i + 2];
    std::vector<uint32_t>& to = a == b || b == c || a == c ? degenerate : proper;
    to.insert(to.end(), {a, b, c});
  }
  std::vector<unsigned int> strip(library->bound(proper.size()));
  const size_t length = library->stripify(strip.data(), proper.data(), proper.size(), cornerCount, kRestart);
  std::vector<int32_t> commands;
  commands.reserve(length + length / 4 + 1);
  for (size_t start = 0; start < length;) {
    size_t end = start;
    while (end < length && strip[end] != kRestart) ++end;
    if (end - start >= 3) {
      commands.push_back(static_cast<int32_t>(end - start));
      for (size_t k = start; k < end; ++k) commands.push_back(static_cast<int32_t>(strip[k]));
    }
    start = end + 1;
  }
  const std::vector<int32_t> own = triangleCommands(degenerate);
  commands.insert(commands.end(), own.begin(), own.end());
  // The stripifier promises the triangles and their winding; a strip that
  // broke either would draw a different model, so it is checked.
  if (!commandsDrawTriangles(commands, corners)) return triangleCommands(corners);
  return commands;
}
