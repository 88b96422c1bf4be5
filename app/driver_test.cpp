// The command line, the choice of conversion and the exit statuses, through
// the built program.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/model_files.h"
#include "tests/test_support.h"

namespace {

// The warning of a plain script written from the worked example, whose
// grid is wider than its positions.
std::string looseGrid(const std::string& script) {
  return "md2script: " + script + ": " + std::string("the frame is stored on a grid wider than its positions; compiled back on a tight box the positions move by up to 0.14 of a step; --exact keeps the grid\n");
}

const std::string kScript =
    "MetaSkinSize 8 8\nmdlSub a\n{\nglMethod fan\n0 0 0 0 0\n1 0 0 8 0\n0 1 0 0 8\n}\n";

TEST(Driver, UsageErrorsExitTwoWithoutOutput) {
  ScopedTempDir dir;
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {""}, {"--no-wait"}, {"", "3"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    ProgramResult result = runProgram(args, dir.path());
    EXPECT_EQ(2, result.exitStatus);
    EXPECT_EQ("", result.out);
    EXPECT_EQ(0u, result.err.find("md2script: usage: md2script")) << result.err;
  }
}

TEST(Driver, HelpAndVersionWinOverAConversion) {
  ScopedTempDir dir;
  writeFile(dir.file("a.txt"), kScript);
  for (const char* option : {"-h", "--help"}) {
    ProgramResult result = runProgram({"a.txt", option}, dir.path());
    EXPECT_EQ(0, result.exitStatus);
    EXPECT_NE(std::string::npos, result.out.find("--no-wait"));
    EXPECT_EQ("", result.err);
    // Every line fits a terminal of 80 columns, however long a row's help.
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
  }
  ProgramResult version = runProgram({"--version", "a.txt"}, dir.path());
  EXPECT_EQ(0, version.exitStatus);
  EXPECT_EQ(0u, version.out.find("md2script "));
  EXPECT_EQ(std::string::npos, readFile(dir.file("tris.md2")).find("IDP2"));
}

TEST(Driver, ChoosesTheConversionByTheWholeUpperCasedExtension) {
  ScopedTempDir dir;
  ASSERT_TRUE(makeFolder(dir.file("dir.old")));
  struct Case { const char* name; bool compiles; };
  const Case cases[] = {
      {"a.txt", true}, {"b.TXT", true}, {"c.Txt", true}, {"txt", true},
      {"model", false}, {"m.txt.bak", false}, {"m.", false}, {"dir.old/model", false},
      {"m.txt ", false}, {"m.tx", false}, {"m.txtx", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(dir.file(c.name), kScript);
    ProgramResult result = runProgram({"--no-wait", c.name}, dir.path());
    if (c.compiles) {
      EXPECT_EQ(0, result.exitStatus);
      EXPECT_EQ(0u, result.out.find("         ID: IDP2\r\n"));
      EXPECT_EQ("", result.err);
    } else {
      EXPECT_EQ(1, result.exitStatus);
      EXPECT_EQ("Format unsupported\r\n", result.out);
      EXPECT_EQ("", result.err);
    }
  }
}

TEST(Driver, InputProblemsAreReportedOnStandardError) {
  ScopedTempDir dir;
  ASSERT_TRUE(makeFolder(dir.file("folder.txt")));
  std::vector<std::string> names = {"missing.txt", "folder.txt", std::string(kNullDevice) + "/x.txt"};
  if (makeSymbolicLink("nowhere.txt", dir.file("dangling.txt"))) names.push_back("dangling.txt");
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    ProgramResult result = runProgram({name, "--no-wait"}, dir.path());
    EXPECT_EQ(1, result.exitStatus);
    EXPECT_EQ("", result.out);
    EXPECT_EQ(systemLines("md2script: " + name + ": no such file, or not a regular file\n"), result.err);
  }
  // A name that holds a line end is shown escaped, on one line.
  ProgramResult result = runProgram({"two\nlines.txt", "--no-wait"}, dir.path());
  EXPECT_EQ(1, result.exitStatus);
#ifdef _WIN32
  EXPECT_EQ("md2script: two\\nlines.txt: the name holds a character Windows does not allow in file names (< > : \" | ? "
            "* or a control character)\r\n",
            result.err);
#else
  EXPECT_EQ("md2script: two\\nlines.txt: no such file, or not a regular file\n", result.err);
#endif
}

// Each argument case with its exit status, its standard error line and the
// file it must leave: a.txt and b.txt are scripts, m.md2 a model of two
// frames.
TEST(Driver, ArgumentCases) {
  const std::string usage = "; usage: md2script [OPTIONS] MODEL.md2|MODEL.mdx [FRAME] | SCRIPT.txt...\n";
  struct Case {
    std::vector<std::string> args;
    int exitStatus;
    std::string err;      // standard error, whole
    const char* written;  // a file the run must have written, or nullptr
  };
  const Case cases[] = {
      {{"-q", "a.txt"}, 2, "md2script: unknown option \"-q\"" + usage, nullptr},
      {{"a.txt", "--bogus"}, 2, "md2script: unknown option \"--bogus\"" + usage, nullptr},
      {{"-nan", "a.txt"}, 2, "md2script: unknown option \"-nan\"" + usage, nullptr},
      {{"-q\nx"}, 2, "md2script: unknown option \"-q\\nx\"" + usage, nullptr},
      {{"a.txt", "-o"}, 2, "md2script: option \"-o\" needs a FILE" + usage, nullptr},
      {{"a.txt", "--output="}, 2, "md2script: option \"--output=\" needs a FILE" + usage, nullptr},
      {{"--force=yes", "a.txt"}, 2, "md2script: option \"--force\" takes no value" + usage, nullptr},
      {{"-fo", "x.md2", "a.txt"}, 2, "md2script: unknown option \"-fo\"" + usage, nullptr},
      {{"m.md2", "1", "x"}, 2, "md2script: unexpected argument \"x\" after the frame" + usage, nullptr},
      {{"m.md2", "1", "2"}, 2, "md2script: unexpected argument \"2\" after the frame" + usage, nullptr},
      {{"a.txt", "extra"}, 2, "md2script: unexpected argument \"extra\" after a script" + usage, nullptr},
      {{"a.txt", "m.md2"}, 2, "md2script: unexpected argument \"m.md2\" after a script" + usage, nullptr},
      {{"--", "-o", "1", "y"}, 2, "md2script: unexpected argument \"y\" after the frame" + usage, nullptr},
      // A number after a script is ignored, further scripts are inputs.
      {{"a.txt", "-1", "2.5", "&H7"}, 0, "", "tris.md2"},
      {{"a.txt", "3", "b.txt", "3"}, 0, "", "tris.md2"},
      // "--" ends the options: a script named "-s.txt".
      {{"--", "-s.txt"}, 0, "", "tris.md2"},
      // -o names the output in both directions, in any of its spellings.
      {{"-o", "out.md2", "a.txt"}, 0, "", "out.md2"},
      {{"a.txt", "--output=out.md2"}, 0, "", "out.md2"},
      {{"--output", "out.md2", "a.txt"}, 0, "", "out.md2"},
      {{"-oout.md2", "a.txt"}, 0, "", "out.md2"},
      {{"m.md2", "-o", "s.txt", "1"}, 0, looseGrid("s.txt"), "s.txt"},
      {{"m.md2", "-1", "-o", "s.txt"}, 1, "md2script: m.md2: frame -1 out of range, file has 2 frames (0-1)\n",
       nullptr},
      {{"m.md2", "--", "1"}, 0, looseGrid("outscript.txt"), "outscript.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    ScopedTempDir dir;
    writeFile(dir.file("a.txt"), kScript);
    writeFile(dir.file("b.txt"), kScript);
    writeFile(dir.file("-s.txt"), kScript);
    ModelFixture model = workedExample();
    model.frames.push_back(model.frames.front());
    writeFile(dir.file("m.md2"), md2File(model));
    std::vector<std::string> args = {"--no-wait"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramResult result = runProgram(args, dir.path());
    EXPECT_EQ(c.exitStatus, result.exitStatus);
    EXPECT_EQ(systemLines(c.err), result.err);
    if (c.exitStatus == 2) {
      EXPECT_EQ("", result.out);
    }
    if (c.written) {
      EXPECT_FALSE(readFile(dir.file(c.written)).empty()) << c.written;
    } else {
      EXPECT_EQ("", readFile(dir.file("tris.md2")) + readFile(dir.file("outscript.txt")) +
                        readFile(dir.file("out.md2")) + readFile(dir.file("s.txt")));
    }
  }
}

// The frame argument: a number in the whole-text shape, or a frame's exact
// name; anything else, and a number no frame can have, names itself and the
// frame count. m.md2 holds frames "stand01", "run1" and "3"; m.mdx the same
// frames, without names.
TEST(Driver, FrameByNumberOrName) {
  struct Case {
    std::vector<std::string> args;
    int exitStatus;
    std::string err;
    const char* frameName;  // the MetaFrameName the script must hold, or null
  };
  const std::string count = ", file has 3 frames (0-2)\n";
  const Case cases[] = {
      {{"m.md2"}, 0, looseGrid("outscript.txt"), "stand01"},
      {{"m.md2", "1"}, 0, looseGrid("outscript.txt"), "run1"},
      {{"m.md2", "2.5"}, 0, looseGrid("outscript.txt"), "3"},
      {{"m.md2", "&H1"}, 0, looseGrid("outscript.txt"), "run1"},
      {{"m.md2", "run1"}, 0, looseGrid("outscript.txt"), "run1"},
      // A name that is a number selects by number: "3" is no frame number here.
      {{"m.md2", "3"}, 1, "md2script: m.md2: frame 3 out of range" + count, nullptr},
      {{"m.md2", "RUN1"}, 1, "md2script: m.md2: frame \"RUN1\" is neither a number nor a frame name" + count, nullptr},
      {{"m.md2", "abc"}, 1, "md2script: m.md2: frame \"abc\" is neither a number nor a frame name" + count, nullptr},
      {{"m.md2", "nan"}, 1, "md2script: m.md2: frame \"nan\" is neither a number nor a frame name" + count, nullptr},
      {{"m.md2", "1x"}, 1, "md2script: m.md2: frame \"1x\" is neither a number nor a frame name" + count, nullptr},
      {{"m.md2", ""}, 1, "md2script: m.md2: frame \"\" is neither a number nor a frame name" + count, nullptr},
      {{"m.md2", "99999999999"}, 1, "md2script: m.md2: frame 99999999999 out of range" + count, nullptr},
      {{"m.md2", "-1e300"}, 1, "md2script: m.md2: frame -1e300 out of range" + count, nullptr},
      {{"m.md2", "-1"}, 1, "md2script: m.md2: frame -1 out of range" + count, nullptr},
      {{"m.mdx", "2"}, 0, looseGrid("outscript.txt"), nullptr},
      {{"m.mdx", "run1"}, 1, "md2script: m.mdx: frame \"run1\" is neither a number nor a frame name" + count, nullptr},
      {{"m.mdx", "4294967296"}, 1, "md2script: m.mdx: frame 4294967296 out of range" + count, nullptr},
  };
  ScopedTempDir dir;
  ModelFixture model = workedExample();
  model.frames.resize(3, model.frames.front());
  model.frames[1].name = "run1";
  model.frames[2].name = "3";
  writeFile(dir.file("m.md2"), md2File(model));
  writeFile(dir.file("m.mdx"), mdxFile(model));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    removeFile(dir.file("outscript.txt"));
    std::vector<std::string> args = {"--no-wait"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramResult result = runProgram(args, dir.path());
    EXPECT_EQ(c.exitStatus, result.exitStatus);
    EXPECT_EQ(systemLines(c.err), result.err);
    const std::string script = readFile(dir.file("outscript.txt"));
    EXPECT_EQ(c.exitStatus == 0, !script.empty());
    if (c.frameName) {
      EXPECT_NE(std::string::npos, script.find("MetaFrameName " + std::string(c.frameName) + "\r\n")) << script;
    }
  }
}

// What a write cannot keep is told on standard error, once, and the file is
// still written.
TEST(Driver, LossyWritesAreTold) {
  ScopedTempDir dir;
  // Four vertices a tenth of a millionth apart: one text, one vertex back.
  ModelFixture tiny = workedExample();
  tiny.frames[0].scale[0] = 1e-7f;
  tiny.frames[0].translate[0] = tiny.frames[0].translate[1] = tiny.frames[0].translate[2] = 0;
  tiny.frames[0].vertices = {{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}};
  tiny.commands = {{true, {{0, 0, 0}, {0.5f, 0, 1}, {0.5f, 0.5f, 2}, {0, 0.5f, 3}}}};
  writeFile(dir.file("tiny.md2"), md2File(tiny));
  ProgramResult result = runProgram({"--no-wait", "tiny.md2"}, dir.path());
  EXPECT_EQ(0, result.exitStatus);
  EXPECT_EQ(systemLines("md2script: outscript.txt: 4 vertices at different positions are written as the same text "
            "(5 decimals), so compiled back they merge into 1; --exact keeps them apart\n"),
            result.err);
  result = runProgram({"--no-wait", "outscript.txt"}, dir.path());
  EXPECT_EQ(0, result.exitStatus);
  EXPECT_NE(std::string::npos, result.out.find("numVertices: 1\r\n")) << result.out;

  writeFile(dir.file("wide.txt"), "MetaSkinSize 8 8\nmdlSub a\n{\nglMethod fan\n0 0 0 32767.4 -32768\n"
                                  "1 0 0 32767.5 0\n0 1 0 0 -40000\n}\n");
  result = runProgram({"--no-wait", "wide.txt"}, dir.path());
  EXPECT_EQ(0, result.exitStatus);
  EXPECT_EQ(systemLines("md2script: tris.md2: 2 texture points lie outside the MD2 range of -32768 to 32767 pixels; they are "
            "clamped to it\n"),
            result.err);
  EXPECT_EQ(0u, readFile(dir.file("tris.md2")).find("IDP2"));
}

// Standard output that takes no bytes fails the run, whatever printed them;
// the conversion's own file is still written.
TEST(Driver, StandardOutputFailuresFailTheRun) {
  struct Case {
    const char* output;  // "" closes standard output
    std::string err;
  };
  const Case outputs[] = {
#ifndef _WIN32
      // A device that takes no byte: Windows has none.
      {"/dev/full", "md2script: cannot write standard output: No space left on device\n"},
#endif
      {"", "md2script: cannot write standard output: Bad file descriptor\n"},
  };
  for (const Case& c : outputs) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"a.txt"}, {"m.md2"}, {"--version"}, {"--help"}}) {
      SCOPED_TRACE(std::string(c.output) + " " + args.front());
      ScopedTempDir dir;
      writeFile(dir.file("a.txt"), kScript);
      writeFile(dir.file("m.md2"), md2File(workedExample()));
      const ProgramResult result = runProgram(args, dir.path(), 0, false, c.output);
      EXPECT_EQ(1, result.exitStatus);
      EXPECT_EQ(systemLines((args.front() == "m.md2" ? looseGrid("outscript.txt") : "") + c.err), result.err);
    }
  }
  // Output that fits stays a success.
  ScopedTempDir dir;
  writeFile(dir.file("a.txt"), kScript);
  EXPECT_EQ(0, runProgram({"a.txt"}, dir.path(), 0, false, kNullDevice).exitStatus);
  EXPECT_EQ(0u, readFile(dir.file("tris.md2")).find("IDP2"));
}

}  // namespace
