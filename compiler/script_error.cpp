// The text of each script error.
#include "compiler/script_error.h"

#include <iterator>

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

std::string scriptErrorMessage(const ScriptError& error) {
  const ErrorText& text = kErrorTexts[static_cast<size_t>(error.kind)];
  std::string message = text.before;
  if (error.kind == ScriptErrorKind::kMeshTooShort) {
    message += std::to_string(error.command) + "] has " + std::to_string(error.vertices);
  } else {
    message += error.subject;
  }
  return message + text.after;
}

std::string reportScriptError(const ScriptError& error, std::string_view cleanedLine) {
  std::string report;
  if (error.lineNumber > 0) {
    report = "LINE" + consoleNumber(error.lineNumber) + ", \"";
    report.append(cleanedLine);
    report += "\": ";
  } else {
    report = "ERROR: ";
  }
  appendLine(report, scriptErrorMessage(error));
  return report;
}
