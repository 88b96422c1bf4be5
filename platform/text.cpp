// ASCII-only upper-casing: bytes 128 to 255 are left as they are, whatever
// the locale.
#include "platform/text.h"

std::string upperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}
