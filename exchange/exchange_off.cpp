// A build without tinygltf and tinyobjloader: every glTF and OBJ entry
// point says that they are off.
#include "exchange/exchange.h"

bool exchangeBuiltIn() { return false; }

const char* exchangeOffReason() {
  return "glTF and OBJ are off: this md2script was built without tinygltf and tinyobjloader (install "
         "libtinygltf-dev, nlohmann-json3-dev and libtinyobjloader-dev, then build it again)";
}
