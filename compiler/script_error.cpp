// The text of each script error.
#include "compiler/script_error.h"

#include <iterator>

#include "compiler/long_tokens.h"
#include "platform/console.h"

namespace {

// The text before and after the subject; kinds without a subject have
// their whole message before it.
struct ErrorText {
  const char* before;
  const char* after;
};

// ORDER ERROR KINDS: indexed by ScriptErrorKind.
constexpr ErrorText kErrorTexts[] = {
    {"", ""},
    {"Expected ", ""},
    {"", " only allowed in ROOT"},
    {"", " only allowed in SUBMODEL"},
    {"Out of scope (", ")"},
    {"", " already invoked!"},
    {"sub-model \"", "\" undefined"},
    {"Mesh[", " vertice(s), expected at least 3."},
    {"Invalid skin size", ""},
    {"Skin table maxed-out", ""},
    {"Skin file name too long", ""},
    {"Number out of range", ""},
    {"Script too large", ""},
    {"sub-model incomplete", ""},
    {"No sub-model for glMethod", ""},
    {"Instruction unknown", ""},
    {"No glMethod specified", ""},
    {"No sub-model defined", ""},
    {"Final model incomplete", ""},
    {"No skin size set", ""},
    {"Final model too large", ""},
};
static_assert(std::size(kErrorTexts) == static_cast<size_t>(ScriptErrorKind::kFinalModelTooLarge) + 1,
              "one text per error kind");

}  // namespace

bool writeScriptErrorReport(const ScriptError& error, ScriptSource& source, const PieceWriter& writer,
                            std::string& reason) {
  if (error.lineNumber > 0) {
    if (!writer("LINE" + consoleNumber(error.lineNumber) + ", \"") ||
        !writeCleanedLine(source, error.lineStart, error.commentOpenAtLineStart, writer, reason) ||
        !writer("\": ")) {
      return false;
    }
  } else if (!writer("ERROR: ")) {
    return false;
  }
  const ErrorText& text = kErrorTexts[static_cast<size_t>(error.kind)];
  if (!writer(text.before)) return false;
  if (error.kind == ScriptErrorKind::kMeshTooShort) {
    if (!writer(std::to_string(error.command) + "] has " + std::to_string(error.vertices))) return false;
  } else if (error.subjectInScript) {
    if (!writeTokenText(source, error.longSubject, writer, reason)) return false;
  } else if (!writer(error.subject)) {
    return false;
  }
  return writer(text.after) && writer(kLineEnd);
}

std::string scriptErrorReport(const ScriptError& error, ScriptSource& source) {
  std::string report, reason;
  const PieceWriter collect = [&](std::string_view piece) {
    report.append(piece);
    return true;
  };
  if (!writeScriptErrorReport(error, source, collect, reason)) return "";
  return report;
}
