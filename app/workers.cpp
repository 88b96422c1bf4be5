// The worker count of a run.
#include "app/workers.h"

#include <algorithm>
#include <string>

#include "platform/console.h"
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

}  // namespace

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
    // not each cost a hand-over.
    const size_t runs = std::min(count, size_t{8} * threads), length = runs ? (count + runs - 1) / runs : 0;
    runInOrder<char>(
        runs, threads,
        [&](size_t run) {
          for (size_t i = run * length; i < count && i < (run + 1) * length; ++i) work(i);
          return char{0};
        },
        [](size_t, char) { return true; });
  };
}
