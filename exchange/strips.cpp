// GL commands of a triangle list, and the check that commands draw a list.
#include "exchange/strips.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "model/gl_commands.h"

namespace {

// The least of a triangle's three rotations: two triangles are the same,
// wound the same way, when these are equal.
std::array<uint32_t, 3> turned(uint32_t a, uint32_t b, uint32_t c) {
  return std::min({std::array<uint32_t, 3>{a, b, c}, std::array<uint32_t, 3>{b, c, a}, std::array<uint32_t, 3>{c, a, b}});
}

}  // namespace

std::vector<int32_t> stripCommands(const std::vector<uint32_t>& corners) {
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
