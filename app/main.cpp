// md2script's entry: the process's set-up, then one run of the command line.
#include <csignal>
#include <new>
#include <string>
#include <vector>

#include "app/run.h"
#include "platform/console.h"

int main(int argc, char** argv) {
  // A write past a file-size limit, or to a closed pipe, must fail the write
  // and be reported, not kill the program.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  holdStandardStreams();
  // Running out of memory anywhere ends the run with one line; what the
  // failed step held is freed by then, so the line can still be written.
  try {
    return runCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  } catch (const std::bad_alloc&) {
    printDiagnostic("out of memory");
    return 1;
  }
}
