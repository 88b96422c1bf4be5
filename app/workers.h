// Worker threads for the commands that handle many files or frames: the
// work of each item done on several threads, its results taken on the
// calling thread in item order, so that every file, line and message comes
// out as a one-thread run gives it.
//
// The threads are those of one pool for the whole run: started when work
// first needs them, never more than that work asks for, reused by every
// call after, and joined when the program ends.
#pragma once
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "app/options.h"
#include "platform/each_index.h"

// The worker threads -j N (--jobs N) asks for, by default the cores the
// process may use; false, after saying so on standard error, for a count
// that is not a whole number from 1 on.
bool workerCount(const Options& options, unsigned& threads);

// The count workerCount gives, or 1 for one it refuses, saying nothing:
// for work done before the run would refuse it.
unsigned workerCountOrOne(const Options& options);

// An EachIndex that spreads its work over `threads` threads (the calling
// one among them), in runs of neighbouring indices.
EachIndex onWorkers(unsigned threads);

// While it lives, up to `helpers` threads of the pool call `work` once
// each, beside the calling thread: `work` takes its pieces from what the
// caller shares out and returns when none is left. `left` says whether
// pieces are left unclaimed (on any thread, so from atomics or the like):
// no thread is woken or started for a share whose pieces are all taken,
// so a small share costs few threads. The destructor returns once every
// thread that joined has returned from `work`. When the pool is already
// at work (a share made from within another, or from a pool thread), no
// thread joins and the caller does everything itself.
class WorkerShare {
 public:
  WorkerShare(const std::function<void()>& work, const std::function<bool()>& left, size_t helpers);
  ~WorkerShare();
  WorkerShare(const WorkerShare&) = delete;
  WorkerShare& operator=(const WorkerShare&) = delete;

 private:
  bool shared_ = false;
};

// The threads the pool has started so far (for the tests).
size_t workerThreadsStarted();

// Calls make(i) for every i in [0, count) on up to `threads` threads, and
// take(i, result) on the calling thread for i = 0, 1, ... in turn, each as
// soon as its result is made. A take that returns false ends the run: no
// take after it, make called for at most a few items past it, and their
// results destroyed unused. The calling thread makes items too whenever
// the next one to take is not ready, so `threads` counts it: threads - 1
// of the pool help. With one thread (or one item) everything runs on the
// calling thread, make(i) then take(i). `make` may be called on several
// threads at once and must not throw. Returns false when a take did.
template <typename Made, typename Make, typename Take>
bool runInOrder(size_t count, unsigned threads, Make make, Take take) {
  if (threads > count) threads = static_cast<unsigned>(count);
  if (threads <= 1) {
    for (size_t i = 0; i < count; ++i) {
      Made made = make(i);
      if (!take(i, made)) return false;
    }
    return true;
  }
  // At most `window` items are made and not yet taken; item i waits in
  // slot i % window. A helper that finds no room sleeps until the takes
  // have made some. When the calling thread bounds the run (its takes are
  // slower than the helpers' makes), fewer helpers are needed: a sleeper
  // is woken, by the calling thread or by a helper that has just claimed
  // an item, only while the free room exceeds `perHelper` items for each
  // helper awake, so that each helper woken makes several items before it
  // sleeps again rather than one, and the wake-ups stay few.
  const size_t window = 4 * size_t{threads};
  const size_t batch = threads, perHelper = 4;
  std::mutex lock;
  std::condition_variable ready, room;
  std::vector<std::optional<Made>> slots(window);
  size_t next = 0, taken = 0;
  std::atomic<bool> unclaimed{true};  // next < count, for the pool
  unsigned helping = 0;   // helpers in the work
  unsigned sleeping = 0;  // helpers waiting for room
  bool stop = false;
  // Whether a sleeper should wake (the lock held).
  auto wanted = [&] {
    const size_t free = taken + window - next, awake = helping - sleeping;
    return sleeping > 0 && next < count && free > perHelper * awake;
  };
  // The calling thread, with nothing left to make and the next item not
  // made yet, sleeps until the next few are made (`readyBatch`, or all
  // that are left), so that it is not woken for each one.
  const size_t readyBatch = std::min<size_t>(threads, 16);
  bool waiting = false;  // the calling thread sleeps
  auto runReady = [&] {
    const size_t run = std::min(readyBatch, count - taken);
    for (size_t k = 0; k < run; ++k) {
      if (!slots[(taken + k) % window]) return false;
    }
    return true;
  };
  auto work = [&] {
    {
      std::lock_guard<std::mutex> hold(lock);
      ++helping;
    }
    for (;;) {
      size_t i;
      bool chain;
      {
        std::unique_lock<std::mutex> hold(lock);
        while (!stop && next < count && next >= taken + window) {
          ++sleeping;
          room.wait(hold);
          --sleeping;
        }
        if (stop || next >= count) {
          --helping;
          return;
        }
        i = next++;
        if (next == count) unclaimed.store(false, std::memory_order_relaxed);
        chain = wanted();
      }
      if (chain) room.notify_one();
      Made made = make(i);
      bool done;
      {
        std::lock_guard<std::mutex> hold(lock);
        slots[i % window].emplace(std::move(made));
        done = waiting && i >= taken && i < taken + readyBatch && runReady();
      }
      if (done) ready.notify_one();
    }
  };
  const std::function<void()> help([&work] { work(); });
  const std::function<bool()> left([&unclaimed] { return unclaimed.load(std::memory_order_relaxed); });
  WorkerShare share(help, left, threads - 1);
  // However this thread leaves (a take that stops the run, or one that
  // throws), the helpers stop claiming items and those asleep for room
  // wake, so that the share ends.
  struct StopHelpers {
    std::mutex& lock;
    std::condition_variable& room;
    bool& stop;
    ~StopHelpers() {
      {
        std::lock_guard<std::mutex> hold(lock);
        stop = true;
      }
      room.notify_all();
    }
  } stopHelpers{lock, room, stop};
  bool going = true;
  while (going && taken < count) {
    std::optional<Made> made;
    {
      std::unique_lock<std::mutex> hold(lock);
      std::optional<Made>* slot = &slots[taken % window];
      if (!*slot && next < count && next < taken + window) {
        // Rather than wait, make the next unclaimed item here.
        const size_t i = next++;
        if (next == count) unclaimed.store(false, std::memory_order_relaxed);
        const bool chain = wanted();
        hold.unlock();
        if (chain) room.notify_one();
        Made mine = make(i);
        hold.lock();
        slots[i % window].emplace(std::move(mine));
        continue;
      }
      if (!*slot) {
        waiting = true;
        ready.wait(hold, runReady);
        waiting = false;
      }
      made.emplace(std::move(**slot));
      slot->reset();
    }
    going = take(taken, *made);
    made.reset();
    bool wake;
    {
      std::lock_guard<std::mutex> hold(lock);
      ++taken;
      if (!going) stop = true;
      // Room for a batch, or for every item left.
      const size_t free = taken + window - next, left = count - next;
      wake = (free >= batch || free >= left) && wanted();
    }
    if (!going) {
      room.notify_all();
    } else if (wake) {
      room.notify_one();
    }
  }
  return going;
}
