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

namespace {

// The triangles with each directed edge: a triangle (a, b, c) has the
// edges a->b, b->c and c->a.
class EdgeIndex {
 public:
  explicit EdgeIndex(const std::vector<uint32_t>& corners) : corners_(corners) {
    const size_t triangles = corners.size() / 3;
    entries_.reserve(3 * triangles);
    for (uint32_t t = 0; t < triangles; ++t) {
      for (uint32_t k = 0; k < 3; ++k) {
        entries_.push_back({key(corners[3 * t + k], corners[3 * t + (k + 1) % 3]), t, (k + 2) % 3});
      }
    }
    std::sort(entries_.begin(), entries_.end(), [](const Entry& x, const Entry& y) {
      return x.edge != y.edge ? x.edge < y.edge : x.triangle < y.triangle;
    });
  }

  // The first triangle not `taken` with the edge from->to, and its third
  // corner; false when there is none.
  template <typename Taken>
  bool find(uint32_t from, uint32_t to, Taken taken, uint32_t& triangle, uint32_t& third) const {
    const uint64_t edge = key(from, to);
    auto it = std::lower_bound(entries_.begin(), entries_.end(), edge,
                               [](const Entry& e, uint64_t k) { return e.edge < k; });
    for (; it != entries_.end() && it->edge == edge; ++it) {
      if (taken(it->triangle)) continue;
      triangle = it->triangle;
      third = corners_[3 * size_t{it->triangle} + it->opposite];
      return true;
    }
    return false;
  }

 private:
  struct Entry {
    uint64_t edge;
    uint32_t triangle;
    uint32_t opposite;  // the corner (0-2) not on the edge
  };
  static uint64_t key(uint32_t from, uint32_t to) { return uint64_t{from} << 32 | to; }

  const std::vector<uint32_t>& corners_;
  std::vector<Entry> entries_;
};

}  // namespace

std::vector<int32_t> stripCommands(const std::vector<uint32_t>& corners) {
  const uint32_t triangles = static_cast<uint32_t>(corners.size() / 3);
  const EdgeIndex edges(corners);
  std::vector<char> drawn(triangles, 0);
  // Triangles of the run being tried carry its number: no clearing between runs.
  std::vector<uint32_t> trial(triangles, 0);
  uint32_t trialNumber = 0;
  std::vector<uint32_t> run, best, runTriangles, bestTriangles;
  std::vector<int32_t> commands;
  commands.reserve(corners.size() * 2);

  // The run from triangle t turned by `turn`, as a strip or a fan.
  const auto tryRun = [&](uint32_t t, uint32_t turn, bool fan) {
    ++trialNumber;
    run.clear();
    runTriangles.clear();
    for (uint32_t k = 0; k < 3; ++k) run.push_back(corners[3 * size_t{t} + (turn + k) % 3]);
    runTriangles.push_back(t);
    trial[t] = trialNumber;
    const auto taken = [&](uint32_t u) { return drawn[u] || trial[u] == trialNumber; };
    for (;;) {
      const size_t n = run.size();
      // The next triangle of a strip (h = n - 2) holds the edge of its two
      // first corners in the order it draws them; of a fan, corner 0 and
      // the last.
      uint32_t from, to;
      if (fan) {
        from = run[0], to = run[n - 1];
      } else if ((n - 2) % 2 == 0) {
        from = run[n - 2], to = run[n - 1];
      } else {
        from = run[n - 1], to = run[n - 2];
      }
      uint32_t next, third;
      if (!edges.find(from, to, taken, next, third)) break;
      run.push_back(third);
      runTriangles.push_back(next);
      trial[next] = trialNumber;
    }
  };

  for (uint32_t t = 0; t < triangles; ++t) {
    if (drawn[t]) continue;
    const uint32_t a = corners[3 * size_t{t}], b = corners[3 * size_t{t} + 1], c = corners[3 * size_t{t} + 2];
    bool bestFan = false;
    best.assign({a, b, c});
    bestTriangles.assign({t});
    if (a != b && b != c && a != c) {
      for (bool fan : {false, true}) {
        for (uint32_t turn = 0; turn < 3; ++turn) {
          tryRun(t, turn, fan);
          if (runTriangles.size() > bestTriangles.size()) best.swap(run), bestTriangles.swap(runTriangles), bestFan = fan;
        }
      }
    }
    for (uint32_t u : bestTriangles) drawn[u] = 1;
    const int32_t count = static_cast<int32_t>(best.size());
    // Three corners draw the same as a strip or a fan; strips are kept.
    commands.push_back(bestFan && count > 3 ? -count : count);
    for (uint32_t corner : best) commands.push_back(static_cast<int32_t>(corner));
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
    const size_t n = count < 0 ? static_cast<size_t>(-int64_t{count}) : static_cast<size_t>(count);
    if (n < 3 || n > commands.size() - p) return false;
    list.push_back(static_cast<uint32_t>(count));
    for (size_t k = 0; k < n; ++k) list.insert(list.end(), {0u, 0u, static_cast<uint32_t>(commands[p++])});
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
