// The command table and the one place that checks a command line against
// it: which command runs, which options go with it, what its inputs are.
#include "app/commands.h"

#include <cstring>
#include <limits>

#include "app/animation_command.h"
#include "app/check_command.h"
#include "app/exchange_command.h"
#include "app/import_command.h"
#include "app/picture_command.h"
#include "app/run.h"
#include "platform/console.h"

namespace {

// Turns a command line into the one row of kCommands that is to run, or into an error message.
// readCommandLine parses the options, looks for a command that an option selects, and only then
// sorts the other arguments into inputs and frame, because their meaning depends on that command.
// Without such an option the first input's extension, the -o extension and the number of inputs
// choose the row. checkCommand then holds the inputs, the frame and the options against the row.
// The usage lines in errors and in the help are built from the same rows, so the table is what
// ties these parts together.
int runHelp(const Options&) {
  consoleWrite(usageText());
  return 0;
}

int runVersion(const Options&) {
  consoleWrite(std::string(kVersionText) + "\n");
  return 0;
}

// The largest size_t as a row's maxInputs lets the ordinary comparison with the input count pass
// for every count, with no special case for "no limit".
constexpr size_t kAny = std::numeric_limits<size_t>::max();

}  // namespace

// Options that checkCommand lets through for each row, so rows need not repeat them in their own
// accepted options. The words are separated by blanks, as in the table's lists.
const char* const kEveryCommand = "--wait --no-wait";

// A new command is one row here and its run function in a file of its own.
// Rows chosen by their input are tried in this order, so a row with
// `outputs` comes before the row of the same inputs without. The help
// lists the rows' usage lines and descriptions in this order too.
const Command kCommands[] = {
    {"writing glTF", nullptr, "MD2 MDX", "GLB GLTF", 1, 1, Arguments::kInputAndFrame, FrameArgument::kNone,
     "--output --force --fps --skin --jobs", "md2script [options] MODEL.md2|MODEL.mdx -o OUT.glb|OUT.gltf\n",
     "-o OUT.glb, -o OUT.gltf",
     "write the whole model as glTF 2.0 (.gltf with its\n"
     ".bin): a morph target per frame, an animation per\n"
     "group of frames (stand01..stand40 is \"stand\"), the\n"
     "skin as its texture",
     runGltfExport, true},
    {"writing glTF", nullptr, "TXT", "GLB GLTF", 1, kAny, Arguments::kInputAndFrame, FrameArgument::kNone,
     "--output --force --fps --skin --shared-box --jobs", "md2script [options] SCRIPT.txt... -o OUT.glb|OUT.gltf\n",
     nullptr, nullptr, runGltfExport, true},
    {"writing OBJ", nullptr, "MD2 MDX", "OBJ", 1, 1, Arguments::kInputAndFrame, FrameArgument::kOptional,
     "--output --force --skin", "md2script [options] MODEL.md2|MODEL.mdx [FRAME] -o OUT.obj\n", "-o OUT.obj",
     "write frame FRAME (or a script) as OBJ, with its\n"
     "MTL file and the skin as PNG beside it",
     runObjExport, true},
    // Several scripts are refused by the run, not left to the MD2 compile.
    {"writing OBJ", nullptr, "TXT", "OBJ", 1, kAny, Arguments::kInputAndFrame, FrameArgument::kNone,
     "--output --force --skin", "md2script [options] SCRIPT.txt -o OUT.obj\n", nullptr, nullptr, runObjExport,
     true},
    {"converting a model", nullptr, "MD2 MDX", nullptr, 1, 1, Arguments::kInputAndFrame, FrameArgument::kOptional,
     "--output --force --exact",
     "md2script [options] MODEL.md2 [FRAME]\n"
     "md2script [options] MODEL.mdx [FRAME]\n",
     "MODEL.md2, MODEL.mdx",
     "write frame FRAME of the model as the script\n"
     "\"outscript.txt\" in the current directory",
     runModelConversion, true},
    {"compiling a script", nullptr, "TXT", nullptr, 1, 1, Arguments::kInputAndFrame, FrameArgument::kNone,
     "--output --force --output-anywhere --report --shared-box", "md2script [options] SCRIPT.txt\n", "SCRIPT.txt",
     "compile the script into a single-frame MD2 file,\n"
     "named by its MetaOutput line or \"tris.md2\", and\n"
     "print the new file's header",
     runScriptCompile, true},
    {"--all-frames", "--all-frames", nullptr, nullptr, 1, kAny, Arguments::kInputAndFrame, FrameArgument::kNone,
     "--output --force --obj --skin --shared-box --fps --mesh --skin-size --exact --jobs",
     "md2script [options] --all-frames [--obj] MODEL.md2|.mdx|.glb|.gltf|.obj\n", "--all-frames MODEL",
     "write every frame as its own script, named\n"
     "NNN_<frame name>.txt (with --obj an OBJ file\n"
     "NNN_<frame name>.obj), into the current directory\n"
     "or the one -o names",
     runAllFramesCommand, true},
    {"compiling scripts", nullptr, "TXT", nullptr, 2, kAny, Arguments::kInputAndFrame, FrameArgument::kNone,
     "--output --force --output-anywhere --report --shared-box --jobs", "md2script [options] SCRIPT.txt SCRIPT.txt...\n", "SCRIPT.txt...",
     "compile several scripts, one pose each with the\n"
     "same fans and strips, into one animated MD2 file\n"
     "of one frame per script, in the order given",
     runAnimatedCompileCommand, true},
    {"--into", "--into", nullptr, nullptr, 1, 1, Arguments::kScriptAndFrame, FrameArgument::kOptional, "--report",
     "md2script [options] --into MODEL.md2 SCRIPT.txt [FRAME]\n", "--into MODEL.md2 SCRIPT.txt [FRAME]",
     "replace frame FRAME (number or name; without it\n"
     "the frame the script's MetaFrameName names) of the\n"
     "model by the script's positions, every other byte\n"
     "kept",
     runIntoCommand, true},
    {"--check", "--check", nullptr, nullptr, 1, kAny, Arguments::kFiles, FrameArgument::kNone,
     "--profile --json --werror --ignore --max-findings --jobs",
     "md2script --check [--profile NAME|all] [--json] [options] FILE...\n",
     "--check FILE...",
     "check models against an engine (--profile): one\n"
     "line per problem, by byte offset, then a summary;\n"
     "exit status 1 when a file has an error",
     runCheck, false},
    {"--info", "--info", nullptr, nullptr, 1, kAny, Arguments::kFiles, FrameArgument::kNone, "--json --jobs",
     "md2script --info [--json] FILE...\n", "--info FILE...", "show each model's header, skins, GL list, frames",
     runInfo, false},
    {"--preview", "--preview --uv", nullptr, nullptr, 1, 1, Arguments::kInputAndFrame, FrameArgument::kOptional,
     "--wire --skin --scale --force --fps --mesh --skin-size",
     "md2script --preview OUT.png|--uv OUT.png [options] INPUT [FRAME]\n",
     nullptr, nullptr, runPictures, true},
    {"converting a glTF or OBJ model", nullptr, "GLB GLTF OBJ", nullptr, 1, kAny, Arguments::kInputAndFrame,
     FrameArgument::kOptional, "--output --force --shared-box --fps --mesh --skin-size --skin --jobs",
     "md2script [options] MODEL.glb|MODEL.gltf [-o OUT.md2]\n"
     "md2script [options] MODEL.obj... [-o OUT.md2]\n"
     "md2script [options] MODEL.glb|MODEL.gltf|MODEL.obj... [FRAME] -o OUT.txt\n",
     "MODEL.glb, MODEL.obj...",
     "convert a glTF model (its scene's meshes, every\n"
     "animation sampled at --fps) or OBJ files (one frame\n"
     "each) into an MD2 file, -o or \"tris.md2\", checked\n"
     "as --check checks; -o OUT.txt: frame FRAME (number\n"
     "or name, default 0) as a script; --all-frames -o\n"
     "DIR: every frame",
     runImport, true},
    // Any other extension: "Format unsupported".
    {"converting a file of another kind", nullptr, "*", nullptr, 1, 1, Arguments::kInputAndFrame,
     FrameArgument::kOptional, "--output --force", "", nullptr, nullptr, runUnsupported, true},
    {"--help", "--help", nullptr, nullptr, 0, kAny, Arguments::kNone, FrameArgument::kNone, "*", "", nullptr,
     nullptr, runHelp, false},
    {"--version", "--version", nullptr, nullptr, 0, kAny, Arguments::kNone, FrameArgument::kNone, "*", "",
     nullptr, nullptr, runVersion, false},
};
// Taken from the array itself, so a new row is included in the loops below without another change.
const size_t kCommandCount = sizeof kCommands / sizeof kCommands[0];

namespace {

// True when the blank-separated `list` holds `word`.
bool listed(const char* list, const std::string& word) {
  // A null list holds nothing. Rows rely on this when they leave out the options that select them.
  if (!list) return false;
  for (const char* at = list; *at;) {
    const size_t length = std::strcspn(at, " ");
    // The lengths must agree as well as the letters, so "--skin" (6) does not match the entry
    // "--skin-size" (11). The comparison is exact in letter case, and an empty word matches no
    // entry.
    if (word.size() == length && word.compare(0, length, at, length) == 0) return true;
    at += length;
    while (*at == ' ') ++at;
  }
  return false;
}

// Always returns false, so that a check can set the message and fail in one return statement. The
// usage shown is the command's own; with no command, or one whose usage text is empty, it is the
// general line.
bool usageError(std::string& error, const std::string& problem, const Command* command) {
  error = problem + "; " + (command && *command->usage ? commandUsage(*command) : usageLine());
  return false;
}

// "--check", "--check or --info", "--check, --info or --preview".
std::string alternatives(const char* list) {
  // First splits the blank-separated list into names, because the joining word depends on whether
  // a name is the last.
  std::vector<std::string> names;
  for (const char* at = list; *at;) {
    const size_t length = std::strcspn(at, " ");
    names.emplace_back(at, length);
    at += length;
    while (*at == ' ') ++at;
  }
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    // The test for the first name comes before the test for the last, so a single name stands
    // alone. Two names give "--check or --info"; with three the first gap gets a comma and the
    // second gets " or ".
    text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  }
  return text;
}

// Compares the option's long name, not the spelling the user typed. One row can list several
// options: --preview and --uv both select the same row.
bool selects(const Command& command, const Options::Given& given) {
  return listed(command.selectedBy, given.row->longName);
}

// The command an option selects, or nullptr when none does; `by` is set to
// the option as given. --help and --version win over every other; of two
// other commands, the run is a usage error.
bool chooseByOption(const Options& options, const Command*& chosen, std::string& by, std::string& error) {
  // Stays null when no option selects a command, which is still a success: the caller then chooses
  // by input.
  chosen = nullptr;
  // This pass looks only at rows that accept "*", and returns before the conflict check, so --help
  // works beside options that would otherwise be refused. Rows are the outer loop here, so with
  // both --help and --version the earlier row, --help, wins whatever their order on the command
  // line.
  for (size_t c = 0; c < kCommandCount; ++c) {
    for (const Options::Given& given : options.given) {
      if (std::strcmp(kCommands[c].accepts, "*") == 0 && selects(kCommands[c], given)) {
        chosen = &kCommands[c];
        by = given.spelled;
        return true;
      }
    }
  }
  // Here the options are the outer loop, so `by` holds the first selecting option as typed and an
  // error names the two in the order given: "--check and --info cannot be combined".
  for (const Options::Given& given : options.given) {
    for (size_t c = 0; c < kCommandCount; ++c) {
      // A second option for the row already chosen is no conflict, as with --preview and --uv
      // together or one option repeated. `by` then keeps the first of them.
      if (!selects(kCommands[c], given) || chosen == &kCommands[c]) continue;
      // One command a run: each reads its inputs its own way, and a run that
      // quietly did one of two would leave the other undone.
      if (chosen) return usageError(error, by + " and " + given.spelled + " cannot be combined", chosen);
      chosen = &kCommands[c];
      by = given.spelled;
    }
  }
  return true;
}

// The first row chosen by its input that fits options.inputs and -o.
const Command* chooseByInput(const Options& options) {
  // The caller must make sure there is an input, because front() has no meaning on an empty list.
  // Only the first input's extension counts. The table's extensions are in upper case and listed()
  // compares exactly, so accepting any letter case rests on extensionOf.
  const std::string extension = extensionOf(options.inputs.front());
  const std::string output = options.outputName.empty() ? "" : extensionOf(options.outputName);
  // Two passes keep the catch-all "*" row from depending on its place in the table: it is tried
  // only after no row naming the extension has fitted.
  for (size_t pass = 0; pass < 2; ++pass) {
    for (size_t c = 0; c < kCommandCount; ++c) {
      const Command& command = kCommands[c];
      // Rows that belong to an option are never picked by extension.
      if (command.selectedBy || !command.inputs) continue;
      // The first pass takes the rows that name the extension, the second
      // the rows of any other.
      if (pass == 0 ? !listed(command.inputs, extension) : std::strcmp(command.inputs, "*") != 0) continue;
      // A row with `outputs` needs a matching -o; without -o the empty extension matches none. A
      // row without `outputs` takes any -o name, so SCRIPT.txt with -o x.glb reaches a glTF row
      // first, while -o x.md2 falls through to compiling.
      if (command.outputs && !listed(command.outputs, output)) continue;
      // The count separates rows with the same extension: one TXT file compiles a single frame,
      // two or more make an animation. Two MD2 files fit no row, since both the conversion and the
      // "*" row take just one, and the result is null.
      if (options.inputs.size() >= command.minInputs && options.inputs.size() <= command.maxInputs) return &command;
    }
  }
  return nullptr;
}

// True when the option has no `needs`, or one of them is given too.
bool needsMet(const OptionRow& row, const Options& options) {
  if (!row.needs) return true;
  for (const Options::Given& other : options.given) {
    // One match is enough: --json is satisfied by --check or by --info.
    if (listed(row.needs, other.row->longName)) return true;
  }
  return false;
}

// Checks the inputs, the frame and every option given against the row;
// `by` is the option that selected it, as given.
bool checkCommand(const Command& command, const std::string& by, const Options& options, std::string& error) {
  // Messages name a command as the user selected it, such as the option typed, or by the row's own
  // phrase when the input chose it.
  const std::string name = command.selectedBy ? by : command.name;
  // With too few inputs the usage line alone is the message, as for a bare --check.
  if (options.inputs.size() < command.minInputs) {
    error = *command.usage ? commandUsage(command) : usageLine();
    return false;
  }
  if (options.inputs.size() > command.maxInputs) {
    return usageError(error, name + " takes " + (command.maxInputs == 1 ? "one input" : "fewer inputs"), &command);
  }
  // A frame given to a command that has no use for one is refused rather than ignored.
  if (command.frame == FrameArgument::kNone && options.frameText) {
    return usageError(error, name + " takes no FRAME", &command);
  }
  // Rows that accept "*" skip the checks of single options below.
  if (std::strcmp(command.accepts, "*") == 0) return true;
  // Options are checked in the order given and the first one that does not fit is reported, so an
  // error is about one option only.
  for (const Options::Given& given : options.given) {
    const std::string option = given.row->longName;
    // A row chosen by its input that takes the option needs none of the
    // options that select other commands (--skin NAME of an import).
    const bool takenAsIs = !command.selectedBy && listed(command.accepts, option);
    // Tested before the lists below because it gives the more helpful message. For --werror
    // good.md2 the input selects the conversion, which does not take --werror; the user reads
    // "--werror needs --check" instead of being told that it does nothing.
    if (!takenAsIs && !needsMet(*given.row, options)) {
      return usageError(error, given.spelled + " needs " + alternatives(given.row->needs), &command);
    }
    // An option passes if it selected this row, if the row accepts it, or if every command takes
    // it. Anything else falls to the error below, so an option newly used by a command must also
    // be added to its row.
    if (listed(command.selectedBy, option) || listed(command.accepts, option) || listed(kEveryCommand, option)) {
      continue;
    }
    // An option the command does not use: the run would quietly drop what
    // the user asked for.
    return usageError(error,
                      command.selectedBy ? by + " and " + given.spelled + " cannot be combined"
                                         : given.spelled + " does nothing when " + command.name,
                      &command);
  }
  return true;
}

}  // namespace

const Command* readCommandLine(const std::vector<std::string>& arguments, Options& options, std::string& error) {
  std::vector<std::string> positional;
  // The parser sets `error` itself when it fails, so null can be returned at once; the same holds
  // for the two steps after it.
  if (!parseOptions(arguments, options, positional, error)) return nullptr;
  const Command* command = nullptr;
  std::string by;
  if (!chooseByOption(options, command, by, error)) return nullptr;
  // The rows chosen by input all use kInputAndFrame, so that shape can be assumed before the row
  // is known. A new row chosen by input has to keep it.
  const Arguments shape = command ? command->arguments : Arguments::kInputAndFrame;
  if (!placeArguments(positional, shape, options, error)) return nullptr;
  // An empty first name counts as no input at all. Clearing the list makes an option's command
  // fail its minimum count instead of trying to open a file without a name.
  const bool noInput = options.inputs.empty() || options.inputs.front().empty();
  if (noInput) options.inputs.clear();
  if (!command) {
    // chooseByInput reads the first input, so it must not be called with an empty list.
    command = noInput ? nullptr : chooseByInput(options);
    if (!command) {
      error = usageLine();
      return nullptr;
    }
  }
  // checkCommand has filled `error` when it fails. For a row chosen by input `by` is empty, which
  // does no harm because it is read only for rows selected by an option.
  return checkCommand(*command, by, options, error) ? command : nullptr;
}

// Finds a row by its exact name. Some names are shared, such as "writing glTF" for models and for
// scripts; the first row in table order is then returned. An unknown name gives null.
const Command* commandNamed(const char* name) {
  for (size_t c = 0; c < kCommandCount; ++c) {
    if (std::strcmp(kCommands[c].name, name) == 0) return &kCommands[c];
  }
  return nullptr;
}

// Joins the row's usage lines with " | " so that an error stays on one line: a usage of two lines
// A and B becomes "usage: A | B". Each usage line in the table must end with a newline, since the
// search for it is not checked for failure.
std::string commandUsage(const Command& command) {
  std::string text = "usage: ";
  for (const char* at = command.usage; *at;) {
    const char* end = std::strchr(at, '\n');
    // True from the second line on, so the separator goes between lines and not before the first.
    if (at != command.usage) text += " | ";
    text.append(at, end);
    at = end + 1;
  }
  return text;
}

// One walk over the table fills two texts, the usage lines and the command descriptions, which are
// joined with the fixed paragraphs at the end.
std::string usageText() {
  std::string usage, commands;
  for (size_t c = 0; c < kCommandCount; ++c) {
    const Command& command = kCommands[c];
    for (const char* at = command.usage; *at;) {
      // Stepping past the newline keeps it in the copied piece. As in commandUsage, each usage
      // line has to end with one.
      const char* end = std::strchr(at, '\n') + 1;
      // The seven blanks are as wide as "Usage: ", so the later lines align under the first.
      usage += usage.empty() ? "Usage: " : "       ";
      usage.append(at, end);
      at = end;
    }
    // A row without a term still shows its usage line but gets no description of its own, as with
    // the second glTF row, which the first one's entry covers.
    if (command.helpTerm) commands += helpEntry(command.helpTerm, command.help);
  }
  // The paragraphs here are plain text and do not follow the table. A change to exit statuses,
  // frame rounding or the rules for replacing output files has to be carried into them by hand.
  return usage +
         "\n"
         "Converts MD2 and MDX models to and from an editable text script, one\n"
         "frame or every frame, and to and from glTF 2.0 and OBJ, the animation\n"
         "kept; checks models against the engines that load them, and draws a\n"
         "frame as pictures.\n"
         "\n" +
         commands +
         "\n"
         "  $ md2script --check cart.md2 cart_broken.md2\n"
         "  cart.md2: 0 errors, 0 warnings (quake2)\n"
         "  cart_broken.md2:823: error: frame 0 vertex 5 has normal index 200, past\n"
         "      the table of 162 (quake2: reads past r_avertexnormals, its normal\n"
         "      table of 162) [normal-index]\n"
         "  cart_broken.md2: 1 error, 0 warnings (quake2)\n"
         "\n"
         "The conversion is chosen by the input's extension, in any letter case;\n"
         "any other extension gives \"Format unsupported\". FRAME counts from 0 and\n"
         "defaults to 0; it is rounded to the nearest whole number (2.5 reads frame\n"
         "2, 3.5 frame 4). A FRAME that is not a number is a frame's exact name.\n"
         "\n"
         "An existing output file is replaced only once the new one is completely\n"
         "written, and only where cp would write into it: a write-protected file,\n"
         "a directory, device, FIFO, socket or dangling link is refused, and so is\n"
         "the input itself and, without --force, a model of more frames.\n"
         "\n"
         "Options, anywhere on the command line (\"--\" ends them):\n" +
         optionsHelp() +
         "\n"
         "A conversion waits for a key before it exits only where its console\n"
         "window would close with it: on Windows, a console of its own (started\n"
         "from Explorer), unless --no-wait is given or MD2SCRIPT_NO_WAIT=1 is set.\n"
         "Elsewhere it waits only with --wait, on a terminal.\n"
         "\n"
         "Results (the header report, \"Writing script file...\", the one line that\n"
         "reports a script error) go to standard output; other problems, such as\n"
         "a missing input or an output that cannot be written, go to standard\n"
         "error as \"md2script: <message>\".\n"
         "\n"
         "Exit status: 0 success, 1 failed conversion (every script error\n"
         "included), 2 usage error.\n"
         "\n"
         "The script language is described in md2script(1) and in\n"
         "docs/script-language.md.\n";
}
