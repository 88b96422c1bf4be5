// UTF-8 and UTF-16 text, the system's messages and name rules on Windows.
#include "platform/windows_names.h"

#include <windows.h>

#include <cctype>

// Measures with one call and fills with a second. Empty text succeeds with an empty `wide`;
// invalid UTF-8, or a size an int cannot hold, gives false.
bool toWide(const std::string& text, std::wstring& wide) {
  wide.clear();
  if (text.empty()) return true;
  if (text.size() > 0x7fffffff) return false;
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (length <= 0) return false;
  wide.resize(static_cast<size_t>(length));
  return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length) == length;
}

// `length` counts UTF-16 units, so `wide` needs no terminating null. A failed conversion gives an
// empty string, the same as empty input.
std::string toUtf8(const wchar_t* wide, size_t length) {
  if (length == 0 || length > 0x7fffffff) return {};
  const int size = static_cast<int>(length);
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, size, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return {};
  std::string text(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, size, text.data(), bytes, nullptr, nullptr);
  return text;
}

std::string systemMessage(unsigned long error) {
  wchar_t* buffer = nullptr;
  // The system allocates the buffer, hence LocalFree below. Inserts are ignored because no
  // arguments are passed for a message's placeholders.
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text = length > 0 ? toUtf8(buffer, length) : std::string();
  if (buffer) LocalFree(buffer);
  // System texts usually end in a full stop and a line end, which would break a message printed on
  // one line.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) {
    text.pop_back();
  }
  return text.empty() ? "system error " + std::to_string(error) : text;
}

std::string lastPathPart(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  std::string part = cut == std::string::npos ? path : path.substr(cut + 1);
  // "C:name" names a file in drive C's current folder.
  if (cut == std::string::npos && part.size() >= 2 && part[1] == ':' && std::isalpha(static_cast<unsigned char>(part[0]))) {
    // Without this the drive's colon would count as a refused character, and "C:nul" would not be
    // seen as a device name.
    part.erase(0, 2);
  }
  return part;
}

// Empty means no problem was found. Only the last part of the path is judged, not the folders
// before it.
std::string windowsNameProblem(const std::string& path) {
  const std::string name = lastPathPart(path);
  // These name folders, and must leave before the test for a final dot, which would refuse "..".
  if (name.empty() || name == "." || name == "..") return {};
  for (unsigned char c : name) {
    if (c < 32 || c == '<' || c == '>' || c == ':' || c == '"' || c == '|' || c == '?' || c == '*') {
      return "the name holds a character Windows does not allow in file names (< > : \" | ? * or a control character)";
    }
  }
  if (name.back() == '.' || name.back() == ' ') return "Windows does not allow a file name that ends in a dot or a blank";
  // A device name stays one with any extension and trailing blanks: "nul.txt", "COM1 .md2".
  std::string stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  std::string upper;
  for (char c : stem) upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  // "COM1" to "COM9" match; "COM10" is too long and "COM0" is out of range.
  const bool numbered = upper.size() == 4 && (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0) &&
                        upper[3] >= '1' && upper[3] <= '9';
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL" || upper == "CONIN$" ||
      upper == "CONOUT$" || numbered) {
    // The stem keeps the case it was typed in: "Com1.txt" is reported as "Com1".
    return stem + " is a device name on Windows, not a file";
  }
  return {};
}
