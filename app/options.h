// The command line: the options a run takes, the table that names them, and
// the positional arguments (the inputs and a model's frame).
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/text.h"

struct OptionRow;

struct Options {
  // The positional inputs: a model, or one script followed by any further
  // scripts. Empty when none was given.
  std::vector<std::string> inputs;
  // The argument after a model; absent when there is none.
  std::optional<std::string> frameText;

  std::string outputName;  // -o, --output; empty when absent
  bool force = false;      // -f, --force
  bool outputAnywhere = false;  // --output-anywhere
  bool allFrames = false;  // --all-frames
  bool exact = false;      // --exact
  std::string intoModel;   // --into MODEL; empty when absent
  bool sharedBox = false;  // --shared-box
  bool report = false;     // --report
  bool noWait = false;
  bool wait = false;    // --wait
  // Pictures: --preview FILE, --uv FILE, --wire, --skin FILE, --scale N.
  std::string previewName;
  std::string uvName;
  std::string skinName;
  std::string scaleText;
  bool wire = false;
  // glTF and OBJ in: --mesh NAME, --skin-size W H (the two words joined
  // by a blank); --fps and --skin as below and above.
  std::string meshName;
  std::string skinSizeText;
  bool help = false;
  bool version = false;

  bool check = false;        // --check
  bool info = false;         // --info
  std::string profileName;   // --profile; empty: by each file's format
  bool json = false;         // --json
  bool werror = false;       // --werror
  std::vector<std::string> ignoredRules;  // --ignore RULE, each one given
  std::string maxFindingsText;            // --max-findings N; empty when absent
  std::string jobsText;                   // -j N, --jobs N; empty: the cores the process may use

  // glTF and OBJ outputs (-o OUT.glb, .gltf or .obj).
  std::string fpsText;  // --fps N; empty: 10
  bool obj = false;     // --obj: --all-frames writes OBJ files

  // Every option given, in the order of the command line, with the name it
  // was given by ("-o" or "--output"), for the checks and their messages.
  struct Given {
    const OptionRow* row;
    std::string spelled;
  };
  std::vector<Given> given;
};

// One option of the command line. A flag sets `flag` to true; an option
// with a value (`valueName` not null) stores the next argument, or the text
// after "=" of a long option ("--output=x.md2") or after a short option
// ("-ox.md2"), in `value`; given twice with two different values, it is a
// usage error. A `valueName` of several words ("W H") takes that many
// arguments, stored joined by a blank. Which commands take it is said by the command table
// (app/commands.cpp); `needs` names the options of which one must be given
// with it, so that its message can say so ("--werror needs --check").
struct OptionRow {
  const char* shortName;  // such as "-o"; nullptr when there is none
  const char* longName;   // such as "--output"
  const char* valueName;  // such as "FILE" in the help; nullptr for a flag
  bool Options::*flag;
  std::string Options::*value;
  const char* needs;  // long names, one of which must be given too ("--check --info"); nullptr: none
  const char* help;
  // An option that may be given again: each value is added to `list`
  // (then `value` is null).
  std::vector<std::string> Options::*list = nullptr;
};

// Every option, in the order the help lists them.
extern const OptionRow kOptionRows[];
extern const size_t kOptionRowCount;

// The row whose long name is `longName`, or nullptr.
const OptionRow* optionNamed(const char* longName);

// Reads `arguments` (without the program's name) into `options` and the
// positional arguments, in order, into `positional`. Options are recognised
// anywhere until "--"; every other argument is positional, and so is any
// argument that is a number ("-1"). On a usage error (an unknown option, an
// option without its value, a value given to a flag, a single-valued option
// given twice with two values) returns false with `error` set to one line
// naming the argument.
bool parseOptions(const std::vector<std::string>& arguments, Options& options, std::vector<std::string>& positional,
                  std::string& error);

// How the positional arguments of a command become inputs and a frame.
enum class Arguments {
  kFiles,           // every one is an input (--check FILE...)
  kInputAndFrame,   // a model and its frame, or scripts (a number after one ignored)
  kScriptAndFrame,  // one script and a frame (--into MODEL SCRIPT [FRAME])
  kNone,            // none is read (--help)
};

// Puts `positional` into options.inputs and options.frameText as `shape`
// says. With kInputAndFrame, after a model (any input that is not a
// script) one more is the frame; after a script a number is ignored and
// another script is one more input, and after OBJ files another OBJ file
// is one more input. On an argument left over returns false
// with `error` set to one line naming it.
bool placeArguments(const std::vector<std::string>& positional, Arguments shape, Options& options,
                    std::string& error);

// True when `name`'s extension makes it a script ("TXT").
bool isScriptName(const std::string& name);

// One entry of the help: "  " and `names`, then `help` from column 24 (on
// the next line when the names reach it), each of its lines indented to the
// same column and filled anew when one is longer than 80 columns allow.
std::string helpEntry(const std::string& names, const std::string& help);

// The help's list of options, one entry per row.
std::string optionsHelp();

// The one-line usage for a usage error that belongs to no one command.
std::string usageLine();
extern const char* const kVersionText;
