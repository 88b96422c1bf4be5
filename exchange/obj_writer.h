// One frame of a Model as a Wavefront OBJ file, with the MTL file of its
// material and the skin beside it as a PNG file.
#pragma once
#include <cstddef>
#include <string>

#include "model/model.h"
#include "platform/status.h"

struct ObjExport {
  std::string name;      // of the object: the input's stem
  std::string skinPng;   // the skin as a PNG file; empty: a plain material
  std::string skinFile;  // the file the skin was read from (never replaced)
};

// The OBJ text of frame `frame` of `model`: "mtllib" naming `mtlFile`
// (none when empty), every vertex of the Model in its order with its
// position and table normal on OBJ's axes (Y up, as Blender reads them),
// the distinct texture points of the triangles (v up from the bottom
// edge, OBJ's rule), and the triangles counter-clockwise, each corner
// "vertex/texture point/normal". Numbers are written in the fewest digits
// that read back as the same float. Fails with kCorruptFile as the glTF
// writer does (positions or texture points that are not finite, triangles
// that name missing vertices, no triangle).
Result makeObj(const Model& model, size_t frame, const std::string& objectName, const std::string& mtlFile,
               std::string& text);

// The MTL text of the one material "skin": its base colour the image file
// `pngFile`, or plain white when it is empty.
std::string makeMtl(const std::string& pngFile);

// Writes the material of an OBJ export beside `objPath`: the MTL file (the
// name with ".mtl" in place of its extension) and, with a skin, the PNG
// file (".png"), each replaced atomically. Where that PNG file is the skin
// file itself it is left as it is. `mtlFile` receives the MTL's name as
// the OBJ file names it (without the directory).
Result writeObjMaterial(const std::string& objPath, const ObjExport& options, std::string& mtlFile);

// Writes frame `frame` of `model` to `objPath` (an OBJ file) with its
// material beside it (writeObjMaterial, written first).
Result writeObjFile(const std::string& objPath, const Model& model, size_t frame, const ObjExport& options);
