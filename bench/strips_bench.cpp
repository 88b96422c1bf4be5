// Our strip builder (exchange/strips) against meshoptimizer's stripifier
// on the triangles of MD2 files: per file the GL commands each makes, their
// corners and GL command words (what an MD2 file stores and an engine
// walks), and whether they draw every triangle exactly once, wound as
// given (commandsDrawTriangles). meshoptimizer is tried as it advises:
// its vertex cache order for strips first, then strips joined by restarts,
// each run between two restarts one strip command.
//
//   md2script_stripbench MODEL.md2...
#include <meshoptimizer.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "exchange/strips.h"
#include "formats/readers.h"
#include "model/gl_commands.h"

namespace {

struct Tally {
  size_t commands = 0, corners = 0;
  size_t words() const { return 1 + commands + 3 * corners; }
};

Tally tally(const std::vector<int32_t>& commands) {
  Tally t;
  for (size_t p = 0; p < commands.size();) {
    const size_t n = static_cast<size_t>(commands[p] < 0 ? -commands[p] : commands[p]);
    ++t.commands;
    t.corners += n;
    p += 1 + n;
  }
  return t;
}

// The GL commands stored in the file, in corner numbers.
std::vector<int32_t> fileCommands(const Model& model,
                                  const std::map<std::tuple<int32_t, uint32_t, uint32_t>, uint32_t>& numbers) {
  std::vector<int32_t> commands;
  GlCommandWalker walk(model.glCmds);
  for (GlCommand c; walk.next(c);) {
    commands.push_back(c.fan() ? -static_cast<int32_t>(c.corners) : static_cast<int32_t>(c.corners));
    for (size_t k = 0; k < c.corners; ++k) {
      commands.push_back(static_cast<int32_t>(numbers.at(std::make_tuple(c.vertex(k), floatBits(c.s(k)), floatBits(c.t(k))))));
    }
  }
  return commands;
}

// meshoptimizer's strips, one command per run between restarts.
std::vector<int32_t> meshoptCommands(const std::vector<uint32_t>& corners, size_t count, bool cacheOrder) {
  std::vector<uint32_t> ordered(corners);
  if (cacheOrder) meshopt_optimizeVertexCacheStrip(ordered.data(), corners.data(), corners.size(), count);
  std::vector<uint32_t> strip(meshopt_stripifyBound(ordered.size()));
  strip.resize(meshopt_stripify(strip.data(), ordered.data(), ordered.size(), count, ~0u));
  std::vector<int32_t> commands;
  size_t start = 0;
  for (size_t i = 0; i <= strip.size(); ++i) {
    if (i < strip.size() && strip[i] != ~0u) continue;
    if (i > start) {
      commands.push_back(static_cast<int32_t>(i - start));
      for (size_t k = start; k < i; ++k) commands.push_back(static_cast<int32_t>(strip[k]));
    }
    start = i + 1;
  }
  return commands;
}

// What `commands` draw against the triangles of `corners`: each triangle
// once and wound as given, else how many they draw that have a corner
// twice (degenerate), that are given ones turned over, or that are missing.
std::string verdict(const std::vector<int32_t>& commands, const std::vector<uint32_t>& corners) {
  if (commandsDrawTriangles(commands, corners)) return "each triangle once, wound as given";
  // A triangle by its corners rotated to start at the smallest.
  const auto key = [](uint32_t a, uint32_t b, uint32_t c) {
    if (b < a && b < c) return std::make_tuple(b, c, a);
    if (c < a && c < b) return std::make_tuple(c, a, b);
    return std::make_tuple(a, b, c);
  };
  std::map<std::tuple<uint32_t, uint32_t, uint32_t>, int> given;
  for (size_t i = 0; i + 2 < corners.size(); i += 3) ++given[key(corners[i], corners[i + 1], corners[i + 2])];
  size_t degenerate = 0, turned = 0, drawn = 0;
  for (size_t p = 0; p < commands.size();) {
    const bool fan = commands[p] < 0;
    const size_t n = static_cast<size_t>(fan ? -commands[p] : commands[p]);
    const int32_t* c = commands.data() + p + 1;
    for (size_t h = 0; h + 2 < n; ++h) {
      uint32_t a = uint32_t(fan ? c[0] : c[h]), b = uint32_t(fan ? c[h + 1] : c[h + 1]), d = uint32_t(c[h + 2]);
      if (!fan && h % 2 == 1) std::swap(b, d);
      if (a == b || b == d || a == d) {
        ++degenerate;
      } else if (given.count(key(a, b, d))) {
        ++drawn;
      } else if (given.count(key(a, d, b))) {
        ++turned;
      }
    }
    p += 1 + n;
  }
  return "NOT the triangles: " + std::to_string(drawn) + " as given, " + std::to_string(turned) + " turned over, " +
         std::to_string(degenerate) + " degenerate";
}

void report(const char* who, const std::vector<int32_t>& commands, const std::vector<uint32_t>& corners,
            double ms) {
  const Tally t = tally(commands);
  std::printf("  %-28s %6zu commands %7zu corners %7zu words  %.2f ms  %s\n", who, t.commands, t.corners, t.words(), ms,
              verdict(commands, corners).c_str());
}

template <typename F>
std::vector<int32_t> timed(F make, double& ms) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<int32_t> out = make();
  ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: md2script_stripbench MODEL.md2...\n");
    return 2;
  }
  for (int a = 1; a < argc; ++a) {
    Model model;
    const Result read = readMd2Frames(argv[a], model);
    if (!read) {
      std::fprintf(stderr, "%s: %s\n", argv[a], read.message().c_str());
      return 1;
    }
    // A corner is a pair of vertex and texture point, as a GL command's;
    // the triangles are those the file's GL commands draw.
    std::map<std::tuple<int32_t, uint32_t, uint32_t>, uint32_t> numbers;
    std::vector<uint32_t> corners;
    size_t triangles = 0;
    GlCommandWalker walk(model.glCmds);
    for (GlCommand c; walk.next(c);) {
      c.forEachTriangle([&](size_t a, size_t b, size_t d) {
        ++triangles;
        for (size_t k : {a, b, d}) {
          const auto key = std::make_tuple(c.vertex(k), floatBits(c.s(k)), floatBits(c.t(k)));
          corners.push_back(numbers.emplace(key, static_cast<uint32_t>(numbers.size())).first->second);
        }
      });
    }
    std::printf("%s: %zu triangles, %zu corners of vertex and texture point\n", argv[a], triangles, numbers.size());
    report("the file's own GL commands", fileCommands(model, numbers), corners, 0);
    double ms = 0;
    const std::vector<int32_t> ours = timed([&] { return stripCommands(corners); }, ms);
    report("exchange/strips", ours, corners, ms);
    const std::vector<int32_t> plain = timed([&] { return meshoptCommands(corners, numbers.size(), false); }, ms);
    report("meshopt_stripify", plain, corners, ms);
    const std::vector<int32_t> cached = timed([&] { return meshoptCommands(corners, numbers.size(), true); }, ms);
    report("meshopt cache order + strips", cached, corners, ms);
  }
  return 0;
}
