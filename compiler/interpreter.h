// The script interpreter: compiles a model script into the Model.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "model/model.h"

// A named sub-model: a sequence of fans and strips. Each command is a count
// word (negative: fan, positive: strip, of |count| vertices) followed by
// |count| vertex records of six floats, x y z w u v, held as their bits.
struct SubModel {
  std::string name;  // upper-cased, at most kMaxSubModelName characters
  bool complete = false;
  std::vector<uint32_t> buffer;  // its size is the number of words in use
};

constexpr size_t kMaxSubModelName = 22;
constexpr size_t kVertexWords = 6;

// Words all sub-models of one script may hold together (64 MiB). It is far
// above what one MD2 file can hold, and bounds what a chain of recalls that
// doubles at every step can make of a small script.
constexpr size_t kMaxScriptWords = size_t{1} << 24;

// Compiles the script `fileName` into `model`, which must be fresh.
// Returns 0 with the model complete; -3, -2 or -4 (see model/status.h) when
// the file name is empty, names no regular file, or cannot be opened, with
// nothing printed and `reason` (if given) set to the system's text; or -1
// after printing the one error line of a script error on standard output.
int32_t compileScript(const std::string& fileName, Model& model, std::string* reason = nullptr);

// What a compile can hand back in place of an assembled model, for callers
// that assemble several scripts into one model of frames.
struct CompileCapture {
  // Receives the last sub-model's commands (SubModel's buffer layout); the
  // model then holds the meta commands' results only, unassembled.
  std::vector<uint32_t>* commands = nullptr;
  // When not null, receives the script line of each record of those
  // commands (one per count word and one per vertex record, in order): the
  // glMethod or vertex line that made it, or for a recalled record the
  // line that made it in the recalled sub-model.
  std::vector<int64_t>* recordLines = nullptr;
};

// The same on an open script; the error line, if any, goes to `report`
// (with its CR LF) instead of the console. The caller owns `file`. With a
// `capture` whose `commands` is set, the script is checked but not
// assembled.
int32_t compileScriptFile(std::FILE* file, Model& model, std::string& report,
                          const CompileCapture* capture = nullptr);
