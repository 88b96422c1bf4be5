// The commands of the program, one row each, and the reading of a command
// line into one of them.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "app/options.h"

// Whether a command takes the frame argument (Options::frameText).
enum class FrameArgument { kNone, kOptional };

// One command. A run is the first row one of whose `selectedBy` options is
// given; without such an option, the first row chosen by its input whose
// `inputs` hold the first input's extension, whose `outputs` (if any) hold
// the extension of -o, and whose input count fits. Every option given must
// be one of its selectors, one it `accepts`, or one every command takes
// (--no-wait); anything else is a usage error that names the option and
// the command.
struct Command {
  const char* name;        // in messages of a row chosen by its input ("converting a model")
  const char* selectedBy;  // long names ("--preview --uv"); nullptr: chosen by its input
  const char* inputs;      // upper-case extensions of the first input ("MD2 MDX"), "*" any; rows chosen by input only
  const char* outputs;     // extensions of -o that choose it ("GLB GLTF"); nullptr: whatever -o names
  size_t minInputs, maxInputs;
  Arguments arguments;  // how the positional arguments become inputs and a frame
  FrameArgument frame;
  const char* accepts;  // long names of the other options it takes; "*" every option
  const char* usage;    // its usage lines, each ending in "\n"
  const char* helpTerm;  // the help's description: what it is called there and what it does; nullptr: none
  const char* help;
  int (*run)(const Options& options);  // returns the exit status
  bool waits;                          // ends with the key wait
};

extern const Command kCommands[];
// The long names of the options every command takes ("--wait --no-wait").
extern const char* const kEveryCommand;
extern const size_t kCommandCount;

// Reads `arguments` (without the program's name) into `options` and
// returns the command they ask for; on a usage error returns nullptr with
// `error` set to the one line that says what is wrong and how the command
// is used.
const Command* readCommandLine(const std::vector<std::string>& arguments, Options& options, std::string& error);

// The row of that `name`, or nullptr.
const Command* commandNamed(const char* name);

// "usage: " and the command's usage lines, joined by " | ".
std::string commandUsage(const Command& command);

// The text printed for --help.
std::string usageText();
