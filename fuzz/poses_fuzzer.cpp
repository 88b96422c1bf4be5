// libFuzzer entry for two poses compiled into one model.
#include <cstdio>
#include <cstdlib>

#include "fuzz/pose_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string problem = checkPosesInput(data, size);
  if (!problem.empty()) {
    std::fprintf(stderr, "poses check failed: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
