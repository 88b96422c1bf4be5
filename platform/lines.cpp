// Line ends and the number text of printed lines.
#include "platform/lines.h"

void appendLine(std::string& out, std::string_view text) {
  out.append(text);
  out.append(kLineEnd);
}

void appendSystemLine(std::string& out, std::string_view text) {
  out.append(text);
  out.append(kSystemLineEnd);
}

std::string consoleNumber(int64_t value) {
  std::string digits = std::to_string(value);
  return value < 0 ? digits : " " + digits;
}
