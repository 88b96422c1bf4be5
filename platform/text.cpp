// ASCII-only upper-casing: bytes 128 to 255 are left as they are, whatever
// the locale.
#include "platform/text.h"

// Makes changed copies of text for format lookup, messages and counts; the escaping functions
// share one loop and differ only over the backslash.
std::string upperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string extensionOf(std::string_view name) {
  const size_t dot = name.rfind('.');
  // Folders are not cut off first: "a.b/c" gives "B/C", while "name." gives an empty text.
  return upperAscii(dot == std::string_view::npos ? name : name.substr(dot + 1));
}

namespace {

std::string escaped(std::string_view text, bool backslashes) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Where char is signed, bytes from 128 up would compare as below 32 and be escaped, breaking
    // UTF-8 letters.
    const unsigned char byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\\': out += backslashes ? "\\\\" : "\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (byte < 32 || byte == 127) {
          out += "\\x";
          // High four bits first, then the low: 27 gives "1b".
          out += kHex[byte >> 4];
          out += kHex[byte & 15];
        } else {
          out += c;
        }
    }
  }
  return out;
}

}  // namespace

std::string escapeControls(std::string_view text) { return escaped(text, true); }

std::string escapeControlBytes(std::string_view text) { return escaped(text, false); }

std::string escapeMessageText(std::string_view text) {
#ifdef _WIN32
  return escapeControlBytes(text);
#else
  return escapeControls(text);
#endif
}

std::string countText(long long count, std::string_view one, std::string_view many) {
  std::string text = std::to_string(count);
  text += ' ';
  // Only exactly 1 takes `one`; 0 and -1 take `many`.
  text += count == 1 ? one : many;
  return text;
}
