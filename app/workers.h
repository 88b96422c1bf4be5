// Worker threads for the commands that handle many files or frames: the
// work of each item done on several threads, its results taken on the
// calling thread in item order, so that every file, line and message comes
// out as a one-thread run gives it.
#pragma once
#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <thread>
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

// An EachIndex that spreads its work over `threads` threads by runInOrder,
// in runs of neighbouring indices.
EachIndex onWorkers(unsigned threads);

// Calls make(i) for every i in [0, count) on up to `threads` threads, and
// take(i, result) on the calling thread for i = 0, 1, ... in turn, each as
// soon as its result is made. A take that returns false ends the run: no
// take after it, make called for at most a few items past it, and their
// results destroyed unused. With one thread (or one item) everything runs
// on the calling thread, make(i) then take(i). `make` may be called on
// several threads at once and must not throw. Returns false when a take
// did.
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
  // slot i % window. Workers that find no room sleep until the takes have
  // made room for one item each (`batch`). The calling thread then wakes
  // one, and each worker woken wakes the next while room is left, so that
  // the calling thread, which bounds the run when the workers wait, spends
  // one wake-up on several items rather than one on each.
  const size_t window = 4 * size_t{threads};
  const size_t batch = threads;
  std::mutex lock;
  std::condition_variable ready, room;
  std::vector<std::optional<Made>> slots(window);
  size_t next = 0, taken = 0;
  unsigned sleeping = 0;  // workers waiting for room
  bool stop = false;
  // The calling thread, once it has taken every item made, sleeps until
  // the next few are made (`readyBatch`, or all that are left), so that it
  // is not woken, and does not take a worker's core, for each one.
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
        if (stop || next >= count) return;
        i = next++;
        chain = sleeping > 0 && next < count && next < taken + window;
      }
      if (chain) room.notify_one();
      Made made = make(i);
      bool wanted;
      {
        std::lock_guard<std::mutex> hold(lock);
        slots[i % window].emplace(std::move(made));
        wanted = waiting && i >= taken && i < taken + readyBatch && runReady();
      }
      if (wanted) ready.notify_one();
    }
  };
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) workers.emplace_back(work);
  bool going = true;
  while (going && taken < count) {
    std::optional<Made> made;
    {
      std::unique_lock<std::mutex> hold(lock);
      std::optional<Made>& slot = slots[taken % window];
      if (!slot) {
        waiting = true;
        ready.wait(hold, runReady);
        waiting = false;
      }
      made.emplace(std::move(*slot));
      slot.reset();
    }
    going = take(taken, *made);
    bool wake;
    {
      std::lock_guard<std::mutex> hold(lock);
      ++taken;
      if (!going) stop = true;
      // Room for a batch, or for every item left; never less than the
      // item this thread waits for next, which is then unclaimed only
      // when the whole window is free.
      const size_t free = taken + window - next, left = count - next;
      wake = sleeping > 0 && (free >= batch || free >= left);
    }
    if (!going) {
      room.notify_all();
    } else if (wake) {
      room.notify_one();
    }
  }
  {
    std::lock_guard<std::mutex> hold(lock);
    stop = true;
  }
  room.notify_all();
  for (std::thread& worker : workers) worker.join();
  return going;
}
