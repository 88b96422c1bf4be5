// The animated-model commands: frames out as scripts, scripts in as one
// animated model, one frame replaced in place.
#include "app/animation_command.h"

#include "app/exchange_command.h"
#include "app/exact_conversion.h"

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "app/commands.h"
#include "app/import_command.h"
#include "app/output_rules.h"
#include "app/run.h"
#include "app/workers.h"
#include "exchange/model_import.h"
#include "check/model_file.h"
#include "compiler/exact_script.h"
#include "compiler/frame_assembly.h"
#include "compiler/frame_replacement.h"
#include "compiler/interpreter.h"
#include "formats/frame_loading.h"
#include "formats/frame_record.h"
#include "formats/frame_selection.h"
#include "formats/md2_layout.h"
#include "formats/md2_writer.h"
#include "formats/readers.h"
#include "model/model.h"
#include "platform/status.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/text_to_number.h"
#include "scriptout/script_writer.h"

namespace {

bool isSafeNameByte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

int fail(const std::string& message) {
  printDiagnostic(message);
  return 1;
}

std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// One report line: "frame 3 run4: largest error x 0.01234 (0.48 steps),
// ...; normals within 9.81 degrees", and with a shared box what the
// frame's own box would have given.
void printFrameReport(size_t index, const std::optional<std::string>& name, const RecordErrors& written,
                      const RecordErrors* ownBox, double normalAngle) {
  std::string line = "frame " + std::to_string(index) + (name ? " " + *name : "") + ": largest error";
  const char* axes[3] = {"x", "y", "z"};
  for (int a = 0; a < 3; ++a) {
    const double steps = written.step[a] > 0 ? written.units[a] / written.step[a] : 0;
    line += std::string(a ? ", " : " ") + axes[a] + " " + fixed(written.units[a], 5) + " (" + fixed(steps, 2) +
            " steps";
    if (ownBox) line += "; own box " + fixed(ownBox->units[a], 5);
    line += ")";
  }
  line += "; normals within " + fixed(normalAngle, 2) + " degrees";
  printDiagnostic(line);
}

// The report of every frame of `model` as the file holds it.
void reportFrames(const Model& model, const std::vector<FrameFidelity>& fidelity, bool sharedBox) {
  for (size_t f = 0; f < model.frames.size(); ++f) {
    const Frame& frame = model.frames[f];
    RecordErrors own;
    if (sharedBox) {
      Frame onOwnBox = frame;
      for (int a = 0; a < 3; ++a) onOwnBox.boundsMin[a] = fidelity[f].ownMin[a], onOwnBox.extent[a] = fidelity[f].ownExtent[a];
      own = recordErrors(onOwnBox);
    }
    printFrameReport(f, frame.name, recordErrors(frame), sharedBox ? &own : nullptr, fidelity[f].largestNormalAngle);
  }
}

}  // namespace

namespace {

// An exact script's frame, assembled on its own from what it carries
// (`failed` is the script's failure, with its line).
struct ExactFrame {
  Model model;
  std::vector<std::string> warnings;
};

Result assembleExactPose(const std::string& script, const ScriptPose& pose, ExactFrame& out) {
  out.model = pose.meta;
  ExactProblem problem;
  if (!assembleExact(pose.commands, pose.exact, out.model, problem, &out.warnings)) {
    return failure(kScriptError, script + (problem.place.line > 0 ? " line " + std::to_string(problem.place.line) : "") +
                                     ": " + problem.what);
  }
  for (std::string& w : out.warnings) w = script + ": " + w;
  return success();
}

// The fidelity of exact frames: their own boxes; their normals are those
// stored.
void exactFidelity(const Model& model, std::vector<FrameFidelity>& fidelity) {
  fidelity.assign(model.frames.size(), FrameFidelity{});
  for (size_t f = 0; f < model.frames.size(); ++f) {
    for (int a = 0; a < 3; ++a) {
      fidelity[f].ownMin[a] = model.frames[f].boundsMin[a];
      fidelity[f].ownExtent[a] = model.frames[f].extent[a];
    }
  }
}

}  // namespace

Result modelOfScripts(const std::vector<std::string>& scripts, bool sharedBox, Model& model,
                      std::vector<FrameFidelity>* fidelity, std::vector<VertexSplit>* splits,
                      std::vector<std::string>* warnings, unsigned threads) {
  PoseAssembler assembler;
  assembler.reserve(scripts.size());
  // The first script's pose, compiled into its own place: once it is
  // there (`firstReady`), the workers compare each later pose with it.
  ScriptPose first;
  std::atomic<bool> firstReady{false};
  // The scripts compiled (and an exact one assembled) on the worker
  // threads, each pose's corners made for the assembler and, where the
  // first pose is ready, the pose compared with it; each then added in
  // order, with the failures in the order of a one-thread compile, so the
  // first failing script decides. Exact scripts (all or none) give each
  // frame with its own blocks, every shared block compared with the
  // first's.
  struct Compiled {
    ScriptPose pose;
    Result result;
    ExactFrame exact;
    PoseCorners corners;
    std::optional<Result> same;  // comparePoses with the first, when made beside the compile
  };
  Result failed = success();
  bool exact = false;
  // The first script's triangle block, for the others to take where they
  // repeat it; a script compiled before it is ready reads its own.
  RepeatedLines repeated;
  std::atomic<bool> repeatedReady{false};
  runInOrder<Compiled>(
      scripts.size(), threads,
      [&](size_t i) {
        Compiled made;
        ScriptPose& pose = i == 0 ? first : made.pose;
        if (i == 0) {
          made.result = compilePose(scripts[i], pose, &repeated);
          repeatedReady.store(true, std::memory_order_release);
        } else {
          made.result = compilePose(scripts[i], pose, nullptr,
                                    repeatedReady.load(std::memory_order_acquire) ? &repeated : nullptr);
        }
        if (made.result && pose.exact.exact()) made.result = assembleExactPose(scripts[i], pose, made.exact);
        if (!made.result) return made;
        if (!pose.exact.exact()) made.corners = poseCorners(pose);
        if (i == 0) {
          firstReady.store(true, std::memory_order_release);
        } else if (firstReady.load(std::memory_order_acquire)) {
          made.same = comparePoses(first, pose, scripts[0], scripts[i]);
        }
        return made;
      },
      [&](size_t i, Compiled& made) {
        const ScriptPose& pose = i == 0 ? first : made.pose;
        if (!made.result) {
          failed = made.result.status == kScriptError && pose.exact.exact()
                       ? made.result
                       : failure(made.result.status, scripts[i] + ": " + made.result.message());
          return false;
        }
        if (i == 0) exact = pose.exact.exact();
        if (i == 0 && exact && sharedBox) {
          failed = failure(kScriptError, scripts[0] + ": exact scripts keep each frame's own grid; --shared-box "
                                                      "cannot be combined with them");
          return false;
        }
        if (pose.exact.exact() != exact) {
          failed = failure(kScriptError, scripts[i] + (exact ? ": a plain script where " : ": an exact script where ") +
                                             scripts[0] + (exact ? " is exact" : " is plain"));
          return false;
        }
        if (i > 0) {
          const Result same = made.same ? *made.same : comparePoses(first, pose, scripts[0], scripts[i]);
          if (!same) {
            failed = same;
            return false;
          }
        }
        if (exact) {
          Model& frame = made.exact.model;
          if (i == 0) {
            model = frame;
            model.frames.clear();
          } else if (const Result same = sameSharedBlocks(model, frame, scripts[0], scripts[i]); !same) {
            failed = same;
            return false;
          }
          model.frames.push_back(std::move(frame.frames[0]));
          if (warnings) warnings->insert(warnings->end(), made.exact.warnings.begin(), made.exact.warnings.end());
        } else {
          assembler.add(pose, std::move(made.corners), splits);
        }
        return true;
      });
  if (!failed) return failed;
  if (exact) {
    if (fidelity) exactFidelity(model, *fidelity);
    return success();
  }
  // The frames quantised and given their normals on the workers too.
  const Result built = assembler.finish(sharedBox, model, fidelity, onWorkers(threads));
  if (!built) return failure(built.status, scripts[0] + ": " + built.message());
  return success();
}

void warnOfVertexSplits(const Model& model, const std::vector<VertexSplit>& splits,
                        const std::vector<std::string>& scripts) {
  static const char* const kPieces[] = {"two", "three", "four", "five", "six", "seven", "eight", "nine", "ten"};
  size_t added = 0;
  for (const VertexSplit& split : splits) {
    if (split.pose == 0 || split.pose >= scripts.size()) continue;
    // The scripts in which the corners still met.
    const std::string before = split.pose == 1   ? scripts[0]
                               : split.pose == 2 ? scripts[0] + " and " + scripts[1]
                                                 : scripts[0] + " to " + scripts[split.pose - 1];
    const std::string pieces =
        split.pieces - 2 < std::size(kPieces) ? kPieces[split.pieces - 2] : std::to_string(split.pieces);
    printDiagnostic(scripts[split.pose] + (split.line > 0 ? " line " + std::to_string(split.line) : "") +
                    ": the corner no longer meets the corner of line " + std::to_string(split.metLine) + " as in " +
                    before + ", so vertex " + std::to_string(split.vertex) + " splits in " + pieces);
    added += split.pieces - 1;
  }
  if (added == 0) return;
  const size_t vertices = model.vertexCount();
  printDiagnostic(countText(splits.size(), "vertex", "vertices") + " split: the model has " +
                  countText(vertices, "vertex", "vertices") + " where " + scripts[0] + " alone has " +
                  std::to_string(vertices - added));
}

void warnOfCutFrameNames(const Model& model, const std::vector<std::string>& scripts) {
  const size_t field = static_cast<size_t>(kFrameNameSize);
  for (size_t f = 0; f < model.frames.size(); ++f) {
    const std::optional<std::string>& name = model.frames[f].name;
    if (!name || name->size() <= field) continue;
    const std::string& script = scripts[f < scripts.size() ? f : scripts.size() - 1];
    printDiagnostic(script + ": the frame name is longer than " + std::to_string(field) +
                    " bytes, the most an MD2 frame holds; it is stored as \"" + name->substr(0, field) + "\"");
  }
}

namespace {

// Several scripts, one pose each, into one animated MD2 file.
int runAnimatedCompile(const Options& options) {
  const std::vector<std::string>& scripts = options.inputs;
  if (scripts.size() > kMaxFrames) {
    return fail(std::to_string(scripts.size()) + " scripts: a model holds at most " + std::to_string(kMaxFrames) +
                " frames");
  }
  Model model;
  std::vector<FrameFidelity> fidelity;
  std::vector<VertexSplit> splits;
  std::vector<std::string> compileWarnings;
  unsigned threads = 1;
  if (!workerCount(options, threads)) return 2;
  Result built = modelOfScripts(scripts, options.sharedBox, model, options.report ? &fidelity : nullptr, &splits,
                                &compileWarnings, threads);
  if (!built) return fail(built.reason);
  for (const std::string& warning : compileWarnings) printDiagnostic(warning);
  built = checkMd2Size(model);
  if (!built) return fail(scripts[0] + ": " + built.message());
  std::string error;
  const std::string outputName = !options.outputName.empty() ? options.outputName : *model.outputName;
  if (options.outputName.empty()) {
    error = scriptOutputProblem(scripts[0], model, options.outputAnywhere);
    if (!error.empty()) return fail(error);
  }
  if (!outputMayReplace(outputName, scripts, static_cast<int64_t>(model.frames.size()), options.force, error)) {
    return fail(error);
  }
  const Md2Header header = makeMd2Header(model);
  std::vector<std::string> warnings;
  const std::string file = encodeMd2(model, header, &warnings, threads > 1 ? onWorkers(threads) : EachIndex());
  consoleWrite(formatHeaderReport(header));
  warnOfCutFrameNames(model, scripts);
  warnOfVertexSplits(model, splits, scripts);
  for (const std::string& warning : warnings) printDiagnostic(outputName + ": " + warning);
  if (options.report) reportFrames(model, fidelity, options.sharedBox);
  const Result written = writeFileAtomically(outputName, file);
  if (!written) return fail("cannot write " + outputName + ": " + written.message());
  return 0;
}

Result readEveryFrame(const std::string& name, const std::string& extension, unsigned threads, Model& model) {
  // A file of up to 256 MiB in one read rather than one read per frame,
  // its frames decoded on the workers; a larger one, or one that cannot
  // be read so, through the reader's own reads, which also say why.
  std::string bytes;
  if (readWholeFile(name, bytes, size_t{256} << 20)) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const EachIndex spread = onWorkers(threads);
    FrameChoice every = FrameChoice::every();
    if (threads > 1) every.spread = &spread;
    return parseModel(extension == "MD2" ? kMd2Format : kMdxFormat, data, bytes.size(), every, model);
  }
  return extension == "MD2" ? readMd2Frames(name, model) : readMdxFrames(name, model);
}


// Every frame of a model as a script of its own.
int runAllFrames(const Options& options) {
  const std::string& modelName = options.inputs.front();
  if (options.exact && isImportName(modelName)) {
    return fail(modelName + ": --exact writes the scripts of MD2 and MDX models only");
  }
  if (isImportName(modelName)) return runImportAllFrames(options);
  const std::string& directory = options.outputName;
  const std::string extension = extensionOf(modelName);
  if (extension != "MD2" && extension != "MDX") {
    return fail(modelName + ": --all-frames reads MD2, MDX, glTF and OBJ models only");
  }
  for (const Options::Given& given : options.given) {
    const std::string name = given.row->longName;
    if (isImportOption(name) || name == "--shared-box") {
      printDiagnostic("--all-frames and " + given.spelled + " cannot be combined for an MD2 or MDX model; " +
                      commandUsage(*commandNamed("--all-frames")));
      return 2;
    }
  }
  if (options.inputs.size() > 1) return fail("--all-frames takes one MD2 or MDX model");
  if (!directory.empty() && pathExists(directory) && !std::filesystem::is_directory(directory)) {
    return fail(directory + ": not a directory");
  }
  // Every frame is read, and checked, before anything is written.
  Model model;
  // A -j the run refuses is told when the scripts are written, as before;
  // the read takes one thread then.
  const Result read = options.exact ? readExactFrames(modelName, model)
                                    : readEveryFrame(modelName, extension, workerCountOrOne(options), model);
  if (!read) return fail(modelName + ": " + read.message());
  const int status = writeFrameScripts(options, model);
  // What compiling the scripts back will change, once they are there.
  if (status == 0 && !options.exact) {
    std::vector<std::string> warnings;
    unsigned threads = 1;
    (void)workerCount(options, threads);  // a count writeFrameScripts took already
    addExactnessWarnings(model, warnings, threads);
    for (const std::string& warning : warnings) printDiagnostic(modelName + ": " + warning);
  }
  return status;
}

// --into MODEL.md2 SCRIPT.txt [FRAME]: the frame's record rewritten from
// the script's positions, every other byte of the file as it was. Without
// FRAME the frame is the one of the script's MetaFrameName; a FRAME of
// another name is replaced with a warning.
int runInto(const Options& options) {
  const std::string& modelName = options.intoModel;
  const std::string& scriptName = options.inputs.front();
  if (extensionOf(modelName) != "MD2") return fail(modelName + ": --into replaces frames of MD2 files only");
  ModelBytes file;
  FileIdentity identity;
  if (const Result read = readWholeFile(modelName, file, &identity); !read) return fail(modelName + ": " + read.message());
  std::string bytes = std::move(file.text);
  if (const int64_t others = otherNamesOf(modelName)) {
    return fail(modelName + ": it has " + std::to_string(others) +
                (others == 1 ? " other name (a hard link)" : " other names (hard links)") +
                ", which would keep the old contents; --into writes a model of one name only");
  }

  // The frame is chosen among every frame the file holds.
  Model model;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const Result read = readMd2FramesBytes(data, bytes.size(), model);
  if (!read) return fail(modelName + ": " + read.message());
  size_t target = 0;
  if (options.frameText) {
    const Result chosen = selectFrame(model, options.frameText, target);
    if (!chosen) return fail(modelName + ": " + chosen.message());
  }

  ScriptPose pose;
  const Result compiled = compilePose(scriptName, pose);
  if (!compiled) return fail(scriptName + ": " + compiled.message());
  // The frame the script names, as an MD2 frame holds it (16 bytes at most).
  const std::optional<std::string>& named = pose.meta.frames.empty() ? std::nullopt : pose.meta.frames[0].name;
  const std::optional<std::string> scriptFrame =
      named ? std::optional<std::string>(named->substr(0, static_cast<size_t>(kFrameNameSize))) : std::nullopt;
  if (!options.frameText) {
    if (!scriptFrame) {
      printDiagnostic(scriptName + " has no MetaFrameName to choose the frame by: give FRAME; " +
                      commandUsage(*commandNamed("--into")));
      return 2;
    }
    std::vector<size_t> found;
    for (size_t f = 0; f < model.frames.size(); ++f) {
      if (model.frames[f].name == scriptFrame) found.push_back(f);
    }
    if (found.empty()) {
      return fail(modelName + ": no frame \"" + *scriptFrame + "\", the MetaFrameName of " + scriptName + ", " +
                  framesHeldText(static_cast<int64_t>(model.frames.size())) + "; give FRAME to replace another");
    }
    if (found.size() > 1) {
      // Which one the script was written from cannot be told.
      std::string numbers;
      for (size_t f : found) numbers += (numbers.empty() ? "" : ", ") + std::to_string(f);
      return fail(modelName + ": " + std::to_string(found.size()) + " frames are named \"" + *scriptFrame +
                  "\", the MetaFrameName of " + scriptName + " (" + numbers + "); give FRAME to choose one");
    }
    target = found.front();
  } else if (scriptFrame && model.frames[target].name != scriptFrame) {
    printDiagnostic(scriptName + " names frame \"" + *scriptFrame + "\" (MetaFrameName), not frame " +
                    std::to_string(target) + " \"" + model.frames[target].name.value_or("") +
                    "\" of " + modelName + ": frame " + std::to_string(target) + " is replaced as given and keeps its name");
  }
  FrameReplacement replaced;
  const Result made =
      replaceFrame(data, bytes.size(), static_cast<size_t>(target), pose, modelName, scriptName, replaced);
  if (!made) return fail(made.reason);
  for (const std::string& warning : replaced.warnings) printDiagnostic(warning);
  if (options.report) {
    const auto* record = reinterpret_cast<const unsigned char*>(replaced.bytes.data()) + replaced.recordOffset;
    printFrameReport(static_cast<size_t>(target), replaced.frame.name, recordErrors(replaced.frame.vertices, record),
                     nullptr, replaced.largestNormalAngle);
  }
  // The model must still be as it was read: a change made meanwhile would
  // be lost.
  ReplaceRules rules;
  rules.unchangedSince = &identity;
  const Result written = writeFileAtomically(modelName, replaced.bytes, rules);
  if (!written) return fail("cannot write " + modelName + ": " + written.message());
  printDiagnostic("frame " + std::to_string(target) + " of " + modelName + " replaced" +
                  (options.frameText ? "" : " (\"" + *scriptFrame + "\", the script's MetaFrameName)"));
  return 0;
}

}  // namespace

// Every name is checked before the first is written, so a refusal writes
// nothing.
int writeFrameScripts(const Options& options, const Model& model) {
  const std::string& directory = options.outputName;
  if (!directory.empty() && pathExists(directory) && !std::filesystem::is_directory(directory)) {
    return fail(directory + ": not a directory");
  }
  std::string reason;

  const std::string prefix = directory.empty() ? "" : (directory.back() == '/' ? directory : directory + "/");
  const size_t frames = model.frames.size();
  std::vector<std::string> names;
  for (size_t i = 0; i < frames; ++i) names.push_back(prefix + frameScriptName(i, frames, model.frames[i].name));
  bool made = false;
  if (!makeFolder(directory, made, reason)) return fail(reason);
  if (!made && !outputsMayReplace(names, options.inputs, options.force, reason)) return fail(reason);
  const ExactForm form = options.exact ? exactForm(model) : ExactForm{};
  unsigned threads = 1;
  if (!workerCount(options, threads)) return 2;
  const FrameScripts scripts(model, options.exact ? &form : nullptr);
  FileBatch batch;
  // Each frame's text made and its file prepared (written and synced, with
  // no name yet) on a worker; on this thread, in frame order, its warnings
  // printed and its name given, so that a failure leaves the frames before
  // it named and no other.
  // The texts' buffers go back to `spare` once their files are named, and
  // are used again: no buffer is grown and cleared anew for each frame,
  // nor freed on another thread than the one that made it.
  struct Spare {
    std::mutex lock;
    std::vector<std::unique_ptr<std::string>> buffers;
  } spare;
  struct Made {
    std::unique_ptr<std::string> text;  // where the file's bytes stay while it waits for its name
    std::vector<std::string> warnings;
    PreparedFile file;
    Result prepared;
    FileBatch* batch = nullptr;
    Spare* spare = nullptr;
    Made() = default;
    Made(Made&& o) noexcept
        : text(std::move(o.text)), warnings(std::move(o.warnings)), file(std::move(o.file)),
          prepared(std::move(o.prepared)), batch(o.batch), spare(o.spare) {
      o.batch = nullptr;
    }
    Made& operator=(Made&&) = delete;
    ~Made() {
      if (batch) batch->drop(file);
      if (text && spare) {
        std::lock_guard<std::mutex> hold(spare->lock);
        spare->buffers.push_back(std::move(text));
      }
    }
  };
  std::string shared;  // one thread: one buffer for every frame
  const bool written = runInOrder<Made>(
      frames, threads,
      [&](size_t i) {
        Made made;
        std::string_view text;
        if (threads > 1) {
          made.spare = &spare;
          std::lock_guard<std::mutex> hold(spare.lock);
          if (!spare.buffers.empty()) {
            made.text = std::move(spare.buffers.back());
            spare.buffers.pop_back();
          }
        }
        if (threads > 1 && !made.text) made.text = std::make_unique<std::string>();
        std::string& buffer = threads <= 1 ? shared : *made.text;
        text = scripts.text(i, buffer, &made.warnings);
        made.prepared = batch.prepare(names[i], text, made.file);
        if (made.prepared) made.batch = &batch;
        return made;
      },
      [&](size_t i, Made& made) {
        for (const std::string& warning : made.warnings) printDiagnostic(names[i] + ": " + warning);
        Result result = made.prepared;
        if (result) {
          made.batch = nullptr;
          result = batch.name(made.file);
        }
        if (result) return true;
        (void)batch.finish();  // the failure told is the write's
        fail("cannot write " + names[i] + ": " + result.message() + " (" + std::to_string(i) + " of " +
             countText(frames, "script", "scripts") + " written)");
        return false;
      });
  if (!written) return 1;
  if (const Result synced = batch.finish(); !synced) return fail(synced.message());
  printDiagnostic(countText(frames, "script", "scripts") + " written" +
                  (directory.empty() ? "" : " to " + directory));
  return 0;
}

std::string frameScriptName(size_t index, size_t frameCount, const std::optional<std::string>& frameName) {
  size_t width = 1;
  for (size_t largest = frameCount > 0 ? frameCount - 1 : 0; largest >= 10; largest /= 10) ++width;
  if (width < 3) width = 3;
  const std::string number = std::to_string(index);
  std::string name(number.size() < width ? width - number.size() : 0, '0');
  name += number;
  if (frameName && !frameName->empty()) {
    name += '_';
    for (char c : *frameName) name += isSafeNameByte(c) ? c : '_';
  }
  return name + ".txt";
}

bool makeFolder(const std::string& directory, bool& made, std::string& problem) {
  std::error_code error;
  made = false;
  if (directory.empty() || std::filesystem::is_directory(directory, error)) return true;
  if (pathExists(directory)) {
    problem = directory + ": not a directory";
    return false;
  }
  made = std::filesystem::create_directories(directory, error);
  if (error) problem = "cannot make the folder " + directory + ": " + error.message();
  return !error;
}

int runAllFramesCommand(const Options& options) {
  // With --obj (or a skin for them), the frames of an MD2 or MDX model as
  // OBJ files; a glTF or OBJ input names its skin with --skin.
  if (!isImportName(options.inputs.front()) && (options.obj || !options.skinName.empty())) {
    if (options.exact) return fail("--exact writes scripts; it cannot be combined with OBJ frames");
    return runObjFrames(options);
  }
  return runAllFrames(options);
}

int runAnimatedCompileCommand(const Options& options) { return runAnimatedCompile(options); }

int runIntoCommand(const Options& options) { return runInto(options); }
