// The picture commands: read one frame (a model's, or a compiled script's),
// find its skin, draw the asked pictures and write each as a PNG file,
// replaced atomically like every other output.
#include "app/picture_command.h"

#include "app/commands.h"
#include "app/run.h"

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
  printDiagnostic(problem + "; " + commandUsage(*commandNamed("--preview")));
  return 2;
}

// The frame of the input as the conversion reads it: a model's frame by
// number or name, or the compiled script. Prints what went wrong and
// returns false.
bool loadFrame(const Options& options, Model& model) {
  const std::string& inputName = options.inputs.front();
  std::string reason;
  bool supported = false;
  const int32_t status = readInputFrame(inputName, options.frameText, model, reason, supported);
  if (!supported) {
    consoleLine("Format unsupported");
    return false;
  }
  if (status == kOk) return true;
  // A script error has printed its own line on standard output.
  if (!(status == kScriptError && reason.empty() && isScriptName(inputName)))
    printDiagnostic(inputName + ": " + (reason.empty() ? statusMessage(status) : reason));
  return false;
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

// Writes the picture as `outputName`, replaced atomically, unless that
// would overwrite one of the run's inputs or, without --force, a model.
bool writePicture(const Options& options, const std::string& outputName, const Image& image) {
  std::string bytes, reason;
  std::vector<std::string> inputs = options.inputs;
  if (!options.skinName.empty()) inputs.push_back(options.skinName);
  // The conversion's own checks, with this command's words: the same file
  // as an input (links included), then a model of any frames.
  if (!outputMayReplace(outputName, inputs, 0, true, reason)) {
    printDiagnostic("cannot write " + outputName + ": it is an input of this run");
    return false;
  }
  if (!options.force && !outputMayReplace(outputName, {}, 0, false, reason)) {
    printDiagnostic("cannot write " + outputName + ": it is an MD2 or MDX model (or cannot be read to tell); "
                    "replace it with --force");
    return false;
  }
  Result written = failure(kWriteFailed);
  if (encodePng(image, bytes, &reason)) written = writeFileAtomically(outputName, bytes);
  if (!written) {
    printDiagnostic("cannot write " + outputName + ": " + (written.reason.empty() ? reason : written.reason));
    return false;
  }
  return true;
}

}  // namespace

int runPictures(const Options& options) {
  if (!options.previewName.empty() && options.previewName == options.uvName)
    return usageError("--preview and --uv name the same file");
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
    if (!writePicture(options, options.previewName, renderPreview(view, preview))) status = 1;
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
      if (!writePicture(options, options.uvName, layout.image)) status = 1;
    }
  }
  return status;
}
