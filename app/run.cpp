// The driver's run: the extension picks a producer and a consumer; the
// producer fills the Model and the consumer writes its file.
#include "app/run.h"

#include "app/animation_command.h"

#include <cmath>
#include <cstdlib>

#include "app/check_command.h"
#include "app/picture_command.h"
#include "compiler/interpreter.h"
#include "formats/md2_layout.h"
#include "formats/readers.h"
#include "formats/md2_writer.h"
#include "model/model.h"
#include "platform/status.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/text_to_number.h"
#include "platform/wait_for_key.h"
#include "scriptout/script_writer.h"

namespace {

constexpr const char* kScriptName = "outscript.txt";

using Producer = int32_t (*)(const std::string& name, int32_t frame, Model& model,
                             std::string* reason);
using Consumer = int32_t (*)(const std::string& name, const Model& model, std::string* reason,
                             std::vector<std::string>* warnings);

int32_t compileProducer(const std::string& name, int32_t, Model& model, std::string* reason) {
  // The error line of a script goes to standard output, in pieces; a
  // failed write stops it (the run's end reports the failure).
  return compileScript(name, model, reason, [](std::string_view piece) {
    consoleWrite(piece);
    return consoleSucceeded();
  });
}

int32_t md2Consumer(const std::string& name, const Model& model, std::string* reason,
                    std::vector<std::string>* warnings) {
  const size_t clamped = texCoordsOutsideStRange(model);
  if (clamped > 0 && warnings) {
    warnings->push_back(std::to_string(clamped) + (clamped == 1 ? " texture point lies" : " texture points lie") +
                        " outside the MD2 range of -32768 to 32767 pixels; " +
                        (clamped == 1 ? "it is" : "they are") + " clamped to it");
  }
  consoleWrite(formatHeaderReport(makeMd2Header(model)));
  return writeMd2(name, model, reason);
}

int32_t scriptConsumer(const std::string& name, const Model& model, std::string* reason,
                       std::vector<std::string>* warnings) {
  consoleLine("Writing script file...");
  return writeScript(name, model, reason, warnings);
}

using AllFramesReader = int32_t (*)(const std::string& name, Model& model, std::string* reason);

struct Conversion {
  const char* extension;
  Producer produce;
  Consumer consume;
  bool writesScript;              // to "outscript.txt"; otherwise to the Model's outputName
  AllFramesReader readAllFrames;  // for a model: finds a frame by its name
};

// Tried in this order; the extension must match whole.
const Conversion kConversions[] = {
    {"MD2", readMd2Frame, scriptConsumer, true, readMd2Frames},
    {"MDX", readMdxFrame, scriptConsumer, true, readMdxFrames},
    {"TXT", compileProducer, md2Consumer, false, nullptr},
};

std::string frameCountText(size_t frames) {
  if (frames == 1) return "file has 1 frame (0)";
  return "file has " + std::to_string(frames) + " frames (0-" + std::to_string(frames - 1) + ")";
}

// Reads into `model` the frame of a model file that `frameText` selects:
// frame 0 when it is absent; the frame of that number when it is a number
// (rounded, ties to even); otherwise the first frame of exactly that name.
// A number beyond 32 bits, or a text that names no frame, fails with
// kFrameOutOfRange and a reason that quotes the text as given.
int32_t readSelectedFrame(const Conversion& conversion, const std::string& name,
                          const std::optional<std::string>& frameText, Model& model, std::string& reason) {
  if (!frameText) return conversion.produce(name, 0, model, &reason);
  const std::string& text = *frameText;
  const bool isNumber = isNumberText(text);
  if (isNumber) {
    const double value = textToNumber(text);
    if (value >= -2147483648.5 && value <= 2147483647.5) {
      return conversion.produce(name, roundToInt32(value), model, &reason);
    }
  }
  Model all;
  const int32_t status = conversion.readAllFrames(name, all, &reason);
  if (status != kOk) return status;
  for (size_t i = 0; i < all.frames.size() && !isNumber && !text.empty(); ++i) {
    if (all.frames[i].name == text) {
      Frame chosen = std::move(all.frames[i]);
      all.frames.clear();
      all.frames.push_back(std::move(chosen));
      model = std::move(all);
      return kOk;
    }
  }
  reason = isNumber ? "frame " + text + " out of range, " + frameCountText(all.frames.size())
                    : "frame \"" + text + "\" is neither a number nor a frame name, " +
                          frameCountText(all.frames.size());
  return kFrameOutOfRange;
}

}  // namespace

int32_t readInputFrame(const std::string& inputName, const std::optional<std::string>& frameText, Model& model,
                       std::string& reason, bool& supported) {
  const std::string extension = extensionOf(inputName);
  for (const Conversion& c : kConversions) {
    if (extension != c.extension) continue;
    supported = true;
    return c.readAllFrames ? readSelectedFrame(c, inputName, frameText, model, reason)
                           : c.produce(inputName, 0, model, &reason);
  }
  supported = false;
  return kOk;
}

namespace {

// The frame count in the header of the MD2 or MDX file `name`: 0 when it
// is no regular file or no model; -1 when it cannot be read, with `error`
// set to the system's text.
int64_t framesInMd2File(const std::string& name, std::string& error) {
  if (!fileExists(name)) return 0;
  std::FILE* file = nullptr;
  const int32_t status = openInputFile(name, file, &error);
  if (status == kNotFound) return 0;
  if (status != kOk) return -1;
  unsigned char header[92] = {};
  const bool read = readFileAt(file, 0, sizeof header, header, &error);
  std::fclose(file);
  if (!read) return -1;
  const ByteReader h(header, sizeof header);
  if (h.i32(0) == kMd2Ident) return readMd2Header(h).numFrames;
  if (h.i32(0) == kMdxIdent) return readMdxHeader(h).numFrames;
  return 0;
}

std::string framesText(int64_t frames) {
  return std::to_string(frames) + (frames == 1 ? " frame" : " frames");
}

int runHelp(const Options&) {
  consoleWrite(usageText());
  return 0;
}

int runVersion(const Options&) {
  consoleWrite(std::string(kVersionText) + "\n");
  return 0;
}

// What a run does: the first row whose option is set, or the conversion.
struct Mode {
  bool Options::*selected;  // nullptr: the mode when no other is selected
  int (*run)(const Options& options);
  bool needsInput;  // a usage error without an input
  bool waits;       // ends with the key wait
};

const Mode kModes[] = {
    {&Options::help, runHelp, false, false},
    {&Options::version, runVersion, false, false},
    {&Options::check, runCheck, true, false},
    {&Options::info, runInfo, true, false},
    {&Options::pictures, runPictures, true, true},
    {nullptr, runConversion, true, true},
};

// MD2SCRIPT_NO_WAIT set to anything but "" or "0" has the effect of
// --no-wait, for callers that cannot change the command line.
bool noWaitFromEnvironment() {
  const char* value = std::getenv("MD2SCRIPT_NO_WAIT");
  return value && *value && std::string(value) != "0";
}

const Mode& chooseMode(const Options& options) {
  for (const Mode& mode : kModes) {
    if (!mode.selected || options.*(mode.selected)) return mode;
  }
  return kModes[sizeof kModes / sizeof kModes[0] - 1];
}

}  // namespace

int runCommandLine(const std::vector<std::string>& arguments) {
  Options options;
  std::string error;
  if (!parseOptions(arguments, options, error)) {
    printDiagnostic(error);
    return 2;
  }
  const Mode& mode = chooseMode(options);
  if (mode.needsInput && (options.inputs.empty() || options.inputs.front().empty())) {
    printDiagnostic(usageLine());
    return 2;
  }
  int status = mode.run(options);
  std::string reason;
  if (!consoleSucceeded(&reason)) {
    printDiagnostic("cannot write standard output: " + reason);
    status = 1;
  }
  if (mode.waits && !options.noWait && !noWaitFromEnvironment()) waitForKey();
  return status;
}

size_t texCoordsOutsideStRange(const Model& model) {
  auto outside = [](float pixels) {
    const double whole = std::nearbyint(static_cast<double>(pixels));
    return !(whole >= -32768.0 && whole <= 32767.0);
  };
  size_t count = 0;
  for (const TexCoord& st : model.texCoords) {
    if (outside(st.s) || outside(st.t)) ++count;
  }
  return count;
}

bool outputMayReplace(const std::string& outputName, const std::vector<std::string>& inputs, int64_t newFrames,
                      bool force, std::string& problem) {
  // No file can have a name longer than the longest path the system takes
  // (4096 bytes on Linux), so such a name is refused before anything opens
  // it, and shown by its start: a script may make it as long as it likes,
  // and each copy of it in a message would cost its whole length again.
  constexpr size_t kLongestPath = 4096;
  if (outputName.size() >= kLongestPath) {
    problem = "cannot write " + outputName.substr(0, 64) + "... (a name of " + std::to_string(outputName.size()) +
              " bytes): File name too long";
    return false;
  }
  for (const std::string& input : inputs) {
    if (isSameFile(outputName, input)) {
      problem = "cannot write " + outputName + ": it is the input " + input + " itself; name another output with -o";
      return false;
    }
  }
  if (force) return true;
  std::string error;
  const int64_t held = framesInMd2File(outputName, error);
  if (held < 0) {
    problem = "cannot write " + outputName + ": its frames cannot be counted (" + error +
              "), so frames may be lost; write another file with -o NAME or a MetaOutput line, or replace it "
              "with --force";
    return false;
  }
  if (held > newFrames) {
    problem = "cannot write " + outputName + ": it holds " + framesText(held) + " and the new file " +
              framesText(newFrames) + ", so " + framesText(held - newFrames) +
              " would be lost; write another file with -o NAME or a MetaOutput line, or replace it with --force";
    return false;
  }
  return true;
}

int runConversion(const Options& options) {
  if (isAnimationRun(options)) return runAnimation(options);
  const std::string& inputName = options.inputs.front();
  const std::string extension = extensionOf(inputName);
  const Conversion* conversion = nullptr;
  for (const Conversion& c : kConversions) {
    if (extension == c.extension) {
      conversion = &c;
      break;
    }
  }
  if (!conversion) {
    consoleLine("Format unsupported");
    return 1;
  }

  Model model;
  std::string reason;
  int32_t status = conversion->readAllFrames
                       ? readSelectedFrame(*conversion, inputName, options.frameText, model, reason)
                       : conversion->produce(inputName, 0, model, &reason);
  if (status != kOk) {
    // A script error has printed its own line on standard output.
    if (!reason.empty() || status != kScriptError || conversion->writesScript) {
      printDiagnostic(inputName + ": " + (reason.empty() ? statusMessage(status) : reason));
    }
    return 1;
  }
  static const std::string scriptName = kScriptName;
  const std::string& outputName = !options.outputName.empty() ? options.outputName
                                  : conversion->writesScript  ? scriptName
                                                              : *model.outputName;
  if (!outputMayReplace(outputName, options.inputs, 1, options.force, reason)) {
    printDiagnostic(reason);
    return 1;
  }
  std::vector<std::string> warnings;
  status = conversion->consume(outputName, model, &reason, &warnings);
  for (const std::string& warning : warnings) printDiagnostic(outputName + ": " + warning);
  if (status != kOk) {
    printDiagnostic("cannot write " + outputName + ": " + (reason.empty() ? statusMessage(status) : reason));
    return 1;
  }
  release(model);
  return 0;
}
