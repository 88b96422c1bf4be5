// Bytes to a standard stream on Windows: a console is written in UTF-16
// (WriteConsoleW), so that names in any language show right there even
// where the console's UTF-8 code page is not honoured byte by byte (older
// consoles, Wine's); files and pipes take the UTF-8 bytes as they are.
#include <windows.h>
// After windows.h, which they need.
#include <io.h>

#include <cerrno>
#include <string>

#include "platform/stream_write.h"

size_t writeToStream(std::FILE* stream, std::string_view bytes) {
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  if (bytes.empty() || handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) {
    return std::fwrite(bytes.data(), 1, bytes.size(), stream);
  }
  // What the stream holds goes first, so that the order stays.
  if (std::fflush(stream) != 0) return 0;
  const int size = static_cast<int>(bytes.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), size, nullptr, 0);
  std::wstring text(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, bytes.data(), size, text.data(), length);
  DWORD written = 0;
  for (size_t at = 0; at < text.size(); at += written) {
    if (!WriteConsoleW(handle, text.data() + at, static_cast<DWORD>(text.size() - at), &written, nullptr) ||
        written == 0) {
      errno = EIO;
      return 0;
    }
  }
  return bytes.size();
}
