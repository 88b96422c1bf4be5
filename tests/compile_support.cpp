// compileText: the compiler on an in-memory stream.
#include "tests/compile_support.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "compiler/interpreter.h"

CompileOutcome compileText(const std::string& script, Model& model) {
  // fmemopen cannot open an empty buffer on every libc; an empty script is
  // read from a file of no bytes instead.
  std::FILE* file = script.empty() ? std::tmpfile()
                                   : fmemopen(const_cast<char*>(script.data()), script.size(), "rb");
  if (!file) throw std::runtime_error("cannot open script stream");
  CompileOutcome outcome;
  outcome.status = compileScriptFile(file, model, outcome.report);
  std::fclose(file);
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
        const double a = 2 * pi * ((r + side) % 32) / 32, b = 2 * pi * (k % 64) / 64;
        std::snprintf(line, sizeof line, "%.4f %.4f %.4f %d %d\n", (40 + 12 * std::cos(a)) * std::cos(b),
                      (40 + 12 * std::cos(a)) * std::sin(b), 12 * std::sin(a), 4 * k, 8 * (r + side));
        s += line;
      }
    }
  }
  return s + "}\n";
}
