// One frame of an MD2 file replaced in place by the pose of a script.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "compiler/frame_assembly.h"
#include "model/model.h"
#include "platform/status.h"

// What a replacement made: the whole new file, and the new frame with the
// exact positions it was encoded from.
struct FrameReplacement {
  std::string bytes;
  size_t recordOffset = 0;  // where the frame's record starts in `bytes`
  Frame frame;
  double largestNormalAngle = 0;  // degrees, as FrameFidelity's
  std::vector<std::string> warnings;  // an exact script's frame put on a new box
};

// Replaces frame `frame` of the MD2 file data[0, size) with the positions of
// `pose`, every other byte of the file kept. Every frame of the file is
// read first, so the readers' refusals hold for each of them. The pose
// must have the frame's fans and strips, in the model's order, with the
// skin pixels a script written from the frame has (comparePoses, skins
// not compared); each corner's vertex takes the pose's position of that
// corner, and the corners of one vertex must agree. A vertex whose corners
// still stand for its stored bytes (unmovedOnGrid) keeps them; a moved one
// is placed on the frame's grid, and the vertices of every GL triangle it
// is a corner of get their normals from the GL list's triangles, the
// others keeping theirs; so an unchanged script leaves the file's bytes as
// they were. A moved vertex off the grid puts the frame on the box of its
// positions (for an exact script with one line in `out.warnings`). The name field is kept byte
// for byte. An exact script's frame (compiler/exact_script.h) is assembled
// from what it carries, every shared block compared with the file's. `modelName` and `scriptName` name the two
// in the reasons of a failure: the reader's (with the model's name
// prefixed), kFrameOutOfRange for a frame the file lacks, kScriptError for
// a pose that departs from the frame or places a vertex twice, and for
// positions wider than a float can span.
Result replaceFrame(const unsigned char* data, size_t size, size_t frame, const ScriptPose& pose, const std::string& modelName,
                    const std::string& scriptName, FrameReplacement& out);
