// The command line: the options a run takes, the table that names them, and
// the positional arguments (the inputs and a model's frame).
#pragma once
#include <optional>
#include <string>
#include <vector>

struct Options {
  // The positional inputs: a model, or one script followed by any further
  // scripts. Empty when none was given.
  std::vector<std::string> inputs;
  // The argument after a model; absent when there is none.
  std::optional<std::string> frameText;

  std::string outputName;  // -o, --output; empty when absent
  bool force = false;      // -f, --force
  bool allFrames = false;  // --all-frames
  std::string intoModel;   // --into MODEL; empty when absent
  bool sharedBox = false;  // --shared-box
  bool report = false;     // --report
  bool noWait = false;
  // Pictures: --preview FILE, --uv FILE, --wire, --skin FILE, --scale N;
  // `pictures` is set when any of them is given.
  std::string previewName;
  std::string uvName;
  std::string skinName;
  std::string scaleText;
  bool wire = false;
  bool pictures = false;
  bool help = false;
  bool version = false;

  bool check = false;        // --check
  bool info = false;         // --info
  std::string profileName;   // --profile; empty: by each file's format
  bool json = false;         // --json
  bool werror = false;       // --werror
};

// One option of the command line. A flag sets `flag` to true; an option
// with a value (`valueName` not null) stores the next argument, or the text
// after "=" of a long option ("--output=x.md2") or after a short option
// ("-ox.md2"), in `value`; given twice, the last one holds.
struct OptionRow {
  const char* shortName;  // such as "-o"; nullptr when there is none
  const char* longName;   // such as "--output"
  const char* valueName;  // such as "FILE" in the help; nullptr for a flag
  bool Options::*flag;
  std::string Options::*value;
  const char* help;
};

// Every option, in the order the help lists them.
extern const OptionRow kOptionRows[];
extern const size_t kOptionRowCount;

// Reads `arguments` (without the program's name). Options are recognised
// anywhere until "--"; every other argument is positional, and so is any
// argument that is a number ("-1"). The first positional argument is the
// input; with --check or --info every positional argument is an input. After a model (any input that is not a script) one more is the
// frame; after a script a number is ignored and another script is one more
// input. On a usage error (an unknown option, an option without its value,
// a value given to a flag, an argument left over) returns false with
// `error` set to one line naming the argument.
bool parseOptions(const std::vector<std::string>& arguments, Options& options, std::string& error);

// True when `name`'s extension makes it a script ("TXT").
bool isScriptName(const std::string& name);

// Upper-cased text after the last "." of `name` (directories included), or
// the whole name when it has no ".".
std::string extensionOf(const std::string& name);

// The text printed for --help, and the one-line usage for a usage error.
std::string usageText();
std::string usageLine();
extern const char* const kVersionText;
