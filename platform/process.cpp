// The start of the process on POSIX systems.
#include "platform/process.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cerrno>
#include <csignal>

namespace {

void holdStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int held = open("/dev/null", O_RDONLY);
    if (held >= 0 && held != fd) {
      dup2(held, fd);
      close(held);
    }
  }
}

// Large blocks taken from the heap, not from mappings of their own, and the
// heap kept as it shrinks: a block freed (a file's bytes once parsed, a
// buffer once written) is taken again by the next, where each new mapping
// costs a page fault for every page written to it, which for the models
// and files of a run is much of its time. A run is short: what the heap
// keeps goes back to the system at its end. Blocks beyond 256 MiB still
// get mappings of their own. A heap grows 16 MiB beyond what it needs at
// a time: a worker thread's heap otherwise grows by a system call for
// every few blocks (pages not written to cost nothing).
void keepLargeBlocksOnTheHeap() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  mallopt(M_TOP_PAD, 16 << 20);
#endif
}

}  // namespace

std::vector<std::string> startProcess(int argc, char** argv) {
  keepLargeBlocksOnTheHeap();
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  holdStandardStreams();
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

unsigned usableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int count = CPU_COUNT(&set);
  return count > 0 ? static_cast<unsigned>(count) : 1;
}
