// Text helpers for lines that are printed or written: the two line ends and
// the number text of the original console lines. Libraries build their text
// with these; only app/ prints it (platform/console.h).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The line end of what the original format has: script files, and the
// standard output of the original conversions (the header report,
// "Writing script file...", a script's error line, "Format unsupported").
// CR LF on every system.
inline constexpr std::string_view kLineEnd = "\r\n";

// The line end of the system, for every output new since the original
// format (--check, --info and their JSON, the messages of the newer
// commands, the diagnostics on standard error): LF, and CR LF on Windows.
#ifdef _WIN32
inline constexpr std::string_view kSystemLineEnd = "\r\n";
#else
inline constexpr std::string_view kSystemLineEnd = "\n";
#endif

// Appends `text` and a CR LF line end (kLineEnd) to `out`.
void appendLine(std::string& out, std::string_view text);

// Appends `text` and the system's line end (kSystemLineEnd) to `out`.
void appendSystemLine(std::string& out, std::string_view text);

// An integer as the original console lines print a number on its own: one
// leading blank when it is not negative ("5" prints as " 5"), "-" otherwise.
std::string consoleNumber(int64_t value);
