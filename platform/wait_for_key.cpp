// waitForKey on a POSIX terminal: raw mode, one read, drain the rest of the
// key's escape sequence, restore.
#include "platform/wait_for_key.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

bool standardInputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

bool consoleClosesWithProgram() { return false; }

namespace {

// Restores the saved terminal settings when the wait ends, on every path.
class RawMode {
 public:
  explicit RawMode(int fd) : fd_(fd) {
    if (tcgetattr(fd_, &saved_) != 0) return;
    termios raw = saved_;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
    raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    active_ = tcsetattr(fd_, TCSANOW, &raw) == 0;
  }
  ~RawMode() {
    if (active_) tcsetattr(fd_, TCSANOW, &saved_);
  }
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;
  bool active() const { return active_; }

 private:
  int fd_;
  termios saved_{};
  bool active_ = false;
};

bool readByte(int fd) {
  unsigned char byte;
  for (;;) {
    ssize_t got = read(fd, &byte, 1);
    if (got == 1) return true;
    if (got < 0 && errno == EINTR) continue;
    return false;  // end of input or an error: nothing more can arrive
  }
}

// Reads whatever follows within 50 ms: the tail of an escape sequence.
void drainPending(int fd) {
  pollfd entry{fd, POLLIN, 0};
  unsigned char bytes[64];
  while (poll(&entry, 1, 50) > 0 && (entry.revents & POLLIN)) {
    if (read(fd, bytes, sizeof bytes) <= 0) break;
  }
}

}  // namespace

void waitForKey() {
  if (!standardInputIsTerminal() || isatty(STDOUT_FILENO) != 1 || isatty(STDERR_FILENO) != 1) return;
  RawMode raw(STDIN_FILENO);
  if (!raw.active()) return;
  static const char kPrompt[] = "Press a key to exit...";
  if (write(STDERR_FILENO, kPrompt, sizeof kPrompt - 1) < 0) {
    // Nowhere to show it; the wait goes on.
  }
  if (readByte(STDIN_FILENO)) drainPending(STDIN_FILENO);
  if (write(STDERR_FILENO, "\n", 1) < 0) {
  }
}
