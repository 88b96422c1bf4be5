// glTF and OBJ models in: from the files to a Model an MD2 file holds.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "model/model.h"
#include "platform/each_index.h"
#include "platform/status.h"

struct ImportOptions {
  std::string meshName;                     // glTF: only this mesh (or node); empty: all
  double fps = 10;                          // glTF: poses per second of animation
  uint16_t skinWidth = 0, skinHeight = 0;   // 0: the texture image's size
  std::string skinName;                     // empty: the texture image's name
  bool sharedBox = false;                   // quantise every frame on one box
  EachIndex spread;                         // where set, the frames are made through it
  std::string* heldTexture = nullptr;       // where set: the bytes of the texture image a glTF
                                            // file holds itself (empty for none, and for OBJ)
};

// The extension of `name` in lower case ("" for none): "glb", "gltf" and
// "obj" are those importModel reads.
inline std::string importExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  const size_t slash = name.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string extension = name.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return extension;
}
inline bool isImportName(const std::string& name) {
  const std::string extension = importExtension(name);
  return extension == "glb" || extension == "gltf" || extension == "obj";
}

// Reads `inputs` into `model`: one glTF file (.glb or .gltf), or one or
// more OBJ files, one frame each (exchange/gltf_reader.h and
// exchange/obj_reader.h say how), then builds the model as
// exchange/source_mesh.h says. The failure's reason names the file and the
// fault in one line; `warnings` receives lines about what was left out or
// chosen. In a build without glTF and OBJ it fails with the reason that
// says so.
Result importModel(const std::vector<std::string>& inputs, const ImportOptions& options, Model& model,
                   std::vector<std::string>& warnings);
