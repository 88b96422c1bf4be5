// The errors a script can hold, and the one line that reports one.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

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
};

// A script error: its kind, what it is about, and where. `subject` is the
// keyword, the expected arguments, the depth or the name; a mesh error
// names its command and vertex count instead.
struct ScriptError {
  ScriptErrorKind kind = ScriptErrorKind::kNone;
  std::string subject;
  int64_t command = 0;
  int64_t vertices = 0;
  int64_t lineNumber = -1;  // -1: found after the last line

  explicit operator bool() const { return kind != ScriptErrorKind::kNone; }
};

// The message of an error, such as "Expected X Y Z".
std::string scriptErrorMessage(const ScriptError& error);

// The one console line of a script error, CR LF included:
// LINE 12, "mxOffset 1 2": Expected X Y Z, or ERROR: <message> without a line.
std::string reportScriptError(const ScriptError& error, std::string_view cleanedLine);
