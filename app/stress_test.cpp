// Inputs far larger or deeper than real models: each finishes in seconds
// with peak memory in proportion to its content. bench/stress.sh measures
// the same cases with /usr/bin/time.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "platform/lines.h"
#include "tests/compile_support.h"
#include "tests/test_support.h"

namespace {

constexpr double kSecondsAllowed = 10;

const std::string kFan = "glMethod fan\n0 0 0 0 0\n1 0 0 8 0\n0 1 0 0 8\n";

struct TimedRun {
  ProgramResult result;
  double seconds;
};

TimedRun timedRun(const std::string& input, const std::string& dir) {
  const auto start = std::chrono::steady_clock::now();
  TimedRun run{runProgram({"--no-wait", input}, dir), 0};
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return run;
}

// The value of one line of the header report, such as "numTris:".
std::string reported(const std::string& report, const std::string& label) {
  const size_t at = report.find(label);
  if (at == std::string::npos) return "";
  const size_t end = report.find('\r', at);
  return report.substr(at + label.size() + 1, end - at - label.size() - 1);
}

// The inputs are written piece by piece, so that the test process stays
// small: a child's peak memory counts what it shared with its parent
// before it started the program.
void writePieces(const std::string& path, const std::function<void(std::ofstream&)>& write) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  write(out);
}

TEST(Stress, LargeScriptsCompileInBoundedTimeAndMemory) {
  struct Case {
    const char* what;
    std::function<void(std::ofstream&)> write;
    long maxRssKiB;           // without sanitizers
    const char* numVertices;  // null: not checked
    const char* numTris;
  };
  const Case cases[] = {
      // A fixed buffer of 64 KiB for each sub-model would need 6.4 GB.
      {"100,000 mdlSub blocks",
       [](std::ofstream& out) {
         out << "MetaSkinSize 8 8\n";
         for (int i = 0; i < 100000; ++i) out << "mdlSub m" << i << "\n{\n" << kFan << "}\n";
       },
       64 * 1024, "3", "1"},
      // The line is held once and cleaned in place.
      {"a single line of 100 MB",
       [](std::ofstream& out) {
         out << "MetaSkinSize 8 8\nmdlSub a\n{\nglMethod fan\n0";
         const std::string blanks(1000000, ' ');
         for (int i = 0; i < 100; ++i) out << blanks;
         out << "0 0 0 0\n1 0 0 8 0\n0 1 0 0 8\n}\n";
       },
       300 * 1024, "3", "1"},
      // Only 16 bytes of a frame name are stored: the rest is skipped as it
      // is read, so the line costs no more than any other.
      {"a MetaFrameName of 100 MB",
       [](std::ofstream& out) {
         out << "MetaSkinSize 8 8\nMetaFrameName ";
         const std::string piece(1000000, 'f');
         for (int i = 0; i < 100; ++i) out << piece;
         out << "\nmdlSub a\n{\n" << kFan << "}\n";
       },
       64 * 1024, "3", "1"},
      {"a chain of 30 recalls",
       [](std::ofstream& out) {
         out << "MetaSkinSize 8 8\nmdlSub s0\n{\n" << kFan << "}\n";
         for (int i = 1; i < 30; ++i) {
           out << "mdlSub s" << i << "\n{\nmxRotate z 12\nmxOffset 0 0 1\nmdlRecall s" << i - 1 << "\n" << kFan << "}\n";
         }
       },
       16 * 1024, nullptr, "30"},
      {"a torus at the engine limits", [](std::ofstream& out) { out << torusScript(); }, 32 * 1024, "2048",
       "4096"},
  };
  // What the program takes at rest (under a sanitizer, with the shadow of
  // every library linked in) is not the script's cost.
  ScopedTempDir restDir;
  const long restKiB = runProgram({"--version"}, restDir.path()).maxRssKiB;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    writePieces(dir.file("big.txt"), c.write);
    const TimedRun run = timedRun("big.txt", dir.path());
    EXPECT_EQ(0, run.result.exitStatus) << run.result.out << run.result.err;
    if (c.numVertices) {
      EXPECT_EQ(c.numVertices, reported(run.result.out, "numVertices:"));
    }
    EXPECT_EQ(c.numTris, reported(run.result.out, "numTris:"));
    EXPECT_LT(run.seconds, kSecondsAllowed);
    EXPECT_LT(run.result.maxRssKiB - restKiB, c.maxRssKiB * kMemoryFactor);
  }
}

// A MetaOutput name of 50 MB names no file the system can open: the run
// fails with one line that shows its start and its length, and holds no
// more of it than a file name can use (bound: 64 MB, as for any one line).
TEST(Stress, AnOutputNameNoFileCanHaveIsRefusedWithoutCopies) {
  ScopedTempDir dir;
  constexpr size_t kNameBytes = 50u << 20;
  writePieces(dir.file("big.txt"), [&](std::ofstream& out) {
    out << "MetaSkinSize 8 8\nMetaOutput ";
    const std::string piece(1u << 20, 'a');
    for (size_t i = 0; i < kNameBytes / piece.size(); ++i) out << piece;
    out << "\nmdlSub a\n{\n" << kFan << "}\n";
  });
  const TimedRun run = timedRun("big.txt", dir.path());
  EXPECT_EQ(1, run.result.exitStatus);
  EXPECT_EQ(0u, run.result.err.find("md2script: cannot write " + std::string(64, 'a') + "... (a name of " +
                                    std::to_string(kNameBytes) + " bytes): File name too long" + std::string(kSystemLineEnd)))
      << run.result.err.substr(0, 200);
  EXPECT_EQ(run.result.err.size() - 1, run.result.err.find('\n'));
  EXPECT_LT(run.result.maxRssKiB, 64 * 1024 * kMemoryFactor);
}

// Two recalls a step double the model until the script limit refuses it,
// with memory bounded by that limit (64 MiB of words).
TEST(Stress, ADoublingRecallChainStopsAtTheScriptLimit) {
  std::string script = "MetaSkinSize 8 8\nmdlSub s0\n{\n" + kFan + "}\n";
  for (int i = 1; i < 30; ++i) {
    const std::string previous = "s" + std::to_string(i - 1);
    script += "mdlSub s" + std::to_string(i) + "\n{\nmdlRecall " + previous + "\n{\nmxOffset 1 0 0\nmdlRecall " +
              previous + "\n}\n}\n";
  }
  ScopedTempDir dir;
  writeFile(dir.file("doubling.txt"), script);
  const TimedRun run = timedRun("doubling.txt", dir.path());
  EXPECT_EQ(1, run.result.exitStatus);
  EXPECT_EQ("LINE 134, \"mdlRecall s15\": Script too large\r\n", run.result.out);
  EXPECT_LT(run.seconds, kSecondsAllowed);
  EXPECT_LT(run.result.maxRssKiB, 128 * 1024 * kMemoryFactor);
}

// The torus goes to a script and back with the same counts.
TEST(Stress, AModelAtTheEngineLimitsGoesRoundTrip) {
  ScopedTempDir dir;
  writeFile(dir.file("torus.txt"), torusScript());
  const TimedRun compiled = timedRun("torus.txt", dir.path());
  ASSERT_EQ(0, compiled.result.exitStatus) << compiled.result.err;
  const TimedRun toScript = timedRun("torus.md2", dir.path());
  ASSERT_EQ(0, toScript.result.exitStatus) << toScript.result.err;
  EXPECT_EQ("", toScript.result.err);
  const TimedRun back = timedRun("outscript.txt", dir.path());
  ASSERT_EQ(0, back.result.exitStatus) << back.result.out << back.result.err;
  for (const char* label : {"numVertices:", "numSt:", "numTris:", "numGlCmds:"}) {
    EXPECT_EQ(reported(compiled.result.out, label), reported(back.result.out, label)) << label;
  }
  for (const TimedRun* run : {&compiled, &toScript, &back}) {
    EXPECT_LT(run->seconds, kSecondsAllowed);
    EXPECT_LT(run->result.maxRssKiB, 32 * 1024 * kMemoryFactor);
  }
}

}  // namespace
