// The output a script names for itself, through the built program: inside
// the current folder and an MD2 name only, unless the command line says
// otherwise.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

const std::string kScript =
    "MetaSkinSize 8 8\nmdlSub a\n{\nglMethod fan\n0 0 0 0 0\n1 0 0 8 0\n0 1 0 0 8\n}\n";

std::set<std::string> entries(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::u8path(dir))) {
    names.insert(entry.path().filename().u8string());
  }
  return names;
}

bool isMd2(const std::string& bytes) { return bytes.compare(0, 4, "IDP2") == 0; }

// A script names its own output only inside the current folder, and only an
// MD2 name: anything else is refused, with nothing written, unless -o names
// the output or --output-anywhere is given. The same holds for a compile of
// several scripts.
TEST(OutputFiles, AScriptWritesOnlyInsideTheCurrentFolder) {
  const std::string tail = "; name the output with -o FILE, or write where the script says with --output-anywhere\n";
  struct Case {
    std::string metaOutput;
    std::vector<std::string> options;
    std::string err;         // empty: written
    std::string written;     // the file written, relative to run/
  };
  const Case cases[] = {
      {"ABSOLUTE/victim.conf", {}, " is an absolute name", ""},
      {"../victim.md2", {}, " climbs out of the current folder", ""},
      {"models/../../victim.md2", {}, " climbs out of the current folder", ""},
      {"victim.conf", {}, " does not end in .md2", ""},
      {"models/tank/tris.md2", {}, "", "models/tank/tris.md2"},
      {"./models/../tris.MD2", {}, "", "tris.MD2"},
      {"../victim.md2", {"-o", "mine.md2"}, "", "mine.md2"},
      {"../victim.md2", {"--output-anywhere"}, "", "../victim.md2"},
      {"victim.conf", {"--output-anywhere"}, "", "victim.conf"},
  };
  for (const bool animated : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.metaOutput + (animated ? ", two scripts" : ""));
      ScopedTempDir dir;
      ASSERT_TRUE(makeFolder(dir.file("run")));
      ASSERT_TRUE(makeFolder(dir.file("run/models")));
      ASSERT_TRUE(makeFolder(dir.file("run/models/tank")));
      std::string name = c.metaOutput;
      if (name.compare(0, 8, "ABSOLUTE") == 0) name = dir.file(name.substr(9));
      writeFile(dir.file("run/a.txt"), "MetaOutput " + name + "\n" + kScript);
      std::vector<std::string> args = {"--no-wait", "a.txt"};
      if (animated) args.push_back("a.txt");
      args.insert(args.end(), c.options.begin(), c.options.end());
      const ProgramResult r = runProgram(args, dir.file("run"));
      std::set<std::string> expected = {"run"};
      if (c.err.empty()) {
        EXPECT_EQ(0, r.exitStatus) << r.err;
        EXPECT_TRUE(isMd2(readFile(dir.file("run/" + c.written))));
        if (c.written.compare(0, 3, "../") == 0) expected.insert(c.written.substr(3));
      } else {
        EXPECT_EQ(1, r.exitStatus);
        EXPECT_EQ(systemLines("md2script: a.txt: MetaOutput \"" + name + "\"" + c.err + tail), r.err);
        EXPECT_EQ("", r.out);
        EXPECT_EQ((std::set<std::string>{"a.txt", "models"}), entries(dir.file("run")));
        EXPECT_EQ(std::set<std::string>{}, entries(dir.file("run/models/tank")));
      }
      EXPECT_EQ(expected, entries(dir.path()));
    }
  }
}

}  // namespace
