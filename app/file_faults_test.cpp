// File-system faults around each conversion: an output that cannot be
// created, a write cut short, an input that is missing or unreadable. Each
// fails the run with one line on standard error and leaves the older output
// file byte for byte as it was, with no temporary file left behind.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "tests/model_files.h"
#include "tests/test_support.h"

namespace {

// A frame of 120 vertices in one strip: its script (about 6 KB) and its
// compiled MD2 file (about 4 KB) are both well past the 1 KB file-size
// limit below, so that write fails part way.
ModelFixture stripModel() {
  ModelFixture f;
  f.skinWidth = 64;
  f.skinHeight = 64;
  f.skins = {"skin.pcx"};
  FixtureFrame frame;
  frame.name = "strip";
  FixtureCommand strip{false, {}};
  for (int i = 0; i < 120; ++i) {
    frame.vertices.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(i % 2 * 200), 7, 0});
    strip.entries.push_back({static_cast<float>(i) / 128, static_cast<float>(i % 2) / 2, i});
  }
  f.frames = {frame};
  f.commands = {strip};
  return f;
}

std::string stripScript() {
  std::string s = "MetaSkinSize 64 64\nMetaOutput model.md2\nmdlSub a\n{\nglMethod strip\n";
  for (int i = 0; i < 120; ++i) s += std::to_string(i) + " " + std::to_string(i % 2 * 200) + " 7 " + std::to_string(i / 2) + " 0\n";
  return s + "}\n";
}

// Names in `dir`, without the directory.
std::set<std::string> entries(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

TEST(FileFaults, EachFailsTheRunAndKeepsTheOldOutput) {
  struct Conversion {
    const char* input;
    std::string bytes;
    const char* output;
    const char* outputFirstLine;  // standard output once the input has been read
  };
  const ModelFixture model = stripModel();
  const Conversion conversions[] = {
      {"model.txt", stripScript(), "model.md2", "         ID: IDP2\r\n"},
      {"model.md2", md2File(model), "outscript.txt", "Writing script file...\r\n"},
      {"model.mdx", mdxFile(model), "outscript.txt", "Writing script file...\r\n"},
  };
  struct Fault {
    const char* what;
    std::function<void(const std::string& dir, const std::string& input)> apply;
    long fileSizeLimit;
    bool honourPermissions;
    bool inputFails;         // the input is refused, so nothing is printed on standard output
    std::string errorAfter;  // what follows "md2script: <name>: " on standard error
    bool inputStays;
  };
  const Fault faults[] = {
      {"read-only directory", [](const std::string& dir, const std::string&) { chmod(dir.c_str(), 0555); },
       0, true, false, "the directory is not writable, so the file cannot be replaced atomically\n", true},
      {"write cut short by a file-size limit", [](const std::string&, const std::string&) {}, 1024, false,
       false, "File too large\n", true},
      {"unreadable input", [](const std::string&, const std::string& input) { chmod(input.c_str(), 0); }, 0,
       true, true, "Permission denied\n", true},
      {"missing input", [](const std::string&, const std::string& input) { unlink(input.c_str()); }, 0, false,
       true, "no such file, or not a regular file\n", false},
  };
  const std::string oldBytes("older output\0\r\n\x1a kept as it was", 31);
  for (const Conversion& c : conversions) {
    for (const Fault& f : faults) {
      SCOPED_TRACE(std::string(c.input) + ", " + f.what);
      ScopedTempDir top;
      const std::string dir = top.file("run");
      ASSERT_EQ(0, mkdir(dir.c_str(), 0755));
      const std::string input = dir + "/" + c.input;
      writeFile(input, c.bytes);
      writeFile(dir + "/" + c.output, oldBytes);
      f.apply(dir, input);

      const ProgramResult r = runProgram({"--no-wait", c.input}, dir, f.fileSizeLimit, f.honourPermissions);
      if (r.exitStatus == kCannotHonourPermissions) GTEST_SKIP() << "cannot drop root's permission override";
      EXPECT_EQ(1, r.exitStatus);
      const std::string name = f.inputFails ? c.input : std::string("cannot write ") + c.output;
      EXPECT_EQ("md2script: " + name + ": " + f.errorAfter, r.err);
      if (f.inputFails) {
        EXPECT_EQ("", r.out);
      } else {
        EXPECT_EQ(0u, r.out.find(c.outputFirstLine)) << r.out;
      }
      chmod(dir.c_str(), 0755);
      EXPECT_EQ(oldBytes, readFile(dir + "/" + c.output));
      std::set<std::string> expected = {c.output};
      if (f.inputStays) expected.insert(c.input);
      EXPECT_EQ(expected, entries(dir));
    }
  }
}

// A small file system mounted for the test in a mount namespace of its own
// (so nothing shows outside this process and its children), unmounted when
// the object goes.
class FullFileSystem {
 public:
  explicit FullFileSystem(const std::string& dir) : dir_(dir) {
    mkdir(dir.c_str(), 0755);
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return;
    mounted_ = mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") == 0;
  }
  ~FullFileSystem() {
    if (mounted_) umount(dir_.c_str());
  }
  bool mounted() const { return mounted_; }
  // Takes every byte left.
  void fill() const {
    std::FILE* file = std::fopen((dir_ + "/filler").c_str(), "wb");
    const std::string block(4096, 'x');
    while (file && std::fwrite(block.data(), 1, block.size(), file) == block.size() && std::fflush(file) == 0) {
    }
    if (file) std::fclose(file);
  }

 private:
  std::string dir_;
  bool mounted_ = false;
};

// The output's file system is full: the new file is created but its write
// fails part way, with no space left.
TEST(FileFaults, AFullFileSystemKeepsTheOldOutput) {
  const ModelFixture model = stripModel();
  struct Conversion {
    const char* input;  // beside the full file system
    std::string bytes;
    const char* output;  // in the full file system
    const char* outputFirstLine;
  };
  const Conversion conversions[] = {
      {"model.txt", stripScript(), "model.md2", "         ID: IDP2\r\n"},
      {"model.md2", md2File(model), "outscript.txt", "Writing script file...\r\n"},
      {"model.mdx", mdxFile(model), "outscript.txt", "Writing script file...\r\n"},
  };
  const std::string oldBytes("older output\0\r\n\x1a kept as it was", 31);
  for (const Conversion& c : conversions) {
    SCOPED_TRACE(c.input);
    ScopedTempDir top;
    FullFileSystem full(top.file("full"));
    if (!full.mounted()) GTEST_SKIP() << "cannot mount a small file system here";
    // The script names its output in the full directory; the readers write
    // to the current one, the full directory itself.
    std::string input = c.bytes;
    const size_t at = input.find("MetaOutput ");
    if (at != std::string::npos) input.insert(at + 11, "full/");
    writeFile(top.file(c.input), input);
    writeFile(top.file(std::string("full/") + c.output), oldBytes);
    full.fill();
    const bool toScript = std::string(c.output) == "outscript.txt";
    const ProgramResult r = toScript ? runProgram({"--no-wait", std::string("../") + c.input}, top.file("full"))
                                     : runProgram({"--no-wait", c.input}, top.path());
    EXPECT_EQ(1, r.exitStatus);
    EXPECT_EQ(0u, r.out.find(c.outputFirstLine)) << r.out;
    const std::string shownName = toScript ? c.output : std::string("full/") + c.output;
    EXPECT_EQ("md2script: cannot write " + shownName + ": No space left on device\n", r.err);
    EXPECT_EQ(oldBytes, readFile(top.file(std::string("full/") + c.output)));
    EXPECT_EQ((std::set<std::string>{c.output, "filler"}), entries(top.file("full")));
  }
}

// The same without any privilege to drop: a file system that takes no new
// files from anyone, root included.
TEST(FileFaults, AnOutputWhereNoFileCanBeCreated) {
  ScopedTempDir dir;
  writeFile(dir.file("model.txt"), "MetaSkinSize 8 8\nMetaOutput /proc/md2script.md2\nmdlSub a\n{\nglMethod fan\n"
                                   "0 0 0 0 0\n1 0 0 0 0\n0 1 0 0 0\n}\n");
  const ProgramResult r = runProgram({"--no-wait", "--output-anywhere", "model.txt"}, dir.path());
  EXPECT_EQ(1, r.exitStatus);
  EXPECT_EQ(0u, r.out.find("         ID: IDP2\r\n"));
  EXPECT_EQ(0u, r.err.find("md2script: cannot write /proc/md2script.md2: ")) << r.err;
  EXPECT_EQ('\n', r.err.back());
  EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n'));
}

}  // namespace
