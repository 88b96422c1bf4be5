// --check and --info through the built program: many files in one run,
// one bad file never stopping the others, the exit status, --werror,
// --json and the usage errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/lines.h"
#include "tests/check_models.h"
#include "tests/test_support.h"

namespace {

// Runs the built program on small generated models and compares its exit status, standard output
// and standard error with what is expected. A test that needs the usual set makes its own Files,
// whose constructor writes five files into a temporary directory. The program runs with that
// directory as its current one, so bare file names work and appear unchanged in the output. The
// layout recorded while good.md2 is built supplies the byte offsets expected in findings. It
// serves for bad.md2 and warned.md2 as well, because their edits change values in place and move
// nothing.
struct Files {
  ScopedTempDir dir;
  PartsLayout layout{};
  Files() {
    writeFile(dir.file("good.md2"), buildModel(squareModel(), ModelFormat::kMd2, {}, &layout));
    ModelParts warned = squareModel();
    // Frame 0 of the square model already has this name, so the second use draws the
    // duplicate-name warning but no error.
    warned.frames[1].name = "stand01";
    writeFile(dir.file("warned.md2"), buildModel(warned, ModelFormat::kMd2));
    ModelParts bad = squareModel();
    // Word 0 of the list is the first command's corner count and words 1 and 2 are the first
    // corner's s and t, so word 3 is that corner's vertex index. The words are stored unsigned;
    // read as a signed number this one is -1.
    bad.glWords[3] = static_cast<uint32_t>(-1);
    writeFile(dir.file("bad.md2"), buildModel(bad, ModelFormat::kMd2));
    writeFile(dir.file("good.mdx"), buildModel(squareModel(), ModelFormat::kMdx));
    // The extension promises an MD2 file but the content does not, so the result shows that the
    // first bytes decide and not the name.
    writeFile(dir.file("text.md2"), "not a model\n");
  }
};

TEST(CheckCommand, ChecksEveryFileAndFailsWhenOneHasAnError) {
  Files f;
  // An MD2 frame begins with its scale and translation, six 4-byte floats or 24 bytes, and its
  // name follows. Adding one frameSize steps from frame 0 to frame 1, the one renamed in
  // warned.md2.
  const std::string nameAt = std::to_string(f.layout.ofsFrames + f.layout.frameSize + 24);
  // The bad index is word 3 of the GL list, at 3 * 4 = 12 bytes from its start.
  const std::string indexAt = std::to_string(f.layout.ofsGlCmds + 12);
  // The missing and the broken files stand between good ones, so a run that stopped at the first
  // failure would lose the later lines. Comparing the whole output also fixes the order: reports
  // follow the arguments, whichever worker thread finishes first.
  const ProgramResult r =
      runProgram({"--check", "good.md2", "missing.md2", "bad.md2", "warned.md2", "good.mdx", "text.md2"},
                 f.dir.path());
  EXPECT_EQ(1, r.exitStatus);
  EXPECT_EQ(systemLines("good.md2: 0 errors, 0 warnings (quake2)\n"
            "bad.md2:" + indexAt + ": error: GL command uses vertex -1 of 4 (quake2: its GL renderer reads outside its table of 2048 "
            "vertices, s_lerped) [gl-index]\n"
            "bad.md2: 1 error, 0 warnings (quake2)\n"
            "warned.md2:" + nameAt + ": warning: frame 1 name \"stand01\" is taken by an earlier frame [frame-name-duplicate]\n"
            "warned.md2: 0 errors, 1 warning (quake2)\n"
            "good.mdx: 0 errors, 0 warnings (mdx)\n"
            "text.md2:0: error: not an MD2 or MDX file: it does not start with \"IDP2\" or \"IDPX\" [ident]\n"
            "text.md2: 1 error, 0 warnings (quake2)\n"),
            r.out);
  // The missing file leaves no line on standard output in text mode, only this one on standard
  // error.
  EXPECT_EQ(systemLines("md2script: missing.md2: no such file, or not a regular file\n"), r.err);
}

// A file that fails to read is one line naming the system's reason, even
// when only its first read fails: nothing reads it twice to hide that.
TEST(CheckCommand, AReadErrorIsReportedAndTheOtherFilesChecked) {
  // Making a read fail on demand needs the system calls intercepted, so the test is skipped where
  // strace is absent.
  if (!straceAvailable()) GTEST_SKIP() << "strace is not installed";
  for (const char* mode : {"--check", "--info"}) {
    SCOPED_TRACE(mode);
    // A new directory for each mode keeps the second run from reading the captured output of the
    // first.
    Files f;
    // -f: the files are read on worker threads.
    const int status = runUnderStrace("-f -P '" + f.dir.file("bad.md2") + "' -e trace=read -e inject=read:error=EIO:when=1",
                                      {mode, "bad.md2", "good.md2"}, f.dir.path());
    // One unreadable file fails the whole run, even though good.md2 passes in either mode.
    EXPECT_EQ(1, status);
    // The comparison is with the complete text, so a second diagnostic for the same failure, or
    // one about good.md2, would fail the test.
    EXPECT_EQ("md2script: bad.md2: read error: Input/output error\n", readFile(f.dir.file("err")));
  }
}

TEST(CheckCommand, ExitStatusFollowsErrorsAndWerrorWarnings) {
  Files f;
  struct Case {
    std::vector<std::string> arguments;
    int status;
  };
  // The same file appears with different options to show what changes the status: warned.md2 gives
  // 0 alone and 1 with --werror, and bad.md2 gives 1 by default but 0 for q2pro. The fourth row
  // puts --werror before --check, since options may come in either order.
  const Case cases[] = {
      {{"--check", "good.md2", "good.mdx"}, 0},
      {{"--check", "warned.md2"}, 0},
      {{"--check", "--werror", "warned.md2"}, 1},
      {{"--werror", "--check", "good.md2"}, 0},
      {{"--check", "bad.md2"}, 1},
      {{"--check", "--profile", "q2pro", "bad.md2"}, 0},  // q2pro never uses the GL list
      {{"--check", "--profile=q2pro", "good.mdx"}, 1},    // and loads no MDX file
      {{"--check", "missing.md2"}, 1},
      {{"--info", "good.md2", "good.mdx"}, 0},
      {{"--info", "good.md2", "text.md2"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const ProgramResult r = runProgram(c.arguments, f.dir.path());
    EXPECT_EQ(c.status, r.exitStatus) << r.out << r.err;
  }
}

TEST(CheckCommand, WritesOneJsonObjectPerFile) {
  Files f;
  // The unreadable file sits in the middle: in JSON mode it gets an object with an "error" member
  // on standard output, so a tool still finds one object for each input.
  const ProgramResult r = runProgram({"--check", "--json", "good.md2", "missing.md2", "bad.md2"}, f.dir.path());
  EXPECT_EQ(1, r.exitStatus);
  EXPECT_EQ(systemLines("{\"file\":\"good.md2\",\"profile\":\"quake2\",\"verdict\":\"loads\",\"errors\":0,\"warnings\":0,"
            "\"findings\":[]}\n"
            "{\"file\":\"missing.md2\",\"error\":\"no such file, or not a regular file\"}\n"
            "{\"file\":\"bad.md2\",\"profile\":\"quake2\",\"verdict\":\"crashes\",\"errors\":1,\"warnings\":0,"
            "\"findings\":[{\"offset\":" +
                std::to_string(f.layout.ofsGlCmds + 12) +
                ",\"severity\":\"error\",\"effect\":\"crashes\",\"message\":\"GL command uses vertex -1 of 4 (quake2: "
                "its GL renderer reads outside its table of 2048 vertices, s_lerped)\",\"rule\":\"gl-index\"}]}\n"),
            r.out);
  const ProgramResult info = runProgram({"--info", "--json", "good.mdx", "text.md2"}, f.dir.path());
  EXPECT_EQ(1, info.exitStatus);
  // Only the start of the first object is compared, which leaves the other members free to change
  // without touching this test.
  EXPECT_EQ(0u, info.out.find("{\"file\":\"good.mdx\",\"format\":\"MDX\",")) << info.out;
  // The closing brace before the newline and the opening one after it show that each of the two
  // objects has a line to itself.
  EXPECT_NE(std::string::npos, info.out.find(systemLines("}\n{\"file\":\"text.md2\",\"problem\":\"not an MD2 or MDX file\"}\n")))
      << info.out;
}

TEST(CheckCommand, RefusesOptionsThatDoNotGoTogether) {
  Files f;
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  // An unknown profile, an unknown rule and a bad count get past the command table and are refused
  // by runCheck before it reads a file. The other rows are refused while the command line is
  // matched with the table. Both ways end with status 2.
  const Case cases[] = {
      {{"--check", "--profile", "doom", "good.md2"},
       "md2script: unknown profile \"doom\"; the profiles are quake2, yquake2, q2pro, mdx, or all\n"},
      {{"--check", "--ignore", "gl-lndex", "good.md2"}, "md2script: --ignore: unknown rule \"gl-lndex\"; the rules are ident, "},
      {{"--check", "--max-findings", "-1", "good.md2"}, "md2script: --max-findings: \"-1\" is not a whole number"},
      {{"--check", "--max-findings", "2x", "good.md2"}, "md2script: --max-findings: \"2x\" is not a whole number"},
      {{"--info", "--ignore", "gl-index", "good.md2"}, "md2script: --ignore needs --check; "},
      {{"--check"}, ""},
      {{"--check", "--info", "good.md2"}, "md2script: --check and --info cannot be combined; "},
      {{"--info", "--all-frames", "good.md2"}, "md2script: --info and --all-frames cannot be combined; "},
      {{"--check", "-o", "x.txt", "good.md2"}, "md2script: --check and -o cannot be combined; "},
      {{"--check", "--preview", "p.png", "good.md2"}, "md2script: --check and --preview cannot be combined; "},
      {{"--uv", "p.png", "--into", "good.md2", "a.txt", "0"}, "md2script: --uv and --into cannot be combined; "},
      {{"--all-frames", "--into", "good.md2", "a.txt", "0"}, "md2script: --all-frames and --into cannot be combined; "},
      {{"--werror", "good.md2"}, "md2script: --werror needs --check; "},
      {{"--profile", "q2pro", "--info", "good.md2"}, "md2script: --profile needs --check; "},
      {{"--json", "good.md2"}, "md2script: --json needs --check or --info; "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const ProgramResult r = runProgram(c.arguments, f.dir.path());
    EXPECT_EQ(2, r.exitStatus);
    EXPECT_EQ("", r.out);
    // Position 0 means that the message starts with the expected text. The rest, such as the usage
    // line after the semicolon, is not compared. The bare --check row gives an empty prefix, so
    // its wording is left open.
    EXPECT_EQ(0u, r.err.find(systemLines(c.err))) << r.err;
    EXPECT_EQ(r.err.size() - 1, r.err.find('\n')) << r.err;  // one line
  }
}

// Every profile in one run: per file and profile the findings and a
// summary line that says what that engine does with the file; a model
// fails by the engines of its own format.
TEST(CheckCommand, ProfileAllSaysWhatEachEngineDoes) {
  Files f;
  ModelParts tall = squareModel();
  tall.skinHeight = 481;  // the original engines refuse it; q2pro loads it
  writeFile(f.dir.file("tall.md2"), buildModel(tall, ModelFormat::kMd2));
  const ProgramResult r = runProgram({"--check", "--profile", "all", "bad.md2", "tall.md2", "good.mdx"}, f.dir.path());
  EXPECT_EQ(1, r.exitStatus);
  std::vector<std::string> summaries;
  // Each turn takes the text from `at` up to the next line end, then continues just past it.
  for (size_t at = 0, end; (end = r.out.find(kSystemLineEnd, at)) != std::string::npos; at = end + kSystemLineEnd.size()) {
    const std::string line = r.out.substr(at, end - at);
    // Summary lines say "1 error," or "0 errors", while a finding has "error:" with a colon, so
    // these two patterns pick out the summaries. Cutting after the first ": " drops the file name:
    // "bad.md2: 1 error, ..." becomes "1 error, ...".
    if (line.find(" errors") != std::string::npos || line.find(" error,") != std::string::npos) {
      summaries.push_back(line.substr(line.find(": ") + 2));
    }
  }
  // Three files by four profiles give twelve lines: all profiles of one file come before the next
  // file, in the order quake2, yquake2, q2pro, mdx.
  const std::vector<std::string> expected = {
      "1 error, 0 warnings (quake2): quake2 crashes on it",
      "1 error, 0 warnings (yquake2): yquake2 crashes on it",
      "0 errors, 0 warnings (q2pro): q2pro loads it",
      "1 error, 0 warnings (mdx): mdx refuses it",
      "1 error, 0 warnings (quake2): quake2 refuses it",
      "1 error, 0 warnings (yquake2): yquake2 refuses it",
      "0 errors, 0 warnings (q2pro): q2pro loads it",
      "1 error, 0 warnings (mdx): mdx refuses it",
      "1 error, 0 warnings (quake2): quake2 refuses it",
      "1 error, 0 warnings (yquake2): yquake2 refuses it",
      "1 error, 0 warnings (q2pro): q2pro refuses it",
      "0 errors, 0 warnings (mdx): mdx loads it",
  };
  EXPECT_EQ(expected, summaries) << r.out;
  // An MDX file is judged by the MDX engine alone: it passes.
  EXPECT_EQ(0, runProgram({"--check", "--profile=all", "good.mdx"}, f.dir.path()).exitStatus);
  // The first argument after the options is an MD2 file that two engines refuse, so the objects
  // must carry different verdicts for one input.
  const ProgramResult json = runProgram({"--check", "--json", "--profile", "all", "tall.md2"}, f.dir.path());
  size_t objects = 0;
  for (const char* verdict : {"\"profile\":\"quake2\",\"verdict\":\"refuses\"", "\"profile\":\"q2pro\",\"verdict\":\"loads\"",
                              "\"profile\":\"mdx\",\"verdict\":\"refuses\""}) {
    EXPECT_NE(std::string::npos, json.out.find(verdict)) << json.out;
  }
  for (char c : json.out) objects += c == '\n';
  // With several profiles JSON gives an object for each file and profile, here 1 * 4, and each
  // ends with one newline.
  EXPECT_EQ(4u, objects) << json.out;
}

// --ignore leaves a rule out, counts included; --max-findings sets how many
// of one rule a file lists before the rest are folded into one line.
TEST(CheckCommand, IgnoresRulesAndListsAsManyFindingsAsAsked) {
  ScopedTempDir dir;
  ModelParts parts = squareModel();
  // The ten or so added frames are copies of frame 0, names included, so the next line renames
  // them all to f0 to f11; otherwise the copies would add duplicate-name warnings to the count.
  parts.frames.resize(12, parts.frames[0]);
  for (size_t i = 0; i < parts.frames.size(); ++i) parts.frames[i].name = "f" + std::to_string(i);
  // The normal table has 162 entries, so 200 is out of range once in each of the 12 frames.
  for (FixtureFrame& frame : parts.frames) frame.vertices[0].normal = 200;  // 12 errors
  parts.frames[3].name = "f0";                                              // and a warning
  writeFile(dir.file("m.md2"), buildModel(parts, ModelFormat::kMd2));
  // Counts how often the bracketed rule name occurs. A printed finding carries it once, so this is
  // the number of lines for that rule.
  auto lines = [](const std::string& out, const char* rule) {
    size_t n = 0;
    for (size_t at = out.find(rule); at != std::string::npos; at = out.find(rule, at + 1)) ++n;
    return n;
  };
  // A limit of 0 means no limit: all 12 findings are listed.
  const ProgramResult all = runProgram({"--check", "--max-findings", "0", "m.md2"}, dir.path());
  EXPECT_EQ(12u, lines(all.out, "[normal-index]")) << all.out;
  const ProgramResult few = runProgram({"--check", "--max-findings=5", "m.md2"}, dir.path());
  // Five findings and the line that folds the other 12 - 5 = 7 make six, because the folding line
  // ends with the rule name too.
  EXPECT_EQ(6u, lines(few.out, "[normal-index]")) << few.out;
  EXPECT_NE(std::string::npos, few.out.find("7 more findings like the 5 above, from here on, not listed [normal-index]"));
  // The limit shortens the list only; the summary still counts all 12 errors.
  EXPECT_NE(std::string::npos, few.out.find("m.md2: 12 errors, 1 warning (quake2)"));
  // Both spellings of an option with a value are used, and --ignore is given twice to show that
  // the rules add up. With both rules left out nothing remains to fail the file.
  const ProgramResult ignored =
      runProgram({"--check", "--ignore", "normal-index", "--ignore=frame-name-duplicate", "m.md2"}, dir.path());
  EXPECT_EQ(0, ignored.exitStatus) << ignored.out;
  EXPECT_EQ(systemLines("m.md2: 0 errors, 0 warnings (quake2)\n"), ignored.out);
}

// A real model: 198 frames, each a row of the table, named as the file
// names them; the GL list's make-up; and a clean check in one run with it.
TEST(CheckCommand, ShowsTheFramesOfARealModel) {
  const std::string faerie = "/usr/share/assimp/models/MD2/faerie.md2";
  if (!std::filesystem::is_regular_file(faerie)) GTEST_SKIP() << "assimp-testmodels is not installed";
  ScopedTempDir dir;
  const ProgramResult info = runProgram({"--info", faerie}, dir.path());
  ASSERT_EQ(0, info.exitStatus) << info.err;
  EXPECT_NE(std::string::npos, info.out.find(systemLines("\nGL list: 166 fans, 30 strips, 1046 corners; ends with its 0 word\n")));
  EXPECT_NE(std::string::npos, info.out.find(systemLines("\nframes: 198\n")));
  // Frames count from 0, so the 198 frames run from 0 to 197; the first and last rows are checked.
  EXPECT_NE(std::string::npos, info.out.find(systemLines("\n  0      \"stand01\" "))) << info.out;
  EXPECT_NE(std::string::npos, info.out.find(systemLines("\n  197    \"death308\" "))) << info.out;
  // The table is the end of the output: one line per frame after its head.
  const size_t head = info.out.find(systemLines("\n  frame  name"));
  ASSERT_NE(std::string::npos, head);
  size_t rows = 0;
  // Starts at the newline that ends the heading and counts each newline that has text after it,
  // which is one for each row. The final newline has nothing after it and ends the loop.
  for (size_t at = info.out.find('\n', head + kSystemLineEnd.size()); at + 1 < info.out.size(); at = info.out.find('\n', at + 1)) ++rows;
  EXPECT_EQ(198u, rows);
  // Naming one file twice must give two reports, since inputs are not merged.
  const ProgramResult check = runProgram({"--check", faerie, faerie}, dir.path());
  EXPECT_EQ(0, check.exitStatus) << check.out;
  EXPECT_EQ(systemLines(faerie + ": 0 errors, 0 warnings (quake2)\n" + faerie + ": 0 errors, 0 warnings (quake2)\n"), check.out);
}

}  // namespace
