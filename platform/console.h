// Printing: results on standard output, diagnostics on standard error.
// Only app/ includes this; the libraries build their text with the helpers
// of platform/lines.h and return it.
#pragma once
#include <string>
#include <string_view>

#include "platform/lines.h"

// Writes bytes to standard output as they are; flushes.
void consoleWrite(std::string_view text);

// True while every write and flush of standard output so far has
// succeeded; otherwise false with `reason` (if given) set to the system's
// text of the first failure. Flushes first.
bool consoleSucceeded(std::string* reason = nullptr);

// Writes `text` followed by CR LF (kLineEnd) to standard output: a line of
// the original conversions.
void consoleLine(std::string_view text);

// Writes `text` followed by the system's line end to standard output: a
// line of an output new since the original format.
void consoleSystemLine(std::string_view text);

// Writes "md2script: <message>" and the system's line end to standard
// error, with the message's control characters escaped (escapeMessageText)
// so that it stays one line.
void printDiagnostic(std::string_view message);
