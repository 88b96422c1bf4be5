// Compiling scripts held in strings, for tests of the compiler.
#pragma once
#include <string>

#include "model/model.h"

struct CompileOutcome {
  int status = 0;
  std::string report;  // the error line, CR LF included, or empty
};

// Compiles `script` (its bytes as they would stand in a file) into `model`.
CompileOutcome compileText(const std::string& script, Model& model);

// A torus at the engine limits: 32 rings of 64 vertices closed both ways
// by 32 strips of 130 vertices, 2048 vertices and 4096 triangles, written
// to "torus.md2" on a 256 x 256 skin.
std::string torusScript();
