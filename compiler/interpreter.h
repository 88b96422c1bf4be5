// The script interpreter: compiles a model script into the Model.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "compiler/exact_script.h"
#include "compiler/script_error.h"
#include "compiler/script_lines.h"
#include "compiler/script_source.h"
#include "compiler/sub_model.h"
#include "model/model.h"
#include "platform/status.h"

// Words all sub-models of one script may hold together (8 MiB). That is
// sixteen times the largest last sub-model an MD2 file can take (65535 GL
// words hold at most 21,845 vertex records of six words), it bounds what a
// chain of recalls that doubles at every step can make of a small script,
// and it keeps the words, with the room a growing table keeps spare, within
// a fixed 24 MB: vertex lines can hold more bytes of words than of text.
constexpr size_t kMaxScriptWords = size_t{1} << 21;
// The most of a MetaOutput or MetaFrameName name a compile keeps: more than
// any file name (4,096 bytes at most) or frame name (16) can use.
constexpr uint64_t kKeptNameBytes = 4097;

// Compiles the script `fileName` into `model`, which must be fresh.
// Succeeds with the model complete. Fails with -3, -2 or -4 (see
// platform/status.h) when the file name is empty, names no regular file,
// or cannot be opened or read to its end, the reason being the system's
// text; or with kScriptError and no reason after handing the one error
// line of a script error to `report`, in pieces, for the caller to print.
// An exact script (compiler/exact_script.h) is assembled by assembleExact,
// its contradictions reported as script errors on their line, and its
// warnings added to `warnings` (if given).
Result compileScript(const std::string& fileName, Model& model, const PieceWriter& report,
                     std::vector<std::string>* warnings = nullptr);

// The triangle block an exact script carries, as the first of several
// scripts of one model holds it, for the others to take without reading it
// again where they repeat it byte for byte: every frame's script of a model
// holds the same block. A block is whole lines that follow a MetaTriangle
// line, each a MetaTriangle line with no comment, the last ending in a LF:
// lines that are read alike wherever they stand after such a line (their
// tokens come from their bytes alone, no comment being open, and a
// MetaTriangle line depends on nothing of the interpreter but the scope
// depth, which the line before, a MetaTriangle line read without error,
// shows to be 0), so the same bytes give the same triangles, their places
// moved with them. Any other byte makes a script read its lines as usual,
// with every error and message.
struct RepeatedLines {
  struct Block {
    std::string bytes;
    uint64_t start = 0;    // offset of its first byte in the first script
    int64_t firstLine = 0;  // the line number of its first line there
    int64_t lines = 0;
    std::vector<ExactTriangleLine> triangles;  // what its lines give there
  };
  std::vector<Block> blocks;
};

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
  // With recordLines: the line of the MetaSkinSize command, and of each
  // MetaSkinFile command in order.
  int64_t* skinSizeLine = nullptr;
  std::vector<int64_t>* skinLines = nullptr;
  // When not null, receives what an exact script carries (ExactData; its
  // corners one per record of those commands); left empty for a plain one.
  ExactData* exact = nullptr;
  // When not null, receives the script's repeatable lines (an empty list
  // unless it succeeds); `repeated`, when not null, holds another script's
  // lines to take where this one repeats them.
  RepeatedLines* recordRepeated = nullptr;
  const RepeatedLines* repeated = nullptr;
};

// The same on a script's bytes from `source`: success, kScriptError with
// `error` set (its line: writeScriptErrorReport), or kCannotOpen with the
// reason when reading fails. With a `capture` whose `commands` is set, the
// script is checked but not assembled.
Result compileScriptSource(ScriptSource& source, Model& model, ScriptError& error,
                           const CompileCapture* capture = nullptr, std::vector<std::string>* warnings = nullptr);

