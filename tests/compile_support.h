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
