// A Model as a glTF 2.0 file: one mesh whose base shape is frame 0 with one
// morph target per frame, and one animation per group of frames.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "model/model.h"
#include "platform/each_index.h"
#include "platform/status.h"

struct GltfExport {
  std::string name;              // of the scene, node and mesh: the input's stem
  double framesPerSecond = 10;   // the animations' key rate, above 0
  std::string skinPng;           // the skin as a PNG file; empty: a plain material
  EachIndex spread;              // where set, the frames' morph targets are made through it
};

// A run of consecutive frames that share a name apart from its trailing
// digits ("stand01".."stand40" is "stand"), played as one animation.
struct FrameGroup {
  std::string name;  // the shared part; "frames" where it is empty ("001")
  size_t first = 0;
  size_t count = 0;
};

// The groups of `model`'s frames, in frame order. A name that comes back
// after other frames starts another group, named with a number after it
// ("stand", then "stand_2") so that every animation has its own name.
std::vector<FrameGroup> frameGroups(const Model& model);

// The glTF of `model` (at least one frame) in memory:
//  - the mesh: one primitive of triangles in glTF's counter-clockwise
//    winding (exchange/export_mesh.h), a vertex for each pair of Model
//    vertex and texture point, positions and normals of frame 0 on glTF's
//    axes (Y up), and per frame a morph target of the position and normal
//    differences from frame 0, named in the mesh's extras.targetNames;
//  - per frame group an animation of the node's weights, a key per frame at
//    `framesPerSecond`, each key all of one frame, linearly interpolated
//    as the engine blends frames (sparse outputs, so the file grows with
//    the frames, not with their square);
//  - the skin as the base colour texture, sampled nearest as the engine
//    draws it, or a plain white material without one.
// `binUri` empty makes a GLB file (`bin` stays empty); otherwise `file` is
// the JSON of a .gltf file whose buffer is the file `binUri`, and `bin`
// its bytes. Fails with kCorruptFile for a model a glTF file cannot hold:
// positions or texture points that are not finite numbers, triangles that
// name missing vertices, no triangle at all.
Result makeGltf(const Model& model, const GltfExport& options, const std::string& binUri, std::string& file,
                std::string& bin);

// Writes `model` to `path`: a GLB file, or for a name ending in ".gltf"
// (in any case) that file and its buffer beside it, the name with ".bin"
// in place of ".gltf" (written first). Each file is replaced atomically.
Result writeGltfFile(const std::string& path, const Model& model, const GltfExport& options);

// The buffer file a .gltf file at `path` is written with.
std::string gltfBinPath(const std::string& path);
