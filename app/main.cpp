// md2script's entry: the process's set-up, then one run of the command line.
#include <new>
#include <string>
#include <vector>

#include "app/run.h"
#include "platform/console.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments = startProcess(argc, argv);
  // Running out of memory anywhere ends the run with one line; what the
  // failed step held is freed by then, so the line can still be written.
  try {
    return runCommandLine(arguments);
  } catch (const std::bad_alloc&) {
    printDiagnostic("out of memory");
    return 1;
  }
}
