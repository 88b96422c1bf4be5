// md2script's entry: turns the command line into options and runs.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "app/run.h"
#include "platform/console.h"
#include "platform/wait_for_key.h"

int main(int argc, char** argv) {
  // A write past a file-size limit, or to a closed pipe, must fail the write
  // and be reported, not kill the program.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);

  const Options options = parseOptions(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  if (options.help) {
    std::fputs(usageText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("%s\n", kVersionText);
    return 0;
  }
  if (options.inputName.empty()) {
    printDiagnostic(usageLine());
    return 2;
  }
  const int status = runConversion(options);
  if (!options.noWait) waitForKey();
  return status;
}
