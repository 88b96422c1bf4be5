// Assembly of several scripts, each one pose of the same model, into one
// model of frames: the structure every script must share, vertices shared
// across frames, and each frame's bounds and normals.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "compiler/exact_script.h"
#include "compiler/script_source.h"
#include "model/model.h"
#include "platform/each_index.h"
#include "platform/status.h"

// One script compiled up to assembly (CompileCapture): what its meta
// commands set, and the last sub-model's commands with the script line of
// each record.
struct ScriptPose {
  Model meta;
  std::vector<uint32_t> commands;
  std::vector<int64_t> recordLines;
  int64_t skinSizeLine = 0;        // of MetaSkinSize
  std::vector<int64_t> skinLines;  // of each MetaSkinFile
  ExactData exact;                 // of an exact script; empty otherwise
};

struct RepeatedLines;

// Compiles the script `fileName` up to assembly into `pose`, which must be
// fresh, with the line of each record. Fails with the statuses of
// compileScript for a file that cannot be read, with the reason; or with
// kScriptError and the script's error line (without its line end) as the
// reason. `record` and `repeated`: CompileCapture's recordRepeated and
// repeated (compiler/interpreter.h), for the scripts of one model.
Result compilePose(const std::string& fileName, ScriptPose& pose, RepeatedLines* record = nullptr,
                   const RepeatedLines* repeated = nullptr);

// The same on a script's bytes from `source`; a read error gives
// kCannotOpen with the system's text.
Result compilePoseSource(ScriptSource& source, ScriptPose& pose, RepeatedLines* record = nullptr,
                         const RepeatedLines* repeated = nullptr);

// Succeeds when `pose` has the first pose's skin size, skins (unless not
// `compareSkins`), fans and strips in the same order with the same corner
// counts, and the same skin pixels at every corner; positions may differ.
// Otherwise kScriptError with where the pose departs, named `poseName` and
// `firstName`: the pose's script line that differs (none when no line of it
// does: a skin it lacks, or a pose made by poseOfFrame), what the pose has
// and what the first has ("B.txt line 40: strip of 7 corners where A.txt
// has 6").
Result comparePoses(const ScriptPose& first, const ScriptPose& pose, const std::string& firstName,
                    const std::string& poseName, bool compareSkins = true);

// The pose a script written from frame `frame` of `model` would compile
// to: its skin size, skins and frame name, and per GL command corner the
// vertex's position and the skin pixels the script writer writes. Records
// carry no lines.
ScriptPose poseOfFrame(const Model& model, size_t frame);

// setBounds, and false when the box is wider than a float can span (its
// extent not finite), so the frame has no grid to be stored on.
bool setFiniteBounds(Frame& frame);

// One box over every frame, its ends found in frame order, made the box
// each frame is stored on. Fails with kScriptError and "Final model too
// large" when it is wider than a float can span.
Result shareBox(std::vector<Frame>& frames);

// The triangles of a GL command list's fans and strips, in drawing order
// (vertex indices only).
std::vector<Triangle> glTriangles(const std::vector<uint32_t>& glCmds);

// The faces and normal indices of `frame` from the triangles of the fans
// and strips of a GL command list over its vertices (indices below their
// count), by assembly's steps. Returns the largest angle between a
// vertex's exact normal and its table entry, in degrees.
double normalsFromGlList(const std::vector<uint32_t>& glCmds, Frame& frame);

// How closely a frame of an assembled model can hold its poses: its own
// box (the one it is quantised on unless a shared box is), and the largest
// angle, in degrees, between a vertex's exact normal and the table normal
// chosen for it (vertices without a normal left out).
struct FrameFidelity {
  float ownMin[3] = {0, 0, 0};
  float ownExtent[3] = {0, 0, 0};
  double largestNormalAngle = 0;
};

// A vertex of the poses added before that a later pose's corners no
// longer share: they stand apart, so the vertex becomes `pieces` vertices.
struct VertexSplit {
  size_t pose = 0;        // which pose, counted from 0 in the order added
  uint32_t vertex = 0;    // its number over the poses before
  int64_t line = 0;       // the pose's script line of the first corner that stands apart (0: none)
  int64_t metLine = 0;    // the pose's line of the vertex's first corner, which that one met before
  uint32_t pieces = 2;    // how many vertices it becomes
};

// The frames' loop spread as EachIndex spreads it.
using EachFrame = EachIndex;

// What PoseAssembler::add keeps of a pose, made from the pose alone, so
// that it can be made on any thread before the adds, which go in order:
// per corner its position, the first corner of the pose at the same
// position (equal as keyBits keys them), and its script line.
struct PoseCorners {
  std::vector<float> positions;   // x, y, z per corner
  std::vector<uint32_t> sameAs;   // per corner
  std::vector<int64_t> lines;     // per corner (0: none)
};
PoseCorners poseCorners(const ScriptPose& pose);

// Collects poses one at a time (each checked with comparePoses against
// the first beforehand), keeping of each only its corner positions.
class PoseAssembler {
 public:
  // With `splits`, each vertex this pose splits is appended to it, in the
  // order of the corners that split it.
  void add(const ScriptPose& pose, std::vector<VertexSplit>* splits = nullptr) { add(pose, poseCorners(pose), splits); }
  // The same with the pose's corners made beforehand (poseCorners(pose)).
  void add(const ScriptPose& pose, PoseCorners corners, std::vector<VertexSplit>* splits = nullptr);
  // Room for `poses` poses, for a caller that knows how many.
  void reserve(size_t poses) {
    framePositions_.reserve(poses);
    frameNames_.reserve(poses);
  }
  size_t frames() const { return frameNames_.size(); }
  // Leaves every frame's normal indices 0 (and its fidelity's angle 0), for
  // a caller that has normals of its own to set.
  void leaveNormals() { computeNormals_ = false; }

  // Builds the model: two corners share a vertex when their positions agree
  // in every frame, vertices and texture coordinates in order of first
  // appearance; every frame quantised on its own box (or, with `sharedBox`,
  // on one box holding every frame) and its normals from its own faces,
  // with the arithmetic of a one-script compile, so that one pose gives
  // exactly the model that compiling its script gives (its frames' faces
  // left empty). `fidelity`, when given, receives one entry per frame.
  // Fails with kScriptError and "Final model too large" when the model does
  // not fit an MD2 file. With `eachFrame`, the frames are finished through
  // it (on several threads, say), the first failing frame in order giving
  // the failure.
  Result finish(bool sharedBox, Model& model, std::vector<FrameFidelity>* fidelity = nullptr,
                const EachFrame& eachFrame = {});

 private:
  void collectCorners(Model& model) const;
  Result finishFrame(const Model& model, const std::vector<uint32_t>& firstCorner, size_t f, Frame& frame,
                     FrameFidelity* fidelity) const;

  Model meta_;                       // of the first pose
  std::vector<int32_t> counts_;      // the count word of each command
  std::vector<float> pixels_;        // u, v per corner
  std::vector<std::vector<float>> framePositions_;  // per frame: x, y, z per corner
  std::vector<std::string> frameNames_;
  std::vector<uint32_t> vertexOf_;   // per corner: its vertex so far
  uint32_t vertexCount_ = 0;
  // Per first corner of a position in the pose being added: the vertex
  // so far of the first corner there, and the vertex they become.
  std::vector<uint32_t> classVertex_, classNumber_;
  bool computeNormals_ = true;
};
