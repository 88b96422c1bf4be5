// compileText: the compiler on an in-memory stream.
#include "tests/compile_support.h"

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
