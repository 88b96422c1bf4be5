// Small text helpers shared by the driver and the compiler.
#pragma once
#include <string>
#include <string_view>

// A copy of `text` with a to z turned into A to Z; every other byte stays.
std::string upperAscii(std::string_view text);

// Upper-cased text after the last "." of `name` (directories included), or
// the whole name when it has no ".": what picks the format of a file.
std::string extensionOf(std::string_view name);

// A copy of `text` fit for a one-line message: a backslash becomes "\\",
// a newline, carriage return and tab become "\n", "\r" and "\t", and every
// other byte below 32, and 127, becomes "\x" and two hexadecimal digits.
// Bytes from 128 on (UTF-8 letters) stay.
std::string escapeControls(std::string_view text);

// The same escapes for control bytes only: every printable byte, a
// backslash too, stays as it is (for quoting a text as the user wrote it).
std::string escapeControlBytes(std::string_view text);

// The escape of a text shown in a one-line message on this system: on
// Windows, where a backslash separates the folders of a path, a path is
// shown as the user typed it (escapeControlBytes); elsewhere a backslash is
// doubled as well (escapeControls), so that a name's own backslash is told
// from an escape.
std::string escapeMessageText(std::string_view text);

// A count and the noun that fits it: "1 vertex", "0 vertices", "2 vertices".
std::string countText(long long count, std::string_view one, std::string_view many);
