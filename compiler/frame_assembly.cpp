// Several poses into one model of frames. The steps and their arithmetic
// are those of a one-script assembly, run once per frame over vertices
// that all frames share.
#include "compiler/frame_assembly.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "compiler/assembly.h"
#include "compiler/interpreter.h"
#include "formats/normal_table.h"
#include "model/gl_commands.h"
#include "platform/status.h"
#include "platform/files.h"

namespace {

std::string commandText(int32_t count) {
  const int64_t n = std::llabs(int64_t{count});
  return std::string(count < 0 ? "fan" : "strip") + " of " + std::to_string(n) + (n == 1 ? " corner" : " corners");
}

std::string numberText(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
  return text;
}

// A vertex so far and one more frame's position of a corner.
struct RefineKey {
  uint32_t vertex, x, y, z;
  bool operator==(const RefineKey& o) const { return vertex == o.vertex && x == o.x && y == o.y && z == o.z; }
};
struct RefineHash {
  size_t operator()(const RefineKey& k) const {
    uint64_t h = (uint64_t{k.vertex} << 32 | k.x) * 0x9E3779B97F4A7C15ull;
    h ^= (uint64_t{k.y} << 32 | k.z) + (h >> 29);
    h *= 0xBF58476D1CE4E5B9ull;
    return static_cast<size_t>(h ^ (h >> 31));
  }
};

// The numbers of one pose's refined vertices by their keys, with room for
// as many keys as the pose has corners.
class RefineTable {
 public:
  explicit RefineTable(size_t corners) : slots_(corners) { keys_.reserve(corners); }

  // The number of `key`; a new key takes `next`, and `added` says so.
  uint32_t number(const RefineKey& key, bool& added, uint32_t next) {
    const uint32_t n = slots_.find(RefineHash{}(key), static_cast<uint32_t>(keys_.size()),
                                   [&](uint32_t index) { return keys_[index] == key; }, added);
    if (!added) return numbers_[n];
    keys_.push_back(key);
    numbers_.push_back(next);
    return next;
  }

 private:
  FirstAppearance slots_;
  std::vector<RefineKey> keys_;
  std::vector<uint32_t> numbers_;
};

// The largest angle, in degrees, between a vertex's exact normal and its
// table entry (vertices without a normal left out).
double largestNormalAngle(const Frame& frame, const std::vector<std::array<float, 3>>& exact) {
  double smallestCosine = 1;
  for (size_t v = 0; v < exact.size(); ++v) {
    const float* table = kNormalTable[frame.vertices[v].normalIndex];
    double dot = 0, length = 0;
    for (int a = 0; a < 3; ++a) {
      dot += double{exact[v][a]} * table[a];
      length += double{exact[v][a]} * exact[v][a];
    }
    if (length > 0) smallestCosine = std::min(smallestCosine, dot / std::sqrt(length));
  }
  return std::acos(std::max(-1.0, smallestCosine)) * 180 / 3.14159265358979323846;
}

}  // namespace

bool setFiniteBounds(Frame& frame) {
  setBounds(frame);
  return std::isfinite(frame.extent[0]) && std::isfinite(frame.extent[1]) && std::isfinite(frame.extent[2]);
}

std::vector<Triangle> glTriangles(const std::vector<uint32_t>& glCmds) {
  std::vector<Triangle> triangles;
  GlCommandWalker walk(glCmds);
  for (GlCommand c; walk.next(c);) {
    c.forEachTriangle([&](size_t a, size_t b, size_t d) {
      Triangle tri;
      tri.vertexIndices[0] = static_cast<int16_t>(c.vertex(a));
      tri.vertexIndices[1] = static_cast<int16_t>(c.vertex(b));
      tri.vertexIndices[2] = static_cast<int16_t>(c.vertex(d));
      triangles.push_back(tri);
    });
  }
  return triangles;
}

double normalsFromGlList(const std::vector<uint32_t>& glCmds, Frame& frame) {
  const std::vector<Triangle> triangles = glTriangles(glCmds);
  setFaces(triangles, frame);
  std::vector<std::array<float, 3>> exact;
  setVertexNormals(triangles, frame, &exact);
  return largestNormalAngle(frame, exact);
}

ScriptPose poseOfFrame(const Model& model, size_t frame) {
  ScriptPose pose;
  pose.meta.skinWidth = model.skinWidth;
  pose.meta.skinHeight = model.skinHeight;
  pose.meta.skins = model.skins;
  pose.meta.numSkins = model.numSkins;
  firstFrame(pose.meta).name = model.frames[frame].name;
  // Skin pixels as the script writer writes them: the exact product,
  // rounded to the nearest whole number, ties to even.
  auto pixels = [](uint16_t size, float normalised) {
    return floatBits(static_cast<float>(std::nearbyint(static_cast<double>(size) * normalised) + 0.0));
  };
  const std::vector<ModelVertex>& vertices = model.frames[frame].vertices;
  GlCommandWalker walk(model.glCmds);
  for (GlCommand c; walk.next(c);) {
    pose.commands.push_back(static_cast<uint32_t>(c.count));
    for (size_t k = 0; k < c.corners; ++k) {
      const ModelVertex& v = vertices[static_cast<size_t>(c.vertex(k))];
      pose.commands.insert(pose.commands.end(), {floatBits(v.x), floatBits(v.y), floatBits(v.z), floatBits(1.0f),
                                                 pixels(model.skinWidth, c.s(k)), pixels(model.skinHeight, c.t(k))});
    }
  }
  return pose;
}

Result compilePoseSource(ScriptSource& source, ScriptPose& pose, RepeatedLines* record,
                         const RepeatedLines* repeated) {
  CompileCapture capture;
  capture.recordRepeated = record;
  capture.repeated = repeated;
  capture.commands = &pose.commands;
  capture.recordLines = &pose.recordLines;
  capture.skinSizeLine = &pose.skinSizeLine;
  capture.skinLines = &pose.skinLines;
  capture.exact = &pose.exact;
  ScriptError error;
  Result status = compileScriptSource(source, pose.meta, error, &capture);
  if (status.status != kScriptError) return status;
  std::string line;
  const Result written = writeScriptErrorReport(error, source, [&](std::string_view piece) {
    line.append(piece);
    return true;
  });
  if (!written) return written;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return failure(kScriptError, line);
}

Result compilePose(const std::string& fileName, ScriptPose& pose, RepeatedLines* record,
                   const RepeatedLines* repeated) {
  std::FILE* file = nullptr;
  std::string reason;
  const int32_t opened = openInputFile(fileName, file, &reason);
  if (opened != kOk) return failure(opened, reason);
  FileScriptSource source(file);
  Result status = compilePoseSource(source, pose, record, repeated);
  std::fclose(file);
  return status;
}

namespace {

// Where a pose departs from the first pose: its line (0 for none) and what
// differs.
Result departure(const std::string& poseName, int64_t line, const std::string& what) {
  return failure(kScriptError, poseName + (line > 0 ? " line " + std::to_string(line) : "") + ": " + what);
}

int64_t lineOf(const std::vector<int64_t>& lines, size_t i) { return i < lines.size() ? lines[i] : 0; }

// The skin size and, with `compareSkins`, the skins.
Result compareMeta(const ScriptPose& first, const ScriptPose& pose, const std::string& firstName,
                   const std::string& poseName, bool compareSkins) {
  const Model &a = first.meta, &b = pose.meta;
  if (a.skinWidth != b.skinWidth || a.skinHeight != b.skinHeight) {
    return departure(poseName, pose.skinSizeLine,
                     "skin size " + std::to_string(b.skinWidth) + " x " + std::to_string(b.skinHeight) +
                         " where " + firstName + " has " + std::to_string(a.skinWidth) + " x " +
                         std::to_string(a.skinHeight));
  }
  if (!compareSkins) return success();
  const int sharedSkins = std::min(a.numSkins, b.numSkins);
  for (int i = 0; i < sharedSkins; ++i) {
    if (a.skins[i] != b.skins[i]) {
      return departure(poseName, lineOf(pose.skinLines, static_cast<size_t>(i)),
                       "skin " + std::to_string(i + 1) + " \"" + skinNameText(b, i) + "\" where " + firstName +
                           " has \"" + skinNameText(a, i) + "\"");
    }
  }
  if (a.numSkins != b.numSkins) {
    // At the first skin the other lacks, or none.
    return departure(poseName, lineOf(pose.skinLines, static_cast<size_t>(sharedSkins)),
                     std::to_string(b.numSkins) + (b.numSkins == 1 ? " skin" : " skins") + " where " + firstName +
                         " has " + std::to_string(a.numSkins));
  }
  return success();
}

std::string pixelText(const SubModelCommand& c, size_t k) { return numberText(c.u(k)) + " " + numberText(c.v(k)); }

// Two commands at the same place: their counts, then the skin pixels of
// each corner.
Result compareCommand(const SubModelCommand& x, const SubModelCommand& y, const ScriptPose& pose,
                      const std::string& firstName, const std::string& poseName) {
  if (y.count != x.count) {
    const bool sameKind = (y.count < 0) == (x.count < 0);
    return departure(poseName, lineOf(pose.recordLines, y.record),
                     commandText(y.count) + " where " + firstName + " has " +
                         (sameKind ? std::to_string(x.corners) : "a " + commandText(x.count)));
  }
  for (size_t k = 0; k < x.corners; ++k) {
    const float firstPixels[2] = {x.u(k), x.v(k)};
    const float posePixels[2] = {y.u(k), y.v(k)};
    if (!sameTexCoord(firstPixels, posePixels)) {
      return departure(poseName, lineOf(pose.recordLines, y.recordOf(k)),
                       "corner " + std::to_string(k + 1) + " of " + commandText(x.count) + " at skin pixels " +
                           pixelText(y, k) + " where " + firstName + " has " + pixelText(x, k));
    }
  }
  return success();
}

}  // namespace

Result comparePoses(const ScriptPose& first, const ScriptPose& pose, const std::string& firstName,
                    const std::string& poseName, bool compareSkins) {
  Result meta = compareMeta(first, pose, firstName, poseName, compareSkins);
  if (!meta) return meta;
  SubModelWalker walkFirst(first.commands), walkPose(pose.commands);
  for (;;) {
    SubModelCommand x, y;
    const bool firstHas = walkFirst.next(x), poseHas = walkPose.next(y);
    if (!firstHas && !poseHas) return success();
    if (!poseHas) {
      const size_t commands = walkPose.commands();
      // At the pose's last corner.
      return departure(poseName, walkPose.records() > 0 ? lineOf(pose.recordLines, walkPose.records() - 1) : 0,
                       "ends after " + std::to_string(commands) +
                           (commands == 1 ? " fan or strip" : " fans and strips") + " where " + firstName +
                           " has more");
    }
    if (!firstHas) {
      return departure(poseName, lineOf(pose.recordLines, y.record),
                       commandText(y.count) + " where " + firstName + " has no more fans or strips");
    }
    Result same = compareCommand(x, y, pose, firstName, poseName);
    if (!same) return same;
  }
}

namespace {

// One more vertex made of the corners of `vertex` in pose `pose`, its first
// corner on `line`: the first keeps the vertex, each later one splits it.
void noteSplit(size_t pose, uint32_t vertex, int64_t line, std::vector<uint32_t>& pieces,
               std::vector<int64_t>& metLine, std::vector<size_t>& entry, std::vector<VertexSplit>& splits) {
  const uint32_t made = ++pieces[vertex];
  if (made == 1) {
    metLine[vertex] = line;
  } else if (made == 2) {
    entry[vertex] = splits.size();
    splits.push_back({pose, vertex, line, metLine[vertex], 2});
  } else {
    splits[entry[vertex]].pieces = made;
  }
}

}  // namespace

PoseCorners poseCorners(const ScriptPose& pose) {
  PoseCorners out;
  // Every corner takes six words of the commands, so they hold fewer
  // corners than a sixth of their words.
  const size_t most = pose.commands.size() / kVertexWords;
  out.positions.reserve(3 * most);
  out.sameAs.reserve(most);
  out.lines.reserve(most);
  // The positions met so far, each at the first corner that has it.
  FirstAppearance found(most);
  std::vector<std::array<uint32_t, 3>> keys;
  keys.reserve(most);
  SubModelWalker walk(pose.commands);
  for (SubModelCommand c; walk.next(c);) {
    for (size_t k = 0; k < c.corners; ++k) {
      float position[3];
      c.position(k, position);
      out.positions.insert(out.positions.end(), position, position + 3);
      const std::array<uint32_t, 3> key = {keyBits(position[0]), keyBits(position[1]), keyBits(position[2])};
      const uint32_t corner = static_cast<uint32_t>(out.sameAs.size());
      bool added = false;
      const uint32_t first = found.find(RefineHash{}(RefineKey{0, key[0], key[1], key[2]}), corner,
                                        [&](uint32_t other) { return keys[other] == key; }, added);
      keys.push_back(key);
      out.sameAs.push_back(first);
      out.lines.push_back(lineOf(pose.recordLines, c.recordOf(k)));
    }
  }
  return out;
}

void PoseAssembler::add(const ScriptPose& pose, PoseCorners corners, std::vector<VertexSplit>* splits) {
  const bool first = frameNames_.empty();
  if (first) {
    meta_.skinWidth = pose.meta.skinWidth;
    meta_.skinHeight = pose.meta.skinHeight;
    meta_.skins = pose.meta.skins;
    meta_.numSkins = pose.meta.numSkins;
    meta_.outputName = pose.meta.outputName;
    meta_.outputNameLength = pose.meta.outputNameLength;
    SubModelWalker walk(pose.commands);
    for (SubModelCommand c; walk.next(c);) {
      counts_.push_back(c.count);
      for (size_t k = 0; k < c.corners; ++k) {
        pixels_.push_back(c.u(k));
        pixels_.push_back(c.v(k));
      }
    }
    vertexOf_.assign(corners.sameAs.size(), 0);
  }
  const bool named = !pose.meta.frames.empty() && pose.meta.frames[0].name;
  frameNames_.push_back(named ? *pose.meta.frames[0].name : "default");

  // Each corner's vertex becomes the vertex so far (the first frame: none)
  // paired with this frame's position, numbered in order of first
  // appearance. A position is known by the first corner of the pose that
  // has it, so a pair is a vertex and that corner: most corners find their
  // pair in the entry of that corner, and only those whose corner stands
  // at a position another vertex so far has too look further.
  const size_t cornerCount = vertexOf_.size();
  classVertex_.assign(cornerCount, UINT32_MAX);
  classNumber_.resize(cornerCount);
  std::optional<RefineTable> others;
  uint32_t next = 0;
  // Per vertex so far, for the splits: how many vertices it became in this
  // pose, the line of its first corner, and its entry in `splits`.
  const bool watch = splits && !first;
  std::vector<uint32_t> pieces(watch ? vertexCount_ : 0, 0);
  std::vector<int64_t> metLine(watch ? vertexCount_ : 0, 0);
  std::vector<size_t> entry(watch ? vertexCount_ : 0, 0);
  const size_t poseIndex = frameNames_.size() - 1;
  for (size_t corner = 0; corner < cornerCount; ++corner) {
    const uint32_t vertex = vertexOf_[corner], at = corners.sameAs[corner];
    bool added = false;
    if (classVertex_[at] == UINT32_MAX) {
      classVertex_[at] = vertex;
      classNumber_[at] = next;
      added = true;
    } else if (classVertex_[at] == vertex) {
      vertexOf_[corner] = classNumber_[at];
    } else {
      if (!others) others.emplace(cornerCount);
      vertexOf_[corner] = others->number(RefineKey{vertex, at, 0, 0}, added, next);
    }
    if (added) {
      vertexOf_[corner] = next++;
      if (watch) noteSplit(poseIndex, vertex, corners.lines[corner], pieces, metLine, entry, *splits);
    }
  }
  vertexCount_ = next;
  framePositions_.push_back(std::move(corners.positions));
}

Result shareBox(std::vector<Frame>& frames) {
  float boundsMin[3], boundsMax[3], extent[3];
  for (int a = 0; a < 3; ++a) boundsMin[a] = frames[0].boundsMin[a], boundsMax[a] = frames[0].boundsMax[a];
  for (const Frame& frame : frames) {
    for (int a = 0; a < 3; ++a) {
      if (frame.boundsMin[a] < boundsMin[a]) boundsMin[a] = frame.boundsMin[a];
      if (frame.boundsMax[a] > boundsMax[a]) boundsMax[a] = frame.boundsMax[a];
    }
  }
  subtractVectors(boundsMax, boundsMin, extent);
  if (!std::isfinite(extent[0]) || !std::isfinite(extent[1]) || !std::isfinite(extent[2])) {
    return failure(kScriptError, "Final model too large");
  }
  for (Frame& frame : frames) {
    for (int a = 0; a < 3; ++a) {
      frame.boundsMin[a] = boundsMin[a], frame.boundsMax[a] = boundsMax[a], frame.extent[a] = extent[a];
    }
  }
  return success();
}

// The GL list in assembly's first form over the shared vertices, with the
// texture coordinates numbered in order of first appearance.
void PoseAssembler::collectCorners(Model& model) const {
  const size_t corners = vertexOf_.size();
  model.glCmds.reserve(1 + counts_.size() + 3 * corners);
  TexCoordNumbering texCoords(corners, model.texCoords);
  for (size_t k = 0, c = 0; k < counts_.size(); ++k) {
    model.glCmds.push_back(static_cast<uint32_t>(counts_[k]));
    const int64_t n = std::llabs(int64_t{counts_[k]});
    for (int64_t j = 0; j < n; ++j, ++c) {
      model.glCmds.insert(model.glCmds.end(), {texCoords.number(pixels_[2 * c], pixels_[2 * c + 1]), 0u, vertexOf_[c]});
    }
  }
  model.glCmds.push_back(0);
}

// Frame `f`: its positions of the shared vertices (those of each vertex's
// first corner), its box and its normals.
Result PoseAssembler::finishFrame(const Model& model, const std::vector<uint32_t>& firstCorner, size_t f,
                                  Frame& frame, FrameFidelity* fidelity) const {
  frame.name = frameNames_[f];
  frame.vertices.resize(vertexCount_);
  const float* framePositions = framePositions_[f].data();
  for (size_t v = 0; v < vertexCount_; ++v) {
    const float* p = framePositions + 3 * size_t{firstCorner[v]};
    frame.vertices[v] = {p[0], p[1], p[2], 0};
  }
  std::vector<std::array<float, 3>> exact;
  // Without normals to compute, the frame's box alone: no triangle gives a
  // vertex a direction, so every index stays 0.
  static const std::vector<Triangle> kNone;
  Result made = ::finishFrame(computeNormals_ ? model.triangles : kNone, frame, fidelity ? &exact : nullptr);
  if (made && fidelity) {
    for (int a = 0; a < 3; ++a) fidelity->ownMin[a] = frame.boundsMin[a], fidelity->ownExtent[a] = frame.extent[a];
    fidelity->largestNormalAngle = largestNormalAngle(frame, exact);
  }
  return made;
}

Result PoseAssembler::finish(bool sharedBox, Model& model, std::vector<FrameFidelity>* fidelity,
                            const EachFrame& eachFrame) {
  model = meta_;
  collectCorners(model);
  Result made = finishTables(model, vertexCount_);
  if (!made) return made;
  std::vector<uint32_t> firstCorner(vertexCount_, UINT32_MAX);
  for (size_t c = vertexOf_.size(); c-- > 0;) firstCorner[vertexOf_[c]] = static_cast<uint32_t>(c);
  const size_t frameCount = frameNames_.size();
  model.frames.assign(frameCount, Frame{});
  if (fidelity) fidelity->assign(frameCount, FrameFidelity{});
  if (eachFrame) {
    // Each frame is its own element of the lists sized above; nothing else
    // is written.
    std::vector<Result> frames(frameCount);
    eachFrame(frameCount, [&](size_t f) {
      frames[f] = finishFrame(model, firstCorner, f, model.frames[f], fidelity ? &(*fidelity)[f] : nullptr);
    });
    for (size_t f = 0; f < frameCount && made; ++f) made = frames[f];
  } else {
    for (size_t f = 0; f < frameCount && made; ++f) {
      made = finishFrame(model, firstCorner, f, model.frames[f], fidelity ? &(*fidelity)[f] : nullptr);
    }
  }
  if (made && sharedBox) made = shareBox(model.frames);
  if (made) setDefaultNames(model);
  return made;
}
