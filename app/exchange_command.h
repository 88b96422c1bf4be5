// The export commands: a model (MD2 or MDX) or scripts out as glTF 2.0 or
// OBJ. app/commands has their rows, which check the inputs, the frame and
// the options first. Each returns the exit status: 0, 1 for a failed run
// with one line on standard error, 2 for a usage error.
#pragma once

#include "app/options.h"

// -o OUT.glb or OUT.gltf: every frame of the MD2 or MDX model, or of the
// scripts (one frame each), as one glTF mesh with a morph target per frame
// and an animation per frame group, keyed at --fps N (10 by default).
int runGltfExport(const Options& options);

// -o OUT.obj: frame FRAME of the model (0 by default), or the script, as
// OBJ with its MTL file and the skin as PNG beside it.
int runObjExport(const Options& options);

// --all-frames --obj [-o DIR]: every frame of the model as an OBJ file
// named like the frame scripts, sharing one MTL file and skin named after
// the model; every file is made before the first is written.
int runObjFrames(const Options& options);

// In each, the skin is --skin FILE or the model's first skin found beside
// the input; without one the material is plain and one warning says so.
// No output may be an input (the skin included), nor, without --force, an
// MD2 or MDX model.
