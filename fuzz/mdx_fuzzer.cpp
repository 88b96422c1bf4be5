// libFuzzer entry for MDX files.
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string problem = checkMdxInput(data, size);
  if (!problem.empty()) {
    // Printed first, since abort ends the process; libFuzzer then counts the input as a crash and
    // keeps it.
    std::fprintf(stderr, "mdx check failed: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
