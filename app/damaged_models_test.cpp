// Damaged and hostile MD2 and MDX files through the built program: each run
// converts or ends with one line on standard error, never crashes or hangs,
// and stays within a few megabytes whatever the header claims; and all of
// them through one --check run, which finds a fault in each file the
// readers refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>

#include "formats/readers.h"
#include "model/model.h"
#include "platform/status.h"

#include "tests/model_files.h"
#include "tests/test_support.h"

namespace {

// Two frames, two commands: every table and list of the file present and
// worth damaging.
ModelFixture twoFrameModel() {
  ModelFixture f = workedExample();
  f.frames.push_back(f.frames[0]);
  f.frames[1].translate[2] = 7;
  f.commands.push_back({false, {{0, 0, 2}, {0.5f, 0.5f, 1}, {1, 1, 0}, {0.25f, 0.75f, 2}}});
  return f;
}

// The runs of a sweep are split in this many parts, each a test of its own
// taking every kParts-th run, so that the parts run side by side: under
// Wine a run of the program costs a tenth of a second or more, and one
// sweep whole took over two minutes.
constexpr size_t kParts = 4;

// Every seventh cut and every hostile header word of `good`, frame 0 and 1:
// the runs of part `part`.
void expectEveryRunEndsCleanly(const std::string& input, const std::string& good, size_t lastHeaderWord,
                               size_t part) {
  std::vector<std::string> files = damagedCopies(good, 2, lastHeaderWord);
  const size_t cuts = good.size() + 1;
  ScopedTempDir dir;
  size_t converted = 0, refused = 0, swept = 0;
  long peakKiB = 0;
  double slowest = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    if (i < cuts && i % 7 != 0) continue;
    if (swept++ % kParts != part) continue;
    writeFile(dir.file(input), files[i]);
    for (const char* frame : {"0", "1"}) {
      SCOPED_TRACE("damaged copy " + std::to_string(i) + ", frame " + frame);
      const auto start = std::chrono::steady_clock::now();
      const ProgramResult r = runProgram({"--no-wait", input, frame}, dir.path());
      slowest = std::max(slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      peakKiB = std::max(peakKiB, r.maxRssKiB);
      if (r.exitStatus == 0) {
        ++converted;
        EXPECT_EQ("Writing script file...\r\n", r.out);
        // Warnings only, one line each, about what the script cannot carry.
        for (size_t at = 0; at < r.err.size(); at = r.err.find('\n', at) + 1) {
          EXPECT_EQ(0u, r.err.compare(at, 26, "md2script: outscript.txt: ")) << r.err;
        }
      } else {
        ++refused;
        ASSERT_EQ(1, r.exitStatus) << r.err;
        EXPECT_EQ("", r.out);
        EXPECT_EQ(0u, r.err.find("md2script: " + input + ": ")) << r.err;
        EXPECT_EQ(r.err.size() - 1, r.err.find('\n')) << r.err;
      }
    }
  }
  // Each part, a quarter of the sweep, both converts and refuses.
  EXPECT_GT(converted, 50u / kParts);
  EXPECT_GT(refused, 50u / kParts);
  // No run near what a loop over a claimed size would take; a run under
  // Wine on a loaded machine takes a second now and then.
#ifdef _WIN32
  EXPECT_LT(slowest, 10.0);
#else
  EXPECT_LT(slowest, 2.0);
#endif
  // What the program takes at rest (its code and data, and under a
  // sanitizer their shadow) grows with every library linked in, and so
  // does the code a conversion runs: a damaged file may cost at most 16 MB
  // beyond converting the undamaged one.
  // Its largest of three runs: Wine reads a process's peak from the system
  // as it ends, and now and then finds it gone (0).
  writeFile(dir.file(input), good);
  long restKiB = 0;
  for (int run = 0; run < 3; ++run) {
    const ProgramResult rest = runProgram({"--no-wait", input, "0"}, dir.path());
    ASSERT_EQ(0, rest.exitStatus) << rest.err;
    restKiB = std::max(restKiB, rest.maxRssKiB);
  }
  ASSERT_GT(restKiB, 0) << "the memory of no run of the undamaged file was measured";
  EXPECT_LT(peakKiB - restKiB, 16 * 1024 * kMemoryFactor)
      << "peak " << peakKiB << " KiB, the undamaged file " << restKiB << " KiB";
}

class DamagedModelRuns : public testing::TestWithParam<size_t> {};

TEST_P(DamagedModelRuns, Md2FilesEndCleanlyInLittleMemory) {
  expectEveryRunEndsCleanly("model.md2", md2File(twoFrameModel()), 16, GetParam());
}

TEST_P(DamagedModelRuns, MdxFilesEndCleanlyInLittleMemory) {
  expectEveryRunEndsCleanly("model.mdx", mdxFile(twoFrameModel()), 22, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Part, DamagedModelRuns, testing::Range(size_t{0}, kParts));

using BytesReader = Result (*)(const unsigned char*, size_t, int32_t, Model&);

// Every damaged copy of `good` checked in one run of --check: each file's
// lines come in the order named, its findings then its summary; a cut file
// has an error, and so has every file whose frame 0 `read` refuses, with a
// finding the undamaged file does not have.
void expectOneCheckRunFindsEachFault(const std::string& extension, const std::string& good, size_t lastHeaderWord,
                                     BytesReader read) {
  const std::vector<std::string> files = damagedCopies(good, 2, lastHeaderWord);
  ScopedTempDir dir;
  std::vector<std::string> arguments = {"--check", "good" + extension};
  writeFile(dir.file(arguments.back()), good);
  for (size_t i = 0; i < files.size(); ++i) {
    arguments.push_back("copy" + std::to_string(i) + extension);
    writeFile(dir.file(arguments.back()), files[i]);
  }
  const ProgramResult r = runProgram(arguments, dir.path());
  ASSERT_EQ(1, r.exitStatus) << r.err;
  EXPECT_EQ("", r.err);

  // The findings of each file, without its name, and whether it has an error.
  std::map<std::string, std::string> findings;
  std::map<std::string, bool> hasError;
  size_t next = 1;  // the argument whose lines come now
  for (size_t at = 0; at < r.out.size();) {
    const size_t end = r.out.find('\n', at);
    ASSERT_NE(std::string::npos, end);
    const std::string line = r.out.substr(at, end - at);
    at = end + 1;
    ASSERT_LT(next, arguments.size()) << line;
    const std::string& name = arguments[next];
    ASSERT_EQ(0u, line.compare(0, name.size() + 1, name + ":")) << "expected " << name << ": " << line;
    if (line.compare(name.size(), 2, ": ") == 0) {  // the summary line
      hasError[name] = line.compare(name.size() + 2, 9, "0 errors,") != 0;
      ++next;
    } else {
      findings[name] += line.substr(name.size()) + "\n";
    }
  }
  ASSERT_EQ(arguments.size(), next) << "a file without its summary line";
  size_t refused = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string& name = arguments[2 + i];
    SCOPED_TRACE(name + "\n" + findings[name]);
    if (i < good.size()) {
      EXPECT_TRUE(hasError[name]);
    }
    Model model;
    const auto* data = reinterpret_cast<const unsigned char*>(files[i].data());
    const Result got = read(data, files[i].size(), 0, model);
    const int32_t status = got.status;
    const std::string& reason = got.reason;
    // A file without frames has no frame 0 to convert, which the MDX
    // profile does not count against a file; and a skin size past 16 bits
    // is past what the converter's model holds, not past what an engine
    // takes. Every other refusal is a fault the checker must see.
    if (status == kOk || status == kFrameOutOfRange || reason.find("skin size") == 0) continue;
    ++refused;
    EXPECT_TRUE(hasError[name]) << reason;
    EXPECT_NE(findings[arguments[1]], findings[name]) << reason;
  }
  EXPECT_GT(refused, 50u);
}

TEST(DamagedModels, OneCheckRunFindsAFaultInEveryRefusedMd2File) {
  expectOneCheckRunFindsEachFault(".md2", md2File(twoFrameModel()), 16, readMd2FrameBytes);
}

TEST(DamagedModels, OneCheckRunFindsAFaultInEveryRefusedMdxFile) {
  expectOneCheckRunFindsEachFault(".mdx", mdxFile(twoFrameModel()), 22, readMdxFrameBytes);
}

}  // namespace
