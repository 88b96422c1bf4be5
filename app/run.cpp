// The driver's run: the extension picks a producer and a consumer; the
// producer fills the Model and the consumer writes its file.
#include "app/run.h"

#include "compiler/interpreter.h"
#include "formats/md2_reader.h"
#include "formats/md2_writer.h"
#include "formats/mdx_reader.h"
#include "model/model.h"
#include "model/status.h"
#include "platform/console.h"
#include "platform/text.h"
#include "platform/text_to_number.h"
#include "scriptout/script_writer.h"

const char* const kVersionText = "md2script 1.0.0";

namespace {

constexpr const char* kScriptName = "outscript.txt";

using Producer = int32_t (*)(const std::string& name, int32_t frame, Model& model,
                             std::string* reason);
using Consumer = int32_t (*)(const std::string& name, const Model& model, std::string* reason,
                             std::vector<std::string>* warnings);

int32_t compileProducer(const std::string& name, int32_t, Model& model, std::string* reason) {
  return compileScript(name, model, reason);
}

int32_t md2Consumer(const std::string& name, const Model& model, std::string* reason,
                    std::vector<std::string>*) {
  return writeMd2(name, model, reason);
}

struct Conversion {
  const char* extension;
  Producer produce;
  Consumer consume;
  bool writesScript;  // to "outscript.txt"; otherwise to the Model's outputName
};

// Tried in this order; the extension must match whole.
const Conversion kConversions[] = {
    {"MD2", readMd2Frame, writeScript, true},
    {"MDX", readMdxFrame, writeScript, true},
    {"TXT", compileProducer, md2Consumer, false},
};

}  // namespace

Options parseOptions(const std::vector<std::string>& arguments) {
  Options options;
  int positional = 0;
  for (const std::string& argument : arguments) {
    if (argument == "--no-wait") {
      options.noWait = true;
    } else if (argument == "-h" || argument == "--help") {
      options.help = true;
    } else if (argument == "--version") {
      options.version = true;
    } else if (positional == 0) {
      options.inputName = argument;
      ++positional;
    } else if (positional == 1) {
      options.frameText = argument;
      ++positional;
    }
  }
  return options;
}

std::string usageLine() {
  return "usage: md2script [--no-wait] MODEL.md2|MODEL.mdx [FRAME] | SCRIPT.txt";
}

std::string usageText() {
  return "Usage: md2script [options] MODEL.md2 [FRAME]\n"
         "       md2script [options] MODEL.mdx [FRAME]\n"
         "       md2script [options] SCRIPT.txt\n"
         "\n"
         "Converts MD2 models to and from an editable text script.\n"
         "\n"
         "  MODEL.md2, MODEL.mdx  write frame FRAME of the model as the script\n"
         "                        \"outscript.txt\" in the current directory\n"
         "  SCRIPT.txt            compile the script into a single-frame MD2 file,\n"
         "                        named by its MetaOutput line or \"tris.md2\", and\n"
         "                        print the new file's header\n"
         "\n"
         "The conversion is chosen by the input's extension, in any letter case;\n"
         "any other extension gives \"Format unsupported\". FRAME counts from 0 and\n"
         "defaults to 0; it is rounded to the nearest whole number (2.5 reads frame\n"
         "2, 3.5 frame 4). An existing output file is replaced only once the new\n"
         "one is completely written.\n"
         "\n"
         "Options, anywhere on the command line:\n"
         "  --no-wait     do not wait for a key press before exiting\n"
         "  -h, --help    show this help and exit\n"
         "  --version     show the version and exit\n"
         "\n"
         "When standard input is a terminal the program waits for a key before it\n"
         "exits, unless --no-wait is given.\n"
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

std::string extensionOf(const std::string& name) {
  size_t dot = name.rfind('.');
  return upperAscii(dot == std::string::npos ? name : name.substr(dot + 1));
}

int runConversion(const Options& options) {
  const std::string extension = extensionOf(options.inputName);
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

  const int32_t frame = options.frameText.empty() ? 0 : roundToInt32(textToNumber(options.frameText));
  Model model;
  std::string reason;
  int32_t status = conversion->produce(options.inputName, frame, model, &reason);
  if (status != kOk) {
    // A script error has printed its own line on standard output.
    if (!reason.empty() || status != kScriptError || conversion->writesScript) {
      printDiagnostic(options.inputName + ": " + (reason.empty() ? statusMessage(status) : reason));
    }
    return 1;
  }
  const std::string outputName = conversion->writesScript ? kScriptName : *model.outputName;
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
