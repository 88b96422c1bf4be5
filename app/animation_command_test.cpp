// Frames out as scripts: the names they get, and --all-frames through the
// built program.
#include "app/animation_command.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "formats/md2_layout.h"
#include "formats/readers.h"
#include "model/gl_commands.h"
#include "platform/status.h"
#include "tests/model_files.h"
#include "tests/test_support.h"

namespace {

// The warning of --all-frames of threeFrames(), whose grids are wider than
// their positions.
std::string looseGrids(const std::string& model) {
  return "md2script: " + model + ": " + std::string("3 of 3 frames are stored on grids wider than their positions; compiled back on a tight box the positions move by up to 0.14 of a step; --exact keeps the grid\n");
}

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
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(AnimationCommands, MisusedOptionsAreUsageErrors) {
  ScopedTempDir dir;
  writeFile(dir.file("m.md2"), md2File(threeFrames()));
  writeFile(dir.file("a.txt"), "MetaSkinSize 8 8\n");
  const std::vector<std::string> cases[] = {
      {"--all-frames", "m.md2", "1"},
      {"--all-frames", "--report", "m.md2"},
      {"--all-frames", "--into", "m.md2", "a.txt"},
      {"--into", "m.md2", "a.txt", "1", "2"},
      {"--into", "m.md2", "a.txt", "1", "b.txt"},
      {"--into", "m.md2", "a.txt", "1", "-o", "x.md2"},
      {"--into", "m.md2", "a.txt", "1", "--shared-box"},
      {"--report", "m.md2"},
      {"--shared-box", "m.md2", "1"},
  };
  const std::string model = readFile(dir.file("m.md2"));
  for (const std::vector<std::string>& arguments : cases) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    std::vector<std::string> all = {"--no-wait"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    const ProgramResult r = runProgram(all, dir.path());
    EXPECT_EQ(2, r.exitStatus);
    EXPECT_EQ("", r.out);
    EXPECT_NE(std::string::npos, r.err.find("usage: md2script")) << r.err;
    EXPECT_EQ((std::vector<std::string>{"a.txt", "m.md2"}), filesIn(dir.path()));
    EXPECT_EQ(model, readFile(dir.file("m.md2")));
  }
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
    const ProgramResult r = runProgram({"--no-wait", "--all-frames", "--force", "-o", "out", model}, dir.path());
    ASSERT_EQ(0, r.exitStatus) << r.err;
    EXPECT_EQ("", r.out);
    EXPECT_EQ(systemLines("md2script: 3 scripts written to out\n" + looseGrids(model)), r.err);
    ASSERT_EQ(expected, filesIn(dir.file("out")));
    for (int frame = 0; frame < 3; ++frame) {
      ASSERT_EQ(0, runProgram({"--no-wait", model, std::to_string(frame)}, dir.path()).exitStatus);
      EXPECT_EQ(readFile(dir.file("outscript.txt")), readFile(dir.file("out/" + expected[frame])));
    }
    // Without -o the current directory.
    const ProgramResult here = runProgram({"--no-wait", "--all-frames", model}, dir.path());
    EXPECT_EQ(0, here.exitStatus);
    EXPECT_EQ(systemLines("md2script: 3 scripts written\n" + looseGrids(model)), here.err);
    EXPECT_EQ(readFile(dir.file("out/" + expected[2])), readFile(dir.file(expected[2])));
  }
}

// Every script's name is checked before the first is written: a folder that
// holds any of them already, or anything that could not be replaced, stops
// the run with nothing written; a missing folder is made.
TEST(AllFrames, ChecksEveryScriptBeforeTheFirst) {
  struct Case {
    const char* what;
    std::vector<std::string> before;  // made in out/ first: files, or folders when they end in '/'
    bool force;
    std::string err;  // the whole of standard error; empty: the three scripts are written
  };
  const std::string tail = "; write them into another folder with -o FOLDER, or replace them with --force\n";
  const Case cases[] = {
      {"one script there already", {"001_walk_1.txt"}, false,
       "md2script: 1 of the 3 files to write already exists (out/001_walk_1.txt), and would be replaced" + tail},
      {"two scripts there already", {"002_walk_2.txt", "000_stand01.txt"}, false,
       "md2script: 2 of the 3 files to write already exist (the first out/000_stand01.txt), and would be replaced" +
           tail},
      {"a model in the way of the last script", {"002_walk_2.txt="}, false,
       "md2script: cannot write out/002_walk_2.txt: it holds 3 frames and the new file 1 frame, so 2 frames would "
       "be lost; write another file with -o NAME or a MetaOutput line, or replace it with --force\n"},
      {"a folder in the way, with --force", {"002_walk_2.txt/"}, true,
       "md2script: cannot write out/002_walk_2.txt: it is not a regular file\n"},
      {"other files only", {"notes.txt", "003_x.txt"}, false, ""},
      {"scripts replaced with --force", {"000_stand01.txt", "001_walk_1.txt"}, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    const std::string model = md2File(threeFrames());
    writeFile(dir.file("m.md2"), model);
    std::filesystem::create_directory(dir.file("out"));
    for (const std::string& name : c.before) {
      if (name.back() == '/') {
        std::filesystem::create_directory(dir.file("out/" + name));
      } else if (name.back() == '=') {
        writeFile(dir.file("out/" + name.substr(0, name.size() - 1)), model);
      } else {
        writeFile(dir.file("out/" + name), "edited by hand");
      }
    }
    const std::vector<std::string> before = filesIn(dir.file("out"));
    std::vector<std::string> args = {"--no-wait", "--all-frames", "-o", "out", "m.md2"};
    if (c.force) args.push_back("--force");
    const ProgramResult r = runProgram(args, dir.path());
    if (c.err.empty()) {
      EXPECT_EQ(0, r.exitStatus);
      EXPECT_EQ(systemLines("md2script: 3 scripts written to out\n" + looseGrids("m.md2")), r.err);
      for (const char* name : {"000_stand01.txt", "001_walk_1.txt", "002_walk_2.txt"}) {
        EXPECT_EQ(0u, readFile(dir.file(std::string("out/") + name)).find("//\r\n// Converted")) << name;
      }
    } else {
      EXPECT_EQ(1, r.exitStatus);
      EXPECT_EQ(systemLines(c.err), r.err);
      EXPECT_EQ(before, filesIn(dir.file("out")));
      for (const std::string& name : c.before) {
        if (name.back() != '/' && name.back() != '=') {
          EXPECT_EQ("edited by hand", readFile(dir.file("out/" + name)));
        }
      }
    }
  }
  // A folder that is not there is made, with the folders above it.
  ScopedTempDir dir;
  writeFile(dir.file("m.md2"), md2File(threeFrames()));
  const ProgramResult r = runProgram({"--no-wait", "--all-frames", "-o", "new/deeper", "m.md2"}, dir.path());
  EXPECT_EQ(0, r.exitStatus);
  EXPECT_EQ(systemLines("md2script: 3 scripts written to new/deeper\n" + looseGrids("m.md2")), r.err);
  EXPECT_EQ((std::vector<std::string>{"000_stand01.txt", "001_walk_1.txt", "002_walk_2.txt"}),
            filesIn(dir.file("new/deeper")));
}

// A damaged frame anywhere, a missing model or directory: one line, exit
// 1, and no script written.
TEST(AllFrames, RefusesBeforeWritingAnything) {
  ScopedTempDir dir;
  ModelFixture damaged = threeFrames();
  damaged.frames[2].scale[1] = std::nanf("");
  writeFile(dir.file("damaged.md2"), md2File(damaged));
  writeFile(dir.file("good.md2"), md2File(threeFrames()));
  writeFile(dir.file("notes.ply"), "o");
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const Case cases[] = {
      {{"damaged.md2"}, "md2script: damaged.md2: frame 2 "},
      {{"missing.md2"}, "md2script: missing.md2: "},
      {{"-o", "notes.ply", "good.md2"}, "md2script: notes.ply: not a directory"},
      {{"notes.ply"}, "md2script: notes.ply: --all-frames reads MD2, MDX, glTF and OBJ models only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> arguments = {"--no-wait", "--all-frames"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const ProgramResult r = runProgram(arguments, dir.path());
    EXPECT_EQ(1, r.exitStatus);
    EXPECT_EQ(0u, r.err.find(systemLines(c.message))) << r.err;
    EXPECT_EQ(r.err.size() - 1, r.err.find('\n')) << r.err;
    EXPECT_EQ((std::vector<std::string>{"damaged.md2", "good.md2", "notes.ply"}), filesIn(dir.path()));
  }
}

}  // namespace

namespace {


const unsigned char* bytesOf(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

int32_t frameCountOf(const std::string& md2) { return ByteReader(bytesOf(md2), md2.size()).i32(40); }

// Frame `f` of an MD2 file in memory, with the scale it was quantised on.
Model frameOf(const std::string& md2, int32_t f, float scale[3] = nullptr) {
  Model m;
  EXPECT_EQ(kOk, readMd2FrameBytes(bytesOf(md2), md2.size(), f, m).status);
  const ByteReader r(bytesOf(md2), md2.size());
  const size_t record = static_cast<size_t>(r.i32(56)) + static_cast<size_t>(f) * static_cast<size_t>(r.i32(16));
  for (int a = 0; a < 3 && scale; ++a) scale[a] = r.f32(record + 4 * static_cast<size_t>(a));
  return m;
}

struct Corner {
  double u, v;
  float position[3];
};

// The corners of a frame's GL list in order, with their command's count
// word in front of each command: what a script of the frame shows.
std::vector<std::pair<int32_t, std::vector<Corner>>> cornersOf(const Model& m) {
  std::vector<std::pair<int32_t, std::vector<Corner>>> commands;
  GlCommandWalker walk(m.glCmds);
  for (GlCommand c; walk.next(c);) {
    commands.push_back({c.count, {}});
    for (size_t k = 0; k < c.corners; ++k) {
      const ModelVertex& p = m.frames[0].vertices.at(static_cast<size_t>(c.vertex(k)));
      commands.back().second.push_back({std::nearbyint(static_cast<double>(m.skinWidth) * c.s(k)),
                                        std::nearbyint(static_cast<double>(m.skinHeight) * c.t(k)), {p.x, p.y, p.z}});
    }
  }
  return commands;
}

// Same name, skin, commands and pixels; every position within half a step
// of `scale` plus what the script's five decimals cut off.
void expectSameFrame(const Model& original, const Model& back, const float scale[3]) {
  EXPECT_EQ(original.frames[0].name, back.frames[0].name);
  EXPECT_EQ(original.skinWidth, back.skinWidth);
  EXPECT_EQ(original.skinHeight, back.skinHeight);
  const auto a = cornersOf(original), b = cornersOf(back);
  ASSERT_EQ(a.size(), b.size());
  size_t bad = 0;
  for (size_t c = 0; c < a.size(); ++c) {
    ASSERT_EQ(a[c].first, b[c].first) << "command " << c;
    for (size_t e = 0; e < a[c].second.size(); ++e) {
      const Corner &x = a[c].second[e], &y = b[c].second[e];
      bool same = x.u == y.u && x.v == y.v;
      for (int k = 0; k < 3; ++k) {
        const double p = x.position[k];
        const double cut = std::fabs(p) < 1e-4 ? 1e-4 : 5e-6 + std::fabs(p) * 1e-6;
        same = same && std::fabs(double{y.position[k]} - p) <= double{scale[k]} / 2 * (1 + 1e-6) + cut;
      }
      if (!same && ++bad <= 5) ADD_FAILURE() << "command " << c << " corner " << e << " differs";
    }
  }
  EXPECT_EQ(0u, bad);
}

std::vector<std::string> scriptsIn(const std::string& dir) {
  std::vector<std::string> names = filesIn(dir);
  names.erase(std::remove_if(names.begin(), names.end(),
                             [](const std::string& n) { return n.size() < 4 || n.substr(n.size() - 4) != ".txt"; }),
              names.end());
  return names;
}

// Every frame of the real models out as scripts and back in one compile.
TEST(AnimatedCompile, RoundTripsEveryFrameOfTheRealModels) {
  const std::vector<std::string> names = realModels();
  if (names.empty()) GTEST_SKIP() << "no MD2 files in " << kRealModelsDir << " (install assimp-testmodels)";
  for (const std::string& name : names) {
    const std::string path = realModelPath(name);
    SCOPED_TRACE(name);
    const std::string original = readFile(path);
    ScopedTempDir dir;
    ASSERT_EQ(0, runProgram({"--no-wait", "--all-frames", path}, dir.path()).exitStatus);
    std::vector<std::string> arguments = {"--no-wait", "-o", "back.md2"};
    const std::vector<std::string> scripts = scriptsIn(dir.path());
    ASSERT_EQ(198u, scripts.size());
    arguments.insert(arguments.end(), scripts.begin(), scripts.end());
    const ProgramResult r = runProgram(arguments, dir.path());
    ASSERT_EQ(0, r.exitStatus) << r.err;
    EXPECT_EQ(0u, r.out.find("         ID: IDP2\r\n"));
    EXPECT_EQ(std::string::npos, r.out.find("IDP2", 14));  // one header report
    EXPECT_NE(std::string::npos, r.out.find("  numFrames: 198\r\n"));
    const std::string back = readFile(dir.file("back.md2"));
    ASSERT_EQ(198, frameCountOf(back));
    for (int32_t f = 0; f < 198; ++f) {
      SCOPED_TRACE("frame " + std::to_string(f));
      float scale[3];
      const Model b = frameOf(back, f, scale);
      expectSameFrame(frameOf(original, f), b, scale);
    }
  }
}

std::string fan(float z, int u = 8) {
  return "glMethod fan\n0 0 " + std::to_string(z) + " 0 0\n1 0 0 " + std::to_string(u) + " 0\n0 1 0 0 8\n";
}
std::string pose(const std::string& name, const std::string& body, const std::string& meta = "") {
  return "MetaSkinSize 8 8\n" + meta + "MetaFrameName " + name + "\nmdlSub a\n{\n" + body + "}\n";
}

// With one script, --report and --shared-box take the animated path and
// write the bytes a plain compile writes.
TEST(AnimatedCompile, OneScriptGivesTheBytesOfAPlainCompile) {
  ScopedTempDir dir;
  writeFile(dir.file("a.txt"), readFile(std::string(MD2SCRIPT_SOURCE_DIR) + "/examples/cart.txt"));
  const ProgramResult plain = runProgram({"--no-wait", "-o", "plain.md2", "a.txt"}, dir.path());
  ASSERT_EQ(0, plain.exitStatus) << plain.err;
  for (const char* option : {"--report", "--shared-box"}) {
    SCOPED_TRACE(option);
    const ProgramResult r = runProgram({"--no-wait", option, "-o", "new.md2", "a.txt"}, dir.path());
    ASSERT_EQ(0, r.exitStatus) << r.err;
    EXPECT_EQ(plain.out, r.out);
    EXPECT_EQ(readFile(dir.file("plain.md2")), readFile(dir.file("new.md2")));
  }
}

// Texture points past the st field's range are clamped by the writer, and
// every compile that writes them says so: one script, one script through
// the pose assembly (--report), and several scripts.
TEST(AnimatedCompile, EveryCompileWarnsOfClampedTexturePoints) {
  ScopedTempDir dir;
  const std::string body = "glMethod fan\n0 0 0 32767.4 -32768\n1 0 0 32767.5 0\n0 1 0 0 -40000\n";
  writeFile(dir.file("a.txt"), pose("a", body));
  writeFile(dir.file("b.txt"), pose("b", "{\nmxOffset 0 0 1\n" + body + "}\n"));
  const std::string warning =
      "md2script: w.md2: 2 texture points lie outside the MD2 range of -32768 to 32767 pixels; they are clamped "
      "to it\n";
  const std::vector<std::vector<std::string>> runs = {
      {"a.txt"}, {"--report", "a.txt"}, {"a.txt", "b.txt"}, {"--shared-box", "a.txt", "b.txt"}};
  for (const std::vector<std::string>& inputs : runs) {
    SCOPED_TRACE(inputs.size() > 1 ? inputs[0] + " " + inputs[1] : inputs[0]);
    std::vector<std::string> arguments = {"--no-wait", "--force", "-o", "w.md2"};
    arguments.insert(arguments.end(), inputs.begin(), inputs.end());
    const ProgramResult r = runProgram(arguments, dir.path());
    ASSERT_EQ(0, r.exitStatus) << r.err;
    EXPECT_EQ(0u, r.err.find(systemLines(warning))) << r.err;
    EXPECT_EQ(r.err.find(systemLines(warning)), r.err.rfind(systemLines(warning))) << r.err;
  }
}

std::pair<size_t, size_t> recordOf(const std::string& md2, int32_t f);

// A frame name fills the 16-byte field or ends with a zero byte in it; a
// longer name is cut to its first 16 bytes, with one warning naming the
// script, by every compile that writes an MD2 file.
TEST(AnimatedCompile, CutsLongFrameNamesWithOneWarningEach) {
  ScopedTempDir dir;
  const std::string sixteen = "abcdefghijklmnop";
  struct Case {
    std::string name;
    bool cut;
  };
  const Case cases[] = {{"a", false}, {sixteen.substr(0, 15), false}, {sixteen, false}, {sixteen + "q", true},
                        {sixteen + std::string(200, 'z'), true}};
  std::vector<std::string> scripts;
  for (size_t i = 0; i < std::size(cases); ++i) {
    scripts.push_back("s" + std::to_string(i) + ".txt");
    writeFile(dir.file(scripts.back()), pose(cases[i].name, fan(static_cast<float>(i))));
  }
  const auto warningFor = [](const std::string& script) {
    return "md2script: " + script + ": the frame name is longer than 16 bytes, the most an MD2 frame holds; it " +
           "is stored as \"abcdefghijklmnop\"\n";
  };
  const auto expectNameField = [&](const std::string& md2, int32_t f, const Case& c) {
    const std::string field = md2.substr(recordOf(md2, f).first + 24, 16);
    const std::string stored = c.name.substr(0, 16);
    EXPECT_EQ(stored, field.substr(0, stored.size()));
    EXPECT_EQ(std::string(16 - stored.size(), '\0'), field.substr(stored.size()));
  };
  // Several scripts: one line per script whose name is cut, none for the rest.
  std::vector<std::string> arguments = {"--no-wait", "-o", "all.md2"};
  arguments.insert(arguments.end(), scripts.begin(), scripts.end());
  ProgramResult r = runProgram(arguments, dir.path());
  ASSERT_EQ(0, r.exitStatus) << r.err;
  EXPECT_EQ(systemLines(warningFor("s3.txt") + warningFor("s4.txt")), r.err);
  const std::string all = readFile(dir.file("all.md2"));
  for (size_t i = 0; i < std::size(cases); ++i) expectNameField(all, static_cast<int32_t>(i), cases[i]);
  // One script, on the plain path and on the pose assembly's.
  for (size_t i = 0; i < std::size(cases); ++i) {
    for (const bool report : {false, true}) {
      SCOPED_TRACE(scripts[i] + (report ? " --report" : ""));
      std::vector<std::string> one = {"--no-wait", "--force", "-o", "one.md2", scripts[i]};
      if (report) one.insert(one.begin() + 1, "--report");
      r = runProgram(one, dir.path());
      ASSERT_EQ(0, r.exitStatus) << r.err;
      const size_t at = r.err.find(systemLines(warningFor(scripts[i])));
      EXPECT_EQ(cases[i].cut, at != std::string::npos) << r.err;
      if (cases[i].cut) {
        EXPECT_EQ(at, r.err.rfind(systemLines(warningFor(scripts[i])))) << r.err;
      }
      expectNameField(readFile(dir.file("one.md2")), 0, cases[i]);
    }
  }
}

TEST(AnimatedCompile, WritesOneFramePerScriptInTheOrderGiven) {
  ScopedTempDir dir;
  writeFile(dir.file("a.txt"), pose("up", fan(1), "MetaOutput named.md2\n"));
  writeFile(dir.file("b.txt"), pose("down", fan(-1)));
  writeFile(dir.file("c.txt"), pose("flat", fan(0)));
  ProgramResult r = runProgram({"--no-wait", "c.txt", "a.txt", "b.txt"}, dir.path());
  ASSERT_EQ(0, r.exitStatus) << r.err;
  EXPECT_EQ("", r.err);
  EXPECT_TRUE(std::filesystem::exists(dir.file("tris.md2")));  // the first script names none
  const std::string file = readFile(dir.file("tris.md2"));
  ASSERT_EQ(3, frameCountOf(file));
  const char* names[] = {"flat", "up", "down"};
  const float z[] = {0, 1, -1};
  for (int32_t f = 0; f < 3; ++f) {
    float scale[3];
    const Model m = frameOf(file, f, scale);
    EXPECT_EQ(names[f], *m.frames[0].name);
    EXPECT_NEAR(z[f], m.frames[0].vertices[0].z, scale[2] / 2 + 1e-6);
  }
  // The first script's MetaOutput names the file.
  r = runProgram({"--no-wait", "a.txt", "b.txt"}, dir.path());
  ASSERT_EQ(0, r.exitStatus) << r.err;
  EXPECT_EQ(2, frameCountOf(readFile(dir.file("named.md2"))));
}

TEST(AnimatedCompile, RefusesScriptsThatDisagreeWithoutTouchingAFile) {
  ScopedTempDir dir;
  writeFile(dir.file("a.txt"), pose("one", fan(1) + fan(2)));
  writeFile(dir.file("strip.txt"), pose("two", fan(1) + "glMethod strip\n0 0 0 0 0\n1 0 0 8 0\n0 1 0 0 8\n"));
  writeFile(dir.file("pixels.txt"), pose("two", fan(1) + fan(2, 7)));
  writeFile(dir.file("broken.txt"), pose("two", fan(1) + "mxOffset 1 2\n"));
  writeFile(dir.file("skin.txt"), "MetaSkinSize 8 4\nmdlSub a\n{\n" + fan(1) + fan(2) + "}\n");
  writeFile(dir.file("tris.md2"), "an older file");
  struct Case {
    const char* second;
    std::string message;
  };
  const Case cases[] = {
      {"strip.txt", "md2script: strip.txt line 9: strip of 3 corners where a.txt has a fan of 3 corners\n"},
      {"pixels.txt", "md2script: pixels.txt line 11: corner 2 of fan of 3 corners at skin pixels 7 0 where a.txt "
                     "has 8 0\n"},
      {"broken.txt", "md2script: broken.txt: LINE 9, \"mxOffset 1 2\": Expected X Y Z\n"},
      {"skin.txt", "md2script: skin.txt line 1: skin size 8 x 4 where a.txt has 8 x 8\n"},
      {"missing.txt", "md2script: missing.txt: no such file, or not a regular file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second);
    const ProgramResult r = runProgram({"--no-wait", "a.txt", c.second}, dir.path());
    EXPECT_EQ(1, r.exitStatus);
    EXPECT_EQ("", r.out);
    EXPECT_EQ(systemLines(c.message), r.err);
    EXPECT_EQ("an older file", readFile(dir.file("tris.md2")));
  }
}

#ifndef _WIN32
// (A Windows command line holds at most 32,767 characters: so many
// arguments never reach a program there.)
TEST(AnimatedCompile, RefusesMoreFramesThanAModelHolds) {
  ScopedTempDir dir;
  writeFile(dir.file("a.txt"), pose("one", fan(1)));
  std::vector<std::string> arguments = {"--no-wait"};
  arguments.insert(arguments.end(), 65536, "a.txt");
  const ProgramResult r = runProgram(arguments, dir.path());
  EXPECT_EQ(1, r.exitStatus);
  EXPECT_EQ(systemLines("md2script: 65536 scripts: a model holds at most 65535 frames\n"), r.err);
  EXPECT_FALSE(std::filesystem::exists(dir.file("tris.md2")));
}
#endif

// Per frame one line with each axis's error in units and steps (at most
// half a step) and the normals' largest angle; with --shared-box also what
// the frame's own box would have given.
TEST(AnimatedCompile, ReportsEachFramesFidelity) {
  ScopedTempDir dir;
  writeFile(dir.file("a.txt"), pose("small", "glMethod fan\n0 0 0 0 0\n0.3 0 0 8 0\n0 0.7 0.1 0 8\n"));
  writeFile(dir.file("b.txt"), pose("large", "glMethod fan\n0 0 0 0 0\n30 0 0 8 0\n0 70 10 0 8\n"));
  for (const bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "shared box" : "own boxes");
    std::vector<std::string> arguments = {"--no-wait", "--report", "a.txt", "b.txt"};
    if (shared) arguments.push_back("--shared-box");
    const ProgramResult r = runProgram(arguments, dir.path());
    ASSERT_EQ(0, r.exitStatus) << r.err;
    const std::vector<std::string> lines = [&] {
      std::vector<std::string> out;
      for (size_t at = 0, end; (end = r.err.find('\n', at)) != std::string::npos; at = end + 1) {
        out.push_back(r.err.substr(at, end - at));
      }
      return out;
    }();
    ASSERT_EQ(2u, lines.size()) << r.err;
    EXPECT_EQ(0u, lines[0].find("md2script: frame 0 small: largest error x ")) << lines[0];
    EXPECT_EQ(0u, lines[1].find("md2script: frame 1 large: largest error x ")) << lines[1];
    for (const std::string& line : lines) {
      EXPECT_EQ(shared, line.find("own box") != std::string::npos) << line;
      EXPECT_NE(std::string::npos, line.find("; normals within ")) << line;
      // Steps never above a half.
      for (size_t at = line.find(" steps"); at != std::string::npos; at = line.find(" steps", at + 1)) {
        const double steps = std::stod(line.substr(line.rfind('(', at) + 1));
        EXPECT_LE(steps, 0.5) << line;
      }
    }
    // The small frame on the large one's box: its error grows.
    const double ownX = std::stod(lines[0].substr(lines[0].find("error x ") + 8));
    if (shared) {
      EXPECT_GT(ownX, 0.01) << lines[0];
    } else {
      EXPECT_LT(ownX, 0.001) << lines[0];
    }
  }
}

}  // namespace

namespace {

// The byte range of frame `f`'s record.
std::pair<size_t, size_t> recordOf(const std::string& md2, int32_t f) {
  const ByteReader r(bytesOf(md2), md2.size());
  const size_t frameSize = static_cast<size_t>(r.i32(16));
  return {static_cast<size_t>(r.i32(56)) + static_cast<size_t>(f) * frameSize, frameSize};
}

// Every byte outside frame `f`'s record is the same.
void expectOnlyFrameChanged(const std::string& before, const std::string& after, int32_t f) {
  ASSERT_EQ(before.size(), after.size());
  const auto [start, size] = recordOf(before, f);
  EXPECT_EQ(before.substr(0, start), after.substr(0, start));
  EXPECT_EQ(before.substr(start + size), after.substr(start + size));
}

TEST(Into, AnUnchangedScriptKeepsEveryOtherByteOfARealModel) {
  const std::string path = realModelPath("faerie.md2");
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no " << path << " (install assimp-testmodels)";
  ScopedTempDir dir;
  const std::string original = readFile(path);
  writeFile(dir.file("faerie.md2"), original);
  ASSERT_EQ(0, runProgram({"--no-wait", "faerie.md2", "61"}, dir.path()).exitStatus);
  const ProgramResult r = runProgram({"--no-wait", "--into", "faerie.md2", "outscript.txt", "61"}, dir.path());
  ASSERT_EQ(0, r.exitStatus) << r.err;
  EXPECT_EQ(systemLines("md2script: frame 61 of faerie.md2 replaced\n"), r.err);
  const std::string after = readFile(dir.file("faerie.md2"));
  expectOnlyFrameChanged(original, after, 61);
  float scale[3];
  const Model back = frameOf(after, 61, scale);
  expectSameFrame(frameOf(original, 61), back, scale);
}

// Three frames; a strip after the fan names vertex 0 once more.
ModelFixture threeFramesTwoCommands() {
  ModelFixture f = threeFrames();
  f.commands.push_back({false, {{0.5f, 0.25f, 0}, {0, 0.5f, 2}, {0.25f, 1, 1}}});
  return f;
}

// Moves every corner of vertex 0 (its text "12.50000 -3.25000") by `x`.
std::string movedVertex0(std::string script, const std::string& x, bool everyCorner = true) {
  const std::string from = "     12.50000    -3.25000";
  for (size_t at = script.find(from); at != std::string::npos; at = everyCorner ? script.find(from, at) : std::string::npos) {
    script.replace(at, 13, "     " + x);
  }
  return script;
}

// The user's way: every frame out, one pose edited, all back in one
// compile; only that frame's record differs from the unedited compile.
TEST(AnimatedCompile, AnEditedPoseChangesItsFrameOnly) {
  ScopedTempDir dir;
  writeFile(dir.file("m.md2"), md2File(threeFramesTwoCommands()));
  ASSERT_EQ(0, runProgram({"--no-wait", "--all-frames", "m.md2"}, dir.path()).exitStatus);
  const std::vector<std::string> scripts = {"000_stand01.txt", "001_walk_1.txt", "002_walk_2.txt"};
  std::vector<std::string> arguments = {"--no-wait", "-o", "before.md2"};
  arguments.insert(arguments.end(), scripts.begin(), scripts.end());
  ASSERT_EQ(0, runProgram(arguments, dir.path()).exitStatus);
  writeFile(dir.file(scripts[1]), movedVertex0(readFile(dir.file(scripts[1])), "40.00000"));
  arguments[2] = "after.md2";
  const ProgramResult r = runProgram(arguments, dir.path());
  ASSERT_EQ(0, r.exitStatus) << r.err;
  // Every corner of the vertex moved alike: it stays one vertex, silently.
  EXPECT_EQ("", r.err);
  const std::string before = readFile(dir.file("before.md2")), after = readFile(dir.file("after.md2"));
  expectOnlyFrameChanged(before, after, 1);
  EXPECT_NE(before, after);
  float scale[3];
  const Model edited = frameOf(after, 1, scale);
  EXPECT_NEAR(40.0, edited.frames[0].vertices[0].x, scale[0] / 2 + 1e-5);
}

// A corner moved in one pose but not the other corners of its vertex: the
// vertex splits, once, with one line naming the corners and one count.
TEST(AnimatedCompile, SaysWhereAVertexSplitsAndCountsTheSplits) {
  const std::vector<std::string> scripts = {"000_stand01.txt", "001_walk_1.txt", "002_walk_2.txt"};
  const std::string count = "md2script: 1 vertex split: the model has 4 vertices where 000_stand01.txt alone has 3\n";
  struct Case {
    std::vector<size_t> torn;  // the scripts whose first corner of vertex 0 moves
    std::string err;
  };
  const Case cases[] = {
      {{1},
       "md2script: 001_walk_1.txt line 17: the corner no longer meets the corner of line 12 as in 000_stand01.txt, "
       "so vertex 0 splits in two\n" + count},
      {{2},
       "md2script: 002_walk_2.txt line 17: the corner no longer meets the corner of line 12 as in 000_stand01.txt "
       "and 001_walk_1.txt, so vertex 0 splits in two\n" + count},
      // Split by the second script, the vertex stays split in the third: no second line.
      {{1, 2},
       "md2script: 001_walk_1.txt line 17: the corner no longer meets the corner of line 12 as in 000_stand01.txt, "
       "so vertex 0 splits in two\n" + count},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    ScopedTempDir dir;
    writeFile(dir.file("m.md2"), md2File(threeFramesTwoCommands()));
    ASSERT_EQ(0, runProgram({"--no-wait", "--all-frames", "m.md2"}, dir.path()).exitStatus);
    for (size_t t : c.torn) writeFile(dir.file(scripts[t]), movedVertex0(readFile(dir.file(scripts[t])), "40.00000", false));
    std::vector<std::string> arguments = {"--no-wait", "-o", "out.md2"};
    arguments.insert(arguments.end(), scripts.begin(), scripts.end());
    const ProgramResult r = runProgram(arguments, dir.path());
    ASSERT_EQ(0, r.exitStatus) << r.err;
    EXPECT_EQ(systemLines(c.err), r.err);
    const std::string out = readFile(dir.file("out.md2"));
    EXPECT_EQ(4, ByteReader(bytesOf(out), out.size()).i32(24));  // numVertices
  }
  // Split in three: two corners of one vertex moved apart from the first and from each other.
  ScopedTempDir dir;
  writeFile(dir.file("a.txt"), pose("one", "glMethod fan\n0 0 0 0 0\n1 0 0 8 0\n0 1 0 0 8\n"
                                           "glMethod fan\n0 0 0 0 0\n0 1 0 0 8\n0 0 1 8 8\n"
                                           "glMethod fan\n0 0 0 0 0\n0 0 1 8 8\n1 0 0 8 0\n"));
  writeFile(dir.file("b.txt"), pose("two", "glMethod fan\n0 0 0 0 0\n1 0 0 8 0\n0 1 0 0 8\n"
                                           "glMethod fan\n0 0 2 0 0\n0 1 0 0 8\n0 0 1 8 8\n"
                                           "glMethod fan\n0 0 3 0 0\n0 0 1 8 8\n1 0 0 8 0\n"));
  const ProgramResult r = runProgram({"--no-wait", "a.txt", "b.txt"}, dir.path());
  ASSERT_EQ(0, r.exitStatus) << r.err;
  // Line 6 holds the vertex's first corner, line 10 the first that moves away.
  EXPECT_EQ(systemLines("md2script: b.txt line 10: the corner no longer meets the corner of line 6 as in a.txt, so vertex 0 "
            "splits in three\n"
                "md2script: 1 vertex split: the model has 6 vertices where a.txt alone has 4\n"),
            r.err);
}

TEST(Into, ReplacesOnlyTheFrameNamedByNumberOrName) {
  for (const char* frame : {"1", "walk:1"}) {
    SCOPED_TRACE(frame);
    ScopedTempDir dir;
    const std::string before = md2File(threeFramesTwoCommands());
    writeFile(dir.file("m.md2"), before);
    ASSERT_EQ(0, runProgram({"--no-wait", "m.md2", "1"}, dir.path()).exitStatus);
    writeFile(dir.file("edit.txt"), movedVertex0(readFile(dir.file("outscript.txt")), "40.00000"));
    const ProgramResult r = runProgram({"--no-wait", "--report", "--into", "m.md2", "edit.txt", frame}, dir.path());
    ASSERT_EQ(0, r.exitStatus) << r.err;
    // The report of the one frame written, then what was done.
    EXPECT_EQ(0u, r.err.find("md2script: frame 1 walk:1: largest error x ")) << r.err;
    EXPECT_NE(std::string::npos, r.err.find(systemLines(" degrees\nmd2script: frame 1 of m.md2 replaced\n"))) << r.err;
    const std::string after = readFile(dir.file("m.md2"));
    expectOnlyFrameChanged(before, after, 1);
    float scale[3];
    const Model m = frameOf(after, 1, scale);
    EXPECT_EQ("walk:1", *m.frames[0].name);
    EXPECT_NEAR(40.0, m.frames[0].vertices[0].x, scale[0] / 2 + 1e-5);
    EXPECT_NEAR(1.0, m.frames[0].vertices[1].x, scale[0] / 2 + 1e-5);
    EXPECT_NEAR(5 + 255.0, m.frames[0].vertices[2].z, scale[2] / 2 + 1e-5);
  }
}

// Without FRAME the script's MetaFrameName chooses the frame; a FRAME of
// another name is replaced as given, with one warning.
TEST(Into, TakesTheFrameTheScriptNamesAndWarnsOfAnother) {
  ModelFixture twice = threeFramesTwoCommands();
  twice.frames[2].name = "walk:1";
  struct Case {
    std::string nameLine;  // the script's MetaFrameName line, "" for none
    std::vector<std::string> frame;
    bool twice;  // frame 2 has frame 1's name
    int exitStatus;
    int replaced;  // the frame that changes, -1 for none
    std::string err;
  };
  const std::string usage = "usage: md2script [options] --into MODEL.md2 SCRIPT.txt [FRAME]\n";
  const Case cases[] = {
      {"MetaFrameName walk:1", {}, false, 0, 1,
       "md2script: frame 1 of m.md2 replaced (\"walk:1\", the script's MetaFrameName)\n"},
      {"MetaFrameName walk:1", {"walk:1"}, false, 0, 1, "md2script: frame 1 of m.md2 replaced\n"},
      {"MetaFrameName walk:1", {}, true, 1, -1,
       "md2script: m.md2: 2 frames are named \"walk:1\", the MetaFrameName of edit.txt (1, 2); give FRAME to "
       "choose one\n"},
      {"MetaFrameName walk:1", {"2"}, false, 0, 2,
       "md2script: edit.txt names frame \"walk:1\" (MetaFrameName), not frame 2 \"walk/2\" of m.md2: frame 2 is "
       "replaced as given and keeps its name\nmd2script: frame 2 of m.md2 replaced\n"},
      // A name that reads as a number is still a name.
      {"MetaFrameName 2", {}, false, 1, -1,
       "md2script: m.md2: no frame \"2\", the MetaFrameName of edit.txt, file has 3 frames (0-2); give FRAME to "
       "replace another\n"},
      {"", {"0"}, false, 0, 0, "md2script: frame 0 of m.md2 replaced\n"},
      {"", {}, false, 2, -1, "md2script: edit.txt has no MetaFrameName to choose the frame by: give FRAME; " + usage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    ScopedTempDir dir;
    const std::string model = md2File(c.twice ? twice : threeFramesTwoCommands());
    writeFile(dir.file("m.md2"), model);
    ASSERT_EQ(0, runProgram({"--no-wait", "m.md2", "1"}, dir.path()).exitStatus);
    std::string script = movedVertex0(readFile(dir.file("outscript.txt")), "40.00000");
    const size_t at = script.find("MetaFrameName walk:1\r\n");
    ASSERT_NE(std::string::npos, at);
    script.replace(at, 22, c.nameLine.empty() ? "" : c.nameLine + "\r\n");
    writeFile(dir.file("edit.txt"), script);
    std::vector<std::string> arguments = {"--no-wait", "--into", "m.md2", "edit.txt"};
    arguments.insert(arguments.end(), c.frame.begin(), c.frame.end());
    const ProgramResult r = runProgram(arguments, dir.path());
    EXPECT_EQ(c.exitStatus, r.exitStatus);
    EXPECT_EQ(systemLines(c.err), r.err);
    const std::string after = readFile(dir.file("m.md2"));
    if (c.replaced < 0) {
      EXPECT_EQ(model, after);
      continue;
    }
    expectOnlyFrameChanged(model, after, c.replaced);
    float scale[3];
    const Model m = frameOf(after, c.replaced, scale);
    EXPECT_EQ(*frameOf(model, c.replaced).frames[0].name, *m.frames[0].name);
    EXPECT_NEAR(40.0, m.frames[0].vertices[0].x, scale[0] / 2 + 1e-5);
  }
}

TEST(Into, RefusesWithoutTouchingTheModel) {
  ScopedTempDir dir;
  const std::string model = md2File(threeFramesTwoCommands());
  writeFile(dir.file("m.md2"), model);
  ModelFixture damaged = threeFramesTwoCommands();
  damaged.frames[2].scale[0] = std::nanf("");
  writeFile(dir.file("damaged.md2"), md2File(damaged));
  writeFile(dir.file("m.mdx"), mdxFile(threeFramesTwoCommands()));
  // Cut inside frame 1's record: a frame whose bytes the file lacks.
  writeFile(dir.file("cut.md2"), model.substr(0, recordOf(model, 1).first + 30));
  ASSERT_EQ(0, runProgram({"--no-wait", "m.md2", "1"}, dir.path()).exitStatus);
  const std::string script = readFile(dir.file("outscript.txt"));
  writeFile(dir.file("good.txt"), script);
  writeFile(dir.file("torn.txt"), movedVertex0(script, "40.00000", false));
  std::string longer = script;
  longer.insert(longer.rfind("  }"), "      0.00000     0.00000     0.00000      0   0\r\n");
  writeFile(dir.file("longer.txt"), longer);
  // Larger than any model an engine loads: refused before it is read.
  writeFile(dir.file("huge.md2"), model);
  std::filesystem::resize_file(dir.file("huge.md2"), (std::uintmax_t{64} << 20) + 1);
  // A model of two names: a new file would leave the other name old.
  writeFile(dir.file("linked.md2"), model);
  ASSERT_TRUE(makeHardLink(dir.file("linked.md2"), dir.file("other.md2")));
  struct Case {
    std::vector<std::string> arguments;  // after --into
    std::string message;
  };
  const Case cases[] = {
      {{"m.md2", "longer.txt", "1"}, "md2script: longer.txt line 16: strip of 4 corners where m.md2 has 3\n"},
      {{"m.md2", "torn.txt", "1"},
       "md2script: torn.txt line 17: vertex 0 of m.md2 at 12.5 -3.25 5 where line 12 puts it at 40 -3.25 5\n"},
      // The frame is chosen, and refused, as a conversion chooses it.
      {{"m.md2", "good.txt", "3"}, "md2script: m.md2: frame 3 out of range, file has 3 frames (0-2)\n"},
      {{"m.md2", "good.txt", "1e10"}, "md2script: m.md2: frame 1e10 out of range, file has 3 frames (0-2)\n"},
      {{"m.md2", "good.txt", "run"},
       "md2script: m.md2: frame \"run\" is neither a number nor a frame name, file has 3 frames (0-2)\n"},
      {{"damaged.md2", "good.txt", "1"}, "md2script: damaged.md2: frame 2 "},
      {{"cut.md2", "good.txt", "0"}, "md2script: cut.md2: "},
      {{"m.mdx", "good.txt", "1"}, "md2script: m.mdx: --into replaces frames of MD2 files only\n"},
      {{"m.md2", "none.txt", "1"}, "md2script: none.txt: no such file, or not a regular file\n"},
      {{"huge.md2", "good.txt", "1"}, "md2script: huge.md2: file is larger than 64 MiB, more than any model holds\n"},
      {{"linked.md2", "good.txt", "1"},
       "md2script: linked.md2: it has 1 other name (a hard link), which would keep the old contents; --into writes "
       "a model of one name only\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::vector<std::string> arguments = {"--no-wait", "--into"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const ProgramResult r = runProgram(arguments, dir.path());
    EXPECT_EQ(1, r.exitStatus);
    EXPECT_EQ(0u, r.err.find(systemLines(c.message))) << r.err;
    EXPECT_EQ(r.err.size() - 1, r.err.find('\n')) << r.err;
    EXPECT_EQ(model, readFile(dir.file("m.md2")));
    EXPECT_EQ(model, readFile(dir.file("linked.md2")));
  }
}

#ifndef _WIN32
// A change made to the model while --into works on it is not lost: the
// model is looked at again just before the new file takes its place. The
// run is held at that moment (strace delays the call that names the new
// file) while the test changes the model.
TEST(Into, AModelChangedMeanwhileIsKept) {
  if (std::system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
  ScopedTempDir dir;
  const std::string model = md2File(threeFramesTwoCommands());
  writeFile(dir.file("m.md2"), model);
  ASSERT_EQ(0, runProgram({"--no-wait", "m.md2", "1"}, dir.path()).exitStatus);
  writeFile(dir.file("good.txt"), readFile(dir.file("outscript.txt")));
  // LeakSanitizer cannot run under ptrace: a sanitizer build would add its
  // complaint to the error output.
  const std::string command = "cd '" + dir.path() +
                              "' && ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" exec strace -qq "
                              "-o trace -e trace=linkat " +
                              "-e inject=linkat:delay_enter=3000000 '" + MD2SCRIPT_BINARY +
                              "' --no-wait --into m.md2 good.txt 1 </dev/null >/dev/null 2>err";
  const pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  for (int i = 0; i < 200 && readFile(dir.file("trace")).find("linkat(") == std::string::npos; ++i) usleep(50000);
  const std::string changed = model + "appended by another program";
  writeFile(dir.file("m.md2"), changed);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  EXPECT_EQ("md2script: cannot write m.md2: it changed since it was read, so that change would be lost; nothing "
            "was written\n",
            readFile(dir.file("err")));
  EXPECT_EQ(changed, readFile(dir.file("m.md2")));
  EXPECT_EQ((std::vector<std::string>{"err", "good.txt", "m.md2", "outscript.txt", "trace"}), filesIn(dir.path()));
}
#endif

}  // namespace
