// Console output through stdio, unbuffered by line so that a report and a
// following wait appear in order.
#include "platform/console.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/stream_write.h"
#include "platform/text.h"

namespace {

int consoleError = 0;  // errno of the first failed write or flush

void noteConsoleError() {
  if (consoleError == 0) consoleError = errno != 0 ? errno : EIO;
}

}  // namespace

void consoleWrite(std::string_view text) {
  errno = 0;
  if (writeToStream(stdout, text) != text.size()) noteConsoleError();
  errno = 0;
  if (std::fflush(stdout) != 0) noteConsoleError();
}

bool consoleSucceeded(std::string* reason) {
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) noteConsoleError();
  if (consoleError != 0 && reason) *reason = std::strerror(consoleError);
  return consoleError == 0;
}

void consoleLine(std::string_view text) {
  std::string line(text);
  line.append(kLineEnd);
  consoleWrite(line);
}

void consoleSystemLine(std::string_view text) {
  std::string line(text);
  line.append(kSystemLineEnd);
  consoleWrite(line);
}

void printDiagnostic(std::string_view message) {
  std::string line = "md2script: ";
  line.append(escapeMessageText(message));
  line.append(kSystemLineEnd);
  writeToStream(stderr, line);
  std::fflush(stderr);
}
