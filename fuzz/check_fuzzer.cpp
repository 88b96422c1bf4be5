// libFuzzer entry for the checker and the file summary.
#include <cstdio>
#include <cstdlib>

#include "fuzz/checker_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string problem = checkCheckerInput(data, size);
  if (!problem.empty()) {
    std::fprintf(stderr, "checker check failed: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
