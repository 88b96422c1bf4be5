// The glTF writer: the Model's frames as morph targets of one mesh, the
// frame groups as animations of its weights, written through tinygltf.
#include "exchange/gltf_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "exchange/export_mesh.h"
#include "exchange/gltf_library.h"
#include <nlohmann/json.hpp>
#include "platform/files.h"
#include "platform/text.h"

namespace {

constexpr int kArrayBuffer = TINYGLTF_TARGET_ARRAY_BUFFER;
constexpr int kElementArrayBuffer = TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER;
constexpr int kNearest = TINYGLTF_TEXTURE_FILTER_NEAREST;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A file name as a relative URI: every byte but letters, digits and
// "-._~" percent-encoded.
std::string uriOf(const std::string& name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri;
  for (unsigned char c : name) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || isDigit(char(c)) || c == '-' || c == '.' || c == '_' ||
        c == '~') {
      uri += char(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

// The one buffer of the file, built in a block of its own that becomes
// the file (tinygltf's own buffer stays empty: its writer would copy it
// once more), and its views and accessors as they are added. The block is
// taken at its full size at once and left unwritten: every byte of a view
// is written by whoever fills it (on any thread), so that a page of it is
// touched first where it is filled, and no byte twice. `front` bytes
// before the buffer are left for what a GLB file puts in front of it.
class BufferBuilder {
 public:
  BufferBuilder(tinygltf::Model& gltf, size_t front, size_t room)
      : gltf_(gltf), block_(new char[front + room]), front_(front), room_(room) {
    gltf_.buffers.resize(1);
  }

  size_t size() const { return size_; }
  size_t front() const { return front_; }
  char* block() { return block_.get(); }
  unsigned char* at(size_t offset) { return reinterpret_cast<unsigned char*>(block_.get() + front_) + offset; }

  // A view of `size` bytes at the end of the buffer, which starts on a
  // four-byte boundary; returns its index and where its bytes start.
  int addView(size_t size, int target, unsigned char*& start) {
    const size_t offset = (size_ + 3) / 4 * 4;
    grow(offset + size);
    std::memset(at(size_), 0, offset - size_);
    size_ = offset + size;
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = offset;
    view.byteLength = size;
    view.target = target;
    start = at(offset);
    gltf_.bufferViews.push_back(view);
    return int(gltf_.bufferViews.size() - 1);
  }

  // Zeros up to a four-byte boundary, as a GLB file's BIN chunk ends.
  void padToFour() {
    const size_t padded = (size_ + 3) / 4 * 4;
    grow(padded);
    std::memset(at(size_), 0, padded - size_);
    size_ = padded;
  }

  // Room for `head` bytes in front of the buffer: the block itself where
  // its front holds them, else a new block with the buffer moved into it.
  // Returns where the head starts.
  char* head(size_t head) {
    if (head > front_) {
      std::unique_ptr<char[]> moved(new char[head + room_]);
      std::memcpy(moved.get() + head, at(0), size_);
      block_ = std::move(moved);
      front_ = head;
    }
    return block_.get() + front_ - head;
  }

  std::unique_ptr<char[]> release() { return std::move(block_); }

  int addAccessor(int view, size_t offset, int componentType, int type, size_t count) {
    tinygltf::Accessor accessor;
    accessor.bufferView = view;
    accessor.byteOffset = offset;
    accessor.componentType = componentType;
    accessor.type = type;
    accessor.count = count;
    gltf_.accessors.push_back(accessor);
    return int(gltf_.accessors.size() - 1);
  }

  // min and max of each of the three components, as bounds() finds them.
  void setBounds(int accessor, const float low[3], const float high[3]) {
    tinygltf::Accessor& a = gltf_.accessors[size_t(accessor)];
    a.minValues.assign(low, low + 3);
    a.maxValues.assign(high, high + 3);
  }

 private:
  // Views are never moved: the room is reserved for all of them at the
  // start; a caller that reserved too little gets a larger block.
  void grow(size_t size) {
    if (size <= room_) return;
    const size_t room = std::max(size, 2 * room_);
    std::unique_ptr<char[]> moved(new char[front_ + room]);
    std::memcpy(moved.get() + front_, at(0), size_);
    block_ = std::move(moved);
    room_ = room;
  }

  tinygltf::Model& gltf_;
  std::unique_ptr<char[]> block_;
  size_t front_ = 0, room_ = 0, size_ = 0;
};

// min and max of each of the three components of `values` (count * 3),
// in order (so that of 0 and -0 the first met stays).
void bounds(const float* values, size_t count, float low[3], float high[3]) {
  for (int k = 0; k < 3; ++k) low[k] = high[k] = count > 0 ? values[k] : 0.0f;
  for (size_t i = 1; i < count; ++i) {
    for (int k = 0; k < 3; ++k) {
      const float v = values[i * 3 + size_t(k)];
      if (v < low[k]) low[k] = v;
      if (v > high[k]) high[k] = v;
    }
  }
}

void putU32(std::string& out, uint32_t value) {
  for (int k = 0; k < 4; ++k) out += char((value >> (8 * k)) & 0xFF);
}

// The JSON text tinygltf writes of `gltf` (its buffer held apart, so
// tinygltf sees it empty), compact.
Result tinygltfJson(const tinygltf::Model& gltf, std::string& text) {
  tinygltf::TinyGLTF writer;
  std::ostringstream out;
  if (!writer.WriteGltfSceneToStream(&gltf, out, false, false)) return failure(kWriteFailed, "glTF not made");
  text = out.str();
  // tinygltf ends the text with a line end, which a GLB file's JSON chunk
  // leaves out.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return success();
}

// Replaces the array of the top-level "buffers" member of the compact JSON
// `text` with `[entry]`. The key can only be a member's name there: inside
// a string every quote is escaped. The array's end is found by its depth,
// strings skipped.
Result replaceBuffers(std::string& text, const std::string& entry) {
  const std::string key = "\"buffers\":[";
  const size_t start = text.find(key);
  if (start == std::string::npos || text.find(key, start + 1) != std::string::npos) {
    return failure(kWriteFailed, "glTF not made: no single buffer list");
  }
  const size_t open = start + key.size() - 1;
  int depth = 0;
  bool inString = false;
  for (size_t i = open; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      ++depth;
    } else if ((c == ']' || c == '}') && --depth == 0) {
      text.replace(open, i + 1 - open, "[" + entry + "]");
      return success();
    }
  }
  return failure(kWriteFailed, "glTF not made: the buffer list does not end");
}

// A GLB file of `json` and the buffer, which becomes the file: the
// container (the binary glTF header, a JSON chunk padded with blanks, a BIN
// chunk padded with zeros) put around it in place. Returns where the file
// starts in the buffer's block; the file ends where the padded buffer does.
char* frameGlb(const std::string& json, BufferBuilder& buffer) {
  const size_t binLength = buffer.size();
  const size_t jsonPadded = (json.size() + 3) / 4 * 4;
  const size_t binPadded = (binLength + 3) / 4 * 4;
  std::string head;
  head.reserve(28 + jsonPadded);
  head += "glTF";
  putU32(head, 2);
  putU32(head, uint32_t(12 + 8 + jsonPadded + (binLength > 0 ? 8 + binPadded : 0)));
  putU32(head, uint32_t(jsonPadded));
  putU32(head, 0x4E4F534A);  // "JSON"
  head += json;
  head.append(jsonPadded - json.size(), ' ');
  if (binLength > 0) {
    putU32(head, uint32_t(binPadded));
    putU32(head, 0x004E4942);  // "BIN"
  }
  buffer.padToFour();
  char* start = buffer.head(head.size());
  std::memcpy(start, head.data(), head.size());
  return start;
}

void putFloats(unsigned char* at, const float* values, size_t count) {
  std::memcpy(at, values, count * sizeof(float));
}

// The mesh's vertices: one per distinct pair of Model vertex and texture
// point, in the order the triangles first use them.
struct SplitVertices {
  std::vector<uint32_t> modelVertex;  // the Model vertex of each
  std::vector<float> texCoords;       // s, t of each
  std::vector<uint32_t> indices;      // three per triangle
};

struct CornerKey {
  uint32_t vertex;
  uint32_t s, t;
  bool operator==(const CornerKey& o) const { return vertex == o.vertex && s == o.s && t == o.t; }
};
struct CornerHash {
  size_t operator()(const CornerKey& k) const {
    uint64_t h = (uint64_t(k.s) << 32 | k.t) * 0x9E3779B97F4A7C15ull;
    h ^= (h >> 29) + uint64_t(k.vertex) * 0xBF58476D1CE4E5B9ull;
    return size_t(h ^ (h >> 32));
  }
};

SplitVertices splitVertices(const std::vector<ExportCorner>& corners) {
  SplitVertices split;
  std::unordered_map<CornerKey, uint32_t, CornerHash> index;
  index.reserve(corners.size());
  split.indices.reserve(corners.size());
  for (const ExportCorner& c : corners) {
    // Adding zero makes -0 the same texture point as 0.
    const CornerKey key{c.vertex, floatBits(c.s + 0.0f), floatBits(c.t + 0.0f)};
    auto [at, added] = index.emplace(key, uint32_t(split.modelVertex.size()));
    if (added) {
      split.modelVertex.push_back(c.vertex);
      split.texCoords.push_back(c.s + 0.0f);
      split.texCoords.push_back(c.t + 0.0f);
    }
    split.indices.push_back(at->second);
  }
  return split;
}

void framePositions(const Frame& frame, const SplitVertices& split, float* out) {
  for (size_t i = 0; i < split.modelVertex.size(); ++i) {
    const ModelVertex& v = frame.vertices[split.modelVertex[i]];
    const float p[3] = {v.x, v.y, v.z};
    exportAxes(p, out + 3 * i);
  }
}

void frameNormals(const Frame& frame, const SplitVertices& split, float* out) {
  for (size_t i = 0; i < split.modelVertex.size(); ++i) {
    exportAxes(tableNormal(frame.vertices[split.modelVertex[i]].normalIndex), out + 3 * i);
  }
}

void addMaterial(tinygltf::Model& gltf, BufferBuilder& buffer, const std::string& skinPng, const Model& model) {
  tinygltf::Material material;
  material.name = skinPng.empty() ? "plain" : "skin";
  material.pbrMetallicRoughness.metallicFactor = 0;
  material.pbrMetallicRoughness.roughnessFactor = 1;
  if (!skinPng.empty()) {
    unsigned char* at = nullptr;
    tinygltf::Image image;
    // The image carries the model's first skin name, the file an engine
    // loads, so that a model made from the export names it again.
    image.name = model.numSkins > 0 ? skinNameText(model, 0) : "skin";
    image.mimeType = "image/png";
    image.bufferView = buffer.addView(skinPng.size(), 0, at);
    std::memcpy(at, skinPng.data(), skinPng.size());
    gltf.images.push_back(image);
    tinygltf::Sampler sampler;
    sampler.magFilter = kNearest;
    sampler.minFilter = kNearest;
    gltf.samplers.push_back(sampler);
    tinygltf::Texture texture;
    texture.source = 0;
    texture.sampler = 0;
    gltf.textures.push_back(texture);
    material.pbrMetallicRoughness.baseColorTexture.index = 0;
  }
  gltf.materials.push_back(material);
}

// Per group an animation of the node's weights: key k is frame first + k
// at weight 1, every other target at 0 (the sparse accessor's zeros).
void addAnimations(tinygltf::Model& gltf, BufferBuilder& buffer, const std::vector<FrameGroup>& groups,
                   size_t targets, double framesPerSecond) {
  for (const FrameGroup& group : groups) {
    std::vector<float> times(group.count);
    for (size_t k = 0; k < group.count; ++k) times[k] = float(double(k) / framesPerSecond);
    unsigned char* at = nullptr;
    const int timeView = buffer.addView(times.size() * sizeof(float), 0, at);
    putFloats(at, times.data(), times.size());
    const int input = buffer.addAccessor(timeView, 0, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_SCALAR,
                                         times.size());
    gltf.accessors[size_t(input)].minValues = {double(times.front())};
    gltf.accessors[size_t(input)].maxValues = {double(times.back())};

    // The non-zero weights: one per key, at key * targets + its frame.
    const size_t size = group.count * sizeof(uint32_t);
    const int indexView = buffer.addView(size, 0, at);
    for (size_t k = 0; k < group.count; ++k) {
      const uint32_t index = uint32_t(k * targets + group.first + k);
      std::memcpy(at + k * sizeof index, &index, sizeof index);
    }
    const int valueView = buffer.addView(group.count * sizeof(float), 0, at);
    const float one = 1.0f;
    for (size_t k = 0; k < group.count; ++k) std::memcpy(at + k * sizeof one, &one, sizeof one);
    const int output = buffer.addAccessor(-1, 0, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_SCALAR,
                                          group.count * targets);
    tinygltf::Accessor& weights = gltf.accessors[size_t(output)];
    weights.sparse.isSparse = true;
    weights.sparse.count = int(group.count);
    weights.sparse.indices.bufferView = indexView;
    weights.sparse.indices.byteOffset = 0;
    weights.sparse.indices.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
    weights.sparse.values.bufferView = valueView;
    weights.sparse.values.byteOffset = 0;

    tinygltf::Animation animation;
    animation.name = group.name;
    tinygltf::AnimationSampler sampler;
    sampler.input = input;
    sampler.output = output;
    sampler.interpolation = "LINEAR";
    animation.samplers.push_back(sampler);
    tinygltf::AnimationChannel channel;
    channel.sampler = 0;
    channel.target_node = 0;
    channel.target_path = "weights";
    animation.channels.push_back(channel);
    gltf.animations.push_back(animation);
  }
}

Result checkTexturePoints(const std::vector<float>& texCoords) {
  for (float v : texCoords) {
    if (!std::isfinite(v)) return failure(kCorruptFile, "a texture point is not a finite number");
  }
  return success();
}

}  // namespace

std::vector<FrameGroup> frameGroups(const Model& model) {
  std::vector<FrameGroup> groups;
  std::unordered_set<std::string> used;
  std::string stem;
  for (size_t f = 0; f < model.frames.size(); ++f) {
    std::string name = exportFrameName(model, f);
    size_t end = name.size();
    while (end > 0 && isDigit(name[end - 1])) --end;
    name.resize(end);
    if (name.empty()) name = "frames";
    if (!groups.empty() && name == stem) {
      ++groups.back().count;
      continue;
    }
    stem = name;
    for (int n = 2; used.count(name) > 0; ++n) name = stem + "_" + std::to_string(n);
    used.insert(name);
    groups.push_back({name, f, 1});
  }
  return groups;
}

namespace {

// What buildGltf makes: the block the buffer was built in, and the files
// in it (a GLB file), or the JSON text of a .gltf file and its buffer.
struct GltfFiles {
  std::unique_ptr<char[]> block;
  std::string text;
  std::string_view file, bin;
};

// The morph target of one frame: the differences of its positions and
// normals from frame 0's, into `positions` and `normals`, and their
// bounds; false where a position's difference is not finite.
bool frameTarget(const Frame& frame, const SplitVertices& split, const std::vector<float>& base,
                 const std::vector<float>& baseNormals, float* positions, float* normals, float low[3],
                 float high[3]) {
  framePositions(frame, split, positions);
  const size_t values = base.size();
  uint32_t infinite = 0;
  for (size_t i = 0; i < values; ++i) {
    positions[i] -= base[i];
    infinite |= static_cast<uint32_t>(!std::isfinite(positions[i]));
  }
  if (infinite) return false;
  bounds(positions, values / 3, low, high);
  frameNormals(frame, split, normals);
  for (size_t i = 0; i < values; ++i) normals[i] -= baseNormals[i];
  return true;
}

// makeGltf's work: the buffer built in a block of its own, the frames'
// morph targets through `spread` where it is given.
Result buildGltf(const Model& model, const GltfExport& options, const std::string& binUri, GltfFiles& out) {
  if (model.frames.empty()) return failure(kCorruptFile, "the model has no frame");
  if (Result finite = checkFinitePositions(model); !finite) return finite;
  std::vector<ExportCorner> corners;
  if (Result triangles = exportTriangles(model, corners); !triangles) return triangles;
  if (corners.empty()) return failure(kCorruptFile, "the model has no triangle");
  const SplitVertices split = splitVertices(corners);
  if (Result points = checkTexturePoints(split.texCoords); !points) return points;
  const size_t vertices = split.modelVertex.size();
  const size_t frames = model.frames.size();

  tinygltf::Model gltf;
  gltf.asset.version = "2.0";
  gltf.asset.generator = "md2script";
  // Room for every view at once (each padded to four bytes), so the buffer
  // is not moved as it grows; a GLB file's buffer with room in front of it
  // for the JSON text (some hundred bytes a view or accessor), put there
  // at the end.
  const bool glb = binUri.empty();
  const size_t bufferRoom = vertices * 32 + split.indices.size() * 4 + frames * vertices * 24 + frames * 16 +
                            options.skinPng.size() + 64 * (model.frames.size() + 4);
  BufferBuilder buffer(gltf, glb ? 64 + 1024 * (2 * frames + 64) : 0, bufferRoom);
  unsigned char* at = nullptr;

  tinygltf::Primitive primitive;
  primitive.mode = TINYGLTF_MODE_TRIANGLES;
  primitive.material = 0;

  std::vector<float> base(vertices * 3);
  framePositions(model.frames[0], split, base.data());
  int view = buffer.addView(vertices * 12, kArrayBuffer, at);
  putFloats(at, base.data(), base.size());
  primitive.attributes["POSITION"] = buffer.addAccessor(view, 0, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3,
                                                        vertices);
  {
    float low[3], high[3];
    bounds(base.data(), vertices, low, high);
    buffer.setBounds(primitive.attributes["POSITION"], low, high);
  }

  std::vector<float> baseNormals(vertices * 3);
  frameNormals(model.frames[0], split, baseNormals.data());
  view = buffer.addView(vertices * 12, kArrayBuffer, at);
  putFloats(at, baseNormals.data(), baseNormals.size());
  primitive.attributes["NORMAL"] = buffer.addAccessor(view, 0, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3,
                                                      vertices);

  view = buffer.addView(vertices * 8, kArrayBuffer, at);
  putFloats(at, split.texCoords.data(), split.texCoords.size());
  primitive.attributes["TEXCOORD_0"] = buffer.addAccessor(view, 0, TINYGLTF_COMPONENT_TYPE_FLOAT,
                                                          TINYGLTF_TYPE_VEC2, vertices);

  // 16-bit indices where every index fits below 65535, which the 16-bit
  // type keeps for restarting primitives.
  const bool shortIndices = vertices < 65535;
  const size_t indexSize = shortIndices ? 2 : 4;
  view = buffer.addView(split.indices.size() * indexSize, kElementArrayBuffer, at);
  for (size_t i = 0; i < split.indices.size(); ++i) {
    if (shortIndices) {
      const uint16_t index = uint16_t(split.indices[i]);
      std::memcpy(at + i * 2, &index, 2);
    } else {
      std::memcpy(at + i * 4, &split.indices[i], 4);
    }
  }
  primitive.indices = buffer.addAccessor(view, 0, shortIndices ? TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT
                                                               : TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT,
                                         TINYGLTF_TYPE_SCALAR, split.indices.size());

  // The morph targets: every frame's differences from frame 0, positions in
  // one view and normals in another, each frame made where `spread` puts
  // it, straight into the buffer. Frame 0's are zero exactly.
  const size_t targetBytes = vertices * 12;
  unsigned char* positionsAt = nullptr;
  unsigned char* normalsAt = nullptr;
  const int positionView = buffer.addView(targetBytes * frames, kArrayBuffer, positionsAt);
  const int normalView = buffer.addView(targetBytes * frames, kArrayBuffer, normalsAt);
  positionsAt = buffer.at(gltf.bufferViews[size_t(positionView)].byteOffset);
  // A view that several accessors read must say its stride.
  gltf.bufferViews[size_t(positionView)].byteStride = 12;
  gltf.bufferViews[size_t(normalView)].byteStride = 12;
  std::vector<float> targetBounds(frames * 6);
  std::vector<char> targetMade(frames, 0);
  const auto makeTarget = [&](size_t f) {
    float* positions = reinterpret_cast<float*>(positionsAt + f * targetBytes);
    float* normals = reinterpret_cast<float*>(normalsAt + f * targetBytes);
    targetMade[f] = frameTarget(model.frames[f], split, base, baseNormals, positions, normals, &targetBounds[6 * f],
                                &targetBounds[6 * f + 3]);
  };
  if (options.spread && frames > 1) {
    options.spread(frames, makeTarget);
  } else {
    for (size_t f = 0; f < frames; ++f) makeTarget(f);
  }
  tinygltf::Value::Array targetNames;
  for (size_t f = 0; f < frames; ++f) {
    if (!targetMade[f]) {
      return failure(kCorruptFile, "frame " + std::to_string(f) + " (" + exportFrameName(model, f) +
                                       ") lies too far from frame 0 for a 32-bit float difference");
    }
    const int position = buffer.addAccessor(positionView, f * targetBytes, TINYGLTF_COMPONENT_TYPE_FLOAT,
                                            TINYGLTF_TYPE_VEC3, vertices);
    buffer.setBounds(position, &targetBounds[6 * f], &targetBounds[6 * f + 3]);
    const int normal = buffer.addAccessor(normalView, f * targetBytes, TINYGLTF_COMPONENT_TYPE_FLOAT,
                                          TINYGLTF_TYPE_VEC3, vertices);
    primitive.targets.push_back({{"POSITION", position}, {"NORMAL", normal}});
    targetNames.emplace_back(exportFrameName(model, f));
  }

  tinygltf::Mesh mesh;
  mesh.name = options.name;
  mesh.primitives.push_back(primitive);
  mesh.weights.assign(frames, 0.0);
  tinygltf::Value::Object extras;
  extras["targetNames"] = tinygltf::Value(std::move(targetNames));
  // What a glTF mesh has no place for, kept for the way back to an MD2: the
  // skin size the texture coordinates count pixels of (without a texture
  // the size is lost otherwise), and the skin names.
  if (model.skinWidth != 0 && model.skinHeight != 0) {
    extras["skinSize"] = tinygltf::Value(tinygltf::Value::Array{tinygltf::Value(int(model.skinWidth)),
                                                                tinygltf::Value(int(model.skinHeight))});
  }
  if (model.numSkins > 0) {
    tinygltf::Value::Array skins;
    for (int s = 0; s < model.numSkins && s < kMaxSkins; ++s) skins.emplace_back(skinNameText(model, s));
    extras["skins"] = tinygltf::Value(std::move(skins));
  }
  mesh.extras = tinygltf::Value(std::move(extras));
  gltf.meshes.push_back(std::move(mesh));

  addMaterial(gltf, buffer, options.skinPng, model);
  addAnimations(gltf, buffer, frameGroups(model), frames, options.framesPerSecond);

  tinygltf::Node node;
  node.name = options.name;
  node.mesh = 0;
  gltf.nodes.push_back(node);
  tinygltf::Scene scene;
  scene.name = options.name;
  scene.nodes.push_back(0);
  gltf.scenes.push_back(scene);
  gltf.defaultScene = 0;

  std::string json;
  if (Result made = tinygltfJson(gltf, json); !made) return made;
  if (glb) {
    const nlohmann::json entry = {{"byteLength", buffer.size()}};
    if (Result replaced = replaceBuffers(json, entry.dump()); !replaced) return replaced;
    const char* start = frameGlb(json, buffer);
    const char* end = reinterpret_cast<const char*>(buffer.at(buffer.size()));
    out.block = buffer.release();
    out.file = std::string_view(start, size_t(end - start));
    return success();
  }
  // A .gltf file names its buffer's file, and is written with indents.
  nlohmann::json parsed = nlohmann::json::parse(json, nullptr, false);
  if (parsed.is_discarded() || !parsed.contains("buffers")) return failure(kWriteFailed, "glTF not made");
  parsed["buffers"][0] = {{"byteLength", buffer.size()}, {"uri", binUri}};
  out.text = parsed.dump(1);
  out.text += '\n';
  out.file = out.text;
  out.bin = std::string_view(reinterpret_cast<const char*>(buffer.at(0)), buffer.size());
  out.block = buffer.release();
  return success();
}

}  // namespace

Result makeGltf(const Model& model, const GltfExport& options, const std::string& binUri, std::string& file,
                std::string& bin) {
  GltfFiles files;
  const Result made = buildGltf(model, options, binUri, files);
  // Nothing of a file that cannot be made.
  file = made ? std::string(files.file) : std::string();
  bin = made ? std::string(files.bin) : std::string();
  return made;
}

std::string gltfBinPath(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) return path.substr(0, dot) + ".bin";
  return path + ".bin";
}

Result writeGltfFile(const std::string& path, const Model& model, const GltfExport& options) {
  const size_t dot = path.rfind('.');
  const bool separate = dot != std::string::npos && upperAscii(path.substr(dot)) == ".GLTF";
  std::string binPath, binUri;
  if (separate) {
    binPath = gltfBinPath(path);
    const size_t slash = binPath.find_last_of('/');
    binUri = uriOf(slash == std::string::npos ? binPath : binPath.substr(slash + 1));
  }
  GltfFiles files;
  if (Result made = buildGltf(model, options, binUri, files); !made) return made;
  if (separate) {
    const Result written = writeFileAtomically(binPath, files.bin);
    if (!written) return failure(written.status, "cannot write " + binPath + ": " + written.message());
  }
  const Result written = writeFileAtomically(path, files.file);
  if (!written) return failure(written.status, "cannot write " + path + ": " + written.message());
  return success();
}
