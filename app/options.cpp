// The option table and the reading of the command line.
#include "app/options.h"

#include <cstring>

#include "platform/text.h"
#include "platform/text_to_number.h"

const char* const kVersionText = "md2script 1.0.0";

// A new option is one row here and one field in Options; the help lists it
// from this row.
const OptionRow kOptionRows[] = {
    {"-o", "--output", "FILE", nullptr, &Options::outputName,
     "write FILE instead of \"outscript.txt\", or instead\n"
     "of the MD2 file the script names"},
    {"-f", "--force", nullptr, &Options::force, nullptr,
     "replace an MD2 or MDX model that holds more\n"
     "frames than the new one"},
    {nullptr, "--all-frames", nullptr, &Options::allFrames, nullptr,
     "write every frame of the model as a script\n"
     "NNN_<frame name>.txt, into the current directory or\n"
     "the directory -o names"},
    {nullptr, "--into", "MODEL", nullptr, &Options::intoModel,
     "replace frame FRAME (a number or a name) of MODEL.md2\n"
     "by the positions of SCRIPT.txt:\n"
     "--into MODEL.md2 SCRIPT.txt FRAME"},
    {nullptr, "--shared-box", nullptr, &Options::sharedBox, nullptr,
     "quantise every frame of a compile on one box that\n"
     "holds them all"},
    {nullptr, "--report", nullptr, &Options::report, nullptr,
     "print each written frame's largest quantisation error\n"
     "per axis and largest normal error on standard error"},
    {nullptr, "--preview", "FILE", nullptr, &Options::previewName,
     "draw the frame as a PNG picture: front, side, top\n"
     "and three-quarter views, lit by its normals, back\n"
     "faces magenta, textured by the skin when found"},
    {nullptr, "--uv", "FILE", nullptr, &Options::uvName,
     "draw the texture coordinates on the skin as a PNG\n"
     "picture: overlaps tinted, coordinates off the skin\n"
     "marked"},
    {nullptr, "--wire", nullptr, &Options::wire, nullptr, "outline the triangles in the --preview picture"},
    {nullptr, "--skin", "FILE", nullptr, &Options::skinName,
     "the skin image (PCX, PNG, TGA or BMP) for the\n"
     "pictures, in place of the model's first skin\n"
     "found beside the input"},
    {nullptr, "--scale", "N", nullptr, &Options::scaleText,
     "N picture pixels per skin pixel in --uv (1 to 64)"},
    {nullptr, "--no-wait", nullptr, &Options::noWait, nullptr,
     "do not wait for a key press before exiting"},
    {"-h", "--help", nullptr, &Options::help, nullptr, "show this help and exit"},
    {nullptr, "--version", nullptr, &Options::version, nullptr, "show the version and exit"},
    {nullptr, "--check", nullptr, &Options::check, nullptr,
     "check each FILE against the engine that will load it: one line per\n"
     "problem with its byte offset, then a summary line"},
    {nullptr, "--profile", "NAME", nullptr, &Options::profileName,
     "with --check: the engine, quake2 (the default for MD2 files), yquake2,\n"
     "q2pro or mdx (the default for MDX files)"},
    {nullptr, "--werror", nullptr, &Options::werror, nullptr, "with --check: warnings fail the run too"},
    {nullptr, "--info", nullptr, &Options::info, nullptr,
     "show what each FILE holds: header, skins, GL list, table of frames"},
    {nullptr, "--json", nullptr, &Options::json, nullptr,
     "with --check or --info: one JSON object per file, one per line"},
};
const size_t kOptionRowCount = sizeof kOptionRows / sizeof kOptionRows[0];

namespace {

std::string quoted(const std::string& argument) { return "\"" + argument + "\""; }

bool usageError(std::string& error, const std::string& problem) {
  error = problem + "; " + usageLine();
  return false;
}

// The row whose short or long name `argument` is, or starts with when an
// attached value follows; `attached` then receives that value.
const OptionRow* findRow(const std::string& argument, std::optional<std::string>& attached) {
  for (size_t i = 0; i < kOptionRowCount; ++i) {
    const OptionRow& row = kOptionRows[i];
    if (row.longName && argument == row.longName) return &row;
    if (row.shortName && argument == row.shortName) return &row;
  }
  const size_t equals = argument.find('=');
  if (argument.compare(0, 2, "--") == 0 && equals != std::string::npos) {
    const std::string name = argument.substr(0, equals);
    for (size_t i = 0; i < kOptionRowCount; ++i) {
      if (kOptionRows[i].longName && name == kOptionRows[i].longName) {
        attached = argument.substr(equals + 1);
        return &kOptionRows[i];
      }
    }
  }
  if (argument.size() > 2 && argument[1] != '-') {
    for (size_t i = 0; i < kOptionRowCount; ++i) {
      const OptionRow& row = kOptionRows[i];
      if (row.valueName && row.shortName && argument.compare(0, 2, row.shortName) == 0) {
        attached = argument.substr(2);
        return &row;
      }
    }
  }
  return nullptr;
}

// A row's help from column 24 on, fitting 80 columns: a help whose lines
// all fit the 56 columns left keeps its own line breaks; one with a longer
// line is filled anew, each line broken at its last blank that fits.
std::string wrappedHelp(const std::string& help) {
  constexpr size_t kColumn = 24, kWidth = 80 - kColumn;
  const std::string indent = "\n" + std::string(kColumn, ' ');
  bool fits = true;
  for (size_t start = 0, end; start <= help.size(); start = end + 1) {
    end = help.find('\n', start);
    if (end == std::string::npos) end = help.size();
    if (end - start > kWidth) fits = false;
  }
  std::string out;
  if (fits) {
    for (char c : help) out += c == '\n' ? indent : std::string(1, c);
    return out;
  }
  std::string line;
  size_t start = 0;
  while (start < help.size()) {
    size_t end = help.find_first_of(" \n", start);
    if (end == std::string::npos) end = help.size();
    const std::string word = help.substr(start, end - start);
    if (!line.empty() && line.size() + 1 + word.size() > kWidth) {
      out += line + indent;
      line.clear();
    }
    if (!word.empty()) line += (line.empty() ? "" : " ") + word;
    start = end + 1;
  }
  return out + line;
}

bool isOptionLike(const std::string& argument) {
  return argument.size() > 0 && argument[0] == '-' && !isNumberText(argument);
}

}  // namespace

bool isScriptName(const std::string& name) { return extensionOf(name) == "TXT"; }

std::string extensionOf(const std::string& name) {
  size_t dot = name.rfind('.');
  return upperAscii(dot == std::string::npos ? name : name.substr(dot + 1));
}

bool parseOptions(const std::vector<std::string>& arguments, Options& options, std::string& error) {
  std::vector<std::string> positional;
  bool optionsEnded = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (optionsEnded || !isOptionLike(argument)) {
      positional.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    std::optional<std::string> attached;
    const OptionRow* row = findRow(argument, attached);
    if (!row) return usageError(error, "unknown option " + quoted(argument));
    if (!row->valueName) {
      if (attached) return usageError(error, "option " + quoted(row->longName) + " takes no value");
      options.*(row->flag) = true;
    } else {
      if (!attached && i + 1 < arguments.size()) attached = arguments[++i];
      if (!attached || attached->empty()) {
        return usageError(error, "option " + quoted(argument) + " needs a " + row->valueName);
      }
      options.*(row->value) = *attached;
    }
  }

  if (!options.check && (!options.profileName.empty() || options.werror)) {
    return usageError(error, std::string(options.werror ? "--werror" : "--profile") + " needs --check");
  }
  if (options.json && !options.check && !options.info) return usageError(error, "--json needs --check or --info");

  options.pictures = !options.previewName.empty() || !options.uvName.empty() || !options.skinName.empty() ||
                     !options.scaleText.empty() || options.wire;
  // One command a run: each reads its inputs its own way, and a run that
  // quietly did one of two would leave the other undone.
  const std::pair<bool, const char*> commands[] = {
      {options.check, "--check"},
      {options.info, "--info"},
      {!options.previewName.empty(), "--preview"},
      {options.previewName.empty() && options.pictures, "--uv"},
      {options.allFrames, "--all-frames"},
      {!options.intoModel.empty(), "--into"},
  };
  const char* chosen = nullptr;
  for (const auto& [given, name] : commands) {
    if (!given) continue;
    // A preview and a skin layout of the same input are one command.
    if (chosen && !(std::string(chosen) == "--preview" && std::string(name) == "--uv")) {
      return usageError(error, std::string(chosen) + " and " + name + " cannot be combined");
    }
    if (!chosen) chosen = name;
  }
  // A check and a summary write nothing but their report.
  if ((options.check || options.info) && !options.outputName.empty()) {
    return usageError(error, std::string(options.check ? "--check" : "--info") + " and -o cannot be combined");
  }
  for (size_t i = 0; i < positional.size(); ++i) {
    const std::string& argument = positional[i];
    if (i == 0 || options.check || options.info) {
      options.inputs.push_back(argument);
    } else if (i == 1 && !options.intoModel.empty()) {
      // --into MODEL SCRIPT FRAME: the frame follows the one script.
      options.frameText = argument;
    } else if (i > 1 && !options.intoModel.empty()) {
      return usageError(error, "unexpected argument " + quoted(argument) + " after the frame");
    } else if (isScriptName(options.inputs.front())) {
      // Callers may pass a frame number after every file; a script has none.
      if (isScriptName(argument)) {
        options.inputs.push_back(argument);
      } else if (!isNumberText(argument)) {
        return usageError(error, "unexpected argument " + quoted(argument) + " after a script");
      }
    } else if (i == 1) {
      options.frameText = argument;
    } else {
      return usageError(error, "unexpected argument " + quoted(argument) + " after the frame");
    }
  }
  return true;
}

std::string usageLine() {
  return "usage: md2script [OPTIONS] MODEL.md2|MODEL.mdx [FRAME] | SCRIPT.txt...";
}

std::string usageText() {
  std::string text =
      "Usage: md2script [options] MODEL.md2 [FRAME]\n"
      "       md2script [options] MODEL.mdx [FRAME]\n"
      "       md2script [options] SCRIPT.txt\n"
      "       md2script [options] --all-frames MODEL.md2|MODEL.mdx\n"
      "       md2script [options] SCRIPT.txt SCRIPT.txt...\n"
      "       md2script [options] --into MODEL.md2 SCRIPT.txt FRAME\n"
      "       md2script --check [--profile NAME] [--json] [--werror] FILE...\n"
      "       md2script --info [--json] FILE...\n"
      "       md2script --preview OUT.png|--uv OUT.png [options] INPUT [FRAME]\n"
      "\n"
      "Converts MD2 models to and from an editable text script, and draws a\n"
      "model, a model's frame or a script's model as pictures.\n"
      "\n"
      "  MODEL.md2, MODEL.mdx  write frame FRAME of the model as the script\n"
      "                        \"outscript.txt\" in the current directory\n"
      "  SCRIPT.txt            compile the script into a single-frame MD2 file,\n"
      "                        named by its MetaOutput line or \"tris.md2\", and\n"
      "                        print the new file's header\n"
      "  --all-frames MODEL    write every frame as its own script, named\n"
      "                        NNN_<frame name>.txt, into the current directory\n"
      "                        or the one -o names\n"
      "  SCRIPT.txt...         compile several scripts, one pose each with the\n"
      "                        same fans and strips, into one animated MD2 file\n"
      "                        of one frame per script, in the order given\n"
      "  --into MODEL.md2 SCRIPT.txt FRAME\n"
      "                        replace frame FRAME (number or name) of the model\n"
      "                        by the script's positions, every other byte kept\n"
      "  --check FILE...       check models against an engine (--profile): one\n"
      "                        line per problem, by byte offset, then a summary;\n"
      "                        exit status 1 when a file has an error\n"
      "  --info FILE...        show each model's header, skins, GL list, frames\n"
      "\n"
      "  $ md2script --check cart.md2 cart_broken.md2\n"
      "  cart.md2: 0 errors, 0 warnings (quake2)\n"
      "  cart_broken.md2:270: error: triangle 3 uses vertex 44 of 44 (not checked:\n"
      "      reads past its tables) [triangle-index]\n"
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
      "Options, anywhere on the command line (\"--\" ends them):\n";
  for (size_t i = 0; i < kOptionRowCount; ++i) {
    const OptionRow& row = kOptionRows[i];
    std::string names = "  ";
    if (row.shortName) names += std::string(row.shortName) + ", ";
    names += row.longName;
    if (row.valueName) names += std::string(" ") + row.valueName;
    // The description starts in column 24, on the next line when the names
    // reach it; its own lines are indented to the same column.
    if (names.size() >= 23) {
      names += "\n";
      names += std::string(24, ' ');
    } else {
      names += std::string(24 - names.size(), ' ');
    }
    text += names;
    text += wrappedHelp(row.help);
    text += "\n";
  }
  text +=
      "\n"
      "When standard input, output and error are all terminals the program\n"
      "waits for a key before it exits, unless --no-wait is given or\n"
      "MD2SCRIPT_NO_WAIT=1 is set.\n"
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
  return text;
}
