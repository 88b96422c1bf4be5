// The command table: which command a command line runs, and the one line a
// usage error prints, read in process.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "app/commands.h"

namespace {

// Passes argument lists straight to readCommandLine and checks either the name of the row it
// returns, with no error, or a null result with the exact error line. A last test walks kCommands
// and kOptionRows against each other, because both refer to options by names inside plain strings
// that the compiler cannot check. The usage strings below are copies of what the table yields, so
// changing a command's usage lines means changing them here too.
const std::string kUsage = "usage: md2script [OPTIONS] MODEL.md2|MODEL.mdx [FRAME] | SCRIPT.txt...";
const std::string kCheckUsage = "usage: md2script --check [--profile NAME|all] [--json] [options] FILE...";
const std::string kInfoUsage = "usage: md2script --info [--json] FILE...";
const std::string kIntoUsage = "usage: md2script [options] --into MODEL.md2 SCRIPT.txt [FRAME]";
const std::string kPictureUsage = "usage: md2script --preview OUT.png|--uv OUT.png [options] INPUT [FRAME]";
// Two usage lines of one command, joined by " | " as commandUsage does.
const std::string kModelUsage =
    "usage: md2script [options] MODEL.md2 [FRAME] | md2script [options] MODEL.mdx [FRAME]";

// Gives a null command a printable name: building a std::string from a null pointer is undefined,
// and a case that is wrongly refused should fail with a readable "(none)".
std::string nameOf(const Command* command) { return command ? command->name : "(none)"; }

TEST(Commands, EachCommandLineRunsOneCommand) {
  struct Case {
    std::vector<std::string> arguments;
    const char* command;
  };
  // The expected text is the row's name, not the option typed: --uv alone still expects
  // "--preview", since one row is selected by either. Without a selecting option the input
  // decides, whatever the case of its extension, and so does the number of inputs: in "a.txt 1
  // b.TXT" the 1 is a frame, which leaves two inputs and so "compiling scripts", where "a.txt"
  // alone is "compiling a script".
  const Case cases[] = {
      {{"m.md2"}, "converting a model"},
      {{"m.MDX", "3"}, "converting a model"},
      {{"a.txt"}, "compiling a script"},
      {{"a.txt", "--report"}, "compiling a script"},
      {{"a.txt", "1", "b.TXT"}, "compiling scripts"},
      {{"notes.ply"}, "converting a file of another kind"},
      {{"--all-frames", "m.md2"}, "--all-frames"},
      {{"--into", "m.md2", "a.txt", "run1"}, "--into"},
      {{"--into", "m.md2", "a.txt"}, "--into"},
      {{"--check", "a.md2", "b.mdx", "c.txt"}, "--check"},
      {{"--info", "--json", "a.md2"}, "--info"},
      {{"--uv", "u.png", "m.md2", "2"}, "--preview"},
      {{"--preview", "p.png", "--uv", "u.png", "--scale", "2", "--wire", "a.txt"}, "--preview"},
      // --help and --version win over every other command and option.
      {{"--check", "--info", "--force", "-h"}, "--help"},
      {{"--version", "--help"}, "--help"},
      {{"m.md2", "1", "--version"}, "--version"},
      // --no-wait goes with every command; a flag may be given twice.
      {{"--check", "--no-wait", "m.md2"}, "--check"},
      {{"-f", "--force", "a.txt"}, "compiling a script"},
      // The same value twice is no conflict.
      {{"-o", "x.md2", "--output=x.md2", "a.txt"}, "compiling a script"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    // Fresh for each case, so that no option or error left by an earlier command line can affect
    // this one.
    Options options;
    std::string error;
    EXPECT_EQ(c.command, nameOf(readCommandLine(c.arguments, options, error)));
    EXPECT_EQ("", error);
  }
}

// Which usage ends the line shows how far the reading got. A repeated or unknown option is
// reported with the general kUsage even beside a command, as in "--check --profile q2pro --profile
// mdx", while a clash found once the command is known, as in "--check --force", ends with that
// command's own usage.
TEST(Commands, UsageErrorsNameWhatWasGiven) {
  struct Case {
    std::vector<std::string> arguments;
    std::string error;
  };
  // Options are named as they were typed, so "-o a --output b" complains of "--output", the later
  // spelling. A row chosen by its input has no option to name, so its name completes the sentence
  // instead: "--report does nothing when converting a model". A suggestion leaves out the value,
  // as "--frce=1" shows, and "--vu" expects none although it is "--uv" with two letters swapped.
  const Case cases[] = {
      // A single-valued option given twice with two values.
      {{"--into", "a.md2", "--into", "b.md2", "s.txt", "0"},
       "option \"--into\" given twice, as \"a.md2\" and \"b.md2\"; " + kUsage},
      {{"-o", "a", "--output", "b", "m.md2"}, "option \"--output\" given twice, as \"a\" and \"b\"; " + kUsage},
      {{"-oa", "-ob", "m.md2"}, "option \"-o\" given twice, as \"a\" and \"b\"; " + kUsage},
      {{"--preview", "a.png", "--preview=b.png", "m.md2"},
       "option \"--preview\" given twice, as \"a.png\" and \"b.png\"; " + kUsage},
      {{"--check", "--profile", "q2pro", "--profile", "mdx", "m.md2"},
       "option \"--profile\" given twice, as \"q2pro\" and \"mdx\"; " + kUsage},
      // Options that do nothing for the command given.
      {{"--check", "--force", "m.md2"}, "--check and --force cannot be combined; " + kCheckUsage},
      {{"--check", "--shared-box", "m.md2"}, "--check and --shared-box cannot be combined; " + kCheckUsage},
      {{"--info", "--report", "m.md2"}, "--info and --report cannot be combined; " + kInfoUsage},
      {{"--info", "-o", "x", "m.md2"}, "--info and -o cannot be combined; " + kInfoUsage},
      {{"--uv", "u.png", "--wire", "m.md2"}, "--wire needs --preview; " + kPictureUsage},
      {{"--preview", "p.png", "--scale", "2", "m.md2"}, "--scale needs --uv; " + kPictureUsage},
      {{"--preview", "p.png", "--output", "x", "m.md2"}, "--preview and --output cannot be combined; " + kPictureUsage},
      {{"--into", "m.md2", "-f", "a.txt", "0"}, "--into and -f cannot be combined; " + kIntoUsage},
      {{"--into", "m.md2", "--shared-box", "a.txt", "0"}, "--into and --shared-box cannot be combined; " + kIntoUsage},
      {{"m.md2", "--report"}, "--report does nothing when converting a model; " + kModelUsage},
      {{"--all-frames", "--report", "m.md2"},
       "--all-frames and --report cannot be combined; usage: md2script [options] --all-frames [--obj] MODEL.md2|.mdx|.glb|.gltf|.obj"},
      // The options actually given, never a command the run was not asked for.
      {{"--check", "--skin", "s.pcx", "m.md2"}, "--skin needs --preview, --uv, --output or --obj; " + kCheckUsage},
      {{"--werror", "m.md2"}, "--werror needs --check; " + kModelUsage},
      {{"--info", "--profile", "mdx", "m.md2"}, "--profile needs --check; " + kInfoUsage},
      {{"--json", "a.txt"}, "--json needs --check or --info; usage: md2script [options] SCRIPT.txt"},
      // Two commands: named in the order given.
      {{"--info", "--check", "m.md2"}, "--info and --check cannot be combined; " + kInfoUsage},
      {{"--uv", "u.png", "--into", "m.md2", "a.txt", "0"}, "--uv and --into cannot be combined; " + kPictureUsage},
      // Each command's own usage, its inputs and its frame.
      {{"--check"}, kCheckUsage},
      {{"--info", ""}, kInfoUsage},
      {{"--no-wait"}, kUsage},
      {{"", "3"}, kUsage},
      {{"--all-frames", "m.md2", "1"},
       "--all-frames takes no FRAME; usage: md2script [options] --all-frames [--obj] MODEL.md2|.mdx|.glb|.gltf|.obj"},
      {{"--preview", "p.png", "a.txt", "b.txt"}, "--preview takes one input; " + kPictureUsage},
      {{"notes.ply", "--report"}, "--report does nothing when converting a file of another kind; " + kUsage},
      // A long option a typing slip away from one known name.
      {{"--previw", "p.png", "m.md2"}, "unknown option \"--previw\" (did you mean --preview?); " + kUsage},
      {{"--frce=1", "m.md2"}, "unknown option \"--frce=1\" (did you mean --force?); " + kUsage},
      {{"--chekc", "m.md2"}, "unknown option \"--chekc\" (did you mean --check?); " + kUsage},
      {{"--bogus", "m.md2"}, "unknown option \"--bogus\"; " + kUsage},
      {{"--vu", "m.md2"}, "unknown option \"--vu\"; " + kUsage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    Options options;
    std::string error;
    EXPECT_EQ(nullptr, readCommandLine(c.arguments, options, error));
    // Compares the whole line, so wording, quoting and the order of the options named are all
    // fixed by the table above.
    EXPECT_EQ(c.error, error);
  }
}

// Splits a list of names at white space. A null list counts as empty, which rows chosen by their
// input rely on, as their selectedBy is null.
std::vector<std::string> words(const char* list) {
  std::vector<std::string> out;
  std::istringstream in(list ? list : "");
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

// A name in the tables that is no option would quietly never match; an
// option no command takes could never be given.
TEST(Commands, TheTablesNameOnlyKnownOptionsAndEveryOptionHasACommand) {
  // Gathers the names that some command takes. It starts with those every command takes, which
  // rows need not repeat.
  std::vector<std::string> taken = words(kEveryCommand);
  for (size_t c = 0; c < kCommandCount; ++c) {
    const Command& command = kCommands[c];
    SCOPED_TRACE(command.name);
    // Exactly one of the two must be set: a row with both or with neither fails, as it would have
    // two ways of being chosen or none.
    EXPECT_EQ(command.selectedBy == nullptr, command.inputs != nullptr);
    for (const char* list : {command.selectedBy, command.accepts}) {
      // "*" is no option name, so it is not looked up. It adds nothing to `taken` either: an
      // option covered only by a "*" row still fails the check below until another list names it.
      if (list && std::strcmp(list, "*") == 0) continue;
      for (const std::string& name : words(list)) {
        EXPECT_NE(nullptr, optionNamed(name.c_str())) << name;
        taken.push_back(name);
      }
    }
  }
  // The other direction: each known option must have turned up in one of the lists gathered above,
  // so a new option row also needs a place in the command table.
  for (size_t i = 0; i < kOptionRowCount; ++i) {
    SCOPED_TRACE(kOptionRows[i].longName);
    EXPECT_NE(taken.end(), std::find(taken.begin(), taken.end(), kOptionRows[i].longName));
    // The options a row needs are names in a string as well, and a misspelt one would ask for an
    // option that does not exist.
    for (const std::string& name : words(kOptionRows[i].needs)) EXPECT_NE(nullptr, optionNamed(name.c_str()));
  }
}

}  // namespace
