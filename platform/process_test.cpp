// The process's start and its heap.
#include "platform/process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#if defined(__linux__)
#include <sys/mman.h>
#include <sys/resource.h>
#endif

namespace {

#if defined(__linux__)
// Whether the system fills pages in advance when asked (Linux 5.14 on).
bool systemReadiesPages() {
#if defined(MADV_POPULATE_WRITE)
  void* page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) return false;
  const bool readied = madvise(page, 4096, MADV_POPULATE_WRITE) == 0;
  munmap(page, 4096);
  return readied;
#else
  return false;
#endif
}

long minorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}
#endif

// Blocks taken after readyHeap are written without a page fault for each
// page, in a process started as the program starts; sizes that cannot be
// readied change nothing.
TEST(ReadyHeap, BlocksTakenAfterItAreWrittenWithoutAFaultPerPage) {
  char name[] = "md2script";
  char* argv[] = {name, nullptr};
  startProcess(1, argv);
  for (size_t bytes : {size_t{0}, size_t{1}, size_t{4095}, size_t{1} << 40, ~size_t{0}}) readyHeap(bytes);
#if !defined(__linux__) || !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "readies the heap of glibc on Linux alone";
#else
  if (!systemReadiesPages()) GTEST_SKIP() << "the system does not fill pages in advance";
  constexpr size_t kBytes = size_t{16} << 20;  // 4,096 pages
  readyHeap(2 * kBytes);
  const long before = minorFaults();
  char* first = static_cast<char*>(std::malloc(kBytes));
  char* second = static_cast<char*>(std::malloc(kBytes));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  std::memset(first, 1, kBytes);
  std::memset(second, 2, kBytes);
  const long faults = minorFaults() - before;
  EXPECT_EQ(first[kBytes - 1] + second[0], 3);
  std::free(first);
  std::free(second);
  EXPECT_LT(faults, 256) << "page faults writing 8,192 readied pages";
#endif
}

}  // namespace
