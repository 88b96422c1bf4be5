/*
 * Runs the program in a throwaway copy of an input folder and keeps what it left there, so that
 * runs with different worker counts can be compared. runWithJobs fills a ThreadedRun through
 * runProgram and filesIn, and expectSameRun holds two of them against each other. The folder is
 * gone once runWithJobs returns, so the comparison works on bytes held in memory.
 */
#include "tests/threaded_runs.h"

#include <gtest/gtest.h>

#include <filesystem>

std::map<std::string, std::string> filesIn(const std::string& folder) {
  std::map<std::string, std::string> files;
  const std::filesystem::path path = std::filesystem::u8path(folder);
  if (!std::filesystem::is_directory(path)) return files;
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    files[entry.path().filename().string()] = readFile(entry.path().string());
  }
  return files;
}

ThreadedRun runWithJobs(const std::string& jobs, const std::vector<std::string>& arguments,
                        const std::string& inputs, long fileSizeLimit) {
  ScopedTempDir dir;
  // Entry by entry: MinGW's copy of a folder refuses a target that exists.
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::u8path(inputs))) {
    std::filesystem::copy(entry.path(), std::filesystem::u8path(dir.path()) / entry.path().filename(),
                          std::filesystem::copy_options::recursive);
  }
  std::vector<std::string> all = {"--no-wait", "-j", jobs};
  all.insert(all.end(), arguments.begin(), arguments.end());
  ThreadedRun run;
  run.result = runProgram(all, dir.path(), fileSizeLimit);
  run.files = filesIn(dir.path());
  // filesIn gives an empty map for a folder that is not there, so a run may make either, both or
  // neither.
  for (const std::string folder : {"out", "frames"}) {
    for (const auto& [name, bytes] : filesIn(dir.file(folder))) run.files[folder + "/" + name] = bytes;
  }
  return run;
}

const std::vector<std::string>& comparedJobCounts() {
#ifdef _WIN32
  static const std::vector<std::string> counts = {"8"};
#else
  static const std::vector<std::string> counts = {"2", "8"};
#endif
  return counts;
}

void expectSameRun(const ThreadedRun& one, const ThreadedRun& many) {
  EXPECT_EQ(one.result.exitStatus, many.result.exitStatus);
  EXPECT_EQ(one.result.out, many.result.out);
  EXPECT_EQ(one.result.err, many.result.err);
  // EXPECT_EQ would print both maps with all their bytes on a mismatch; this prints just the two
  // counts.
  EXPECT_TRUE(one.files == many.files) << one.files.size() << " files against " << many.files.size();
}
