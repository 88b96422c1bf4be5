// Console output: results on standard output with CR LF line ends,
// diagnostics on standard error.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The line end of every console line and every text file written.
inline constexpr std::string_view kLineEnd = "\r\n";

// Appends `text` and a CR LF line end to `out`.
void appendLine(std::string& out, std::string_view text);

// An integer as the console prints a number on its own: one leading blank
// when it is not negative ("5" prints as " 5"), "-" otherwise.
std::string consoleNumber(int64_t value);

// Writes bytes to standard output as they are; flushes.
void consoleWrite(std::string_view text);

// True while every write and flush of standard output so far has
// succeeded; otherwise false with `reason` (if given) set to the system's
// text of the first failure. Flushes first.
bool consoleSucceeded(std::string* reason = nullptr);

// Writes `text` followed by CR LF to standard output.
void consoleLine(std::string_view text);

// Writes "md2script: <message>" and a line feed to standard error, with the
// message's control characters escaped (escapeControls) so that it stays
// one line.
void printDiagnostic(std::string_view message);
