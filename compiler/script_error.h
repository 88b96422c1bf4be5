// The errors a script can hold, and the one line that reports one.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "compiler/script_lines.h"
#include "compiler/script_source.h"
#include "platform/status.h"

// ORDER ERROR KINDS: keep in step with the text table in script_error.cpp.
enum class ScriptErrorKind {
  kNone,
  // Messages built around a subject.
  kExpected,           // Expected <arguments>
  kOnlyInRoot,         // <command> only allowed in ROOT
  kOnlyInSubModel,     // <command> only allowed in SUBMODEL
  kOutOfScope,         // Out of scope (<depth>)
  kAlreadyInvoked,     // <command> already invoked!
  kSubModelUndefined,  // sub-model "<name as written>" undefined
  kMeshTooShort,       // Mesh[<command>] has <vertices> vertice(s), expected at least 3.
  // Messages of their own.
  kInvalidSkinSize,
  kSkinTableFull,
  kSkinNameTooLong,
  kNumberOutOfRange,
  kScriptTooLarge,
  kSubModelIncomplete,
  kNoSubModelForGlMethod,
  kInstructionUnknown,
  kNoGlMethod,
  kNoSubModelDefined,
  kFinalModelIncomplete,
  kNoSkinSize,
  kFinalModelTooLarge,
  kExact,  // <what the numbers of an exact script contradict>
};

// A script error: its kind, what it is about, and where. `subject` is the
// keyword, the expected arguments, the depth or the name; a name too long
// to hold is the token `longSubject` of the script instead. A mesh error
// names its command and vertex count.
struct ScriptError {
  ScriptErrorKind kind = ScriptErrorKind::kNone;
  std::string subject;
  bool subjectInScript = false;
  Token longSubject;
  int64_t command = 0;
  int64_t vertices = 0;
  int64_t lineNumber = -1;  // -1: found after the last line
  uint64_t lineStart = 0;   // where the line lies in the script
  bool commentOpenAtLineStart = false;

  explicit operator bool() const { return kind != ScriptErrorKind::kNone; }
};

// The one console line of a script error, CR LF included, in pieces:
// LINE 12, "mxOffset 1 2": Expected X Y Z, or ERROR: <message> without a
// line. The line is quoted as its tokens stand, one blank between two, read
// again from `source`. Fails with kCannotOpen and the system's text when
// reading the source fails, or with kWriteFailed and no reason when
// `writer` refuses.
Result writeScriptErrorReport(const ScriptError& error, ScriptSource& source, const PieceWriter& writer);

// The same line as one text, for tests and fuzzing; empty when the source
// cannot be read again.
std::string scriptErrorReport(const ScriptError& error, ScriptSource& source);
