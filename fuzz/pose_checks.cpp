// Two poses through comparison, assembly, the writer and the reader.
#include "fuzz/pose_checks.h"

#include <cstring>
#include <map>
#include <string_view>
#include <tuple>
#include <vector>

#include "compiler/assembly.h"
#include "compiler/frame_assembly.h"
#include "compiler/script_source.h"
#include "compiler/sub_model.h"
#include "formats/readers.h"
#include "formats/md2_writer.h"
#include "fuzz/fuzz_checks.h"
#include "model/gl_commands.h"
#include "platform/status.h"

namespace {

// The position of each corner of a pose, in order.
std::vector<std::array<float, 3>> cornerPositions(const ScriptPose& pose) {
  // Collects corners in the order the walker meets them, across command borders, so index n here
  // is the n-th corner of the whole pose. checkAssembled counts the GL list's corners the same way
  // and pairs the two by that index.
  std::vector<std::array<float, 3>> corners;
  SubModelWalker walk(pose.commands);
  for (SubModelCommand c; walk.next(c);) {
    for (size_t k = 0; k < c.corners; ++k) {
      corners.emplace_back();
      c.position(k, corners.back().data());
    }
  }
  return corners;
}

// Gives equal floats equal map keys: 0.0 and -0.0 compare equal but differ in their bits, so both
// become 0. Other values are told apart by their exact bits.
uint32_t keyBits(float value) { return value == 0.0f ? 0u : floatBits(value); }

// Needs both corner lists to be of one length, since the loop tests its index against corners[0]
// alone; the caller gets here only after comparePoses accepted the pair.
std::string checkAssembled(const Model& model, const std::vector<std::array<float, 3>> corners[2], bool sharedBox) {
  // Must come first: the loop below uses the GL list's vertex numbers as indices into each frame
  // without testing them again.
  std::string problem = checkModelInvariants(model);
  if (!problem.empty()) return problem;
  if (model.frames.size() != 2) return "the model has " + std::to_string(model.frames.size()) + " frames, not 2";
  // Corner by corner: its vertex holds its position in each frame, and
  // corners agreeing in both frames are one vertex.
  std::map<std::tuple<uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t>, size_t> vertexOfPositions;
  // One map for each direction: vertexOfPositions finds equal positions spread over two vertices,
  // positionsOfVertex finds one vertex serving corners whose positions differ in either frame.
  std::map<size_t, std::tuple<uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t>> positionsOfVertex;
  size_t corner = 0;
  GlCommandWalker walk(model.glCmds);
  for (GlCommand c; walk.next(c);) {
    for (size_t k = 0; k < c.corners; ++k, ++corner) {
      if (corner >= corners[0].size()) return "the GL list holds more corners than the poses";
      const size_t v = static_cast<size_t>(c.vertex(k));
      for (int f = 0; f < 2; ++f) {
        const ModelVertex& held = model.frames[f].vertices[v];
        const float at[3] = {held.x, held.y, held.z};
        if (!sameVertexPosition(at, corners[f][corner].data())) {
          return "corner " + std::to_string(corner) + " lies elsewhere in frame " + std::to_string(f);
        }
      }
      const auto& a = corners[0][corner];
      const auto& b = corners[1][corner];
      const auto key = std::make_tuple(keyBits(a[0]), keyBits(a[1]), keyBits(a[2]), keyBits(b[0]), keyBits(b[1]),
                                       keyBits(b[2]));
      // emplace keeps an entry already there and returns it, so the first corner with a key or
      // vertex sets what later ones must match. If corner 0 stored a key with vertex 2 and corner
      // 5 brings the same key with vertex 7, the map still gives 2, and 2 != 7 reports corner 5.
      const auto found = vertexOfPositions.emplace(key, v);
      const auto named = positionsOfVertex.emplace(v, key);
      if (found.first->second != v || named.first->second != key) {
        return "corner " + std::to_string(corner) + " shares a vertex where the poses part, or parts where they agree";
      }
    }
  }
  // Too many corners are caught inside the loop; a list that ends early shows only here, by the
  // final count.
  if (corner != corners[0].size()) return "the GL list holds fewer corners than the poses";
  for (const Frame& frame : model.frames) {
    for (const ModelVertex& v : frame.vertices) {
      const float p[3] = {v.x, v.y, v.z};
      for (int a = 0; a < 3; ++a) {
        // Written as a negated "inside" test so that a NaN in the position or the box fails it
        // too. No tolerance is given: the box must hold the floats exactly.
        if (!(p[a] >= frame.boundsMin[a] && p[a] <= frame.boundsMax[a])) return "a position outside its frame's box";
      }
    }
  }
  if (sharedBox) {
    for (int a = 0; a < 3; ++a) {
      if (model.frames[0].boundsMin[a] != model.frames[1].boundsMin[a] ||
          model.frames[0].extent[a] != model.frames[1].extent[a]) {
        return "the shared box differs between frames";
      }
    }
  }
  // Being too large for an MD2 file is an accepted outcome, so the check ends well there, without
  // encoding anything.
  if (!checkMd2Size(model)) return "";
  const std::string file = encodeMd2(model, makeMd2Header(model));
  Model back;
  const Result read = readMd2FramesBytes(reinterpret_cast<const unsigned char*>(file.data()), file.size(), back);
  if (!read) {
    return "the written file does not read back: " + read.message();
  }
  if (back.frames.size() != 2) return "the written file reads back with another frame count";
  return "";
}

}  // namespace

std::string checkPosesInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  // With no zero byte, split is npos, substr(0, npos) is the whole input, and the second text is
  // set to the same whole.
  const std::string_view texts[2] = {input.substr(0, split),
                                     split == std::string_view::npos ? input : input.substr(split + 1)};
  ScriptPose poses[2];
  for (int i = 0; i < 2; ++i) {
    MemoryScriptSource source(texts[i]);
    // A script that does not compile ends the check as passed, since there is then no pair to
    // compare.
    if (!compilePoseSource(source, poses[i])) return "";
    if (poses[i].recordLines.empty()) return "a compiled pose has no records";
  }
  const Result same = comparePoses(poses[0], poses[1], "a.txt", "b.txt");
  if (!same) {
    // rfind with position 0 tests whether the reason starts with "b.txt", the name given to the
    // second pose. "line -" would mean a negative line number got into the text.
    if (same.reason.rfind("b.txt", 0) != 0 || same.reason.find("line -") != std::string::npos) {
      return "a difference not placed in the pose: " + same.reason;
    }
    return "";
  }
  const std::vector<std::array<float, 3>> corners[2] = {cornerPositions(poses[0]), cornerPositions(poses[1])};
  for (const bool sharedBox : {false, true}) {
    // A fresh assembler for each kind of box, so nothing carries over between the two passes. The
    // order of the add calls makes poses[0] frame 0 and poses[1] frame 1, matching the order of
    // corners.
    PoseAssembler assembler;
    assembler.add(poses[0]);
    assembler.add(poses[1]);
    Model model;
    std::vector<FrameFidelity> fidelity;
    const Result built = assembler.finish(sharedBox, model, &fidelity);
    // A refusal with a reason is allowed, and the other kind of box is still tried.
    if (!built) {
      if (built.reason.empty()) return "assembly failed without a reason";
      continue;
    }
    if (fidelity.size() != 2) return "fidelity not given for every frame";
    const std::string problem = checkAssembled(model, corners, sharedBox);
    if (!problem.empty()) return std::string(sharedBox ? "shared box: " : "") + problem;
  }
  return "";
}
