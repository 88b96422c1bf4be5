// Worker threads: runInOrder's order, its stop, and what it makes and
// destroys; onWorkers' runs of indices; the pool's threads, started once
// and reused, and shares made within shares.
#include "app/workers.h"

#include <gtest/gtest.h>

#ifdef __linux__
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <thread>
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

// One pool for every call: a call on one thread starts none, and however
// many threaded calls follow, the pool never holds more threads than the
// most helpers one call asked for (its thread count less the caller).
TEST(WorkerPool, StartsThreadsOnceAndReusesThem) {
  const size_t before = workerThreadsStarted();
  std::vector<size_t> taken;
  runInOrder<size_t>(
      50, 1, [](size_t i) { return i; },
      [&](size_t i, size_t made) {
        taken.push_back(made);
        return i == made;
      });
  onWorkers(1)(50, [](size_t) {});
  EXPECT_EQ(before, workerThreadsStarted());
  EXPECT_EQ(50u, taken.size());
  for (int call = 0; call < 20; ++call) {
    std::atomic<size_t> sum{0};
    onWorkers(4)(1000, [&](size_t i) { sum += i; });
    EXPECT_EQ(999u * 1000 / 2, sum.load());
    size_t next = 0;
    EXPECT_TRUE(runInOrder<size_t>(
        300, 4, [](size_t i) { return i * i; },
        [&](size_t i, size_t square) { return i == next++ && square == i * i; }));
    EXPECT_EQ(300u, next);
  }
  EXPECT_LE(workerThreadsStarted(), std::max<size_t>(before, 3));
}

// A share asked for while the pool is at work, from a make on a pool
// thread or on the calling thread, runs on the thread that asks, whole,
// rather than waiting for threads that are busy with the outer work.
TEST(WorkerPool, ASharesWithinAShareRunsOnItsOwnThread) {
  std::vector<std::vector<int>> seen(64);
  size_t next = 0;
  const bool whole = runInOrder<size_t>(
      seen.size(), 4,
      [&](size_t item) {
        std::vector<int>& calls = seen[item];
        calls.assign(100, 0);
        const std::thread::id here = std::this_thread::get_id();
        std::atomic<bool> elsewhere{false};
        onWorkers(4)(calls.size(), [&](size_t i) {
          ++calls[i];
          if (std::this_thread::get_id() != here) elsewhere = true;
        });
        return elsewhere.load() ? size_t{0} : item + 1;
      },
      [&](size_t item, size_t made) { return made == item + 1 && item == next++; });
  EXPECT_TRUE(whole);
  EXPECT_EQ(seen.size(), next);
  for (const std::vector<int>& calls : seen) {
    EXPECT_EQ(100, std::count(calls.begin(), calls.end(), 1));
  }
}

// A take that throws (running out of memory, say) leaves runInOrder with
// the helpers stopped and every result made destroyed; the pool serves
// the next call.
TEST(WorkerPool, ATakeThatThrowsEndsTheRunCleanly) {
  std::atomic<size_t> alive{0};
  struct Counted {
    std::atomic<size_t>* alive;
    explicit Counted(std::atomic<size_t>* a) : alive(a) { ++*alive; }
    Counted(Counted&& o) noexcept : alive(o.alive) { ++*alive; }
    Counted& operator=(Counted&&) = delete;
    ~Counted() { --*alive; }
  };
  size_t takes = 0;
  EXPECT_THROW(runInOrder<Counted>(
                   500, 6, [&](size_t) { return Counted(&alive); },
                   [&](size_t i, Counted&) {
                     ++takes;
                     if (i == 40) throw std::bad_alloc();
                     return true;
                   }),
               std::bad_alloc);
  EXPECT_EQ(41u, takes);
  EXPECT_EQ(0u, alive.load());
  size_t next = 0;
  EXPECT_TRUE(runInOrder<size_t>(
      100, 6, [](size_t i) { return i; }, [&](size_t i, size_t made) { return made == i && i == next++; }));
  EXPECT_EQ(100u, next);
}

#ifdef __linux__
// The pool's threads hold back the signals that end the process (SIGINT,
// SIGTERM, SIGHUP), so that one always reaches the thread that started the
// run, which holds them back itself while a replacement has a hidden name.
TEST(WorkerPool, ThreadsLeaveTheEndingSignalsToTheCallingThread) {
  onWorkers(4)(64, [](size_t) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
  ASSERT_GE(workerThreadsStarted(), 1u);
  const std::string self = std::to_string(getpid());
  size_t helpers = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    if (task.path().filename() == self) continue;
    std::ifstream status(task.path() / "status");
    std::string line;
    unsigned long long blocked = 0;
    while (std::getline(status, line)) {
      if (line.rfind("SigBlk:", 0) == 0) blocked = std::stoull(line.substr(7), nullptr, 16);
    }
    SCOPED_TRACE("thread " + task.path().filename().string());
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) EXPECT_TRUE(blocked >> (signal - 1) & 1) << "signal " << signal;
    ++helpers;
  }
  EXPECT_GE(helpers, 1u);
}
#endif

}  // namespace
