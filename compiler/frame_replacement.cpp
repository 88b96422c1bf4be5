// Replacing one frame record of an MD2 file from a pose.
#include "compiler/frame_replacement.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "compiler/assembly.h"
#include "compiler/exact_script.h"
#include "compiler/sub_model.h"
#include "formats/frame_record.h"
#include "formats/md2_layout.h"
#include "formats/readers.h"
#include "model/gl_commands.h"

namespace {

std::string positionText(const float p[3]) {
  char text[96];
  std::snprintf(text, sizeof text, "%.9g %.9g %.9g", double{p[0]}, double{p[1]}, double{p[2]});
  return text;
}

// Each corner's vertex takes the pose's position of that corner; `placedAt`
// receives the script line that placed each vertex (0: none did).
Result placeCorners(const Model& model, const ScriptPose& pose, const std::string& modelName,
                    const std::string& scriptName, Frame& frame, std::vector<int64_t>& placedAt) {
  placedAt.assign(frame.vertices.size(), 0);
  GlCommandWalker gl(model.glCmds);
  SubModelWalker records(pose.commands);
  for (GlCommand c; gl.next(c);) {
    SubModelCommand r;
    // comparePoses has matched the pose command for command.
    if (!records.next(r) || r.corners != c.corners) return failure(kScriptError, scriptName + ": not the frame's fans and strips");
    for (size_t k = 0; k < c.corners; ++k) {
      const size_t index = static_cast<size_t>(c.vertex(k));
      float position[3];
      r.position(k, position);
      ModelVertex& v = frame.vertices[index];
      const float held[3] = {v.x, v.y, v.z};
      const size_t record = r.recordOf(k);
      const int64_t line = record < pose.recordLines.size() ? pose.recordLines[record] : 0;
      if (placedAt[index] == 0) {
        v.x = position[0], v.y = position[1], v.z = position[2];
        placedAt[index] = line;
      } else if (!sameVertexPosition(held, position)) {
        return failure(kScriptError, scriptName + " line " + std::to_string(line) + ": vertex " +
                                         std::to_string(index) + " of " + modelName + " at " +
                                         positionText(position) + " where line " +
                                         std::to_string(placedAt[index]) + " puts it at " + positionText(held));
      }
    }
  }
  return success();
}

}  // namespace

namespace {

// The new record in place of frame `frame`'s, its name field kept byte for
// byte (bytes after a name's end included).
void placeRecord(const unsigned char* data, size_t size, size_t frame, FrameReplacement& out) {
  // Every frame was read, so each record lies inside the file.
  const Md2Header header = readMd2Header(ByteReader(data, size));
  const size_t start = static_cast<size_t>(header.ofsFrames) + frame * static_cast<size_t>(header.frameSize);
  const size_t recordSize = static_cast<size_t>(frameRecordSize(out.frame.vertices.size()));
  std::vector<unsigned char> record(recordSize);
  encodeFrameRecord(out.frame, record.data());
  std::copy(data + start + kFrameNameOffset, data + start + kMd2FrameHeaderSize, record.begin() + kFrameNameOffset);
  out.bytes.assign(reinterpret_cast<const char*>(data), size);
  out.bytes.replace(start, recordSize, reinterpret_cast<const char*>(record.data()), recordSize);
  out.recordOffset = start;
}

// An exact script's frame: assembled from what it carries, every shared
// block the file's.
Result replaceByExactPose(const unsigned char* data, size_t size, size_t frame, const Model& model,
                          const ScriptPose& pose, const std::string& modelName, const std::string& scriptName,
                          FrameReplacement& out) {
  Model made = pose.meta;
  ExactProblem problem;
  if (!assembleExact(pose.commands, pose.exact, made, problem, &out.warnings)) {
    return failure(kScriptError, scriptName + (problem.place.line > 0 ? " line " + std::to_string(problem.place.line) : "") +
                                     ": " + problem.what);
  }
  if (made.skinWidth != model.skinWidth || made.skinHeight != model.skinHeight) {
    return failure(kScriptError, scriptName + ": its skin size differs from " + modelName + "'s");
  }
  const Result same = sameSharedBlocks(model, made, modelName, scriptName);
  if (!same) return same;
  out.frame = std::move(made.frames[0]);
  out.frame.name = model.frames[frame].name;
  placeRecord(data, size, frame, out);
  return success();
}

}  // namespace

Result replaceFrame(const unsigned char* data, size_t size, size_t frame, const ScriptPose& pose,
                    const std::string& modelName, const std::string& scriptName, FrameReplacement& out) {
  Model model;
  Result read = readExactFramesBytes(data, size, false, model);
  if (!read) return failure(read.status, modelName + ": " + read.message());
  if (frame >= model.frames.size()) {
    return failure(kFrameOutOfRange, modelName + ": no frame " + std::to_string(frame));
  }
  out.warnings.clear();
  if (pose.exact.exact()) return replaceByExactPose(data, size, frame, model, pose, modelName, scriptName, out);
  Result same = comparePoses(poseOfFrame(model, frame), pose, modelName, scriptName, false);
  if (!same) return same;

  const Frame& old = model.frames[frame];
  out.frame = old;
  std::vector<int64_t> placedAt;
  Result placed = placeCorners(model, pose, modelName, scriptName, out.frame, placedAt);
  if (!placed) return placed;
  // A vertex whose corners still stand for its stored bytes keeps them,
  // and its exact position.
  std::vector<char> moved(old.vertices.size(), 0);
  bool anyMoved = false;
  for (size_t v = 0; v < old.vertices.size(); ++v) {
    if (placedAt[v] == 0) continue;
    ModelVertex& now = out.frame.vertices[v];
    const float p[3] = {now.x, now.y, now.z};
    for (int a = 0; a < 3; ++a) {
      if (!unmovedOnGrid(p[a], old.gridBytes[3 * v + a], old.scale[a], old.translate[a])) moved[v] = 1;
    }
    if (moved[v]) {
      anyMoved = true;
    } else {
      now = old.vertices[v];
    }
  }
  // The largest normal error the frame's indices have, for the report.
  {
    Frame normals = out.frame;
    out.largestNormalAngle = normalsFromGlList(model.glCmds, normals);
  }
  if (!anyMoved) {
    out.bytes.assign(reinterpret_cast<const char*>(data), size);
    const Md2Header header = readMd2Header(ByteReader(data, size));
    out.recordOffset = static_cast<size_t>(header.ofsFrames) + frame * static_cast<size_t>(header.frameSize);
    return success();
  }
  renewTouchedNormals(glTriangles(model.glCmds), moved, out.frame);
  if (!setFiniteBounds(out.frame)) {
    return failure(kScriptError, scriptName + ": positions spread wider than a float can span");
  }
  // Off the frame's grid, the frame goes on the box of its positions, as
  // a plain script's frame always did.
  size_t offVertex = 0;
  if (!placeMovedOnGrid(out.frame, moved, offVertex)) out.frame.gridBytes.clear();
  placeRecord(data, size, frame, out);
  return success();
}
