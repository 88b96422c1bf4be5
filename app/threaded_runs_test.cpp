// Every threaded command giving, on real models and failing inputs, the
// files, standard output, standard error and exit status of a one-thread
// run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <filesystem>
#include <map>

#include "platform/lines.h"
#include "tests/model_files.h"
#include "tests/test_support.h"
#include "tests/threaded_runs.h"

namespace {

TEST(Workers, ThreadedRunsWriteWhatOneThreadWrites) {
  const std::string faerie = readFile(realModelPath("faerie.md2"));
  if (faerie.empty()) GTEST_SKIP() << "no faerie.md2 (install assimp-testmodels)";
  const std::string sydney = readFile(realModelPath("sydney.md2"));
  ScopedTempDir inputs;
  writeFile(inputs.file("faerie.md2"), faerie);
  writeFile(inputs.file("sydney.md2"), sydney);
  // Scripts of every frame, one of them broken and one later broken too,
  // so that the first in order must be the one named.
  ASSERT_EQ(0, runProgram({"--no-wait", "-j", "1", "--all-frames", "-o", "frames", "faerie.md2"}, inputs.path())
                   .exitStatus);
  std::vector<std::string> scripts;
  for (const auto& [name, bytes] : filesIn(inputs.file("frames"))) scripts.push_back("frames/" + name);
  std::sort(scripts.begin(), scripts.end());
  ASSERT_EQ(198u, scripts.size());
  ASSERT_EQ(0, runProgram({"--no-wait", "-j", "1", "--all-frames", "--exact", "-o", "exact", "sydney.md2"},
                          inputs.path())
                   .exitStatus);
  std::vector<std::string> exactScripts;
  for (const auto& [name, bytes] : filesIn(inputs.file("exact"))) exactScripts.push_back("exact/" + name);
  std::sort(exactScripts.begin(), exactScripts.end());
  // faerie with the scale of frames 40 and 100 not a number: decoded on
  // the workers, frame 40 must be the one told.
  {
    std::string damagedFrames = faerie;
    const auto word = [&](size_t at) {
      uint32_t value;
      std::memcpy(&value, &faerie[at], 4);
      return size_t{value};
    };
    const float notANumber = std::numeric_limits<float>::quiet_NaN();
    for (size_t frame : {40, 100}) {
      std::memcpy(&damagedFrames[word(56) + frame * word(16)], &notANumber, 4);
    }
    writeFile(inputs.file("frames_damaged.md2"), damagedFrames);
  }
  writeFile(inputs.file("broken_a.txt"), readFile(inputs.file(scripts[3])) + "glMethod\r\n");
  writeFile(inputs.file("broken_b.txt"), "MetaSkinSize 8\r\n");
  // Frames of sydney, which compile but depart from faerie's structure:
  // the workers compare each pose with the first, and the first that
  // departs in order must be the one told.
  for (const auto& [frame, name] : {std::pair<const char*, const char*>{"5", "other_a.txt"}, {"9", "other_b.txt"}}) {
    ASSERT_EQ(0, runProgram({"--no-wait", "sydney.md2", frame, "-o", name}, inputs.path()).exitStatus);
  }
  // Damaged files for --check and --info, with a missing one among them.
  std::vector<std::string> files = {"faerie.md2", "missing.md2", "sydney.md2"};
  const std::vector<std::string> damaged = damagedCopies(sydney.substr(0, 4000), 0, 16);
  for (size_t i = 0; i < damaged.size(); i += 7) {
    const std::string name = "d" + std::to_string(i) + ".md2";
    writeFile(inputs.file(name), damaged[i]);
    files.push_back(name);
  }

  // A file size limit that the script of frame k passes and none before
  // it does, with k well past the first frames: a one-thread run writes k
  // scripts and stops, where the workers have made later ones already,
  // which must leave nothing behind.
  const std::map<std::string, std::string> frameFiles = filesIn(inputs.file("frames"));
  size_t largest = 0, failing = 0;
  long limit = 0;
  for (const auto& [name, bytes] : frameFiles) {
    if (failing >= 24 && bytes.size() > largest) {
      limit = static_cast<long>(bytes.size()) - 1;
      break;
    }
    largest = std::max(largest, bytes.size());
    ++failing;
  }
  ASSERT_GT(limit, 0) << "no frame of faerie whose script is larger than every one before it";

  auto with = [](std::vector<std::string> head, const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  std::vector<std::string> brokenScripts = scripts;
  brokenScripts.insert(brokenScripts.begin() + 50, "broken_b.txt");
  brokenScripts.insert(brokenScripts.begin() + 20, "broken_a.txt");
  std::vector<std::string> departingScripts = scripts;
  departingScripts.insert(departingScripts.begin() + 60, "other_b.txt");
  departingScripts.insert(departingScripts.begin() + 30, "other_a.txt");
  std::vector<std::string> brokenFirst = scripts;
  brokenFirst.insert(brokenFirst.begin(), "broken_b.txt");
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    long fileSizeLimit;
  };
  const Case cases[] = {
      {"--all-frames of faerie", {"--all-frames", "-o", "out", "faerie.md2"}, 0},
      {"--all-frames of sydney into the current folder", {"--all-frames", "sydney.md2"}, 0},
      {"--all-frames whose first write fails", {"--all-frames", "-o", "out", "faerie.md2"}, 1000},
      {"--all-frames whose write of a later frame fails", {"--all-frames", "-o", "out", "faerie.md2"}, limit},
      {"--all-frames of a model with damaged frames", {"--all-frames", "-o", "out", "frames_damaged.md2"}, 0},
      {"--all-frames over files that exist", {"--all-frames", "-o", "frames", "faerie.md2"}, 0},
      {"--all-frames replacing them", {"--all-frames", "--force", "-o", "frames", "faerie.md2"}, 0},
      {"a compile of 198 scripts", with({"-o", "back.md2", "--report"}, scripts), 0},
      {"a compile with broken scripts", with({"-o", "back.md2"}, brokenScripts), 0},
      {"a compile with poses of another model", with({"-o", "back.md2"}, departingScripts), 0},
      {"a compile whose first script is broken", with({"-o", "back.md2"}, brokenFirst), 0},
      {"--all-frames --exact", {"--all-frames", "--exact", "-o", "out", "faerie.md2"}, 0},
      {"a compile of exact scripts", with({"-o", "back.md2"}, exactScripts), 0},
      {"--check of damaged files", with({"--check"}, files), 0},
      {"--check --json --profile all", with({"--check", "--json", "--profile", "all"}, files), 0},
      {"--info of damaged files", with({"--info"}, files), 0},
      {"--info --json", with({"--info", "--json"}, files), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ThreadedRun one = runWithJobs("1", c.arguments, inputs.path(), c.fileSizeLimit);
    // Windows has no file-size limit: such a run is not made there.
    if (one.result.exitStatus == kCannotHonourPermissions) continue;
    ASSERT_NE(-1, one.result.exitStatus);
    for (const std::string& jobs : comparedJobCounts()) {
      SCOPED_TRACE("-j " + jobs);
      const ThreadedRun many = runWithJobs(jobs, c.arguments, inputs.path(), c.fileSizeLimit);
      expectSameRun(one, many);
      if (c.arguments.back() == "frames_damaged.md2") {
        EXPECT_NE(std::string::npos, many.result.err.find("frames_damaged.md2: frame 40 ")) << many.result.err;
      }
      if (c.fileSizeLimit == limit) {
        EXPECT_NE(std::string::npos, many.result.err.find("(" + std::to_string(failing) + " of 198 scripts written)"))
            << many.result.err;
      }
    }
  }
}

// -j takes a whole number from 1 on.
TEST(Workers, RefusesAWorkerCountThatIsNoCount) {
  ScopedTempDir dir;
  for (const std::string bad : {"0", "x", "-1", "1.5", "99999"}) {
    SCOPED_TRACE(bad);
    const ProgramResult r = runProgram({"--no-wait", "-j", bad, "--info", "missing.md2"}, dir.path());
    EXPECT_EQ(2, r.exitStatus);
    EXPECT_EQ("md2script: --jobs: \"" + bad + "\" is not a whole number from 1 to 9999" + std::string(kSystemLineEnd),
              r.err);
  }
}

}  // namespace
