// The picture commands: read one frame (a model's, a compiled script's, or
// an imported glTF or OBJ model's), find its skin, draw the asked pictures
// and write each as a PNG file, replaced atomically like every other output.
#include "app/picture_command.h"

#include "app/commands.h"
#include "app/import_command.h"
#include "app/run.h"

#include <optional>
#include <sstream>

#include "exchange/model_import.h"
#include "formats/frame_selection.h"
#include "model/model.h"
#include "platform/status.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/text.h"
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

// The texture image a glTF file holds itself, decoded into `skin`: a PNG
// or a BMP (the types of skin the pictures read that glTF files hold; a
// JPEG is not read). One warning where it cannot be drawn.
bool loadHeldTexture(const std::string& inputName, const std::string& bytes, Image& skin) {
  const std::string what = "the texture " + inputName + " holds";
  SkinType type = SkinType::kPng;
  if (!skinTypeOfSignature(bytes, type)) {
    printDiagnostic("warning: " + what + " is not a PNG or BMP image (a JPEG is not drawn; --skin FILE to give "
                    "one); drawing without a skin");
    return false;
  }
  const Result decoded = decodeSkin(bytes, type, skin);
  if (!decoded) {
    printDiagnostic("warning: cannot read " + what + ": " + decoded.message() + "; drawing without a skin");
    return false;
  }
  return true;
}

// The skin the pictures are drawn with: --skin, or the texture image an
// imported glTF file holds, or the model's first skin found beside the
// input; the name of the file read goes to `skinFile`. A skin that is
// missing or cannot be read is one warning; the pictures are then drawn
// without it.
bool loadSkin(const Options& options, const ModelView& view, const std::string& heldTexture, Image& skin,
              std::string& skinFile) {
  skinFile = options.skinName;
  if (skinFile.empty() && !heldTexture.empty()) return loadHeldTexture(options.inputs.front(), heldTexture, skin);
  if (skinFile.empty()) {
    if (view.skinNames.empty()) return false;
    skinFile = findSkinBeside(options.inputs.front(), view.skinNames);
    if (skinFile.empty()) {
      printDiagnostic("warning: no skin image beside " + options.inputs.front() + " for \"" +
                      view.skinNames.front() + "\" (PCX, PNG, TGA or BMP); drawing without a skin");
      return false;
    }
  }
  const Result read = readSkinImage(skinFile, skin);
  if (!read) {
    printDiagnostic("warning: cannot read skin " + skinFile + ": " + read.message() + "; drawing without a skin");
    return false;
  }
  return true;
}

// True when `a` and `b` name one file: the same file now, or, for names
// not made yet, the same name in the same folder.
bool sameFile(const std::string& a, const std::string& b) {
  if (isSameFile(a, b)) return true;
  auto split = [](const std::string& name) {
    const size_t slash = name.rfind('/');
    if (slash == std::string::npos) return std::pair<std::string, std::string>(".", name);
    return std::pair<std::string, std::string>(slash == 0 ? "/" : name.substr(0, slash), name.substr(slash + 1));
  };
  const auto [folderA, baseA] = split(a);
  const auto [folderB, baseB] = split(b);
  return baseA == baseB && (folderA == folderB || isSameFile(folderA, folderB));
}

// Writes the picture as `outputName`, replaced atomically, unless that
// would overwrite one of the run's inputs (the model or script, and the
// skin read) or a model, or, without --force, a file with other names.
bool writePicture(const std::vector<std::string>& inputs, bool force, const std::string& outputName,
                  const Image& image) {
  std::string bytes, reason;
  for (const std::string& input : inputs) {
    if (sameFile(outputName, input)) {
      printDiagnostic("cannot write " + outputName + ": it is an input of this run (" + input + ")");
      return false;
    }
  }
  if (framesInMd2File(outputName, reason) != 0) {
    printDiagnostic("cannot write " + outputName + ": it is an MD2 or MDX model (or cannot be read to tell), "
                    "and a picture never replaces a model");
    return false;
  }
  // Hard links, as for every output.
  if (!outputMayReplace(outputName, {}, 0, force, reason)) {
    printDiagnostic(reason);
    return false;
  }
  Result written = encodePng(image, bytes);
  if (written) written = writeFileAtomically(outputName, bytes);
  if (!written) {
    printDiagnostic("cannot write " + outputName + ": " + written.message());
    return false;
  }
  return true;
}

// "warning: 2 texture coordinates lie outside the skin (marked in uv.png):
// triangle 0 corner 1 at (-4, 28), triangle 3 corner 0 at (300, 2)", with
// the first few listed.
std::string outsideWarning(const UvLayoutResult& layout, const std::string& uvName) {
  const int count = layout.cornersOutside;
  std::string text = "warning: " + std::to_string(count) +
                     (count == 1 ? " texture coordinate lies" : " texture coordinates lie") +
                     " outside the skin (marked in " + uvName + "): ";
  auto number = [](float v) {
    std::ostringstream out;
    out << v;
    return out.str();
  };
  for (size_t i = 0; i < layout.firstOutside.size(); ++i) {
    const UvPointOutside& p = layout.firstOutside[i];
    text += (i ? ", " : "") + std::string("triangle ") + std::to_string(p.triangle) + " corner " +
            std::to_string(p.corner) + " at (" + number(p.s) + ", " + number(p.t) + ")";
  }
  if (size_t(count) > layout.firstOutside.size()) text += ", ...";
  return text;
}

// What the preview says it shows: the input's file name, and the frame's
// number and name ("FAERIE.MD2   FRAME 3 RUN2"; a script's one frame is 0).
std::string captionOf(const std::string& inputName, int64_t frameNumber, const Model& model) {
  const size_t slash = inputName.find_last_of("/\\");
  std::string caption = (slash == std::string::npos ? inputName : inputName.substr(slash + 1)) + "   FRAME " +
                        std::to_string(frameNumber);
  if (!model.frames.empty() && model.frames.front().name) caption += " " + *model.frames.front().name;
  return caption;
}

// One frame of a glTF or OBJ model: the model imported as its conversion
// to MD2 imports it (every frame, with `importing`: the conversion's
// --fps, --mesh and --skin-size), then the frame FRAME selects by the
// rule a model's frame follows. The import's warnings and a failure are
// lines on standard error.
bool loadImportedFrame(const Options& options, ImportOptions importing, Model& model, int64_t& frameNumber,
                       std::string& heldTexture) {
  const std::string& inputName = options.inputs.front();
  std::vector<std::string> warnings;
  importing.heldTexture = &heldTexture;
  const Result imported = importModel(options.inputs, importing, model, warnings);
  for (const std::string& warning : warnings) printDiagnostic("warning: " + warning);
  if (!imported) {
    printDiagnostic(imported.message());
    return false;
  }
  size_t index = 0;
  const Result chosen = selectFrame(model, options.frameText, index);
  if (!chosen) {
    printDiagnostic(inputName + ": " + chosen.message());
    return false;
  }
  if (index != 0) model.frames[0] = std::move(model.frames[index]);
  model.frames.resize(1);
  frameNumber = static_cast<int64_t>(index);
  return true;
}

}  // namespace

int runPictures(const Options& options) {
  if (!options.previewName.empty() && !options.uvName.empty() && sameFile(options.previewName, options.uvName))
    return usageError("--preview and --uv name the same file");
  for (const std::string* name : {&options.previewName, &options.uvName}) {
    if (name->empty() || upperAscii(extensionOf(*name)) == "PNG") continue;
    printDiagnostic("cannot write " + *name + ": pictures are written as PNG, and only to a name that ends in .png");
    return 2;
  }
  std::optional<int> scale;
  if (!options.scaleText.empty()) {
    const double value = isNumberText(options.scaleText) ? textToNumber(options.scaleText) : 0;
    if (!(value >= 1 && value <= kMaxUvScale && value == double(int(value))))
      return usageError("--scale takes a whole number from 1 to " + std::to_string(kMaxUvScale));
    scale = int(value);
  }
  if (!pngWritingBuiltIn()) {
    printDiagnostic("pictures are off: this md2script was built without zlib (install zlib1g-dev "
                    "and libstb-dev, then build it again)");
    return 1;
  }

  Model model;
  int64_t frameNumber = 0;
  // A glTF or OBJ model is imported as its conversion to MD2 would import
  // it, with the same options.
  const bool imported = isImportName(options.inputs.front());
  ImportOptions importing;
  if (imported) {
    if (std::string problem; !modelImportOptions(options, importing, problem)) return usageError(problem);
  } else {
    for (const Options::Given& given : options.given) {
      if (isImportOption(given.row->longName)) return usageError(given.spelled + " is for glTF and OBJ inputs");
    }
  }
  std::string heldTexture;
  if (imported ? !loadImportedFrame(options, importing, model, frameNumber, heldTexture)
               : !loadInputFrame(options, model, &frameNumber)) {
    return 1;
  }
  const ModelView view = viewOfModel(model);
  Image skin;
  std::string skinFile;
  const bool textured = loadSkin(options, view, heldTexture, skin, skinFile);
  std::vector<std::string> inputs = options.inputs;
  if (!skinFile.empty()) inputs.push_back(skinFile);

  int status = 0;
  if (!options.previewName.empty()) {
    PreviewOptions preview;
    preview.wire = options.wire;
    preview.skin = textured ? &skin : nullptr;
    preview.caption = captionOf(options.inputs.front(), frameNumber, model);
    if (!writePicture(inputs, options.force, options.previewName, renderPreview(view, preview))) status = 1;
  }
  if (!options.uvName.empty()) {
    UvOptions uv;
    uv.scale = scale ? *scale : defaultUvScale(view.skinWidth, view.skinHeight);
    uv.skin = textured ? &skin : nullptr;
    UvLayoutResult layout;
    const Result drawn = renderUvLayout(view, uv, layout);
    if (!drawn) {
      printDiagnostic("cannot draw " + options.uvName + ": " + drawn.message());
      status = 1;
    } else {
      if (layout.cornersOutside > 0) printDiagnostic(outsideWarning(layout, options.uvName));
      if (!writePicture(inputs, options.force, options.uvName, layout.image)) status = 1;
    }
  }
  return status;
}
