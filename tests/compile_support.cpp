// compileText: the compiler on an in-memory stream.
#include "tests/compile_support.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "compiler/interpreter.h"

// Runs the compiler over script text held in memory, formatting the error line only when an error
// was recorded, and generates a large closed strip model to feed it.
CompileOutcome compileText(const std::string& script, Model& model) {
  MemoryScriptSource source(script);
  ScriptError error;
  CompileOutcome outcome;
  outcome.status = compileScriptSource(source, model, error).status;
  if (error) outcome.report = scriptErrorReport(error, source);
  return outcome;
}

std::string torusScript() {
  std::string s = "MetaSkinSize 256 256\nMetaOutput torus.md2\nmdlSub torus\n{\n";
  const double pi = std::acos(-1.0);
  char line[96];
  for (int r = 0; r < 32; ++r) {
    s += "glMethod strip\n";
    for (int k = 0; k <= 64; ++k) {
      for (int side = 0; side < 2; ++side) {
        // The angles wrap (r 31 with side 1 gives a = 0, k 64 gives b = 0), so seam positions
        // print identically, while the texture coordinates run on to 256.
        const double a = 2 * pi * ((r + side) % 32) / 32, b = 2 * pi * (k % 64) / 64;
        std::snprintf(line, sizeof line, "%.4f %.4f %.4f %d %d\n", (40 + 12 * std::cos(a)) * std::cos(b),
                      (40 + 12 * std::cos(a)) * std::sin(b), 12 * std::sin(a), 4 * k, 8 * (r + side));
        s += line;
      }
    }
  }
  return s + "}\n";
}
