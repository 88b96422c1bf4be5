// A build without tinygltf and tinyobjloader: every glTF and OBJ entry
// point says that they are off.
#include "exchange/exchange.h"

#include "exchange/export_mesh.h"
#include "exchange/gltf_writer.h"
#include "exchange/obj_writer.h"

// Keeps the exchange calls available without the two libraries. Functions that return a Result
// first empty any string outputs, then fail through off() with the text of exchangeOffReason().
// Exporters without a status give back empty values, except gltfBinPath, which still forms its
// path by appending to the name.
bool exchangeBuiltIn() { return false; }

const char* exchangeOffReason() {
  return "glTF and OBJ are off: this md2script was built without tinygltf and tinyobjloader (install "
         "libtinygltf-dev, nlohmann-json3-dev and libtinyobjloader-dev, then build it again)";
}

namespace {

Result off() { return failure(kCannotCreate, exchangeOffReason()); }

}  // namespace

void exportSkinPng(const std::string&, const Model&, const std::string&, std::string& png, std::string& skinFile,
                   std::string& warning) {
  // All three outputs are emptied, so nothing from an earlier call remains. The warning stays
  // empty too: the reason reaches a caller through a Result, such as makeGltf's.
  png.clear();
  skinFile.clear();
  warning.clear();
}

std::vector<FrameGroup> frameGroups(const Model&) { return {}; }

Result makeGltf(const Model&, const GltfExport&, const std::string&, std::string& file, std::string& bin) {
  file.clear();
  bin.clear();
  return off();
}

Result writeGltfFile(const std::string&, const Model&, const GltfExport&) { return off(); }

std::string gltfBinPath(const std::string& path) { return path + ".bin"; }

Result makeObj(const Model&, size_t, const std::string&, const std::string&, std::string& text) {
  text.clear();
  return off();
}

std::string makeMtl(const std::string&) { return {}; }

Result writeObjMaterial(const std::string&, const ObjExport&, std::string& mtlFile) {
  mtlFile.clear();
  return off();
}

Result writeObjFile(const std::string&, const Model&, size_t, const ObjExport&) { return off(); }
