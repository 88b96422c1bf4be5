// The worker count of a run.
#include "app/workers.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/process.h"

namespace {

// The count -j gives; false for a text that is no count.
bool parsedCount(const std::string& text, unsigned& threads) {
  if (text.empty()) {
    threads = usableCores();
    return true;
  }
  const bool digits = text.find_first_not_of("0123456789") == std::string::npos && text.size() <= 4;
  if (!digits || std::stoul(text) == 0) return false;
  threads = static_cast<unsigned>(std::stoul(text));
  return true;
}

// The run's worker threads. Each sleeps until a share offers it a seat,
// calls the share's work, and sleeps again; the pool grows to the most
// helpers a share has asked for, and its destructor, at the program's
// end, wakes and joins them all. A share's caller wakes one sleeper (or
// starts one thread), and each thread that takes a seat wakes or starts
// the next while seats and unclaimed pieces are left, so that the caller
// spends one wake-up on the share, not one per thread, and a share whose
// pieces are soon all claimed brings few threads.
class Pool {
 public:
  ~Pool() {
    {
      std::lock_guard<std::mutex> hold(lock_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }

  // Offers `helpers` seats on `work` while `left` holds; false when the
  // pool is already at work.
  bool begin(const std::function<void()>& work, const std::function<bool()>& left, size_t helpers) {
    std::unique_lock<std::mutex> hold(lock_);
    if (busy_ || stop_ || helpers == 0) return false;
    busy_ = true;
    work_ = &work;
    left_ = &left;
    seats_ = helpers;
    limit_ = helpers;
    callNext(hold);
    return true;
  }

  // Takes back the seats not taken and waits for the threads that took
  // one to return from the work.
  void end() {
    std::unique_lock<std::mutex> hold(lock_);
    seats_ = 0;
    if (running_ > 0) {
      ending_ = true;
      done_.wait(hold, [&] { return running_ == 0; });
      ending_ = false;
    }
    work_ = nullptr;
    left_ = nullptr;
    busy_ = false;
  }

  size_t started() {
    std::lock_guard<std::mutex> hold(lock_);
    return threads_.size();
  }

 private:
  // Wakes a sleeper, or starts a thread while the pool has fewer than the
  // share's helpers, when a seat and unclaimed pieces are left. Called and
  // left with the lock held; released while waking or starting, so that
  // the thread called does not wait for it.
  void callNext(std::unique_lock<std::mutex>& hold) {
    if (seats_ == 0 || !(*left_)()) return;
    if (idle_ > 0) {
      hold.unlock();
      wake_.notify_one();
      hold.lock();
      return;
    }
    if (threads_.size() + starting_ >= limit_) return;
    ++starting_;
    hold.unlock();
    std::optional<std::thread> thread;
    try {
      thread.emplace(startWorkerThread([this] { serve(); }));
    } catch (const std::system_error&) {
      // Fewer helpers, then.
    }
    hold.lock();
    --starting_;
    if (thread) threads_.push_back(std::move(*thread));
  }

  void serve() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      while (!stop_ && seats_ == 0) {
        ++idle_;
        wake_.wait(hold);
        --idle_;
      }
      if (stop_) return;
      --seats_;
      ++running_;
      const std::function<void()>* work = work_;
      callNext(hold);
      hold.unlock();
      (*work)();
      hold.lock();
      if (--running_ == 0 && ending_) done_.notify_one();
    }
  }

  std::mutex lock_;
  std::condition_variable wake_, done_;
  std::vector<std::thread> threads_;
  const std::function<void()>* work_ = nullptr;
  const std::function<bool()>* left_ = nullptr;
  size_t seats_ = 0;     // threads the current share still takes
  size_t limit_ = 0;     // the threads it may have the pool start
  size_t running_ = 0;   // threads in its work
  size_t idle_ = 0;      // threads asleep
  size_t starting_ = 0;  // threads being started
  bool busy_ = false, ending_ = false, stop_ = false;
};

// Made at the first share, destroyed (its threads joined) with the other
// objects of static storage when the program ends. An object of static
// storage rather than of each thread: MinGW's runtime destroys objects of
// thread storage after the thread's own storage is gone.
Pool& pool() {
  static Pool instance;
  return instance;
}

}  // namespace

WorkerShare::WorkerShare(const std::function<void()>& work, const std::function<bool()>& left, size_t helpers)
    : shared_(pool().begin(work, left, helpers)) {}

WorkerShare::~WorkerShare() {
  if (shared_) pool().end();
}

size_t workerThreadsStarted() { return pool().started(); }

bool workerCount(const Options& options, unsigned& threads) {
  if (parsedCount(options.jobsText, threads)) return true;
  printDiagnostic("--jobs: \"" + options.jobsText + "\" is not a whole number from 1 to 9999");
  return false;
}

unsigned workerCountOrOne(const Options& options) {
  unsigned threads = 1;
  return parsedCount(options.jobsText, threads) ? threads : 1;
}

EachIndex onWorkers(unsigned threads) {
  return [threads](size_t count, const std::function<void(size_t)>& work) {
    // Runs of indices, eight to a thread, so that small pieces of work do
    // not each cost a hand-over; each thread claims the next run left.
    const size_t runs = std::min(count, size_t{8} * threads), length = runs ? (count + runs - 1) / runs : 0;
    std::atomic<size_t> nextRun{0};
    auto doRuns = [&] {
      for (size_t run; (run = nextRun.fetch_add(1, std::memory_order_relaxed)) < runs;) {
        for (size_t i = run * length; i < count && i < (run + 1) * length; ++i) work(i);
      }
    };
    if (threads <= 1 || runs <= 1) {
      doRuns();
      return;
    }
    const std::function<void()> help([&doRuns] { doRuns(); });
    const std::function<bool()> left([&] { return nextRun.load(std::memory_order_relaxed) < runs; });
    WorkerShare share(help, left, std::min<size_t>(threads - 1, runs - 1));
    doRuns();
  };
}
