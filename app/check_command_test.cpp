// --check and --info through the built program: many files in one run,
// one bad file never stopping the others, the exit status, --werror,
// --json and the usage errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/check_models.h"
#include "tests/test_support.h"

namespace {

struct Files {
  ScopedTempDir dir;
  PartsLayout layout{};
  Files() {
    writeFile(dir.file("good.md2"), buildModel(squareModel(), ModelFormat::kMd2, {}, &layout));
    ModelParts warned = squareModel();
    warned.frames[1].name = "stand01";
    writeFile(dir.file("warned.md2"), buildModel(warned, ModelFormat::kMd2));
    ModelParts bad = squareModel();
    bad.glWords[3] = 7;
    writeFile(dir.file("bad.md2"), buildModel(bad, ModelFormat::kMd2));
    writeFile(dir.file("good.mdx"), buildModel(squareModel(), ModelFormat::kMdx));
    writeFile(dir.file("text.md2"), "not a model\n");
  }
};

TEST(CheckCommand, ChecksEveryFileAndFailsWhenOneHasAnError) {
  Files f;
  const std::string nameAt = std::to_string(f.layout.ofsFrames + f.layout.frameSize + 24);
  const std::string indexAt = std::to_string(f.layout.ofsGlCmds + 12);
  const ProgramResult r =
      runProgram({"--check", "good.md2", "missing.md2", "bad.md2", "warned.md2", "good.mdx", "text.md2"},
                 f.dir.path());
  EXPECT_EQ(1, r.exitStatus);
  EXPECT_EQ("good.md2: 0 errors, 0 warnings (quake2)\r\n"
            "bad.md2:" + indexAt + ": error: GL command uses vertex 7 of 4 (not checked: reads past its tables) [gl-index]\r\n"
            "bad.md2: 1 error, 0 warnings (quake2)\r\n"
            "warned.md2:" + nameAt + ": warning: frame 1 name \"stand01\" is taken by an earlier frame [frame-name-duplicate]\r\n"
            "warned.md2: 0 errors, 1 warning (quake2)\r\n"
            "good.mdx: 0 errors, 0 warnings (mdx)\r\n"
            "text.md2:0: error: not an MD2 or MDX file: it does not start with \"IDP2\" or \"IDPX\" [ident]\r\n"
            "text.md2: 1 error, 0 warnings (quake2)\r\n",
            r.out);
  EXPECT_EQ("md2script: missing.md2: no such file, or not a regular file\n", r.err);
}

// A file that fails to read is one line naming the system's reason, even
// when only its first read fails: nothing reads it twice to hide that.
TEST(CheckCommand, AReadErrorIsReportedAndTheOtherFilesChecked) {
  if (!straceAvailable()) GTEST_SKIP() << "strace is not installed";
  for (const char* mode : {"--check", "--info"}) {
    SCOPED_TRACE(mode);
    Files f;
    const int status = runUnderStrace("-P '" + f.dir.file("bad.md2") + "' -e trace=read -e inject=read:error=EIO:when=1",
                                      {mode, "bad.md2", "good.md2"}, f.dir.path());
    EXPECT_EQ(1, status);
    EXPECT_EQ("md2script: bad.md2: read error: Input/output error\n", readFile(f.dir.file("err")));
  }
}

TEST(CheckCommand, ExitStatusFollowsErrorsAndWerrorWarnings) {
  Files f;
  struct Case {
    std::vector<std::string> arguments;
    int status;
  };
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
  const ProgramResult r = runProgram({"--check", "--json", "good.md2", "missing.md2", "bad.md2"}, f.dir.path());
  EXPECT_EQ(1, r.exitStatus);
  EXPECT_EQ("{\"file\":\"good.md2\",\"profile\":\"quake2\",\"errors\":0,\"warnings\":0,\"findings\":[]}\r\n"
            "{\"file\":\"missing.md2\",\"error\":\"no such file, or not a regular file\"}\r\n"
            "{\"file\":\"bad.md2\",\"profile\":\"quake2\",\"errors\":1,\"warnings\":0,\"findings\":[{\"offset\":" +
                std::to_string(f.layout.ofsGlCmds + 12) +
                ",\"severity\":\"error\",\"message\":\"GL command uses vertex 7 of 4 (not checked: reads past its "
                "tables)\",\"rule\":\"gl-index\"}]}\r\n",
            r.out);
  const ProgramResult info = runProgram({"--info", "--json", "good.mdx", "text.md2"}, f.dir.path());
  EXPECT_EQ(1, info.exitStatus);
  EXPECT_EQ(0u, info.out.find("{\"file\":\"good.mdx\",\"format\":\"MDX\",")) << info.out;
  EXPECT_NE(std::string::npos, info.out.find("}\r\n{\"file\":\"text.md2\",\"problem\":\"not an MD2 or MDX file\"}\r\n"))
      << info.out;
}

TEST(CheckCommand, RefusesOptionsThatDoNotGoTogether) {
  Files f;
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  const Case cases[] = {
      {{"--check", "--profile", "doom", "good.md2"},
       "md2script: unknown profile \"doom\"; the profiles are quake2, yquake2, q2pro, mdx\n"},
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
    EXPECT_EQ(0u, r.err.find(c.err)) << r.err;
    EXPECT_EQ(r.err.size() - 1, r.err.find('\n')) << r.err;  // one line
  }
}

// A real model: 198 frames, each a row of the table, named as the file
// names them; the GL list's make-up; and a clean check in one run with it.
TEST(CheckCommand, ShowsTheFramesOfARealModel) {
  const std::string faerie = "/usr/share/assimp/models/MD2/faerie.md2";
  if (!std::filesystem::is_regular_file(faerie)) GTEST_SKIP() << "assimp-testmodels is not installed";
  ScopedTempDir dir;
  const ProgramResult info = runProgram({"--info", faerie}, dir.path());
  ASSERT_EQ(0, info.exitStatus) << info.err;
  EXPECT_NE(std::string::npos, info.out.find("\r\nGL list: 166 fans, 30 strips, 1046 corners; ends with its 0 word\r\n"));
  EXPECT_NE(std::string::npos, info.out.find("\r\nframes: 198\r\n"));
  EXPECT_NE(std::string::npos, info.out.find("\r\n  0      \"stand01\" ")) << info.out;
  EXPECT_NE(std::string::npos, info.out.find("\r\n  197    \"death308\" ")) << info.out;
  // The table is the end of the output: one line per frame after its head.
  const size_t head = info.out.find("\r\n  frame  name");
  ASSERT_NE(std::string::npos, head);
  size_t rows = 0;
  for (size_t at = info.out.find("\r\n", head + 2); at + 2 < info.out.size(); at = info.out.find("\r\n", at + 2)) ++rows;
  EXPECT_EQ(198u, rows);
  const ProgramResult check = runProgram({"--check", faerie, faerie}, dir.path());
  EXPECT_EQ(0, check.exitStatus) << check.out;
  EXPECT_EQ(faerie + ": 0 errors, 0 warnings (quake2)\r\n" + faerie + ": 0 errors, 0 warnings (quake2)\r\n", check.out);
}

}  // namespace
