// Messages that carry a count say it in the singular for one and in the
// plural for none and for several, through the built program.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "tests/model_files.h"
#include "tests/test_support.h"

namespace {

// Frames of the worked example, frame f moved up by f.
ModelFixture framesOf(size_t frames) {
  ModelFixture f = workedExample();
  for (size_t k = 1; k < frames; ++k) {
    FixtureFrame frame = f.frames[0];
    frame.translate[2] = static_cast<float>(k);
    frame.name = "walk" + std::to_string(k);
    f.frames.push_back(frame);
  }
  return f;
}

// The worked example with `fans` fans and `strips` strips of three corners.
ModelFixture commandsOf(size_t fans, size_t strips) {
  ModelFixture f = workedExample();
  const FixtureCommand three = f.commands[0];
  f.commands.clear();
  for (size_t k = 0; k < fans + strips; ++k) {
    f.commands.push_back(three);
    f.commands.back().fan = k < fans;
  }
  return f;
}

// The worked example whose one command has only `corners` corners.
ModelFixture shortCommand(size_t corners) {
  ModelFixture f = workedExample();
  f.commands[0].entries.resize(corners);
  return f;
}

// The worked example with `flat` of its frames flat on x (scale 0); it has
// no triangles and no texture coordinates, two errors of its own.
ModelFixture flatFrames(size_t frames, size_t flat) {
  ModelFixture f = framesOf(frames);
  for (size_t k = 0; k < flat; ++k) f.frames[k].scale[0] = 0;
  return f;
}

// Poses of one fan and one strip sharing vertex 0 at (0 0 0); the poses
// after the first move the strip's corners of `split` of the shared
// vertices away from the fan's.
std::string splitPose(size_t split) {
  std::string text = "MetaSkinSize 8 8\nmdlSub a\n{\nglMethod fan\n0 0 0 0 0\n1 0 0 8 0\n0 1 0 0 8\n";
  text += "glMethod strip\n0 0 " + std::string(split > 0 ? "5" : "0") + " 0 0\n1 0 " +
          std::string(split > 1 ? "5" : "0") + " 8 0\n0 0 1 8 8\n}\n";
  return text;
}

struct Case {
  std::string what;
  std::function<void(ScopedTempDir&)> prepare;
  std::vector<std::string> arguments;
  std::string message;  // a line of standard output or standard error, without its line end
};

TEST(CountMessages, SayOneInTheSingularAndNoneOrSeveralInThePlural) {
  const auto model = [](const ModelFixture& fixture) {
    return [fixture](ScopedTempDir& dir) { writeFile(dir.file("m.md2"), md2File(fixture)); };
  };
  const auto modelAndFiles = [](const ModelFixture& fixture, std::vector<std::string> existing) {
    return [fixture, existing](ScopedTempDir& dir) {
      writeFile(dir.file("m.md2"), md2File(fixture));
      for (const std::string& name : existing) writeFile(dir.file(name), "an older file");
    };
  };
  const auto poses = [](size_t split) {
    return [split](ScopedTempDir& dir) {
      writeFile(dir.file("a.txt"), splitPose(0));
      writeFile(dir.file("b.txt"), splitPose(split));
    };
  };
  const Case cases[] = {
      {"scripts written", model(framesOf(1)), {"--all-frames", "m.md2"}, "md2script: 1 script written"},
      {"scripts written", model(framesOf(2)), {"--all-frames", "m.md2"}, "md2script: 2 scripts written"},
      {"files in the way", modelAndFiles(framesOf(1), {"000_stand01.txt"}), {"--all-frames", "m.md2"},
       "md2script: the file to write already exists (000_stand01.txt), and would be replaced; write it into "
       "another folder with -o FOLDER, or replace it with --force"},
      {"files in the way", modelAndFiles(framesOf(2), {"001_walk1.txt"}), {"--all-frames", "m.md2"},
       "md2script: 1 of the 2 files to write already exists (001_walk1.txt), and would be replaced; write them "
       "into another folder with -o FOLDER, or replace them with --force"},
      {"files in the way", modelAndFiles(framesOf(2), {"000_stand01.txt", "001_walk1.txt"}), {"--all-frames", "m.md2"},
       "md2script: 2 of the 2 files to write already exist (the first 000_stand01.txt), and would be replaced; "
       "write them into another folder with -o FOLDER, or replace them with --force"},
      {"GL list", model(commandsOf(1, 0)), {"--info", "m.md2"}, "GL list: 1 fan, 0 strips, 3 corners; ends with its 0 word"},
      {"GL list", model(commandsOf(2, 1)), {"--info", "m.md2"}, "GL list: 2 fans, 1 strip, 9 corners; ends with its 0 word"},
      {"short command", model(shortCommand(1)), {"m.md2"},
       "md2script: outscript.txt: GL command 1 has 1 vertex; the script compiles back only with at least 3"},
      {"short command", model(shortCommand(2)), {"m.md2"},
       "md2script: outscript.txt: GL command 1 has 2 vertices; the script compiles back only with at least 3"},
      {"check summary", model(flatFrames(2, 0)), {"--check", "m.md2"}, "m.md2: 2 errors, 0 warnings (quake2)"},
      {"check summary", model(flatFrames(2, 1)), {"--check", "m.md2"}, "m.md2: 2 errors, 1 warning (quake2)"},
      {"check summary", model(flatFrames(2, 2)), {"--check", "m.md2"}, "m.md2: 2 errors, 2 warnings (quake2)"},
      {"findings left out", model(flatFrames(2, 2)), {"--check", "--max-findings", "1", "m.md2"},
       "1 more finding like the 1 above, from here on, not listed [frame-scale]"},
      {"findings left out", model(flatFrames(3, 3)), {"--check", "--max-findings", "1", "m.md2"},
       "2 more findings like the 1 above, from here on, not listed [frame-scale]"},
      {"vertex splits", poses(1), {"a.txt", "b.txt"},
       "md2script: 1 vertex split: the model has 5 vertices where a.txt alone has 4"},
      {"vertex splits", poses(2), {"a.txt", "b.txt"},
       "md2script: 2 vertices split: the model has 6 vertices where a.txt alone has 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what + ": " + c.message);
    ScopedTempDir dir;
    c.prepare(dir);
    std::vector<std::string> arguments = {"--no-wait"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const ProgramResult r = runProgram(arguments, dir.path());
    const std::string both = r.out + r.err;
    // The message ends a line, and no digit runs on before its count.
    const size_t at = both.find(c.message);
    if (at == std::string::npos) {
      ADD_FAILURE() << both;
      continue;
    }
    EXPECT_TRUE(at == 0 || !std::isdigit(static_cast<unsigned char>(both[at - 1]))) << both;
    const size_t end = at + c.message.size();
    EXPECT_TRUE(end < both.size() && (both[end] == '\n' || both[end] == '\r')) << both;
  }
}

}  // namespace
