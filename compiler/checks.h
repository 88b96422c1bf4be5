// The checks after the last line of a script, and the error report.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "compiler/interpreter.h"
#include "model/model.h"

// Runs the end-of-script checks in order, each failure replacing the last
// and setting `lineNumber` to -1: the last sub-model exists ("No sub-model
// defined") and is complete ("Final model incomplete"), the skin size is set
// ("No skin size set"), and every command of the last sub-model has at least
// three vertices. `last` may be null.
void postParseChecks(const SubModel* last, const Model& model, std::string& scriptError,
                     int64_t& lineNumber);

// The message a pending error text stands for; its first character selects
// the form ("!", "$", "/", "_", "+", or the text as it is).
std::string scriptErrorMessage(std::string_view scriptError);

// The one console line of a script error, CR LF included:
// LINE 12, "mxOffset 1 2": Expected X Y Z, or ERROR: <message> without a line.
std::string reportScriptError(std::string_view scriptError, int64_t lineNumber,
                              std::string_view cleanedLine);
