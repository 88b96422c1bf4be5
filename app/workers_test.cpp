// Worker threads: runInOrder's order, its stop, and what it makes and
// destroys; onWorkers' runs of indices.
#include "app/workers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace {

// Every take in order, none after a take that stops the run, at most a
// window of makes past it, every result made destroyed once.
TEST(RunInOrder, TakesInOrderAndStopsWhereATakeSaysSo) {
  struct Case {
    size_t count;
    unsigned threads;
    size_t stopAt;  // count: never
  };
  const Case cases[] = {{0, 4, 0}, {1, 8, 1}, {100, 1, 100}, {100, 2, 100}, {1000, 8, 1000},
                        {100, 1, 37}, {100, 3, 0}, {1000, 8, 500}, {5, 64, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " items, " + std::to_string(c.threads) + " threads, stop at " +
                 std::to_string(c.stopAt));
    std::atomic<size_t> made{0}, alive{0};
    struct Counted {
      size_t index;
      std::atomic<size_t>* alive;
      Counted(size_t i, std::atomic<size_t>* a) : index(i), alive(a) { ++*alive; }
      Counted(Counted&& o) noexcept : index(o.index), alive(o.alive) { ++*alive; }
      Counted& operator=(Counted&&) = delete;
      ~Counted() { --*alive; }
    };
    std::vector<size_t> taken;
    const bool whole = runInOrder<Counted>(
        c.count, c.threads,
        [&](size_t i) {
          ++made;
          return Counted(i * 3, &alive);
        },
        [&](size_t i, Counted& item) {
          EXPECT_EQ(i * 3, item.index);
          taken.push_back(i);
          return i != c.stopAt;
        });
    const size_t expectedTakes = std::min(c.count, c.stopAt + 1);
    EXPECT_EQ(c.stopAt >= c.count, whole);
    ASSERT_EQ(expectedTakes, taken.size());
    for (size_t i = 0; i < taken.size(); ++i) EXPECT_EQ(i, taken[i]);
    EXPECT_LE(made.load(), std::min(c.count, expectedTakes + 4 * size_t{c.threads}));
    EXPECT_EQ(0u, alive.load());
  }
}

// onWorkers' runs of indices cover every index once, however the count
// divides among the threads, and the call returns only when all are done.
TEST(OnWorkers, CallsTheWorkOnceForEveryIndex) {
  for (const size_t count : {size_t{0}, size_t{1}, size_t{7}, size_t{16}, size_t{17}, size_t{1981}}) {
    for (const unsigned threads : {1u, 2u, 3u, 8u}) {
      SCOPED_TRACE(std::to_string(count) + " indices, " + std::to_string(threads) + " threads");
      std::vector<std::atomic<int>> calls(count);
      onWorkers(threads)(count, [&](size_t i) { ++calls[i]; });
      size_t wrong = 0;
      for (const std::atomic<int>& c : calls) wrong += c.load() != 1;
      EXPECT_EQ(0u, wrong);
    }
  }
}

}  // namespace
