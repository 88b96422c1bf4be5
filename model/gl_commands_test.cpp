// The GL command walker: where each kind of list ends, the commands it
// yields, and the MDX form's extra word.
#include "model/gl_commands.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

#include "model/model.h"

namespace {

// Feeds hand-built word lists to GlCommandWalker and compares the outcome with expected values.
// walk() drains a list into a Walked record, which the first test checks for each way a list can
// stop. The other two tests call the walker directly, to look at single corners and at the
// triangles that forEachTriangle gives. Floats enter the lists through floatBits and signed counts
// through word(), because the walker sees nothing but 32-bit words.
uint32_t word(int32_t value) { return static_cast<uint32_t>(value); }

struct Walked {
  std::vector<int32_t> counts;
  std::vector<int32_t> firstVertices;
  GlListEnd end;
  size_t position;
};

// Calls next() until it returns false and only then reads end(), which is kNotYet before that.
// Reading vertex(0) is within bounds because a zero count stops the walk, so a returned command
// has at least one corner. INT32_MIN, which std::abs cannot negate, is turned down by the walker
// for lists this short and never gets into the loop.
Walked walk(const std::vector<uint32_t>& words, size_t skip = 0) {
  Walked w;
  GlCommandWalker walker(words.data(), words.size(), skip);
  for (GlCommand c; walker.next(c);) {
    w.counts.push_back(c.count);
    w.firstVertices.push_back(c.vertex(0));
    EXPECT_EQ(c.corners, static_cast<size_t>(std::abs(c.count)));
    EXPECT_EQ(c.fan(), c.count < 0);
  }
  w.end = walker.end();
  w.position = walker.position();
  // Once ended, a walk stays ended.
  GlCommand c;
  EXPECT_FALSE(walker.next(c));
  EXPECT_EQ(w.end, walker.end());
  return w;
}

TEST(GlCommands, EndsWhereTheListEnds) {
  const uint32_t half = floatBits(0.5f);
  struct Case {
    const char* what;
    std::vector<uint32_t> words;
    size_t skip;
    std::vector<int32_t> counts;
    std::vector<int32_t> firstVertices;
    GlListEnd end;
    // Word index where the walk stopped; a command that runs past is not stepped over. The fan and
    // the strip of three corners each take 1 + 3 * 3 = 10 words, so their 0 stands at 20. The MDX
    // case takes 1 + 1 + 3 = 5.
    size_t position;
  };
  const Case cases[] = {
      {"empty", {}, 0, {}, {}, GlListEnd::kNoZero, 0},
      {"only the 0 word", {0}, 0, {}, {}, GlListEnd::kZero, 0},
      {"a fan and a strip, then 0",
       {word(-3), half, half, 7, 0, 0, 8, 0, 0, 9, word(3), 0, 0, 4, 0, 0, 5, 0, 0, 6, 0},
       0, {-3, 3}, {7, 4}, GlListEnd::kZero, 20},
      {"words after the 0 are not walked", {word(1), 0, 0, 2, 0, word(99)}, 0, {1}, {2}, GlListEnd::kZero, 4},
      {"no 0 word", {word(1), 0, 0, 2}, 0, {1}, {2}, GlListEnd::kNoZero, 4},
      {"corners past the words", {word(2), 0, 0, 2, 0, 0}, 0, {}, {}, GlListEnd::kRunsPast, 0},
      {"the second command runs past", {word(1), 0, 0, 2, word(-5), 0}, 0, {1}, {2}, GlListEnd::kRunsPast, 4},
      {"the smallest count", {word(INT32_MIN), 0, 0, 0}, 0, {}, {}, GlListEnd::kRunsPast, 0},
      {"the largest count", {word(INT32_MAX), 0, 0, 0}, 0, {}, {}, GlListEnd::kRunsPast, 0},
      {"MDX form: a word after each count", {word(-1), 0xDEADBEEF, 0, 0, 3, 0}, 1, {-1}, {3}, GlListEnd::kZero, 5},
      {"MDX form: a count without its extra word", {word(1)}, 1, {}, {}, GlListEnd::kRunsPast, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Walked w = walk(c.words, c.skip);
    EXPECT_EQ(c.counts, w.counts);
    EXPECT_EQ(c.firstVertices, w.firstVertices);
    EXPECT_EQ(c.end, w.end);
    EXPECT_EQ(c.position, w.position);
  }
}

TEST(GlCommands, ReadsCornersInPlace) {
  // These fractions have exact float forms, so the values can be compared with plain equality
  // after the trip through bits.
  const std::vector<uint32_t> words = {word(-2), floatBits(0.25f), floatBits(0.75f), 4,
                                       floatBits(-1.5f), floatBits(2), 9, 0};
  GlCommandWalker walker(words);
  GlCommand c;
  ASSERT_TRUE(walker.next(c));
  EXPECT_EQ(0u, c.at);
  EXPECT_EQ(2u, c.corners);
  EXPECT_EQ(0.25f, c.s(0));
  EXPECT_EQ(0.75f, c.t(0));
  EXPECT_EQ(4, c.vertex(0));
  EXPECT_EQ(-1.5f, c.s(1));
  EXPECT_EQ(2.0f, c.t(1));
  EXPECT_EQ(9, c.vertex(1));
  EXPECT_EQ(1u, walker.commands());
  EXPECT_FALSE(walker.next(c));
  EXPECT_EQ(GlListEnd::kZero, walker.end());
}

// A command's triangles as engines draw them: a fan around corner 0, a
// strip with its odd triangles' last two corners swapped so that all wind
// the same way, and none for fewer than three corners.
TEST(GlCommands, GivesEachCommandsTrianglesInDrawingOrder) {
  using Triangles = std::vector<std::array<size_t, 3>>;
  struct Case {
    int32_t count;
    Triangles triangles;
  };
  const Case cases[] = {
      {-3, {{0, 1, 2}}},
      {-5, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}}},
      {3, {{0, 1, 2}}},
      {4, {{0, 1, 2}, {1, 3, 2}}},
      {6, {{0, 1, 2}, {1, 3, 2}, {2, 3, 4}, {3, 5, 4}}},
      {-2, {}},
      {2, {}},
      {-1, {}},
      {1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    const size_t corners = static_cast<size_t>(std::abs(c.count));
    std::vector<uint32_t> words = {word(c.count)};
    // Each corner gets its own number as its vertex, with s and t left 0. forEachTriangle passes
    // corner numbers and does not look at these words, which are there so that the walker accepts
    // the command.
    for (size_t k = 0; k < corners; ++k) words.insert(words.end(), {0, 0, static_cast<uint32_t>(k)});
    words.push_back(0);
    GlCommandWalker walker(words);
    GlCommand command;
    ASSERT_TRUE(walker.next(command));
    Triangles got;
    command.forEachTriangle([&](size_t a, size_t b, size_t d) { got.push_back({a, b, d}); });
    EXPECT_EQ(c.triangles, got);
  }
}

}  // namespace
