// From the triangles and poses of a glTF or OBJ model to a Model: the one
// pose assembly makes of them, built from the poses' positions at once.
#include "exchange/source_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "compiler/assembly.h"
#include "compiler/frame_assembly.h"
#include "compiler/nearest_normal.h"
#include "compiler/sub_model.h"
#include "exchange/strips.h"
#include "formats/frame_record.h"
#include "formats/md2_writer.h"
#include "model/gl_commands.h"

namespace {

std::string countText(size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// "70000 triangles, 4465 more than an MD2 file holds (65535)".
std::string beyond(size_t count, size_t limit, const char* one, const char* many) {
  return countText(count, one, many) + ", " + std::to_string(count - limit) + " more than an MD2 file holds (" +
         std::to_string(limit) + ")";
}

Result tooLarge(std::string what) { return failure(kCorruptFile, std::move(what)); }

// Skin pixels of a texture coordinate, as a float; the MD2 file keeps
// them rounded to whole pixels in 16 bits.
float pixelOf(float fraction, uint16_t size) { return static_cast<float>(static_cast<double>(fraction) * size); }

// A memory of the normal indices found for three floats (a direction, or
// a source normal that stands alone for its vertex): a model's frames
// repeat the same normals (a vertex that does not turn from one frame to
// the next, one exported from MD2's table), and three floats met again
// exactly take the index found for them before.
class NormalMemo {
 public:
  NormalMemo() : entries_(kSize) {}

  // The index remembered for `key`, else compute() remembered.
  template <typename Compute>
  uint8_t find(const float key[3], Compute&& compute) {
    uint32_t bits[3];
    std::memcpy(bits, key, sizeof bits);
    uint64_t h = (uint64_t{bits[0]} << 32 | bits[1]) * 0x9E3779B97F4A7C15ull;
    h = (h ^ (h >> 29) ^ bits[2]) * 0xBF58476D1CE4E5B9ull;
    Entry& entry = entries_[(h >> 40) & (kSize - 1)];
    if (!entry.used || entry.bits[0] != bits[0] || entry.bits[1] != bits[1] || entry.bits[2] != bits[2]) {
      entry = {{bits[0], bits[1], bits[2]}, compute(), true};
    }
    return entry.index;
  }

 private:
  static constexpr size_t kSize = 4096;
  struct Entry {
    uint32_t bits[3] = {0, 0, 0};
    uint8_t index = 0;
    bool used = false;
  };
  std::vector<Entry> entries_;
};

// The two memories a block of frames finds its normal indices with, and a
// shelf of them shared by the blocks of one model: a block takes a pair no
// other block holds and puts it back when done, so that on several threads
// a pair is filled once per thread, not once per block of frames.
struct NormalMemos {
  NormalMemo byUnit, bySource;
};

class MemoShelf {
 public:
  std::unique_ptr<NormalMemos> take() {
    std::lock_guard<std::mutex> hold(lock_);
    if (kept_.empty()) return std::make_unique<NormalMemos>();
    std::unique_ptr<NormalMemos> memos = std::move(kept_.back());
    kept_.pop_back();
    return memos;
  }
  // A pair with no room on the shelf is let go.
  void put(std::unique_ptr<NormalMemos> memos) noexcept {
    std::lock_guard<std::mutex> hold(lock_);
    try {
      kept_.push_back(std::move(memos));
    } catch (const std::bad_alloc&) {
    }
  }

 private:
  std::mutex lock_;
  std::vector<std::unique_ptr<NormalMemos>> kept_;
};

// Of a normal index: none, for a sum of normals without a direction.
constexpr uint8_t kNoDirection = 255;

// A position as pose assembly compares them: the bits of each
// coordinate, 0 and -0 alike.
struct PositionKey {
  uint32_t x, y, z;
  bool operator==(const PositionKey& o) const { return x == o.x && y == o.y && z == o.z; }
  bool operator!=(const PositionKey& o) const { return !(*this == o); }
  bool operator<(const PositionKey& o) const {
    return x != o.x ? x < o.x : y != o.y ? y < o.y : z < o.z;
  }
};

PositionKey keyAt(const SourceMesh::Floats& positions, uint32_t vertex) {
  const float* p = positions.data() + 3 * size_t{vertex};
  return {keyBits(p[0]), keyBits(p[1]), keyBits(p[2])};
}

// work(begin, end) for blocks of neighbouring indices of [0, count),
// sixteen to a block, through `spread`.
template <typename Work>
void spreadInBlocks(const EachIndex& spread, size_t count, Work&& work) {
  constexpr size_t kBlock = 16;
  spread((count + kBlock - 1) / kBlock,
         [&](size_t block) { work(block * kBlock, std::min(count, (block + 1) * kBlock)); });
}

// Per source vertex the number of its group (UINT32_MAX for one the
// corners do not use): the vertices `used` names whose positions agree in
// every pose. The first pose groups them through a table of open
// addressing; each later one looks only at groups of more than one,
// comparing each member with the first and splitting a group where they
// differ, so that a pose costs little once most vertices stand alone.
std::vector<uint32_t> positionGroups(const SourceMesh& mesh, const std::vector<uint32_t>& used,
                                     const EachIndex& spread) {
  constexpr uint32_t kNone = UINT32_MAX;
  std::vector<uint32_t> group(mesh.vertexCount, kNone);
  uint32_t groups = 0;
  {
    const SourceMesh::Floats& positions = mesh.poses[0].positions;
    size_t size = 16;
    while (size < 2 * used.size()) size *= 2;
    std::vector<uint32_t> slots(size, kNone);  // a source vertex of each group
    for (uint32_t vertex : used) {
      if (group[vertex] != kNone) continue;
      const PositionKey key = keyAt(positions, vertex);
      uint64_t h = (uint64_t{key.x} << 32 | key.y) * 0x9E3779B97F4A7C15ull;
      h = (h ^ (h >> 29) ^ key.z) * 0xBF58476D1CE4E5B9ull;
      for (size_t i = (h >> 32) & (size - 1);; i = (i + 1) & (size - 1)) {
        if (slots[i] == kNone) {
          slots[i] = vertex;
          group[vertex] = groups++;
          break;
        }
        if (keyAt(positions, slots[i]) == key) {
          group[vertex] = group[slots[i]];
          break;
        }
      }
    }
  }
  // The members of the groups of more than one, group by group: `members`
  // from starts[g] to starts[g + 1].
  std::vector<uint32_t> members, starts;
  {
    std::vector<uint32_t> size(groups, 0);
    for (size_t v = 0; v < group.size(); ++v) {
      if (group[v] != kNone) ++size[group[v]];
    }
    std::vector<uint32_t> at(groups, kNone);
    size_t total = 0;
    for (uint32_t g = 0; g < groups; ++g) {
      if (size[g] > 1) at[g] = static_cast<uint32_t>(total), total += size[g];
    }
    members.resize(total);
    for (size_t v = 0; v < group.size(); ++v) {
      if (group[v] != kNone && at[group[v]] != kNone) members[at[group[v]]++] = static_cast<uint32_t>(v);
    }
    starts.push_back(0);
    for (uint32_t g = 0; g < groups; ++g) {
      if (size[g] > 1) starts.push_back(at[g]);
    }
  }
  // A pose in which every group's members agree splits none: the poses
  // before the first one that splits a group are passed over, found on
  // the workers where `spread` is given.
  size_t firstSplit = 1;
  if (spread && mesh.poses.size() > 2 && !members.empty()) {
    std::vector<char> splits(mesh.poses.size(), 0);
    spreadInBlocks(spread, mesh.poses.size() - 1, [&](size_t begin, size_t end) {
      for (size_t f = begin + 1; f < end + 1; ++f) {
        const SourceMesh::Floats& positions = mesh.poses[f].positions;
        for (size_t g = 0; g + 1 < starts.size() && !splits[f]; ++g) {
          const PositionKey first = keyAt(positions, members[starts[g]]);
          for (uint32_t k = starts[g] + 1; k < starts[g + 1]; ++k) {
            if (keyAt(positions, members[k]) != first) {
              splits[f] = 1;
              break;
            }
          }
        }
      }
    });
    while (firstSplit < mesh.poses.size() && !splits[firstSplit]) ++firstSplit;
  }
  std::vector<std::pair<PositionKey, uint32_t>> split;
  // The starts of the groups a pose keeps, written in place: groups of two
  // or more members, so at most half as many as the members, and one more.
  std::vector<uint32_t> keptStarts;
  for (size_t f = firstSplit; f < mesh.poses.size() && !members.empty(); ++f) {
    const SourceMesh::Floats& positions = mesh.poses[f].positions;
    // Kept groups move down over those that no longer need a look.
    size_t kept = 0, keptGroups = 0;
    keptStarts.resize(members.size() / 2 + 1);
    keptStarts[0] = 0;
    for (size_t g = 0; g + 1 < starts.size(); ++g) {
      const uint32_t begin = starts[g], end = starts[g + 1];
      const PositionKey first = keyAt(positions, members[begin]);
      uint32_t k = begin + 1;
      while (k < end && keyAt(positions, members[k]) == first) ++k;
      if (k == end) {
        if (kept != begin) {
          std::copy(members.begin() + begin, members.begin() + end, members.begin() + static_cast<std::ptrdiff_t>(kept));
        }
        kept += end - begin;
        keptStarts[++keptGroups] = static_cast<uint32_t>(kept);
        continue;
      }
      // Split by position: the first run keeps the group's number, each
      // other one takes a new number; runs of one stand alone from now on.
      split.clear();
      for (uint32_t m = begin; m < end; ++m) split.emplace_back(keyAt(positions, members[m]), members[m]);
      std::sort(split.begin(), split.end());
      const uint32_t old = group[members[begin]];
      for (size_t r = 0; r < split.size();) {
        size_t e = r + 1;
        while (e < split.size() && split[e].first == split[r].first) ++e;
        const uint32_t number = r == 0 ? old : groups++;
        for (size_t m = r; m < e; ++m) group[split[m].second] = number;
        if (e - r > 1) {
          for (size_t m = r; m < e; ++m) members[kept++] = split[m].second;
          keptStarts[++keptGroups] = static_cast<uint32_t>(kept);
        }
        r = e;
      }
    }
    members.resize(kept);
    keptStarts.resize(keptGroups + 1);
    starts.swap(keptStarts);
  }
  return group;
}

}  // namespace

std::vector<std::string> frameNamesOf(const std::vector<std::string>& names) {
  constexpr size_t kLongest = kFrameNameSize - 1;
  std::vector<std::string> out;
  out.reserve(names.size());
  std::set<std::string> taken;
  for (const std::string& given : names) {
    std::string name = given.substr(0, std::min(given.size(), given.find('\0')));
    if (name.size() > kLongest) name.resize(kLongest);
    if (name.empty()) name = "frame";
    for (size_t number = 2; taken.count(name); ++number) {
      const std::string suffix = std::to_string(number);
      std::string base = given.substr(0, std::min(given.find('\0'), kLongest - suffix.size()));
      if (base.empty() && given.empty()) base = "frame";
      name = base.substr(0, kLongest - suffix.size()) + suffix;
    }
    taken.insert(name);
    out.push_back(name);
  }
  return out;
}

Result buildModel(SourceMesh& mesh, const SkinChoice& skin, bool sharedBox, Model& model, const EachIndex& spread) {
  const size_t triangles = mesh.corners.size() / 3;
  if (triangles == 0) return failure(kCorruptFile, "no triangles");
  if (triangles > kMaxTriangles) return tooLarge(beyond(triangles, kMaxTriangles, "triangle", "triangles"));
  if (mesh.poses.empty()) return failure(kCorruptFile, "no frames");
  if (mesh.poses.size() > kMaxFrames) return tooLarge(beyond(mesh.poses.size(), kMaxFrames, "frame", "frames"));
  if (skin.width == 0 || skin.height == 0) return failure(kCorruptFile, "skin size 0");

  // Corners that share a vertex and skin pixels are one corner of the
  // strips; in the MD2 winding, clockwise from the front.
  std::vector<float> pixels;  // u, v per strip corner
  std::vector<uint32_t> vertexOfCorner;
  std::vector<uint32_t> stripCorners(mesh.corners.size());
  {
    std::unordered_map<uint64_t, uint32_t> seen;
    size_t outside = 0;
    double farthest = 0;
    for (size_t i = 0; i < mesh.corners.size(); ++i) {
      const float u = pixelOf(mesh.texCoords[2 * i], skin.width) + 0.0f;
      const float v = pixelOf(mesh.texCoords[2 * i + 1], skin.height) + 0.0f;
      for (float p : {u, v}) {
        const double rounded = std::nearbyint(static_cast<double>(p));
        if (rounded < -32768 || rounded > 32767) {
          ++outside;
          farthest = std::max(farthest, std::fabs(rounded));
          break;
        }
      }
      // Vertex number and both pixels' bits make the key; a collision of
      // the 64-bit mix is told apart by a second table.
      const uint64_t pixelKey = uint64_t{floatBits(u)} << 32 | floatBits(v);
      const uint64_t key = (pixelKey * 0x9E3779B97F4A7C15ull) ^ (uint64_t{mesh.corners[i]} * 0xC2B2AE3D27D4EB4Full);
      auto found = seen.find(key);
      uint32_t corner;
      if (found != seen.end() && vertexOfCorner[found->second] == mesh.corners[i] &&
          floatBits(pixels[2 * found->second]) == floatBits(u) &&
          floatBits(pixels[2 * found->second + 1]) == floatBits(v)) {
        corner = found->second;
      } else {
        corner = static_cast<uint32_t>(vertexOfCorner.size());
        vertexOfCorner.push_back(mesh.corners[i]);
        pixels.push_back(u);
        pixels.push_back(v);
        if (found == seen.end()) seen.emplace(key, corner);
      }
      stripCorners[i] = corner;
    }
    if (outside > 0) {
      char text[160];
      std::snprintf(text, sizeof text,
                    "%zu %s outside the 16-bit range of skin pixels, the farthest at %.0f (%.0f beyond)", outside,
                    outside == 1 ? "texture coordinate" : "texture coordinates", farthest, farthest - 32767);
      return tooLarge(text);
    }
  }
  // A collision above may have given one corner two numbers; that only
  // costs a shorter strip, never a wrong one.
  for (size_t i = 0; i + 2 < stripCorners.size(); i += 3) std::swap(stripCorners[i + 1], stripCorners[i + 2]);
  const std::vector<int32_t> commands = stripCommands(stripCorners);

  // Limits pose assembly would meet, said with their figures. Every vertex
  // and texture coordinate stands at a corner of the GL list, three words
  // each, so the list's limit is met before theirs.
  size_t commandCount = 0, glCorners = 0;
  const auto cornersOf = [](int32_t count) { return static_cast<size_t>(count < 0 ? -count : count); };
  for (size_t p = 0; p < commands.size(); p += 1 + cornersOf(commands[p])) {
    ++commandCount;
    glCorners += cornersOf(commands[p]);
  }
  const size_t glWords = 1 + commandCount + 3 * glCorners;
  if (glWords > kMaxGlCmds) return tooLarge(beyond(glWords, kMaxGlCmds, "GL command word", "GL command words"));
  const uint64_t frameBytes = 40 + 4 * uint64_t{std::min<size_t>(mesh.vertexCount, glCorners)};
  if (frameBytes * mesh.poses.size() > uint64_t{INT32_MAX}) {
    return tooLarge(countText(mesh.poses.size(), "frame", "frames") + " of up to " +
                    std::to_string(frameBytes) + " bytes, more than the 2 GiB an MD2 file holds");
  }

  const std::vector<std::string> names = [&] {
    std::vector<std::string> given;
    for (const SourceMesh::Pose& pose : mesh.poses) given.push_back(pose.name);
    return frameNamesOf(given);
  }();

  // The model's vertices, as pose assembly makes them: the corners whose
  // positions agree in every pose share one, numbered in order of first
  // appearance in the commands, with the positions of its first corner.
  // Corners of one source vertex always agree, so the groups are made of
  // the source vertices.
  const std::vector<uint32_t> groups = positionGroups(mesh, vertexOfCorner, spread);
  std::vector<uint32_t> vertexOfGroup(mesh.vertexCount, UINT32_MAX);
  std::vector<uint32_t> firstSource;  // per model vertex: the source vertex of its first corner
  model = Model{};
  model.skinWidth = skin.width;
  model.skinHeight = skin.height;
  if (!skin.name.empty()) {
    model.numSkins = 1;
    std::copy_n(skin.name.data(), std::min<size_t>(skin.name.size(), kSkinNameSize - 1), model.skins[0].data());
    for (const std::string& name : skin.moreNames) {
      if (model.numSkins == kMaxSkins) break;
      SkinName& field = model.skins[model.numSkins++];
      std::copy_n(name.data(), std::min<size_t>(name.size(), kSkinNameSize - 1), field.data());
    }
  }
  // The GL list in assembly's first form: per corner its texture
  // coordinate's number (in order of first appearance), 0 and its vertex.
  {
    std::vector<uint32_t>& gl = model.glCmds;
    gl.reserve(glWords);
    TexCoordNumbering texCoords(glCorners, model.texCoords);
    for (size_t p = 0; p < commands.size();) {
      const int32_t count = commands[p++];
      gl.push_back(static_cast<uint32_t>(count));
      for (size_t k = 0; k < cornersOf(count); ++k) {
        const uint32_t corner = static_cast<uint32_t>(commands[p++]);
        const uint32_t source = vertexOfCorner[corner];
        uint32_t& vertex = vertexOfGroup[groups[source]];
        if (vertex == UINT32_MAX) {
          vertex = static_cast<uint32_t>(firstSource.size());
          firstSource.push_back(source);
        }
        gl.insert(gl.end(), {texCoords.number(pixels[2 * corner], pixels[2 * corner + 1]), 0u, vertex});
      }
    }
    gl.push_back(0);
  }
  const Result tables = finishTables(model, firstSource.size());
  if (!tables) return tooLarge(tables.message());

  // Each frame's positions, box and normals: without source normals the
  // compiler's from its faces; with them, per vertex of the model the sum
  // over the source vertices of its corners (a list per vertex, from
  // first[v] to first[v + 1] in `sources`).
  const bool sourceNormals = std::all_of(mesh.poses.begin(), mesh.poses.end(),
                                         [&](const SourceMesh::Pose& p) { return !p.normals.empty(); });
  const size_t vertices = firstSource.size();
  std::vector<uint32_t> first, sources;
  if (sourceNormals) {
    std::vector<std::pair<uint32_t, uint32_t>> pairs;  // model vertex, source vertex
    pairs.reserve(glCorners);
    GlCommandWalker walk(model.glCmds);
    size_t p = 0;
    for (GlCommand c; walk.next(c);) {
      ++p;  // the count word of `commands`
      for (size_t k = 0; k < c.corners; ++k, ++p) {
        pairs.emplace_back(static_cast<uint32_t>(c.vertex(k)), vertexOfCorner[static_cast<uint32_t>(commands[p])]);
      }
    }
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    first.assign(vertices + 1, 0);
    sources.resize(pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i) {
      ++first[pairs[i].first + 1];
      sources[i] = pairs[i].second;
    }
    for (size_t v = 0; v < vertices; ++v) first[v + 1] += first[v];
  }
  model.frames.resize(mesh.poses.size());
  const size_t frameCount = mesh.poses.size();
  // Frames in blocks of neighbouring ones, through `spread` where it is
  // given, each block with memories of normals no other block holds at the
  // same time, from `shelf` (what a memory holds never changes an index,
  // only how soon it is found); the failure
  // of the first frame in order that fails is the model's, as it is when
  // they are made one by one.
  std::vector<Result> made(frameCount);
  MemoShelf shelf;
  const auto makeFrames = [&](size_t begin, size_t end, bool stopAtFailure) {
    struct Lent {
      MemoShelf& shelf;
      std::unique_ptr<NormalMemos> memos = shelf.take();
      ~Lent() { shelf.put(std::move(memos)); }
    } lent{shelf};
    NormalMemo& byUnit = lent.memos->byUnit;
    NormalMemo& bySource = lent.memos->bySource;
    // A sum's index: the table entry nearest to it as a unit direction.
    const auto indexOfSum = [&](const double sum[3]) {
      const double length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
      if (!(length > 0) || !std::isfinite(length)) return kNoDirection;
      float unit[3];
      for (int a = 0; a < 3; ++a) unit[a] = static_cast<float>(sum[a] / length);
      return byUnit.find(unit, [&] { return static_cast<uint8_t>(nearestNormalIndex(unit)); });
    };
    std::vector<uint8_t> indices(sourceNormals ? vertices : 0);
    for (size_t f = begin; f < end && !(stopAtFailure && f > begin && !made[f - 1]); ++f) {
      Frame& frame = model.frames[f];
      frame.name = names[f];
      frame.vertices.resize(vertices);
      const float* positions = mesh.poses[f].positions.data();
      for (size_t v = 0; v < vertices; ++v) {
        const float* p = positions + 3 * size_t{firstSource[v]};
        frame.vertices[v] = {p[0], p[1], p[2], 0};
      }
      SourceMesh::Floats().swap(mesh.poses[f].positions);
      if (!sourceNormals) {
        const Result finished = finishFrame(model.triangles, frame);
        if (!finished) made[f] = tooLarge(finished.message());
        continue;
      }
      // With the source's normals, the box alone, then their indices.
      if (!setFiniteBounds(frame)) {
        made[f] = tooLarge("Final model too large");
        continue;
      }
      const SourceMesh::Floats& normals = mesh.poses[f].normals;
      bool without = false;  // a vertex whose source normals cancel out
      for (size_t v = 0; v < vertices; ++v) {
        double sum[3] = {0, 0, 0};
        if (first[v + 1] - first[v] == 1) {
          // One source normal: its index is that of its three floats.
          const float* normal = normals.data() + 3 * size_t{sources[first[v]]};
          indices[v] = bySource.find(normal, [&] {
            for (int a = 0; a < 3; ++a) sum[a] += normal[a];
            return indexOfSum(sum);
          });
        } else {
          for (uint32_t k = first[v]; k < first[v + 1]; ++k) {
            for (int a = 0; a < 3; ++a) sum[a] += normals[3 * size_t{sources[k]} + a];
          }
          indices[v] = indexOfSum(sum);
        }
        without = without || indices[v] == kNoDirection;
      }
      // Those vertices take the compiler's normals of the frame.
      if (without) normalsFromGlList(model.glCmds, frame);
      frame.faces.clear();
      for (size_t v = 0; v < vertices; ++v) {
        if (indices[v] != kNoDirection) frame.vertices[v].normalIndex = indices[v];
      }
    }
  };
  if (!spread || frameCount < 2) {
    makeFrames(0, frameCount, true);
  } else {
    spreadInBlocks(spread, frameCount, [&](size_t begin, size_t end) { makeFrames(begin, end, false); });
  }
  for (const Result& result : made) {
    if (!result) return result;
  }
  if (sharedBox) {
    const Result shared = shareBox(model.frames);
    if (!shared) return tooLarge(shared.message());
  }
  const Result fits = checkMd2Size(model);
  if (!fits) return tooLarge(fits.message());
  return success();
}

void packFramesOnGrid(Model& model, const EachIndex& spread) {
  spreadInBlocks(spread, model.frames.size(), [&](size_t begin, size_t end) {
    for (size_t f = begin; f < end; ++f) {
      Frame& frame = model.frames[f];
      for (int a = 0; a < 3; ++a) {
        frame.scale[a] = static_cast<float>(static_cast<double>(frame.extent[a]) / 255.0);
        frame.translate[a] = frame.boundsMin[a];
      }
      frame.gridBytes.resize(3 * frame.vertices.size());
      uint8_t* packed = frame.gridBytes.data();
      const GridPacker grid(frame.boundsMin, frame.extent);
      for (const ModelVertex& v : frame.vertices) {
        const float p[3] = {v.x, v.y, v.z};
        grid.pack(p, packed);
        packed += 3;
      }
    }
  });
}
