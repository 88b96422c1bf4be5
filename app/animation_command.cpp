// The animated-model commands: frames out as scripts, scripts in as one
// animated model, one frame replaced in place.
#include "app/animation_command.h"

#include <cerrno>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstring>
#include <filesystem>
#include <vector>

#include "compiler/frame_assembly.h"
#include "formats/md2_layout.h"
#include "formats/md2_reader.h"
#include "formats/md2_writer.h"
#include "formats/mdx_reader.h"
#include "model/model.h"
#include "model/status.h"
#include "app/options.h"
#include "compiler/interpreter.h"
#include "compiler/assembly.h"
#include "compiler/interpreter.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/text_to_number.h"
#include "scriptout/script_writer.h"

namespace {

using FrameReader = int32_t (*)(const std::string& name, int32_t frame, Model& model, std::string* reason);

bool isSafeNameByte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

std::string extensionOfName(const std::string& name) {
  const size_t dot = name.rfind('.');
  return upperAscii(dot == std::string::npos ? name : name.substr(dot + 1));
}

int fail(const std::string& message) {
  printDiagnostic(message);
  return 1;
}

// Frames a model may hold: its counts are kept as 16-bit values.
constexpr size_t kMaxFrames = 65535;

// The frame record (scale, translate, name, vertices) the MD2 writer makes
// of `vertices` quantised on the box at `boundsMin` of size `extent`.
std::string frameRecord(const std::vector<ModelVertex>& vertices, const float boundsMin[3],
                        const float extent[3], const std::string& name) {
  Model one;
  Frame& frame = firstFrame(one);
  frame.vertices = vertices;
  for (int a = 0; a < 3; ++a) frame.boundsMin[a] = boundsMin[a], frame.extent[a] = extent[a];
  frame.name = name;
  const Md2Header header = makeMd2Header(one);
  return encodeMd2(one, header).substr(static_cast<size_t>(header.ofsFrames));
}

// The positions a frame record decodes to, as the readers decode them.
std::vector<float> decodedPositions(const std::string& record, size_t vertexCount) {
  const ByteReader r(reinterpret_cast<const unsigned char*>(record.data()), record.size());
  std::vector<float> positions(3 * vertexCount);
  for (size_t v = 0; v < vertexCount; ++v) {
    for (size_t a = 0; a < 3; ++a) {
      const long double p = static_cast<long double>(r.u8(kMd2FrameHeaderSize + 4 * v + a)) * r.f32(4 * a) +
                            static_cast<long double>(r.f32(12 + 4 * a));
      positions[3 * v + a] = static_cast<float>(p);
    }
  }
  return positions;
}

// Per axis the largest distance between the exact positions and those a
// record decodes to, and the record's scale (one quantisation step).
struct AxisErrors {
  double units[3] = {0, 0, 0};
  float step[3] = {0, 0, 0};
};

AxisErrors quantisationErrors(const std::vector<ModelVertex>& exact, const std::string& record) {
  AxisErrors e;
  const std::vector<float> decoded = decodedPositions(record, exact.size());
  const ByteReader r(reinterpret_cast<const unsigned char*>(record.data()), record.size());
  for (int a = 0; a < 3; ++a) e.step[a] = r.f32(4 * static_cast<size_t>(a));
  for (size_t v = 0; v < exact.size(); ++v) {
    const float p[3] = {exact[v].x, exact[v].y, exact[v].z};
    for (int a = 0; a < 3; ++a) {
      e.units[a] = std::max(e.units[a], std::fabs(double{decoded[3 * v + a]} - p[a]));
    }
  }
  return e;
}

std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// One report line: "frame 3 run4: error x 0.01234 (0.48 steps), ...;
// normals within 9.81 degrees", and with a shared box what the frame's
// own box would have given.
void printFrameReport(size_t index, const std::string& name, const AxisErrors& written,
                      const AxisErrors* ownBox, double normalAngle) {
  std::string line = "frame " + std::to_string(index) + " " + name + ": largest error";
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

// The whole file of an assembled animation: the one-frame file of frame 0
// with the other frames after it and the header counting them all.
std::string encodeAnimation(const AssembledAnimation& animation, Md2Header& header) {
  const Model& shared = animation.shared;
  header = makeMd2Header(shared);
  const int32_t frames = static_cast<int32_t>(animation.frames.size());
  header.numFrames = frames;
  header.ofsGlCmds = header.ofsFrames + header.frameSize * frames;
  header.ofsEnd = header.ofsGlCmds + 4 * header.numGlCmds;
  std::string file = encodeMd2(shared, header);
  std::string rest;
  rest.reserve(static_cast<size_t>(header.frameSize) * static_cast<size_t>(frames - 1));
  for (size_t f = 1; f < animation.frames.size(); ++f) {
    const AssembledFrame& frame = animation.frames[f];
    rest += frameRecord(frame.vertices, frame.boundsMin, frame.extent, frame.name);
  }
  file.insert(static_cast<size_t>(header.ofsFrames + header.frameSize), rest);
  return file;
}

// The report of every frame of `animation` as `file` holds it.
void reportAnimation(const AssembledAnimation& animation, const std::string& file, const Md2Header& header,
                     bool sharedBox) {
  for (size_t f = 0; f < animation.frames.size(); ++f) {
    const AssembledFrame& frame = animation.frames[f];
    const std::string record =
        file.substr(static_cast<size_t>(header.ofsFrames) + f * static_cast<size_t>(header.frameSize),
                    static_cast<size_t>(header.frameSize));
    const AxisErrors written = quantisationErrors(frame.vertices, record);
    AxisErrors own;
    if (sharedBox) {
      own = quantisationErrors(frame.vertices, frameRecord(frame.vertices, frame.ownMin, frame.ownExtent, frame.name));
    }
    printFrameReport(f, frame.name, written, sharedBox ? &own : nullptr, frame.largestNormalAngle);
  }
}

std::string poseFailure(const std::string& name, int32_t status, const std::string& report,
                        const std::string& reason) {
  if (status == kScriptError) {
    std::string line = report;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return name + ": " + line;
  }
  return name + ": " + (reason.empty() ? statusMessage(status) : reason);
}

// Several scripts, one pose each, into one animated MD2 file.
int runAnimatedCompile(const Options& options) {
  const std::vector<std::string>& scripts = options.inputs;
  if (scripts.size() > kMaxFrames) {
    return fail(std::to_string(scripts.size()) + " scripts: a model holds at most " + std::to_string(kMaxFrames) +
                " frames");
  }
  PoseAssembler assembler;
  ScriptPose first;
  for (size_t i = 0; i < scripts.size(); ++i) {
    ScriptPose pose;
    std::string report, reason;
    const int32_t status = compilePose(scripts[i], pose, report, &reason);
    if (status != kOk) return fail(poseFailure(scripts[i], status, report, reason));
    if (i > 0) {
      const PoseDifference d = comparePoses(first, pose, scripts[0]);
      if (!d.what.empty()) {
        const std::string where = d.record < pose.recordLines.size()
                                      ? " line " + std::to_string(pose.recordLines[d.record])
                                      : "";
        return fail(scripts[i] + where + ": " + d.what);
      }
    }
    assembler.add(pose);
    if (i == 0) first = std::move(pose);
  }
  AssembledAnimation animation;
  std::string error;
  if (!assembler.finish(options.sharedBox, animation, error)) return fail(scripts[0] + ": " + error);
  const Model& shared = animation.shared;
  const int64_t frameSize = kMd2FrameHeaderSize + int64_t{kMd2VertexRecordSize} * static_cast<int64_t>(shared.vertexCount());
  const int64_t size = kMd2HeaderSize + int64_t{kMd2SkinRecordSize} * shared.numSkins +
                       int64_t{kMd2StRecordSize} * static_cast<int64_t>(shared.texCoords.size()) +
                       int64_t{kMd2TriangleRecordSize} * static_cast<int64_t>(shared.triangles.size()) +
                       frameSize * static_cast<int64_t>(animation.frames.size()) +
                       4 * static_cast<int64_t>(shared.glCmds.size());
  if (size > INT32_MAX) {
    return fail(std::to_string(animation.frames.size()) + " frames of " + std::to_string(shared.vertexCount()) +
                " vertices make a file of " + std::to_string(size) + " bytes, more than an MD2 file's offsets reach");
  }
  Md2Header header;
  const std::string file = encodeAnimation(animation, header);
  const std::string outputName = !options.outputName.empty() ? options.outputName : *shared.outputName;
  consoleWrite(formatHeaderReport(header));
  if (options.report) reportAnimation(animation, file, header, options.sharedBox);
  std::string reason;
  if (writeFileAtomically(outputName, file, &reason) != kOk) {
    return fail("cannot write " + outputName + ": " + reason);
  }
  return 0;
}

}  // namespace

std::string frameScriptName(size_t index, size_t frameCount, const std::optional<std::string>& frameName) {
  size_t width = 1;
  for (size_t largest = frameCount > 0 ? frameCount - 1 : 0; largest >= 10; largest /= 10) ++width;
  if (width < 3) width = 3;
  std::string number = std::to_string(index);
  std::string name(number.size() < width ? width - number.size() : 0, '0');
  name += number;
  if (frameName && !frameName->empty()) {
    name += '_';
    for (char c : *frameName) name += isSafeNameByte(c) ? c : '_';
  }
  return name + ".txt";
}

int runAllFrames(const std::string& modelName, const std::string& directory) {
  const std::string extension = extensionOfName(modelName);
  FrameReader read = nullptr;
  if (extension == "MD2") read = readMd2Frame;
  if (extension == "MDX") read = readMdxFrame;
  if (!read) return fail(modelName + ": --all-frames reads MD2 and MDX models only");
  std::error_code error;
  if (!directory.empty() && !std::filesystem::is_directory(directory, error)) {
    return fail(directory + ": not a directory");
  }

  // Every frame is read once before anything is written, so a damaged
  // frame anywhere leaves every file as it was.
  int32_t frameCount = 0;
  for (;; ++frameCount) {
    Model frame;
    std::string reason;
    const int32_t status = read(modelName, frameCount, frame, &reason);
    if (status == kFrameOutOfRange && frameCount > 0) break;
    if (status != kOk) {
      const std::string where = status == kFrameOutOfRange || frameCount == 0
                                    ? modelName
                                    : modelName + ": frame " + std::to_string(frameCount);
      return fail(where + ": " + (reason.empty() ? statusMessage(status) : reason));
    }
  }

  const std::string prefix = directory.empty() ? "" : (directory.back() == '/' ? directory : directory + "/");
  for (int32_t i = 0; i < frameCount; ++i) {
    Model frame;
    std::string reason;
    const int32_t status = read(modelName, i, frame, &reason);
    if (status != kOk) {
      return fail(modelName + ": frame " + std::to_string(i) + ": " +
                  (reason.empty() ? statusMessage(status) : reason));
    }
    const std::string fileName =
        prefix + frameScriptName(static_cast<size_t>(i), static_cast<size_t>(frameCount), frame.frames[0].name);
    std::vector<std::string> warnings;
    const std::string text = scriptText(frame, &warnings);
    for (const std::string& warning : warnings) printDiagnostic(fileName + ": " + warning);
    if (writeFileAtomically(fileName, text, &reason) != kOk) {
      return fail("cannot write " + fileName + ": " + reason + " (" + std::to_string(i) + " of " +
                  std::to_string(frameCount) + " scripts written)");
    }
  }
  printDiagnostic(std::to_string(frameCount) + (frameCount == 1 ? " script" : " scripts") + " written" +
                  (directory.empty() ? "" : " to " + directory));
  return 0;
}

namespace {

bool readWholeFile(const std::string& name, std::string& bytes, std::string& reason) {
  std::FILE* file = nullptr;
  if (openInputFile(name, file, &reason) != kOk) return false;
  char buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  const bool failed = std::ferror(file) != 0;
  if (failed) reason = std::string("read error: ") + std::strerror(errno);
  std::fclose(file);
  return !failed;
}

std::string positionText(const float p[3]) {
  char text[96];
  std::snprintf(text, sizeof text, "%.9g %.9g %.9g", double{p[0]}, double{p[1]}, double{p[2]});
  return text;
}

// --into MODEL.md2 SCRIPT.txt FRAME: the frame's record rewritten from the
// script's positions, every other byte of the file as it was.
int runInto(const Options& options) {
  const std::string& modelName = options.intoModel;
  const std::string& scriptName = options.inputs.front();
  if (extensionOfName(modelName) != "MD2") return fail(modelName + ": --into replaces frames of MD2 files only");
  std::string bytes, reason;
  if (!readWholeFile(modelName, bytes, reason)) return fail(modelName + ": " + reason);
  const unsigned char* data = reinterpret_cast<const unsigned char*>(bytes.data());

  // Every frame is read, so the readers' refusals hold for each of them.
  const std::string& wanted = *options.frameText;
  const bool byNumber = isNumberText(wanted);
  const int32_t number = byNumber ? roundToInt32(textToNumber(wanted)) : -1;
  int32_t frameCount = 0, target = -1;
  Model frame;
  for (;; ++frameCount) {
    Model read;
    const int32_t status = readMd2FrameBytes(data, bytes.size(), frameCount, read, &reason);
    if (status == kFrameOutOfRange && frameCount > 0) break;
    if (status != kOk) {
      const std::string where = frameCount == 0 ? modelName : modelName + ": frame " + std::to_string(frameCount);
      return fail(where + ": " + (reason.empty() ? statusMessage(status) : reason));
    }
    if (target < 0 && (byNumber ? frameCount == number : read.frames[0].name == wanted)) {
      target = frameCount;
      frame = std::move(read);
    }
  }
  if (target < 0) {
    return fail(modelName + ": no frame " + (byNumber ? wanted : "named \"" + wanted + "\"") + " among its " +
                std::to_string(frameCount) + (frameCount == 1 ? " frame" : " frames"));
  }
  const ByteReader header(data, bytes.size());
  const size_t frameSize = static_cast<size_t>(header.i32(16));
  const size_t recordStart = static_cast<size_t>(header.i32(56)) + static_cast<size_t>(target) * frameSize;
  const size_t recordSize = kMd2FrameHeaderSize + size_t{kMd2VertexRecordSize} * frame.frames[0].vertices.size();
  if (recordStart + recordSize > bytes.size()) {
    return fail(modelName + ": frame " + std::to_string(target) + " runs past the end of the file");
  }

  ScriptPose pose;
  std::string report;
  reason.clear();
  const int32_t status = compilePose(scriptName, pose, report, &reason);
  if (status != kOk) return fail(poseFailure(scriptName, status, report, reason));
  const PoseDifference d = comparePoses(poseOfFrame(frame), pose, modelName, false);
  if (!d.what.empty()) {
    const std::string where =
        d.record < pose.recordLines.size() ? " line " + std::to_string(pose.recordLines[d.record]) : "";
    return fail(scriptName + where + ": " + d.what);
  }

  // Each GL entry's vertex takes the script's position of that corner;
  // two corners of one vertex must agree. Vertices no entry uses keep
  // their position and normal.
  std::vector<ModelVertex> vertices = frame.frames[0].vertices;
  std::vector<int64_t> placedAt(vertices.size(), 0);
  const std::vector<uint32_t>& gl = frame.glCmds;
  for (size_t i = 0, p = 0, record = 0; i < gl.size() && gl[i] != 0;) {
    const size_t n = static_cast<size_t>(std::llabs(static_cast<int64_t>(static_cast<int32_t>(gl[i]))));
    ++p, ++record;
    for (size_t k = 0; k < n; ++k, p += kVertexWords, ++record) {
      const uint32_t index = gl[i + 3 + 3 * k];
      const float position[3] = {bitsFloat(pose.commands[p]), bitsFloat(pose.commands[p + 1]),
                                 bitsFloat(pose.commands[p + 2])};
      ModelVertex& v = vertices[index];
      const float held[3] = {v.x, v.y, v.z};
      const int64_t line = pose.recordLines[record];
      if (placedAt[index] != 0) {
        if (!sameVertexPosition(held, position)) {
          return fail(scriptName + " line " + std::to_string(line) + ": vertex " + std::to_string(index) + " of " +
                      modelName + " at " + positionText(position) + " where line " + std::to_string(placedAt[index]) +
                      " puts it at " + positionText(held));
        }
        continue;
      }
      v.x = position[0], v.y = position[1], v.z = position[2];
      placedAt[index] = line;
    }
    i += 1 + 3 * n;
  }
  const double angle = normalsFromGlList(gl, vertices);
  for (size_t v = 0; v < vertices.size(); ++v) {
    if (placedAt[v] == 0) vertices[v].normalIndex = frame.frames[0].vertices[v].normalIndex;
  }
  float low[3], high[3], extent[3];
  if (!frameBox(vertices, low, high, extent)) {
    return fail(scriptName + ": positions spread wider than a float can span");
  }
  std::string record = frameRecord(vertices, low, extent, "");
  // The frame keeps its name: only its positions change.
  record.replace(24, kFrameNameSize, bytes, recordStart + 24, kFrameNameSize);
  bytes.replace(recordStart, recordSize, record);
  if (options.report) {
    printFrameReport(static_cast<size_t>(target), frame.frames[0].name.value_or(""), quantisationErrors(vertices, record),
                     nullptr, angle);
  }
  if (writeFileAtomically(modelName, bytes, &reason) != kOk) return fail("cannot write " + modelName + ": " + reason);
  printDiagnostic("frame " + std::to_string(target) + " of " + modelName + " replaced");
  return 0;
}

}  // namespace

bool isAnimationRun(const Options& options) {
  if (options.allFrames || !options.intoModel.empty() || options.inputs.size() > 1) return true;
  return (options.sharedBox || options.report) && !options.inputs.empty() &&
         extensionOfName(options.inputs.front()) == "TXT";
}

int runAnimation(const Options& options) {
  if (options.allFrames) {
    if (options.inputs.size() != 1 || options.report || options.sharedBox || !options.intoModel.empty()) {
      printDiagnostic("--all-frames takes one model and no other mode; " + usageLine());
      return 2;
    }
    return runAllFrames(options.inputs.front(), options.outputName);
  }
  if (!options.intoModel.empty()) {
    if (options.inputs.size() != 1 || !options.frameText || !options.outputName.empty()) {
      printDiagnostic("--into takes MODEL.md2 SCRIPT.txt FRAME; " + usageLine());
      return 2;
    }
    return runInto(options);
  }
  for (const std::string& input : options.inputs) {
    if (extensionOfName(input) != "TXT") {
      printDiagnostic("several inputs must all be scripts; " + usageLine());
      return 2;
    }
  }
  return runAnimatedCompile(options);
}
