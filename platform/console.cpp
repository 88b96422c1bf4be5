// Console output through stdio, unbuffered by line so that a report and a
// following wait appear in order.
#include "platform/console.h"

#include <cstdio>

void appendLine(std::string& out, std::string_view text) {
  out.append(text);
  out.append(kLineEnd);
}

std::string consoleNumber(int64_t value) {
  std::string digits = std::to_string(value);
  return value < 0 ? digits : " " + digits;
}

void consoleWrite(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void consoleLine(std::string_view text) {
  std::string line(text);
  line.append(kLineEnd);
  consoleWrite(line);
}

void printDiagnostic(std::string_view message) {
  std::string line = "md2script: ";
  line.append(message);
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}
