// libFuzzer entry for MD2 files.
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string problem = checkMd2Input(data, size);
  if (!problem.empty()) {
    // The text goes to stderr before abort, because abort is what makes libFuzzer record the input
    // as a crash.
    std::fprintf(stderr, "md2 check failed: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
