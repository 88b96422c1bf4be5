// glTF and OBJ models in, as an MD2 file or as scripts.
#pragma once
#include <string>

#include "app/options.h"
#include "exchange/model_import.h"

// True for the long names of the options only glTF and OBJ inputs use
// (--fps, --mesh, --skin-size).
bool isImportOption(const std::string& longName);

// The settings those options give an import (the key rate, the skin size,
// the mesh), into `out`; false with what is wrong, in one line without the
// usage, in `problem`.
bool modelImportOptions(const Options& options, ImportOptions& out, std::string& problem);

// The conversions of a glTF model (one .glb or .gltf) or of OBJ files (one
// frame each) read by importModel (exchange/model_import.h). Each returns
// the exit status: 0 when the files were written, 1 when the conversion
// failed (one line on standard error), 2 for a usage error.
//  - runImport: -o OUT.md2 (or no -o: "tris.md2") writes every frame as
//    one MD2 file, printing its header report; the written bytes are
//    checked as --check checks them, and each finding is a line on
//    standard error. -o OUT.txt writes the first frame as a script.
//  - runImportAllFrames (--all-frames): every frame as a script, as
//    writeFrameScripts (app/animation_command.h) writes them.
int runImport(const Options& options);
int runImportAllFrames(const Options& options);
