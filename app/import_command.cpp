// The glTF and OBJ conversions: the options read, the model imported, the
// files written through the writers every other conversion uses.
#include "app/import_command.h"

#include <cmath>

#include "app/animation_command.h"
#include "app/commands.h"
#include "app/run.h"
#include "app/workers.h"
#include "check/check_report.h"
#include "check/model_check.h"
#include "exchange/model_import.h"
#include "exchange/source_mesh.h"
#include "formats/frame_selection.h"
#include "formats/md2_writer.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/text_to_number.h"
#include "scriptout/script_writer.h"

namespace {

int fail(const std::string& message) {
  printDiagnostic(message);
  return 1;
}

// The usage text comes from the command table, so the name here must be that of a row in it; the
// pointer found is used without a test.
int usage(const std::string& message) {
  printDiagnostic(message + "; " + commandUsage(*commandNamed("converting a glTF or OBJ model")));
  return 2;
}

// A whole number from 1 to `largest`, or 0.
long wholeNumber(const std::string& text, long largest) {
  if (!isNumberText(text)) return 0;
  const double value = textToNumber(text);
  return value >= 1 && value <= largest && std::floor(value) == value ? static_cast<long>(value) : 0;
}

}  // namespace

// Settings whose option is absent keep the value they had in `out`. On failure `out` may already
// be partly filled and `problem` holds the reason without the usage text, which the caller adds.
bool modelImportOptions(const Options& options, ImportOptions& out, std::string& problem) {
  if (!options.fpsText.empty()) {
    const double fps = isNumberText(options.fpsText) ? textToNumber(options.fpsText) : 0;
    // Text that is no number has become 0 and is refused here too. Written as a negated range, the
    // test also refuses a value that is not a number.
    if (!(fps > 0 && fps <= 1000)) {
      problem = "--fps takes a number of frames a second above 0 and up to 1000, not \"" + options.fpsText + "\"";
      return false;
    }
    out.fps = fps;
  }
  if (!options.skinSizeText.empty()) {
    // The text is a width and a height with a blank between, as in "256 128". Without a blank the
    // whole text is taken as the width and the height becomes 0, which is refused below.
    const size_t blank = options.skinSizeText.find(' ');
    const long width = wholeNumber(options.skinSizeText.substr(0, blank), 65535);
    const long height = blank == std::string::npos ? 0 : wholeNumber(options.skinSizeText.substr(blank + 1), 65535);
    if (width == 0 || height == 0) {
      problem = "--skin-size takes a width and a height from 1 to 65535, not \"" + options.skinSizeText + "\"";
      return false;
    }
    out.skinWidth = static_cast<uint16_t>(width);
    out.skinHeight = static_cast<uint16_t>(height);
  }
  if (!options.meshName.empty() && importExtension(options.inputs.front()) == "obj") {
    problem = "--mesh picks a mesh of a glTF model; an OBJ model is converted whole";
    return false;
  }
  out.meshName = options.meshName;
  return true;
}

namespace {

// The import's settings from the options, or false after a usage line.
bool importOptions(const Options& options, ImportOptions& out, int& status) {
  // The status is set ahead for the workerCount failure, the one return below that sets none
  // itself.
  status = 2;
  if (std::string problem; !modelImportOptions(options, out, problem)) {
    status = usage(problem);
    return false;
  }
  // A name of exactly kSkinNameSize bytes is already too long; the longest accepted is one byte
  // shorter.
  if (options.skinName.size() >= kSkinNameSize) {
    status = usage("--skin takes a name of at most " + std::to_string(kSkinNameSize - 1) + " bytes");
    return false;
  }
  if (options.obj) {
    status = usage("--obj writes the frames of an MD2 or MDX model; those of a glTF or OBJ model become scripts");
    return false;
  }
  out.skinName = options.skinName;
  out.sharedBox = options.sharedBox;
  unsigned threads = 1;
  if (!workerCount(options, threads)) return false;
  if (threads > 1) out.spread = onWorkers(threads);
  return true;
}

// Imports options.inputs, printing the warnings; false after the failure's line.
bool importInputs(const Options& options, Model& model, int& status) {
  ImportOptions settings;
  if (!importOptions(options, settings, status)) return false;
  std::vector<std::string> warnings;
  const Result imported = importModel(options.inputs, settings, model, warnings);
  // Printed before the result is tested, so the warnings of a failed import are shown too, ahead
  // of its error line.
  for (const std::string& warning : warnings) printDiagnostic("warning: " + warning);
  if (!imported) {
    status = fail(imported.message());
    return false;
  }
  return true;
}

// The MD2 file of `model`: its header report on standard output, the
// checker's findings in its bytes on standard error, then the file.
int writeModel(const Options& options, const std::string& outputName, Model& model) {
  std::string reason;
  // Asked before the encoding, so a refusal leaves standard output empty and costs no work beyond
  // the import.
  if (!outputMayReplace(outputName, options.inputs, static_cast<int64_t>(model.frames.size()), options.force,
                        reason)) {
    return fail(reason);
  }
  const Md2Header header = makeMd2Header(model);
  // The frames packed and their records encoded on the workers, where
  // there are several.
  EachIndex spread;
  // With one thread or one frame `spread` stays empty and is passed to the encoder that way.
  if (const unsigned threads = workerCountOrOne(options); threads > 1 && model.frames.size() > 1) {
    spread = onWorkers(threads);
    packFramesOnGrid(model, spread);
  }
  std::vector<std::string> warnings;
  const std::string bytes = encodeMd2(model, header, &warnings, spread);
  for (const std::string& warning : warnings) printDiagnostic(outputName + ": " + warning);
  // The check reads the encoded bytes, as they will stand in the file. Its findings are only
  // reported: even one of severity error neither stops the write nor changes the exit status.
  const CheckResult checked = checkModel(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  for (const Finding& finding : checked.findings) {
    printDiagnostic(outputName + ": " + (finding.severity == Severity::kError ? "error" : "warning") + " (" +
                    std::string(checked.profile->name) + "): " + finding.message);
  }
  // The report goes out before the write, so it has been printed even when the write then fails.
  consoleWrite(formatHeaderReport(header));
  const Result written = writeFileAtomically(outputName, bytes);
  if (!written) return fail("cannot write " + outputName + ": " + written.message());
  return 0;
}

}  // namespace

// These are the options modelImportOptions reads beyond the skin name; an option added there
// belongs here as well.
bool isImportOption(const std::string& longName) {
  return longName == "--fps" || longName == "--mesh" || longName == "--skin-size";
}

// The output name and FRAME are checked before the import, so a usage error is reported without
// reading the model.
int runImport(const Options& options) {
  const std::string outputName = options.outputName.empty() ? "tris.md2" : options.outputName;
  const bool script = extensionOf(outputName) == "TXT";
  // A name of another extension would get MD2 bytes under another format's
  // name; a name without one is an MD2 file.
  const size_t base = outputName.find_last_of('/') == std::string::npos ? 0 : outputName.find_last_of('/') + 1;
  // The search for a dot starts after the last slash, so one in a folder's name does not count: in
  // "v1.2/tris" it starts at "tris", finds none, and the output is an MD2 file.
  if (!script && outputName.find('.', base) != std::string::npos && extensionOf(outputName) != "MD2") {
    return usage("-o " + outputName + ": a glTF or OBJ model becomes an MD2 file (-o OUT.md2) or a script (-o OUT.txt)");
  }
  if (options.frameText && !script) {
    return usage("FRAME chooses the frame written as a script (-o OUT.txt); an MD2 file holds every frame");
  }
  Model model;
  int status = 0;
  if (!importInputs(options, model, status)) return status;
  if (!script) return writeModel(options, outputName, model);
  // The frame of the script: FRAME by the rule an MD2 input's follows (a
  // number or a frame's name), else the first.
  size_t index = 0;
  const Result chosen = selectFrame(model, options.frameText, index);
  if (!chosen) return fail(options.inputs.front() + ": " + chosen.message());
  // Counted before the other frames are dropped, for the closing message.
  const size_t frames = model.frames.size();
  // The chosen frame moves to the front and the rest are cut off: with FRAME 3 of 10, frame 3
  // takes slot 0 and one frame remains. The test avoids moving a frame onto itself.
  if (index != 0) model.frames[0] = std::move(model.frames[index]);
  model.frames.resize(1);
  std::string reason;
  if (!outputMayReplace(outputName, options.inputs, 1, options.force, reason)) return fail(reason);
  consoleLine("Writing script file...");
  std::vector<std::string> warnings;
  const Result written = writeScript(outputName, model, &warnings);
  for (const std::string& warning : warnings) printDiagnostic(outputName + ": " + warning);
  if (!written) return fail("cannot write " + outputName + ": " + written.message());
  // Said only after a successful write, and only when no FRAME was given, so a user who did not
  // choose learns that frames were left out. The exit status stays 0.
  if (frames > 1 && !options.frameText) {
    printDiagnostic("the first of " + std::to_string(frames) +
                    " frames written as a script (FRAME for another, --all-frames -o DIR for all of them)");
  }
  return 0;
}

// The import and its failures are those of runImport; the exit status after that is the one
// writeFrameScripts returns.
int runImportAllFrames(const Options& options) {
  Model model;
  int status = 0;
  if (!importInputs(options, model, status)) return status;
  return writeFrameScripts(options, model);
}
