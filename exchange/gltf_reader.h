// glTF 2.0 models (.gltf with its buffers, or .glb) in: the meshes of the
// scene, and every animation sampled into poses on the CPU.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "exchange/source_mesh.h"
#include "platform/each_index.h"
#include "platform/status.h"

struct GltfImportOptions {
  std::string meshName;  // only the mesh (or the node) of this name; empty: every mesh of the scene
  double fps = 10;       // poses per second of animation
  uint16_t skinWidth = 0, skinHeight = 0;  // 0: the size of the texture's image
  std::string skinName;  // empty: the name of the texture's image
  EachIndex spread;      // where set, the poses are made through it
  bool keepTexture = false;  // the texture image's bytes into SkinChoice::image, where the file holds them
};

// Reads `fileName` into `mesh` and `skin`:
//  - the meshes of the default scene (the first; without scenes, every
//    node no other node holds), each primitive of mode triangles, strip or
//    fan turned into triangles, every vertex placed by its node's world
//    transform (a skinned mesh: by its joints), all merged into one mesh;
//    points and lines are left out with a warning;
//  - one pose per 1/fps second of each animation, in the file's order, from
//    its first key to its last: node translation, rotation (slerp) and
//    scale, and morph target weights, each STEP, LINEAR or CUBICSPLINE;
//    named by the animation and the pose's number ("walk01"), or, where
//    every pose of an animation is one morph target alone (its weight 1,
//    the others 0) and the mesh names its targets (extras.targetNames), by
//    those targets; animations of one name play as one; without
//    animations one pose of the rest;
//  - positions and normals turned to the MD2 axes (modelAxes);
//  - the skin: the base colour texture of the first material that has one,
//    its image's size and name, unless the options name them.
// Damaged input (not glTF, cut short, an index or range outside its
// buffer, a value not finite, a missing buffer or image, no triangles,
// more than an MD2 can hold) fails with kCorruptFile, or the status of
// the file that cannot be read, and one line saying what.
Result readGltfFile(const std::string& fileName, const GltfImportOptions& options, SourceMesh& mesh,
                    SkinChoice& skin, std::vector<std::string>& warnings);

// The same from a file's bytes; external buffers and images are read from
// `baseDir` when `readFiles`, and are missing otherwise (for the fuzzer).
Result readGltfBytes(const std::string& bytes, const std::string& baseDir, bool readFiles,
                     const GltfImportOptions& options, SourceMesh& mesh, SkinChoice& skin,
                     std::vector<std::string>& warnings);
