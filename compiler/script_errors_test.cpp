// Every script error, as the one line the user sees, from minimal scripts
// run through the built program.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/files.h"
#include "tests/test_support.h"

namespace {

// A valid preamble and a one-fan sub-model, for scripts that need to get past
// the first lines.
const std::string kFan = "glMethod fan\n0 0 0 0 0\n1 0 0 1 0\n0 1 0 0 1\n";

// One row of the table: a whole script and the single console line it must bring out. The name
// never reaches the program; it only labels a failure.
struct ErrorCase {
  const char* name;
  std::string script;
  // The CR LF is left out here and added where the output is compared, so a row must hold exactly
  // one line.
  std::string line;  // expected standard output, without the CR LF
};

// Rows do not depend on each other, as each script gets a run of its own. Where a script holds two
// faults, the row pins which one is reported: "glMethod tri" before any mdlSub must give the bad
// kind, not the lacking sub-model, so changing the order of the checks in the program shows up
// here.
std::vector<ErrorCase> errorCases() {
  const std::string skin = "MetaSkinSize 64 64\n";
  const std::string sub = skin + "mdlSub a\n{\n";
  // The quoted line is the cleaned one: comments dropped and one blank between tokens, but letter
  // case as written, while the message spells the keyword its own way. Lengths in the long rows
  // count the cleaned line too: "MetaOutput " is 11 bytes, so 11 + 2000 + 2 makes 2013, and the
  // first 1,000 bytes hold 989 of the letters. With 987 letters the line is exactly 1,000 bytes
  // and is quoted whole, without a mark.
  return {
      {"count of MetaSkinSize", "MetaSkinSize 64\n", "LINE 1, \"MetaSkinSize 64\": Expected WIDTH HEIGHT"},
      {"MetaSkinSize in a scope", "{\n\n MetaSkinSize 64 64\n",
       "LINE 3, \"MetaSkinSize 64 64\": MetaSkinSize only allowed in ROOT"},
      {"second MetaSkinSize", skin + "metaskinsize 8 8\n",
       "LINE 2, \"metaskinsize 8 8\": MetaSkinSize already invoked!"},
      {"skin size rounds to 0", "MetaSkinSize 0.5 64\n", "LINE 1, \"MetaSkinSize 0.5 64\": Invalid skin size"},
      {"skin size 65536", "MetaSkinSize 64 65536\n", "LINE 1, \"MetaSkinSize 64 65536\": Invalid skin size"},
      // Sizes that fit 16 bits only after wrapping are no skin sizes.
      {"skin size 65537", "MetaSkinSize 65537 8\n", "LINE 1, \"MetaSkinSize 65537 8\": Invalid skin size"},
      {"skin size -1", "MetaSkinSize 8 -1\n", "LINE 1, \"MetaSkinSize 8 -1\": Invalid skin size"},
      {"skin size beyond 32 bits", "MetaSkinSize 8 1e10\n", "LINE 1, \"MetaSkinSize 8 1e10\": Invalid skin size"},
      {"MetaSkinFile count", "MetaSkinFile\n", "LINE 1, \"MetaSkinFile\": Expected SKIN_FILENAME"},
      {"MetaSkinFile in a scope", "{\nMetaSkinFile a.pcx\n",
       "LINE 2, \"MetaSkinFile a.pcx\": MetaSkinFile only allowed in ROOT"},
      {"seventeenth skin", [] {
         std::string s;
         for (int i = 0; i < 17; ++i) s += "MetaSkinFile s" + std::to_string(i) + ".pcx\n";
         return s;
       }(),
       "LINE 17, \"MetaSkinFile s16.pcx\": Skin table maxed-out"},
      {"skin name of 64 characters", "MetaSkinFile " + std::string(64, 'k') + "\n",
       "LINE 1, \"MetaSkinFile " + std::string(64, 'k') + "\": Skin file name too long"},
      {"name with a blank", "MetaOutput my model.md2\n",
       "LINE 1, \"MetaOutput my model.md2\": Expected OUTPUT_FILENAME"},
      {"MetaOutput in a scope", "{\nMetaOutput a.md2\n", "LINE 2, \"MetaOutput a.md2\": MetaOutput only allowed in ROOT"},
      {"second MetaOutput", "MetaOutput a.md2\nMetaFrameName f\nMetaOutput b.md2\n",
       "LINE 3, \"MetaOutput b.md2\": MetaOutput already invoked!"},
      {"MetaFrameName count", "MetaFrameName\n", "LINE 1, \"MetaFrameName\": Expected FRAME_NAME"},
      {"MetaFrameName in a scope", "{\nMetaFrameName f\n",
       "LINE 2, \"MetaFrameName f\": MetaFrameName only allowed in ROOT"},
      {"second MetaFrameName", "//\n/* a\n b */\n\nMetaFrameName run\nMetaFrameName walk\n",
       "LINE 6, \"MetaFrameName walk\": MetaFrameName already invoked!"},
      {"mxReset at the root", "mxReset\n", "LINE 1, \"mxReset\": mxReset only allowed in SUBMODEL"},
      {"mxIdentity at the root", "MXIDENTITY 1 2\n", "LINE 1, \"MXIDENTITY 1 2\": mxIdentity only allowed in SUBMODEL"},
      {"mxOffset count, cleaned", "\n\n\n\n\n\n\n\n\n\n{\n  mxOffset  1   2   // up\n",
       "LINE 12, \"mxOffset 1 2\": Expected X Y Z"},
      {"mxOffset at the root", "mxOffset 1 2 3\n", "LINE 1, \"mxOffset 1 2 3\": mxOffset only allowed in SUBMODEL"},
      {"mxScale count", "{\nmxScale 1\n", "LINE 2, \"mxScale 1\": Expected X Y Z"},
      {"mxScale at the root", "mxScale 1 1 1\n", "LINE 1, \"mxScale 1 1 1\": mxScale only allowed in SUBMODEL"},
      {"mxRotate count", "{\nmxRotate z\n", "LINE 2, \"mxRotate z\": Expected AXIS ANGLE"},
      {"mxRotate at the root", "mxRotate z 9\n", "LINE 1, \"mxRotate z 9\": mxRotate only allowed in SUBMODEL"},
      {"mdlSub count", "mdlSub\n", "LINE 1, \"mdlSub\": Expected SUB_MODEL_NAME"},
      {"mdlSub in a scope", "{\nmdlSub a\n", "LINE 2, \"mdlSub a\": mdlSub only allowed in ROOT"},
      {"mdlRecall count", "{\nmdlRecall\n", "LINE 2, \"mdlRecall\": Expected SUB_MODEL_NAME"},
      {"mdlRecall at the root", "mdlRecall a\n", "LINE 1, \"mdlRecall a\": mdlRecall only allowed in SUBMODEL"},
      {"mdlRecall of an unknown name", sub + "\n\n\n\n\nmdlRecall Wheel\n",
       "LINE 9, \"mdlRecall Wheel\": sub-model \"Wheel\" undefined"},
      {"mdlRecall of itself while open", sub + "mdlRecall A\n", "LINE 4, \"mdlRecall A\": sub-model incomplete"},
      {"mdlRecall of a cut long name",
       skin + "mdlSub abcdefghijklmnopqrstuvw\n{\n" + kFan + "}\nmdlSub b\n{\nmdlRecall abcdefghijklmnopqrstuvw\n",
       "LINE 11, \"mdlRecall abcdefghijklmnopqrstuvw\": sub-model \"abcdefghijklmnopqrstuvw\" undefined"},
      {"glMethod count", "{\nglMethod\n", "LINE 2, \"glMethod\": Expected FAN or STRIP"},
      {"glMethod kind", "{\nglMethod tri\n", "LINE 2, \"glMethod tri\": Expected FAN or STRIP"},
      {"glMethod at the root", "glMethod fan\n", "LINE 1, \"glMethod fan\": glMethod only allowed in SUBMODEL"},
      {"glMethod before any mdlSub", "{\nglMethod fan\n", "LINE 2, \"glMethod fan\": No sub-model for glMethod"},
      {"glMethod kind before any mdlSub", "{\nglMethod tri\n", "LINE 2, \"glMethod tri\": Expected FAN or STRIP"},
      {"unknown word", "foo 1 2\n", "LINE 1, \"foo 1 2\": Instruction unknown"},
      {"exponent in token 1", sub + "glMethod fan\n1e3 0 0 0 0\n", "LINE 5, \"1e3 0 0 0 0\": Instruction unknown"},
      {"brace glued to a keyword", "{mdlSub\n", "LINE 1, \"{mdlSub\": Instruction unknown"},
      {"lone CR inside a line", "{\nmxIdentity\rmxReset\n",
       "LINE 2, \"mxIdentity\\rmxReset\": Instruction unknown"},
      {"vertex with 3 numbers", "1 2 3\n", "LINE 1, \"1 2 3\": Expected X Y Z U V"},
      {"vertex at the root", "1,5 2 3 4 5\n", "LINE 1, \"1,5 2 3 4 5\": Vertex creation only allowed in SUBMODEL"},
      {"vertex before glMethod", sub + "0 0 0 0 0\n", "LINE 4, \"0 0 0 0 0\": No glMethod specified"},
      {"vertex after mdlSub takes no earlier fan", sub + kFan + "}\nmdlSub b\n{\n0 0 0 0 0\n",
       "LINE 11, \"0 0 0 0 0\": No glMethod specified"},
      {"vertex after recalling an empty sub-model", skin + "mdlSub e\n{\n}\nmdlSub b\n{\nmdlRecall e\n1 1 1 1 1\n",
       "LINE 8, \"1 1 1 1 1\": No glMethod specified"},
      {"depth 32", "{\n{\n{\n{\n{\n{\n{\n{\n{\n{\n{\n{\n{\n{\n{\n{\n{\n{\n{\n{\n{\n{\n{\n{\n{\n{\n{\n{\n{\n{\n{\n{\n",
       "LINE 32, \"{\": Out of scope (32)"},
      {"close at the root", skin + "}\n", "LINE 2, \"}\": Out of scope (-1)"},
      {"infinite coordinate", sub + "glMethod fan\n0 1e39 0 0 0\n", "LINE 5, \"0 1e39 0 0 0\": Number out of range"},
      {"infinite texture coordinate", sub + "glMethod fan\n0 0 0 0 -1d400\n",
       "LINE 5, \"0 0 0 0 -1d400\": Number out of range"},
      {"transform overflows", sub + "mxScale 1 1e30 1\nglMethod fan\n0 1e10 0 0 0\n",
       "LINE 6, \"0 1e10 0 0 0\": Number out of range"},
      {"infinite offset", sub + "mxOffset 0 0 1e300\n", "LINE 4, \"mxOffset 0 0 1e300\": Number out of range"},
      {"infinite angle", sub + "mxRotate x 1e39\n", "LINE 4, \"mxRotate x 1e39\": Number out of range"},
      {"out of range after the place test", "mxScale 1e39 1 1\n",
       "LINE 1, \"mxScale 1e39 1 1\": mxScale only allowed in SUBMODEL"},
      // The end-of-script checks: the last failing one is shown.
      {"no skin size", "mdlSub a\n{\n" + kFan + "}\n", "ERROR: No skin size set"},
      {"model left open", sub + kFan, "ERROR: Final model incomplete"},
      {"model left open, no skin size", "mdlSub a\n{\n" + kFan, "ERROR: No skin size set"},
      {"empty sub-model", sub + "}\n", "ERROR: Mesh[1] has 0 vertice(s), expected at least 3."},
      {"short second mesh", sub + kFan + "glMethod strip\n0 0 0 0 0\n1 1 1 1 1\n}\n",
       "ERROR: Mesh[2] has 2 vertice(s), expected at least 3."},
      {"two glMethods in a row", sub + kFan + "glMethod fan\nglMethod strip\n" + kFan + "}\n",
       "ERROR: Mesh[2] has 0 vertice(s), expected at least 3."},
      {"short mesh beats missing skin size", "mdlSub a\n{\nglMethod fan\n}\n",
       "ERROR: Mesh[1] has 0 vertice(s), expected at least 3."},
      {"no sub-model at all", skin + "{\n}\n", "ERROR: No sub-model defined"},
      {"no sub-model, no skin size", "", "ERROR: No skin size set"},
      {"empty file", "", "ERROR: No skin size set"},
      // The line is quoted with its control bytes escaped, so none reaches
      // the terminal; printable text, a backslash too, stays as it is.
      {"control bytes in the line", skin + "foo\x1b[31m\rbar\x07 \\n\x7f\n",
       "LINE 2, \"foo\\x1b[31m\\rbar\\x07 \\n\\x7f\": Instruction unknown"},
      // A long line or name is quoted by its first 1,000 bytes and its length.
      {"a line of 2,013 bytes", skin + "MetaOutput " + std::string(2000, 'a') + " b\n",
       "LINE 2, \"MetaOutput " + std::string(989, 'a') + "... (2013 bytes)\": Expected OUTPUT_FILENAME"},
      {"a line of 1,000 bytes", skin + "MetaOutput " + std::string(987, 'a') + " b\n",
       "LINE 2, \"MetaOutput " + std::string(987, 'a') + " b\": Expected OUTPUT_FILENAME"},
      {"a sub-model name of 1,500 bytes", sub + "mdlRecall " + std::string(1500, 'n') + "\n",
       "LINE 4, \"mdlRecall " + std::string(990, 'n') + "... (1510 bytes)\": sub-model \"" +
           std::string(1000, 'n') + "... (1500 bytes)\" undefined"},
  };
}

// Runs the built program once per row and checks both output streams, the exit status and that no
// model was written. The checks are EXPECTs, so a failing row does not keep the later ones from
// running.
TEST(ScriptErrors, PrintOneLineAndFail) {
  // One directory serves all rows: s.txt is written anew for each, but tris.md2 is not removed in
  // between, so a row that wrongly writes it makes the rows after it fail as well. Look at the
  // first failing row.
  ScopedTempDir dir;
  for (const ErrorCase& c : errorCases()) {
    SCOPED_TRACE(c.name);
    writeFile(dir.file("s.txt"), c.script);
    ProgramResult result = runProgram({"--no-wait", "s.txt"}, dir.path());
    // Comparing the whole output also catches a second error line or any other text printed along
    // with the report.
    EXPECT_EQ(c.line + "\r\n", result.out);
    EXPECT_EQ(1, result.exitStatus);
    // An error in the script belongs on standard output; standard error is for runs that fail for
    // another reason, as the tests below expect.
    EXPECT_EQ("", result.err);
    EXPECT_FALSE(fileExists(dir.file("tris.md2")));
  }
}

#ifndef _WIN32
// A script that cannot be read to its end writes nothing: one line on
// standard error names it and the system's reason. The failing reads are a
// file that refuses every read, and the third read of a large script made
// to fail by strace where strace can trace the program (the leak check of
// a sanitizer build cannot run under a tracer, so it is left out there).
TEST(ScriptReadErrors, FailTheRunAndWriteNothing) {
  ScopedTempDir dir;
  // The scanner asks its source for at most 64 KB at a time, so more than 400,000 bytes take at
  // least seven of its requests, and a failure at the third read comes well before the end, with
  // many vertices already taken in.
  std::string big = "MetaSkinSize 8 8\nmdlSub a\n{\nglMethod fan\n";
  while (big.size() < 400000) big += "0 0 0 0 0\n1 0 0 8 0\n0 1 0 0 8\n";
  writeFile(dir.file("big.txt"), big + "}\n");
  // "self" is resolved by the process that opens the link, so the program opens its own memory.
  // Opening works, but a read at offset 0 fails with EIO, since nothing is mapped at address 0.
  std::filesystem::create_symlink("/proc/self/mem", dir.file("mem.txt"));

  ProgramResult mem = runProgram({"--no-wait", "mem.txt"}, dir.path());
  EXPECT_EQ(1, mem.exitStatus);
  EXPECT_EQ("", mem.out);
  // The words "read error: " are put before the system's reason by ScriptScanner::ensure;
  // "Input/output error" is the system's text for EIO.
  EXPECT_EQ(systemLines("md2script: mem.txt: read error: Input/output error\n"), mem.err);
  EXPECT_FALSE(fileExists(dir.file("tris.md2")));

  // The -P option limits strace to calls on big.txt, so reads made while loading libraries do not
  // count towards the third. The ${ASAN_OPTIONS:+...} part keeps options already set, with a colon
  // after them, and adds nothing when there are none. The cd lets the script be named without its
  // directory, as the expected message has it.
  const std::string command = "cd '" + dir.path() + "' && ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" strace -o /dev/null -P '" + dir.file("big.txt") + "' -e trace=read " +
                              "-e inject=read:error=EIO:when=3 " + MD2SCRIPT_BINARY +
                              " --no-wait big.txt >out.txt 2>err.txt";
  // Tracing a trivial command first tells a machine without strace, or one that forbids tracing,
  // from a real failure. The checks on mem.txt have already run by then, so a skip loses only the
  // second half.
  if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "strace cannot trace here";
  }
  // std::system gives a wait status, not an exit code, so it is taken apart below. strace ends
  // with the status of the program it traced, so the 1 expected is the program's own.
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ("", readFile(dir.file("out.txt")));
  EXPECT_EQ("md2script: big.txt: read error: Input/output error\n", readFile(dir.file("err.txt")));
  // Vertices read before the failure must not end up in a partial model.
  EXPECT_FALSE(fileExists(dir.file("tris.md2")));
}

// Memory that runs out, here under a 40 MB address-space limit with two
// million sub-models to hold, ends the run with one line and writes
// nothing.
TEST(ScriptMemory, RunningOutEndsTheRunWithOneLine) {
  if (kMemoryFactor != 1) GTEST_SKIP() << "a sanitizer's shadow memory needs more address space";
  ScopedTempDir dir;
  std::string script = "MetaSkinSize 8 8\n";
  char line[40];
  // Each line is 30 bytes (7 for "mdlSub ", 22 for the name, 1 for the LF) and fits the 40 of the
  // buffer with its closing zero. Padding to eight digits keeps the names equally long and all
  // different, so none repeats an earlier one.
  for (int i = 0; i < 2000000; ++i) {
    std::snprintf(line, sizeof line, "mdlSub name_of_parts_%08d\n", i);
    script += line;
  }
  // The last sub-model gets a full fan of three vertices and a closing brace, so the script does
  // not end with a scope left open or a mesh too short there.
  writeFile(dir.file("s.txt"), script + "{\nglMethod fan\n0 0 0 0 0\n1 0 0 8 0\n0 1 0 0 8\n}\n");
  // The limit counts in units of 1,024 bytes: 40000 of them are 40,960,000 bytes, about 20 for
  // each sub-model and so less than its 22-byte name alone. It is set in the shell that
  // std::system starts, so the test itself, which holds the 60 MB script, is not bound by it.
  // Because of the &&, the program does not start if setting the limit fails.
  const std::string command = "cd '" + dir.path() + "' && ulimit -v 40000 && " + MD2SCRIPT_BINARY +
                              " --no-wait s.txt >out.txt 2>err.txt";
  const int status = std::system(command.c_str());
  // An exception that nobody catches would abort the program and show here as a signal or as a
  // shell status above 128, not as 1.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ("", readFile(dir.file("out.txt")));
  // The whole text is compared, so a message from the C++ runtime or a second line would fail the
  // test.
  EXPECT_EQ("md2script: out of memory\n", readFile(dir.file("err.txt")));
  EXPECT_FALSE(fileExists(dir.file("tris.md2")));
}
#endif

}  // namespace
