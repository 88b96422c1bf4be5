// Writing the bytes of printed lines to a standard stream, for
// platform/console alone: the one step that differs between the systems.
#pragma once
#include <cstdio>
#include <string_view>

// Writes the UTF-8 `bytes` to `stream` and returns how many were taken
// (all of them unless the write failed, with errno set). On Windows a
// stream that is a console is given the text as UTF-16, which a console
// shows right whatever its code page; elsewhere, and to a file or a pipe,
// the bytes go as they are.
size_t writeToStream(std::FILE* stream, std::string_view bytes);
