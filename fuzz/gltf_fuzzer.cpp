// libFuzzer entry for the glTF reading: tinygltf, our checks of what it
// leaves unchecked, the scene's evaluation and the model built of it.
#include <cstdio>
#include <cstdlib>

#include "fuzz/gltf_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string problem = checkGltfInput(data, size);
  if (!problem.empty()) {
    std::fprintf(stderr, "gltf check failed: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
