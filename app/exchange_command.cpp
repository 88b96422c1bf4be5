// The export commands: read the model or scripts, find the skin, write
// glTF or OBJ through exchange/, every file replaced atomically and none
// of them an input.
#include "app/exchange_command.h"

#include <cstring>
#include <filesystem>

#include "app/animation_command.h"
#include "app/commands.h"
#include "app/output_rules.h"
#include "app/run.h"
#include "app/workers.h"
#include "exchange/exchange.h"
#include "exchange/export_mesh.h"
#include "exchange/gltf_writer.h"
#include "exchange/obj_writer.h"
#include "formats/frame_loading.h"
#include "formats/readers.h"
#include "model/model.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/status.h"
#include "platform/text_to_number.h"

namespace {

int fail(const std::string& message) {
  printDiagnostic(message);
  return 1;
}

// A failed export: a fault of the model names the input; a file that
// cannot be written names itself.
int exportFailed(const std::string& input, const Result& result) {
  return fail(result.status == kCorruptFile || result.reason.empty() ? input + ": " + result.message()
                                                                      : result.reason);
}

std::string stemOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name.empty() ? "model" : name;
}

std::string withExtension(const std::string& path, const char* extension) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.rfind('.');
  return (dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot) : path) +
         extension;
}

// Every frame of an MD2 or MDX model: a file of up to 256 MiB in one read
// rather than one read per frame, its frames decoded through `spread`; a
// larger one, or one that cannot be read so, through the reader's own
// reads, which also say why.
Result readModelFrames(const std::string& input, const EachIndex* spread, Model& model) {
  const bool mdx = extensionOf(input) == "MDX";
  std::string bytes;
  if (readWholeFile(input, bytes, size_t{256} << 20)) {
    FrameChoice every = FrameChoice::every();
    every.spread = spread;
    return parseModel(mdx ? kMdxFormat : kMd2Format, reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), every, model);
  }
  return mdx ? readMdxFrames(input, model) : readMd2Frames(input, model);
}

// Every frame of the model, or the scripts as one frame each, on up to
// `threads` threads: the frames decoded through `spread` where it is given.
// Prints what went wrong.
bool loadEveryFrame(const Options& options, unsigned threads, const EachIndex* spread, Model& model) {
  const std::string& input = options.inputs.front();
  Result read;
  if (isScriptName(input)) {
    std::vector<VertexSplit> splits;
    read = modelOfScripts(options.inputs, options.sharedBox, model, nullptr, &splits, nullptr, threads);
    if (!read) return fail(read.reason) == 0;
    warnOfVertexSplits(model, splits, options.inputs);
  } else {
    read = readModelFrames(input, spread, model);
    if (!read) return fail(input + ": " + read.message()) == 0;
  }
  return true;
}

// Each file the export writes may be replaced: none is an input (the skin
// included) and, without --force, none is an MD2 or MDX model.
bool mayWrite(const Options& options, const std::vector<std::string>& outputs, const std::string& skinFile) {
  std::vector<std::string> inputs = options.inputs;
  if (!skinFile.empty()) inputs.push_back(skinFile);
  for (const std::string& output : outputs) {
    std::string problem;
    if (!outputMayReplace(output, inputs, 0, true, problem)) return fail(problem) == 0;
    if (!options.force && !outputMayReplace(output, {}, 0, false, problem)) {
      return fail("cannot write " + output + ": it is an MD2 or MDX model (or cannot be read to tell); "
                  "replace it with --force") == 0;
    }
  }
  return true;
}

struct Skin {
  std::string png, file, warning;
};

Skin findSkin(const Options& options, const Model& model) {
  Skin skin;
  exportSkinPng(options.inputs.front(), model, options.skinName, skin.png, skin.file, skin.warning);
  return skin;
}

void warnAboutSkin(const Skin& skin) {
  if (!skin.warning.empty()) printDiagnostic("warning: " + skin.warning);
}

// A usage error with the usage of the row `command` (its script row when
// `scripts`).
int usageError(const std::string& problem, const char* command, bool scripts = false) {
  const Command* row = nullptr;
  for (size_t c = 0; c < kCommandCount; ++c) {
    if (std::strcmp(kCommands[c].name, command) == 0 && (!scripts || std::strcmp(kCommands[c].inputs, "TXT") == 0)) {
      row = &kCommands[c];
      break;
    }
  }
  printDiagnostic(problem + "; " + (row ? commandUsage(*row) : usageLine()));
  return 2;
}

}  // namespace

int runGltfExport(const Options& options) {
  double fps = 10;
  if (!options.fpsText.empty()) {
    fps = isNumberText(options.fpsText) ? textToNumber(options.fpsText) : 0;
    if (!(fps > 0 && fps <= 1000)) return usageError("--fps takes a number of frames a second above 0, at most 1000", "writing glTF");
  }
  unsigned threads = 1;
  if (!workerCount(options, threads)) return 2;
  if (!exchangeBuiltIn()) return fail(exchangeOffReason());
  const EachIndex spread = threads > 1 ? onWorkers(threads) : EachIndex();
  Model model;
  if (!loadEveryFrame(options, threads, spread ? &spread : nullptr, model)) return 1;
  const std::string& input = options.inputs.front();
  const std::string& out = options.outputName;
  const Skin skin = findSkin(options, model);
  const bool separate = extensionOf(out) == "GLTF";
  std::vector<std::string> outputs = {out};
  if (separate) outputs.push_back(gltfBinPath(out));
  if (!mayWrite(options, outputs, skin.file)) return 1;
  warnAboutSkin(skin);
  GltfExport gltf;
  gltf.name = stemOf(isScriptName(input) ? out : input);
  gltf.framesPerSecond = fps;
  gltf.skinPng = skin.png;
  gltf.spread = spread;
  const Result written = writeGltfFile(out, model, gltf);
  if (!written) return exportFailed(input, written);
  const size_t frames = model.frames.size(), groups = frameGroups(model).size();
  printDiagnostic(out + ": " + std::to_string(frames) + (frames == 1 ? " frame, " : " frames, ") +
                  std::to_string(groups) + (groups == 1 ? " animation" : " animations") + " written");
  return 0;
}

int runObjExport(const Options& options) {
  if (options.inputs.size() > 1) return usageError("an OBJ file holds one frame: one script", "writing OBJ", true);
  if (!exchangeBuiltIn()) return fail(exchangeOffReason());
  const std::string& input = options.inputs.front();
  Model model;
  if (!loadInputFrame(options, model)) return 1;
  const std::string& out = options.outputName;
  const Skin skin = findSkin(options, model);
  std::vector<std::string> outputs = {out, withExtension(out, ".mtl")};
  // A skin that is the PNG file beside the output is kept as it is.
  if (!skin.png.empty() && !isSameFile(withExtension(out, ".png"), skin.file)) {
    outputs.push_back(withExtension(out, ".png"));
  }
  if (!mayWrite(options, outputs, skin.file)) return 1;
  warnAboutSkin(skin);
  ObjExport obj;
  obj.name = stemOf(input);
  obj.skinPng = skin.png;
  obj.skinFile = skin.file;
  const Result written = writeObjFile(out, model, 0, obj);
  if (!written) return exportFailed(input, written);
  return 0;
}

int runObjFrames(const Options& options) {
  if (!options.obj) return usageError("--all-frames writes scripts, which have no skin: --skin goes with --obj", "--all-frames");
  if (!exchangeBuiltIn()) return fail(exchangeOffReason());
  const std::string& input = options.inputs.front();
  const std::string extension = extensionOf(input);
  if (extension != "MD2" && extension != "MDX") return fail(input + ": --all-frames reads MD2 and MDX models only");
  const std::string& directory = options.outputName;
  if (!directory.empty() && pathExists(directory) && !std::filesystem::is_directory(directory)) {
    return fail(directory + ": not a directory");
  }
  Model model;
  if (!loadEveryFrame(options, 1, nullptr, model)) return 1;
  const Skin skin = findSkin(options, model);
  const std::string prefix = directory.empty() ? "" : (directory.back() == '/' ? directory : directory + "/");
  const size_t frames = model.frames.size();
  std::vector<std::string> outputs;
  for (size_t i = 0; i < frames; ++i) {
    outputs.push_back(withExtension(prefix + frameScriptName(i, frames, model.frames[i].name), ".obj"));
  }
  ObjExport obj;
  obj.name = stemOf(input);
  obj.skinPng = skin.png;
  obj.skinFile = skin.file;
  const std::string material = prefix + obj.name + ".obj";
  std::vector<std::string> all = outputs;
  all.push_back(withExtension(material, ".mtl"));
  if (!skin.png.empty() && !isSameFile(withExtension(material, ".png"), skin.file)) {
    all.push_back(withExtension(material, ".png"));
  }
  // As for the frames' scripts: a folder made now, or one that holds none
  // of the files, or --force.
  std::string problem;
  bool made = false;
  if (!makeFolder(directory, made, problem)) return fail(problem);
  std::vector<std::string> inputs = options.inputs;
  if (!skin.file.empty()) inputs.push_back(skin.file);
  if (!made && !outputsMayReplace(all, inputs, options.force, problem)) return fail(problem);
  warnAboutSkin(skin);
  std::vector<std::string> texts(frames);
  for (size_t i = 0; i < frames; ++i) {
    const Result made = makeObj(model, i, obj.name, obj.name + ".mtl", texts[i]);
    if (!made) return exportFailed(input, made);
  }
  std::string mtlFile;
  if (Result written = writeObjMaterial(material, obj, mtlFile); !written) return exportFailed(input, written);
  for (size_t i = 0; i < frames; ++i) {
    const Result written = writeFileAtomically(outputs[i], texts[i]);
    if (!written) {
      return fail("cannot write " + outputs[i] + ": " + written.message() + " (" + std::to_string(i) + " of " +
                  countText(frames, "OBJ file", "OBJ files") + " written)");
    }
  }
  printDiagnostic(countText(frames, "OBJ file", "OBJ files") + " written" +
                  (directory.empty() ? "" : " to " + directory));
  return 0;
}
