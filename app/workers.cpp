// The worker count of a run.
#include "app/workers.h"

#include <string>

#include "platform/console.h"
#include "platform/process.h"

bool workerCount(const Options& options, unsigned& threads) {
  const std::string& text = options.jobsText;
  if (text.empty()) {
    threads = usableCores();
    return true;
  }
  const bool digits = text.find_first_not_of("0123456789") == std::string::npos && text.size() <= 4;
  if (!digits || std::stoul(text) == 0) {
    printDiagnostic("--jobs: \"" + text + "\" is not a whole number from 1 to 9999");
    return false;
  }
  threads = static_cast<unsigned>(std::stoul(text));
  return true;
}
