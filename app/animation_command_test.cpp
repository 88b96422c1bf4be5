// Frames out as scripts: the names they get, and --all-frames through the
// built program.
#include "app/animation_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "tests/model_files.h"
#include "tests/test_support.h"

namespace {

TEST(FrameScriptName, IsNumberedAndSafeOnEveryFileSystem) {
  struct Case {
    size_t index, count;
    std::optional<std::string> name;
    const char* expected;
  };
  const Case cases[] = {
      {0, 198, std::string("stand01"), "000_stand01.txt"},
      {197, 198, std::string("death308"), "197_death308.txt"},
      {7, 1, std::string("run-3.b"), "007_run-3.b.txt"},
      {999, 1000, std::string("x"), "999_x.txt"},
      {5, 1001, std::string("x"), "0005_x.txt"},
      {65534, 65535, std::string("x"), "65534_x.txt"},
      {2, 10, std::nullopt, "002.txt"},
      {2, 10, std::string(""), "002.txt"},
      {1, 3, std::string("a b/c\\d:e*f?\"<>|"), "001_a_b_c_d_e_f_____.txt"},
      {1, 3, std::string("\xC3\xA9t\xC3\xA9\x01"), "001___t___.txt"},
      {1, 3, std::string(".."), "001_...txt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, frameScriptName(c.index, c.count, c.name));
  }
}

TEST(FrameScriptName, SortsInFrameOrder) {
  for (size_t count : {9, 198, 1000, 1001, 12000}) {
    std::vector<std::string> names;
    // The frame name that sorts first must not overtake a lower number.
    for (size_t i = 0; i < count; ++i) names.push_back(frameScriptName(i, count, i % 2 ? "~" : "-"));
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << count;
  }
}

// Three frames with names, one command: each frame moved along z.
ModelFixture threeFrames() {
  ModelFixture f = workedExample();
  for (int k = 1; k < 3; ++k) {
    FixtureFrame frame = f.frames[0];
    frame.translate[2] = static_cast<float>(5 * k);
    frame.name = k == 1 ? "walk:1" : "walk/2";
    f.frames.push_back(frame);
  }
  return f;
}

std::vector<std::string> filesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Each script is what converting that frame alone writes.
TEST(AllFrames, WritesEveryFrameAsItsOwnConversionWould) {
  for (const bool mdx : {false, true}) {
    SCOPED_TRACE(mdx ? "MDX" : "MD2");
    ScopedTempDir dir;
    const std::string model = mdx ? "m.mdx" : "m.md2";
    writeFile(dir.file(model), mdx ? mdxFile(threeFrames()) : md2File(threeFrames()));
    const std::vector<std::string> expected =
        mdx ? std::vector<std::string>{"000.txt", "001.txt", "002.txt"}
            : std::vector<std::string>{"000_stand01.txt", "001_walk_1.txt", "002_walk_2.txt"};
    std::filesystem::create_directory(dir.file("out"));
    writeFile(dir.file("out/" + expected[1]), "an older file");
    const ProgramResult r = runProgram({"--no-wait", "--all-frames", "-o", "out", model}, dir.path());
    ASSERT_EQ(0, r.exitStatus) << r.err;
    EXPECT_EQ("", r.out);
    EXPECT_EQ("md2script: 3 scripts written to out\n", r.err);
    ASSERT_EQ(expected, filesIn(dir.file("out")));
    for (int frame = 0; frame < 3; ++frame) {
      ASSERT_EQ(0, runProgram({"--no-wait", model, std::to_string(frame)}, dir.path()).exitStatus);
      EXPECT_EQ(readFile(dir.file("outscript.txt")), readFile(dir.file("out/" + expected[frame])));
    }
    // Without -o the current directory.
    const ProgramResult here = runProgram({"--no-wait", "--all-frames", model}, dir.path());
    EXPECT_EQ(0, here.exitStatus);
    EXPECT_EQ("md2script: 3 scripts written\n", here.err);
    EXPECT_EQ(readFile(dir.file("out/" + expected[2])), readFile(dir.file(expected[2])));
  }
}

// A damaged frame anywhere, a missing model or directory: one line, exit
// 1, and no script written.
TEST(AllFrames, RefusesBeforeWritingAnything) {
  ScopedTempDir dir;
  ModelFixture damaged = threeFrames();
  damaged.frames[2].scale[1] = std::nanf("");
  writeFile(dir.file("damaged.md2"), md2File(damaged));
  writeFile(dir.file("good.md2"), md2File(threeFrames()));
  writeFile(dir.file("notes.obj"), "o");
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const Case cases[] = {
      {{"damaged.md2"}, "md2script: damaged.md2: frame 2: "},
      {{"missing.md2"}, "md2script: missing.md2: "},
      {{"-o", "nowhere", "good.md2"}, "md2script: nowhere: not a directory"},
      {{"notes.obj"}, "md2script: notes.obj: --all-frames reads MD2 and MDX models only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> arguments = {"--no-wait", "--all-frames"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const ProgramResult r = runProgram(arguments, dir.path());
    EXPECT_EQ(1, r.exitStatus);
    EXPECT_EQ(0u, r.err.find(c.message)) << r.err;
    EXPECT_EQ(r.err.size() - 1, r.err.find('\n')) << r.err;
    EXPECT_EQ((std::vector<std::string>{"damaged.md2", "good.md2", "notes.obj"}), filesIn(dir.path()));
  }
}

}  // namespace
