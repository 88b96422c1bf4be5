// Replacing one frame record of an MD2 file from a pose.
#include "compiler/frame_replacement.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "compiler/assembly.h"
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

Result replaceFrame(const unsigned char* data, size_t size, size_t frame, const ScriptPose& pose,
                    const std::string& modelName, const std::string& scriptName, FrameReplacement& out) {
  Model model;
  Result read = readMd2FramesBytes(data, size, model);
  if (!read) return failure(read.status, modelName + ": " + read.message());
  if (frame >= model.frames.size()) {
    return failure(kFrameOutOfRange, modelName + ": no frame " + std::to_string(frame));
  }
  Result same = comparePoses(poseOfFrame(model, frame), pose, modelName, scriptName, false);
  if (!same) return same;

  const Frame& old = model.frames[frame];
  out.frame = Frame{};
  out.frame.name = old.name;
  out.frame.vertices = old.vertices;
  std::vector<int64_t> placedAt;
  Result placed = placeCorners(model, pose, modelName, scriptName, out.frame, placedAt);
  if (!placed) return placed;
  out.largestNormalAngle = normalsFromGlList(model.glCmds, out.frame);
  for (size_t v = 0; v < out.frame.vertices.size(); ++v) {
    if (placedAt[v] == 0) out.frame.vertices[v].normalIndex = old.vertices[v].normalIndex;
  }
  if (!setFiniteBounds(out.frame)) {
    return failure(kScriptError, scriptName + ": positions spread wider than a float can span");
  }

  // Every frame was read, so each record lies inside the file.
  const Md2Header header = readMd2Header(ByteReader(data, size));
  const size_t start = static_cast<size_t>(header.ofsFrames) + frame * static_cast<size_t>(header.frameSize);
  const size_t recordSize = static_cast<size_t>(frameRecordSize(old.vertices.size()));
  std::vector<unsigned char> record(recordSize);
  encodeFrameRecord(out.frame, record.data());
  // The name field stays byte for byte (bytes after a name's end included).
  std::copy(data + start + kFrameNameOffset, data + start + kMd2FrameHeaderSize, record.begin() + kFrameNameOffset);
  out.bytes.assign(reinterpret_cast<const char*>(data), size);
  out.bytes.replace(start, recordSize, reinterpret_cast<const char*>(record.data()), recordSize);
  out.recordOffset = start;
  return success();
}
