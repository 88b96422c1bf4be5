// Damaged and hostile MD2 and MDX files through the built program: each run
// converts or ends with one line on standard error, never crashes or hangs,
// and stays within a few megabytes whatever the header claims.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "tests/model_files.h"
#include "tests/test_support.h"

namespace {

// Two frames, two commands: every section present and worth damaging.
ModelFixture twoFrameModel() {
  ModelFixture f = workedExample();
  f.frames.push_back(f.frames[0]);
  f.frames[1].translate[2] = 7;
  f.commands.push_back({false, {{0, 0, 2}, {0.5f, 0.5f, 1}, {1, 1, 0}, {0.25f, 0.75f, 2}}});
  return f;
}

// Every seventh cut and every hostile header word of `good`, frame 0 and 1.
void expectEveryRunEndsCleanly(const std::string& input, const std::string& good, size_t lastHeaderWord) {
  std::vector<std::string> files = damagedCopies(good, 2, lastHeaderWord);
  const size_t cuts = good.size() + 1;
  ScopedTempDir dir;
  size_t converted = 0, refused = 0;
  long peakKiB = 0;
  double slowest = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    if (i < cuts && i % 7 != 0) continue;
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
  EXPECT_GT(converted, 50u);
  EXPECT_GT(refused, 50u);
  EXPECT_LT(slowest, 2.0);
  EXPECT_LT(peakKiB, 16 * 1024 * kMemoryFactor);
}

TEST(DamagedModels, Md2FilesEndCleanlyInLittleMemory) {
  expectEveryRunEndsCleanly("model.md2", md2File(twoFrameModel()), 16);
}

TEST(DamagedModels, MdxFilesEndCleanlyInLittleMemory) {
  expectEveryRunEndsCleanly("model.mdx", mdxFile(twoFrameModel()), 22);
}

}  // namespace
