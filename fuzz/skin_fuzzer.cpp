// libFuzzer entry for the skin decoders: the first byte picks the type.
#include <cstdio>
#include <cstdlib>

#include "fuzz/skin_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string problem = checkSkinInput(data, size);
  if (!problem.empty()) {
    std::fprintf(stderr, "skin check failed: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
