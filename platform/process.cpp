// The start of the process on POSIX systems.
#include "platform/process.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstdlib>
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

// Whether blocks come from glibc's allocator as keepLargeBlocksOnTheHeap
// sets it, not from a sanitizer's, which holds a freed block back.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MD2SCRIPT_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define MD2SCRIPT_OWN_ALLOCATOR 1
#endif
#endif

void readyHeap(size_t bytes) {
#if defined(__GLIBC__) && defined(MADV_POPULATE_WRITE) && !defined(MD2SCRIPT_OWN_ALLOCATOR)
  // A block taken and given back at once stays at the top of the heap
  // (keepLargeBlocksOnTheHeap), where the next blocks are cut from; its
  // whole pages are filled in one call first. A system without the call
  // (before Linux 5.14) refuses it, and the pages come as before.
  if (bytes == 0 || bytes > (size_t{256} << 20)) return;
  void* block = std::malloc(bytes);
  if (!block) return;
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t at = reinterpret_cast<uintptr_t>(block);
  const uintptr_t begin = (at + page - 1) / page * page, end = (at + bytes) / page * page;
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
  std::free(block);
#else
  (void)bytes;
#endif
}
