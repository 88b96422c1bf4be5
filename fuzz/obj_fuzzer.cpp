// libFuzzer entry for the OBJ reading: tinyobjloader, our checks of the
// indices and numbers it hands over, and the model built of them.
#include <cstdio>
#include <cstdlib>

#include "fuzz/obj_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string problem = checkObjInput(data, size);
  if (!problem.empty()) {
    std::fprintf(stderr, "obj check failed: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
