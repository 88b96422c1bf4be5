// A build without tinygltf and tinyobjloader: glTF and OBJ inputs are
// refused with the line that says why.
#include "exchange/exchange.h"
#include "exchange/model_import.h"
#include "exchange/source_mesh.h"

Result importModel(const std::vector<std::string>&, const ImportOptions&, Model&, std::vector<std::string>&) {
  return failure(kCannotOpen, exchangeOffReason());
}

// No model is imported, so none is packed.
void packFramesOnGrid(Model&, const EachIndex&) {}
