// The picture commands: read one frame (a model's, or a compiled script's),
// find its skin, draw the asked pictures and write each as a PNG file,
// replaced atomically like every other output.
#include "app/picture_command.h"

#include "compiler/interpreter.h"
#include "formats/md2_reader.h"
#include "formats/mdx_reader.h"
#include "model/model.h"
#include "platform/status.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/text_to_number.h"
#include "preview/picture_files.h"
#include "preview/render.h"
#include "preview/skin_files.h"
#include "preview/uv_layout.h"

namespace {

int usageError(const std::string& problem) {
  printDiagnostic(problem + "; " + usageLine());
  return 2;
}

// The frame of `inputName` as the conversion reads it: a model's frame, or
// the compiled script. Prints what went wrong and returns false.
bool loadFrame(const Options& options, Model& model) {
  const std::string& inputName = options.inputs.front();
  const std::string extension = extensionOf(inputName);
  const int32_t frame = options.frameText ? roundToInt32(textToNumber(*options.frameText)) : 0;
  std::string reason;
  int32_t status;
  if (extension == "MD2") {
    status = readMd2Frame(inputName, frame, model, &reason);
  } else if (extension == "MDX") {
    status = readMdxFrame(inputName, frame, model, &reason);
  } else if (extension == "TXT") {
    // The error line of a script goes to standard output, as in a compile.
    status = compileScript(inputName, model, &reason, [](std::string_view piece) {
      consoleWrite(piece);
      return true;
    });
    // A script error has printed its own line on standard output.
    if (status == kScriptError && reason.empty()) return false;
  } else {
    consoleLine("Format unsupported");
    return false;
  }
  if (status != kOk) {
    printDiagnostic(inputName + ": " + (reason.empty() ? statusMessage(status) : reason));
    return false;
  }
  return true;
}

// The skin the pictures are drawn with: --skin, or the model's first skin
// found beside the input. A skin that is missing or cannot be read is one
// warning; the pictures are then drawn without it.
bool loadSkin(const Options& options, const ModelView& view, Image& skin) {
  std::string name = options.skinName;
  if (name.empty()) {
    if (view.skinNames.empty()) return false;
    name = findSkinBeside(options.inputs.front(), view.skinNames);
    if (name.empty()) {
      printDiagnostic("warning: no skin image beside " + options.inputs.front() + " for \"" +
                      view.skinNames.front() + "\" (PCX, PNG, TGA or BMP); drawing without a skin");
      return false;
    }
  }
  std::string reason;
  if (!readSkinImage(name, skin, &reason)) {
    printDiagnostic("warning: cannot read skin " + name + ": " + reason + "; drawing without a skin");
    return false;
  }
  return true;
}

bool writePicture(const std::string& outputName, const Image& image) {
  std::string bytes, reason;
  if (!encodePng(image, bytes, &reason) || writeFileAtomically(outputName, bytes, &reason) != kOk) {
    printDiagnostic("cannot write " + outputName + ": " + reason);
    return false;
  }
  return true;
}

}  // namespace

int runPictures(const Options& options) {
  if (options.previewName.empty() && options.uvName.empty())
    return usageError("--wire, --skin and --scale go with --preview or --uv");
  if (options.inputs.size() > 1) return usageError("pictures are drawn of one input");
  int scale = 1;
  if (!options.scaleText.empty()) {
    const double value = isNumberText(options.scaleText) ? textToNumber(options.scaleText) : 0;
    if (!(value >= 1 && value <= kMaxUvScale && value == double(int(value))))
      return usageError("--scale takes a whole number from 1 to " + std::to_string(kMaxUvScale));
    scale = int(value);
  }
  if (!pngWritingBuiltIn()) {
    printDiagnostic("pictures are off: this md2script was built without libpng (install libpng-dev "
                    "and libsdl2-image-dev, then build it again)");
    return 1;
  }

  Model model;
  if (!loadFrame(options, model)) return 1;
  const ModelView view = viewOfModel(model);
  Image skin;
  const bool textured = loadSkin(options, view, skin);

  int status = 0;
  if (!options.previewName.empty()) {
    PreviewOptions preview;
    preview.wire = options.wire;
    preview.skin = textured ? &skin : nullptr;
    if (!writePicture(options.previewName, renderPreview(view, preview))) status = 1;
  }
  if (!options.uvName.empty()) {
    UvOptions uv;
    uv.scale = scale;
    uv.skin = textured ? &skin : nullptr;
    UvLayoutResult layout;
    std::string reason;
    if (!renderUvLayout(view, uv, layout, &reason)) {
      printDiagnostic("cannot draw " + options.uvName + ": " + reason);
      status = 1;
    } else {
      if (layout.cornersOutside > 0)
        printDiagnostic("warning: " + std::to_string(layout.cornersOutside) +
                        " texture coordinates lie outside the skin (crosses in " + options.uvName + ")");
      if (!writePicture(options.uvName, layout.image)) status = 1;
    }
  }
  return status;
}
