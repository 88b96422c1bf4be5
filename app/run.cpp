// The driver's run: the command line read into one command of the table,
// that command run; and the conversions of one model frame to a script and
// of one script to an MD2 file.
#include "app/run.h"

#include "app/animation_command.h"
#include "app/commands.h"
#include "app/exact_conversion.h"

#include <cmath>
#include <cstdlib>

#include "app/output_rules.h"
#include "formats/md2_layout.h"
#include "formats/md2_writer.h"
#include "inputs/input_frame.h"
#include "model/model.h"
#include "platform/status.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/text_to_number.h"
#include "platform/wait_for_key.h"
#include "scriptout/script_writer.h"

namespace {

constexpr const char* kScriptName = "outscript.txt";

}  // namespace

bool loadInputFrame(const Options& options, Model& model, int64_t* frameNumber) {
  const std::string& inputName = options.inputs.front();
  if (!readsInput(inputName)) {
    consoleLine("Format unsupported");
    return false;
  }
  // The error line of a script goes to standard output, in pieces; a
  // failed write stops it (the run's end reports the failure). The
  // script's text shows its control bytes escaped, as messages on standard
  // error do; the line end comes as a piece of its own.
  std::vector<std::string> warnings;
  const Result read = readInputFrame(inputName, options.frameText, model, [](std::string_view piece) {
    consoleWrite(piece == kLineEnd ? piece : escapeControlBytes(piece));
    return consoleSucceeded();
  }, frameNumber, &warnings);
  for (const std::string& warning : warnings) printDiagnostic(inputName + ": " + warning);
  // A script error has printed its own line.
  if (!read && !(read.status == kScriptError && read.reason.empty())) {
    printDiagnostic(inputName + ": " + read.message());
  }
  return read.ok();
}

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

namespace {

std::string framesText(int64_t frames) {
  return std::to_string(frames) + (frames == 1 ? " frame" : " frames");
}

// MD2SCRIPT_NO_WAIT set to anything but "" or "0" has the effect of
// --no-wait, for callers that cannot change the command line.
bool noWaitFromEnvironment() {
  const char* value = std::getenv("MD2SCRIPT_NO_WAIT");
  return value && *value && std::string(value) != "0";
}

// The key wait keeps a console window that would close with the program
// open until its output is read; --wait asks for it anywhere, --no-wait
// never. The command line comes before the environment.
bool waitsAtEnd(const Options& options) {
  if (options.noWait) return false;
  if (options.wait) return true;
  return consoleClosesWithProgram() && !noWaitFromEnvironment();
}

}  // namespace

int runCommandLine(const std::vector<std::string>& arguments) {
  Options options;
  std::string error;
  const Command* command = readCommandLine(arguments, options, error);
  if (!command) {
    printDiagnostic(error);
    return 2;
  }
  int status = command->run(options);
  std::string reason;
  if (!consoleSucceeded(&reason)) {
    printDiagnostic("cannot write standard output: " + reason);
    status = 1;
  }
  if (command->waits && waitsAtEnd(options)) waitForKey();
  return status;
}

bool outputMayReplace(const std::string& outputName, const std::vector<std::string>& inputs, int64_t newFrames,
                      bool force, std::string& problem) {
  // No file can have a name longer than the longest path the system takes
  // (4096 bytes on Linux), so such a name is refused before anything opens
  // it, and shown by its start: a script may make it as long as it likes,
  // and each copy of it in a message would cost its whole length again.
  constexpr size_t kLongestPath = 4096;
  if (outputName.size() >= kLongestPath) {
    problem = tooLongNameProblem(outputName, outputName.size());
    return false;
  }
  for (const std::string& input : inputs) {
    if (isSameFile(outputName, input)) {
      problem = "cannot write " + outputName + ": it is the input " + input + " itself; name another output with -o";
      return false;
    }
  }
  if (force) return true;
  if (const int64_t others = otherNamesOf(outputName)) {
    problem = "cannot write " + outputName + ": it has " + std::to_string(others) +
              (others == 1 ? " other name (a hard link), which would keep" : " other names (hard links), which would keep") +
              " the old contents; replace this name alone with --force";
    return false;
  }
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

namespace {

// Writes `model` as `outputName` (printing what the writer says first),
// unless that would lose a file; prints every warning the writer returns.
int writeOutput(const Options& options, const std::string& outputName, const Model& model,
                Result (*write)(const std::string& name, const Model& model, std::vector<std::string>* warnings)) {
  std::string reason;
  if (!outputMayReplace(outputName, options.inputs, 1, options.force, reason)) {
    printDiagnostic(reason);
    return 1;
  }
  std::vector<std::string> warnings;
  const Result written = write(outputName, model, &warnings);
  for (const std::string& warning : warnings) printDiagnostic(outputName + ": " + warning);
  if (!written) {
    printDiagnostic("cannot write " + outputName + ": " + written.message());
    return 1;
  }
  return 0;
}

Result md2Consumer(const std::string& name, const Model& model, std::vector<std::string>* warnings) {
  consoleWrite(formatHeaderReport(makeMd2Header(model)));
  return writeMd2(name, model, warnings);
}

Result scriptConsumer(const std::string& name, const Model& model, std::vector<std::string>* warnings) {
  consoleLine("Writing script file...");
  const Result written = writeScript(name, model, warnings);
  // What compiling the script back will change, once it is there.
  if (written && warnings) addExactnessWarnings(model, *warnings);
  return written;
}

}  // namespace

int runModelConversion(const Options& options) {
  if (options.exact) return runExactConversion(options);
  Model model;
  if (!loadInputFrame(options, model)) return 1;
  const int status = writeOutput(options, options.outputName.empty() ? kScriptName : options.outputName, model,
                                 scriptConsumer);
  release(model);
  return status;
}

int runScriptCompile(const Options& options) {
  // Only the pose assembly measures what quantisation did, and puts frames
  // on a shared box.
  if (options.report || options.sharedBox) return runAnimatedCompileCommand(options);
  Model model;
  if (!loadInputFrame(options, model)) return 1;
  if (options.outputName.empty()) {
    const std::string problem = scriptOutputProblem(options.inputs.front(), model, options.outputAnywhere);
    if (!problem.empty()) {
      printDiagnostic(problem);
      return 1;
    }
  }
  warnOfCutFrameNames(model, options.inputs);
  const int status =
      writeOutput(options, options.outputName.empty() ? *model.outputName : options.outputName, model, md2Consumer);
  release(model);
  return status;
}

int runUnsupported(const Options&) {
  consoleLine("Format unsupported");
  return 1;
}
