// The option table and the reading of the command line.
#include "app/options.h"

#include <algorithm>
#include <cstring>

#include "platform/text.h"
#include "platform/text_to_number.h"

// Turns the command line into an Options value in two passes, with one table of rows deciding what
// each option means. parseOptions walks the arguments once: readOption looks an option up with
// findRow and stores its value through the row's member pointer, and the rest is collected as
// positional. placeArguments then splits that collection into inputs and a frame by the shape its
// caller passes, so it runs second. Both passes report a failure as false with the message in
// `error`. The same rows also feed the help text and the suggestions for a misspelt name.
const char* const kVersionText = "md2script 1.0.0";

// A new option is one row here and one field in Options; the help lists it
// from this row, and the command table says which commands take it.
const OptionRow kOptionRows[] = {
    {"-o", "--output", "FILE", nullptr, &Options::outputName, nullptr,
     "write FILE instead of \"outscript.txt\", or instead\n"
     "of the MD2 file the script names; a FILE ending in\n"
     ".glb, .gltf or .obj is written as glTF or OBJ; with\n"
     "--all-frames, the folder to write into"},
    {"-f", "--force", nullptr, &Options::force, nullptr, nullptr,
     "replace an MD2 or MDX model that holds more\n"
     "frames than the new one"},
    {nullptr, "--output-anywhere", nullptr, &Options::outputAnywhere, nullptr, nullptr,
     "write the MD2 file a script names even where it is\n"
     "absolute, outside the current folder or not .md2"},
    {nullptr, "--all-frames", nullptr, &Options::allFrames, nullptr, nullptr,
     "write every frame of the model as a script\n"
     "NNN_<frame name>.txt, into the current directory or\n"
     "the directory -o names"},
    {nullptr, "--exact", nullptr, &Options::exact, nullptr, nullptr,
     "with a model's conversion to scripts (one frame or\n"
     "--all-frames): write exact scripts, which compile\n"
     "back to the model's own blocks byte for byte"},
    {nullptr, "--into", "MODEL", nullptr, &Options::intoModel, nullptr,
     "replace frame FRAME (a number or a name; without it\n"
     "the frame SCRIPT.txt names with MetaFrameName) of\n"
     "MODEL.md2 by the positions of SCRIPT.txt:\n"
     "--into MODEL.md2 SCRIPT.txt [FRAME]"},
    {nullptr, "--shared-box", nullptr, &Options::sharedBox, nullptr, nullptr,
     "quantise every frame of a compile on one box that\n"
     "holds them all"},
    {nullptr, "--report", nullptr, &Options::report, nullptr, nullptr,
     "print each written frame's largest quantisation error\n"
     "per axis and largest normal error on standard error"},
    {nullptr, "--preview", "FILE", nullptr, &Options::previewName, nullptr,
     "draw the frame as a PNG picture: front, side, top\n"
     "and three-quarter views, lit by its normals, back\n"
     "faces magenta, textured by the skin when found"},
    {nullptr, "--uv", "FILE", nullptr, &Options::uvName, nullptr,
     "draw the texture coordinates on the skin as a PNG\n"
     "picture: overlaps tinted, coordinates off the skin\n"
     "marked"},
    {nullptr, "--wire", nullptr, &Options::wire, nullptr, "--preview",
     "outline the triangles in the --preview picture"},
    {nullptr, "--skin", "FILE", nullptr, &Options::skinName, "--preview --uv --output --obj",
     "the skin image (PCX, PNG, TGA or BMP) for the\n"
     "pictures and glTF and OBJ outputs, in place of the\n"
     "model's first skin found beside the input; for a\n"
     "glTF or OBJ input, the skin name the MD2 file holds"},
    {nullptr, "--fps", "N", nullptr, &Options::fpsText, "--output --preview --uv",
     "with -o OUT.glb or OUT.gltf: the animations' key rate;\n"
     "for a glTF input: the rate its animations are sampled\n"
     "at; N frames a second (10, Quake II's rate, by default)"},
    {nullptr, "--obj", nullptr, &Options::obj, nullptr, "--all-frames",
     "with --all-frames: every frame as an OBJ file\n"
     "NNN_<frame name>.obj, with one MTL file and skin"},
    {nullptr, "--mesh", "NAME", nullptr, &Options::meshName, nullptr,
     "convert only the mesh (or node) NAME of a glTF\n"
     "model's scene, not all of them merged"},
    {nullptr, "--skin-size", "W H", nullptr, &Options::skinSizeText, nullptr,
     "the skin size of a glTF or OBJ model, in place of\n"
     "its texture image's size"},
    {nullptr, "--scale", "N", nullptr, &Options::scaleText, "--uv",
     "N picture pixels per skin pixel in --uv (1 to 64;\n"
     "by default the least that makes the longer side at\n"
     "least 1024 pixels)"},
    {"-j", "--jobs", "N", nullptr, &Options::jobsText, nullptr,
     "work on N threads at once (--all-frames, compiling\n"
     "scripts, glTF in and out, --check and --info of\n"
     "many files); by default as many as the cores the\n"
     "program may use; every output as one thread (-j 1)\n"
     "writes it"},
    {nullptr, "--wait", nullptr, &Options::wait, nullptr, nullptr, "wait for a key press before exiting, on a terminal"},
    {nullptr, "--no-wait", nullptr, &Options::noWait, nullptr, nullptr, "do not wait for a key press before exiting"},
    {"-h", "--help", nullptr, &Options::help, nullptr, nullptr, "show this help and exit"},
    {nullptr, "--version", nullptr, &Options::version, nullptr, nullptr, "show the version and exit"},
    {nullptr, "--check", nullptr, &Options::check, nullptr, nullptr,
     "check each FILE against the engine that will load it: one line per\n"
     "problem with its byte offset, then a summary line"},
    {nullptr, "--profile", "NAME", nullptr, &Options::profileName, "--check",
     "with --check: the engine, quake2 (the default for MD2 files), yquake2,\n"
     "q2pro or mdx (the default for MDX files); all: every one, each with\n"
     "what it does with the file"},
    {nullptr, "--werror", nullptr, &Options::werror, nullptr, "--check", "with --check: warnings fail the run too"},
    {nullptr, "--ignore", "RULE", nullptr, nullptr, "--check",
     "with --check: leave out the findings of RULE (given again: more rules)", &Options::ignoredRules},
    {nullptr, "--max-findings", "N", nullptr, &Options::maxFindingsText, "--check",
     "with --check: list at most N findings of one rule in a file (20; 0: all)"},
    {nullptr, "--info", nullptr, &Options::info, nullptr, nullptr,
     "show what each FILE holds: header, skins, GL list, table of frames"},
    {nullptr, "--json", nullptr, &Options::json, nullptr,
     "--check --info", "with --check or --info: one JSON object per file, one per line"},
};
// The array has no end marker, so every loop over it is bounded by this count. The header declares
// the array without a size, so other files need the count as well.
const size_t kOptionRowCount = sizeof kOptionRows / sizeof kOptionRows[0];

namespace {

std::string quoted(const std::string& argument) { return "\"" + argument + "\""; }

// The result is false every time, so a caller can set the message and fail in one return
// statement.
bool usageError(std::string& error, const std::string& problem) {
  error = problem + "; " + usageLine();
  return false;
}

// The row whose short or long name `argument` is, or starts with when an
// attached value follows; `attached` then receives that value.
const OptionRow* findRow(const std::string& argument, std::optional<std::string>& attached) {
  // Whole names are tried first, and a match here leaves `attached` empty, which tells readOption
  // to look for the value in the next argument.
  for (size_t i = 0; i < kOptionRowCount; ++i) {
    const OptionRow& row = kOptionRows[i];
    if (row.longName && argument == row.longName) return &row;
    if (row.shortName && argument == row.shortName) return &row;
  }
  const size_t equals = argument.find('=');
  // The split is at the first '=', so "--output=a=b.md2" gives the name "--output" and the value
  // "a=b.md2". Flags match here too, so that readOption can say that they take no value.
  // "--output=" yields a value that is present but empty, which readOption refuses instead of
  // taking the next argument.
  if (argument.compare(0, 2, "--") == 0 && equals != std::string::npos) {
    const std::string name = argument.substr(0, equals);
    for (size_t i = 0; i < kOptionRowCount; ++i) {
      if (kOptionRows[i].longName && name == kOptionRows[i].longName) {
        attached = argument.substr(equals + 1);
        return &kOptionRows[i];
      }
    }
  }
  // A value joined to a short name: "-j4" gives the row of "-j" and the value "4". Only rows with
  // a value are considered, so short flags cannot be run together: "-fh" matches nothing and is
  // reported as unknown.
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
  // The last line has no break after it, so its end is the length of the help; `start` then passes
  // that length and the loop stops.
  for (size_t start = 0, end; start <= help.size(); start = end + 1) {
    end = help.find('\n', start);
    if (end == std::string::npos) end = help.size();
    if (end - start > kWidth) fits = false;
  }
  std::string out;
  if (fits) {
    // Only the breaks inside the text get the indent. The first line gets none, because helpEntry
    // has already padded up to its column.
    for (char c : help) out += c == '\n' ? indent : std::string(1, c);
    return out;
  }
  std::string line;
  size_t start = 0;
  // Blanks and line breaks both end a word here, so the old breaks disappear. Two separators in a
  // row give an empty word, which is skipped. A word longer than the width is not split and runs
  // past column 80.
  while (start < help.size()) {
    size_t end = help.find_first_of(" \n", start);
    if (end == std::string::npos) end = help.size();
    const std::string word = help.substr(start, end - start);
    // The 1 is the blank that would join the word to the line. With 50 characters on the line, a
    // word of 5 makes 56 and stays, while a word of 6 makes 57 and starts a new line.
    if (!line.empty() && line.size() + 1 + word.size() > kWidth) {
      out += line + indent;
      line.clear();
    }
    if (!word.empty()) line += (line.empty() ? "" : " ") + word;
    start = end + 1;
  }
  // The line being filled is added to `out` only when a later word overflows it, so the last one
  // is still pending here.
  return out + line;
}

// The number of single-byte edits (an insertion, a deletion, a change, or
// two neighbours swapped) that turn `a` into `b`.
size_t editDistance(const std::string& a, const std::string& b) {
  // d[i][j] is the distance between the first i bytes of `a` and the first j bytes of `b`. Row 0
  // and column 0 stand for an empty prefix, reached by insertions or deletions alone.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      // The three candidates drop a byte of `a`, add a byte of `b`, or pair the two bytes, which
      // costs 1 only when they differ.
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
      // A swap continues from the cell before both bytes. For "wrie" and "wire", the cell at i =
      // 3, j = 3 becomes d[1][1] + 1 = 1, where two changes would cost 2. The tests for i and j
      // above 1 keep the indices in range.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

// "unknown option "--previw"", and for a long option within two edits of
// exactly one known name, fewer than half its length, " (did you mean
// --preview?)".
std::string unknownOption(const std::string& argument) {
  std::string text = "unknown option " + quoted(argument);
  if (argument.compare(0, 2, "--") != 0) return text;
  // Text after '=' is the value and must not count as edits: "--previw=x.png" is compared as
  // "--previw".
  const std::string name = argument.substr(0, argument.find('='));
  const OptionRow* closest = nullptr;
  // Starting at 3 lets only distances of 0 to 2 set `closest`. A tie counted before that has no
  // effect, since the first closer name resets the count.
  size_t best = 3, ties = 0;
  for (size_t i = 0; i < kOptionRowCount; ++i) {
    // Every row needs a long name, since a std::string cannot be built from a null pointer.
    // optionNamed and optionsHelp rely on this too.
    const std::string known = kOptionRows[i].longName;
    const size_t distance = editDistance(name.substr(2), known.substr(2));
    // The dashes are left out of the length. "--fps" has 3 letters, so one edit passes (2 < 3) and
    // two do not (4 >= 3); "--uv" has 2 letters and is not suggested even at one edit.
    if (2 * distance >= known.size() - 2) continue;
    if (distance < best) best = distance, closest = &kOptionRows[i], ties = 0;
    else if (distance == best) ++ties;
  }
  // When two names are equally close, neither is suggested, as the choice would be arbitrary.
  if (closest && ties == 0) text += std::string(" (did you mean ") + closest->longName + "?)";
  return text;
}

// The size is tested first because an empty argument has no first byte to look at; such an
// argument is positional.
bool isOptionLike(const std::string& argument) {
  return argument.size() > 0 && argument[0] == '-' && !isNumberText(argument);
}

}  // namespace

bool isScriptName(const std::string& name) { return extensionOf(name) == "TXT"; }



// The name must include its dashes, as in "--check", and must not be null, since strcmp reads it.
const OptionRow* optionNamed(const char* longName) {
  for (size_t i = 0; i < kOptionRowCount; ++i) {
    if (std::strcmp(kOptionRows[i].longName, longName) == 0) return &kOptionRows[i];
  }
  return nullptr;
}

namespace {

// Reads the option `arguments[i]` (which may take the next argument as its
// value, moving `i` on) into `options`.
bool readOption(const std::vector<std::string>& arguments, size_t& i, Options& options, std::string& error) {
  // The reference keeps naming the option itself after `i` moves on to its values, which the
  // messages below depend on.
  const std::string& argument = arguments[i];
  std::optional<std::string> attached;
  const OptionRow* row = findRow(argument, attached);
  if (!row) return usageError(error, unknownOption(argument));
  // The name as given: "--output" of "--output=x", "-o" of "-ox".
  const std::string spelled = !attached ? argument : argument.substr(0, argument[1] == '-' ? argument.find('=') : 2);
  // A flag can arrive with an attached value only in the long form, such as "--force=yes", because
  // findRow matches joined short values with value rows alone. Repeating a flag is no error: it is
  // set again and recorded again in `given`.
  if (!row->valueName) {
    if (attached) return usageError(error, "option " + quoted(row->longName) + " takes no value");
    options.*(row->flag) = true;
  } else {
    // The next argument is taken whatever it looks like, so a value may begin with '-'. Moving
    // `i`, which belongs to parseOptions, keeps that loop from reading the value again as an
    // argument of its own.
    if (!attached && i + 1 < arguments.size()) attached = arguments[++i];
    // An empty value is refused because an empty string in Options means that the option was not
    // given.
    if (!attached || attached->empty()) {
      return usageError(error, "option " + quoted(argument) + " needs a " + row->valueName);
    }
    // A list row has a null `value` pointer, so it must return before the code below uses that
    // pointer. Its values accumulate, so the check for a second, different value does not apply to
    // it.
    if (row->list) {
      (options.*(row->list)).push_back(*attached);
      options.given.push_back({row, spelled});
      return true;
    }
    // Each blank in `valueName` asks for one more argument. "W H" has one blank, so "--skin-size
    // 64 32" reads "64" above, adds "32" here and stores "64 32".
    for (const char* word = std::strchr(row->valueName, ' '); word; word = std::strchr(word + 1, ' ')) {
      if (i + 1 >= arguments.size()) {
        return usageError(error, "option " + quoted(spelled) + " needs " + row->valueName);
      }
      *attached += " " + arguments[++i];
    }
    // All words have to be joined by now, because the comparison below is on the full text. Giving
    // the same value twice is accepted.
    std::string& value = options.*(row->value);
    // One value an option: of two, the run could only quietly drop one.
    if (!value.empty() && value != *attached) {
      return usageError(error, "option " + quoted(spelled) + " given twice, as " + quoted(value) + " and " +
                                   quoted(*attached));
    }
    value = *attached;
  }
  // The pointer refers to the static table, not to anything in `options`, so it stays valid when
  // an Options is copied.
  options.given.push_back({row, spelled});
  return true;
}

}  // namespace

bool parseOptions(const std::vector<std::string>& arguments, Options& options, std::vector<std::string>& positional,
                  std::string& error) {
  // After a "--" even an argument such as "--force" is positional; the "--" itself is dropped.
  // When an option fails, `options` and `positional` keep what was read before it.
  bool optionsEnded = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (optionsEnded || !isOptionLike(argument)) {
      positional.push_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (!readOption(arguments, i, options, error)) {
      return false;
    }
  }
  return true;
}

bool placeArguments(const std::vector<std::string>& positional, Arguments shape, Options& options,
                    std::string& error) {
  // Positional arguments are ignored here without an error.
  if (shape == Arguments::kNone) return true;
  // For the shapes that take a frame, `options.inputs` must be empty on entry, because the
  // branches below compare its size with `i`.
  for (size_t i = 0; i < positional.size(); ++i) {
    const std::string& argument = positional[i];
    // The first argument is an input in each remaining shape, so the later branches can call
    // inputs.front().
    if (i == 0 || shape == Arguments::kFiles) {
      options.inputs.push_back(argument);
    } else if (i == 1 && shape == Arguments::kScriptAndFrame) {
      // --into MODEL SCRIPT [FRAME]: the frame follows the one script.
      options.frameText = argument;
    } else if (shape == Arguments::kInputAndFrame && isScriptName(options.inputs.front())) {
      // Callers may pass a frame number after every file; a script has none.
      if (isScriptName(argument)) {
        // With "a.txt 3 b.txt" the inputs become a.txt and b.txt, and the 3 is dropped.
        options.inputs.push_back(argument);
      } else if (!isNumberText(argument)) {
        return usageError(error, "unexpected argument " + quoted(argument) + " after a script");
      }
    } else if (shape == Arguments::kInputAndFrame && extensionOf(options.inputs.front()) == "OBJ" &&
               extensionOf(argument) == "OBJ" && options.inputs.size() == i) {
      // An OBJ sequence, one frame a file.
      options.inputs.push_back(argument);
    } else if (i == options.inputs.size()) {
      // The argument after the inputs (one model, or an OBJ sequence).
      options.frameText = argument;
    } else {
      // The branch above accepts a frame only while all earlier arguments were inputs. For "m.md2
      // 3 4", the 3 comes at i = 1 with one input and is the frame; the 4 comes at i = 2, still
      // with one input, and ends here. An OBJ file after the frame of a sequence ends here too.
      return usageError(error, "unexpected argument " + quoted(argument) + " after the frame");
    }
  }
  return true;
}

std::string helpEntry(const std::string& names, const std::string& help) {
  // The description starts in column 24, on the next line when the names
  // reach it; its own lines are indented to the same column.
  std::string text = "  " + names;
  // The limit of 23 leaves at least two blanks between names and description: 22 characters are
  // padded with 2, while 23 would leave only 1.
  if (text.size() >= 23) {
    text += "\n";
    text += std::string(24, ' ');
  } else {
    text += std::string(24 - text.size(), ' ');
  }
  return text + wrappedHelp(help) + "\n";
}

// The names are joined as "-o, --output FILE", or as "--fps N" where there is no short name. The
// order of the table is the order of the help.
std::string optionsHelp() {
  std::string text;
  for (size_t i = 0; i < kOptionRowCount; ++i) {
    const OptionRow& row = kOptionRows[i];
    std::string names;
    if (row.shortName) names += std::string(row.shortName) + ", ";
    names += row.longName;
    if (row.valueName) names += std::string(" ") + row.valueName;
    text += helpEntry(names, row.help);
  }
  return text;
}

// The text has no line break at its end, since usageError appends it to a message.
std::string usageLine() {
  return "usage: md2script [OPTIONS] MODEL.md2|MODEL.mdx [FRAME] | SCRIPT.txt...";
}
