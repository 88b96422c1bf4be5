// End-of-script checks and the printed form of script errors.
#include "compiler/checks.h"

#include <cstdlib>

#include "platform/console.h"

void postParseChecks(const SubModel* last, const Model& model, std::string& scriptError,
                     int64_t& lineNumber) {
  auto fail = [&](std::string text) {
    scriptError = std::move(text);
    lineNumber = -1;
  };
  if (!last) {
    fail("No sub-model defined");
  } else if (!last->complete) {
    fail("Final model incomplete");
  }
  if (model.skinWidth == 0 || model.skinHeight == 0) fail("No skin size set");
  if (!last) return;

  // Every command must hold at least three vertices; the first command is
  // examined even in an empty buffer, where its count reads as 0.
  const std::vector<uint32_t>& buffer = last->buffer;
  size_t position = 0;
  for (int64_t k = 1;; ++k) {
    int64_t count = position < buffer.size() ? static_cast<int32_t>(buffer[position]) : 0;
    int64_t n = std::llabs(count);
    if (n < 3) {
      fail("Mesh[" + std::to_string(k) + "] has " + std::to_string(n) +
           " vertice(s), expected at least 3.");
      return;
    }
    position += 1 + kVertexWords * static_cast<size_t>(n);
    if (position >= buffer.size()) return;
  }
}

std::string scriptErrorMessage(std::string_view scriptError) {
  if (scriptError.empty()) return "";
  std::string rest(scriptError.substr(1));
  switch (scriptError[0]) {
    case '!': return rest + " only allowed in ROOT";
    case '$': return rest + " only allowed in SUBMODEL";
    case '/': return "Expected " + rest;
    case '_': return "Out of scope (" + rest + ")";
    case '+': return rest + " already invoked!";
    default: return std::string(scriptError);
  }
}

std::string reportScriptError(std::string_view scriptError, int64_t lineNumber,
                              std::string_view cleanedLine) {
  std::string report;
  if (lineNumber > 0) {
    report = "LINE" + consoleNumber(lineNumber) + ", \"";
    report.append(cleanedLine);
    report += "\": ";
  } else {
    report = "ERROR: ";
  }
  appendLine(report, scriptErrorMessage(scriptError));
  return report;
}
