// The glTF writer: the Model's frames as morph targets of one mesh, the
// frame groups as animations of its weights, written through tinygltf.
#include "exchange/gltf_writer.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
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

// The one buffer of the file, built in `bytes` (tinygltf's own buffer stays
// empty: its writer would copy it once more), and its views and accessors
// as they are added.
class BufferBuilder {
 public:
  BufferBuilder(tinygltf::Model& gltf, std::string& bytes) : gltf_(gltf), bytes_(bytes) {
    gltf_.buffers.resize(1);
  }

  std::string& bytes() { return bytes_; }
  unsigned char* at(size_t offset) { return reinterpret_cast<unsigned char*>(&bytes_[0]) + offset; }

  // A view of `size` bytes at the end of the buffer, which starts on a
  // four-byte boundary; returns its index and where its bytes start.
  int addView(size_t size, int target, unsigned char*& start) {
    bytes_.resize((bytes_.size() + 3) / 4 * 4, '\0');
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = bytes_.size();
    view.byteLength = size;
    view.target = target;
    bytes_.resize(bytes_.size() + size);
    start = at(view.byteOffset);
    gltf_.bufferViews.push_back(view);
    return int(gltf_.bufferViews.size() - 1);
  }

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

  // min and max of each of the three components of `values` (count * 3).
  void setBounds(int accessor, const float* values, size_t count) {
    float low[3], high[3];
    for (int k = 0; k < 3; ++k) low[k] = high[k] = count > 0 ? values[k] : 0.0f;
    for (size_t i = 1; i < count; ++i) {
      for (int k = 0; k < 3; ++k) {
        const float v = values[i * 3 + size_t(k)];
        if (v < low[k]) low[k] = v;
        if (v > high[k]) high[k] = v;
      }
    }
    tinygltf::Accessor& a = gltf_.accessors[size_t(accessor)];
    a.minValues.assign(low, low + 3);
    a.maxValues.assign(high, high + 3);
  }

 private:
  tinygltf::Model& gltf_;
  std::string& bytes_;
};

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

// A GLB file of `json` and `bin`, which holds the buffer and becomes the
// file: the container (the binary glTF header, a JSON chunk padded with
// blanks, a BIN chunk padded with zeros) put around it in place.
void frameGlb(const std::string& json, std::string& bin) {
  const size_t binLength = bin.size();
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
  bin.insert(0, head);
  bin.append(binPadded - binLength, '\0');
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

void addMaterial(tinygltf::Model& gltf, BufferBuilder& buffer, const std::string& skinPng) {
  tinygltf::Material material;
  material.name = skinPng.empty() ? "plain" : "skin";
  material.pbrMetallicRoughness.metallicFactor = 0;
  material.pbrMetallicRoughness.roughnessFactor = 1;
  if (!skinPng.empty()) {
    unsigned char* at = nullptr;
    tinygltf::Image image;
    image.name = "skin";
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

// makeGltf's work; the buffer is built in `file` or `bin` as it goes.
Result buildGltf(const Model& model, const GltfExport& options, const std::string& binUri, std::string& file,
                 std::string& bin) {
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
  // A GLB file is built around its buffer: the buffer first, in the string
  // that becomes the file, with room for the JSON text (some hundred bytes
  // a view or accessor) put before it at the end.
  const bool glb = binUri.empty();
  BufferBuilder buffer(gltf, glb ? file : bin);
  // Room for every view at once (each padded to four bytes), so the buffer
  // is not moved as it grows.
  const size_t bufferRoom = vertices * 32 + split.indices.size() * 4 + frames * vertices * 24 + frames * 16 +
                            options.skinPng.size() + 64 * (model.frames.size() + 4);
  buffer.bytes().reserve(bufferRoom + (glb ? 64 + 1024 * (2 * frames + 64) : 0));
  unsigned char* at = nullptr;

  tinygltf::Primitive primitive;
  primitive.mode = TINYGLTF_MODE_TRIANGLES;
  primitive.material = 0;

  std::vector<float> base(vertices * 3), values(vertices * 3);
  framePositions(model.frames[0], split, base.data());
  int view = buffer.addView(vertices * 12, kArrayBuffer, at);
  putFloats(at, base.data(), base.size());
  primitive.attributes["POSITION"] = buffer.addAccessor(view, 0, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3,
                                                        vertices);
  buffer.setBounds(primitive.attributes["POSITION"], base.data(), vertices);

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
  // one view and normals in another. Frame 0's are zero exactly.
  const size_t targetBytes = vertices * 12;
  unsigned char* positionsAt = nullptr;
  unsigned char* normalsAt = nullptr;
  const int positionView = buffer.addView(targetBytes * frames, kArrayBuffer, positionsAt);
  const size_t positionStart = size_t(positionsAt - buffer.at(0));
  const int normalView = buffer.addView(targetBytes * frames, kArrayBuffer, normalsAt);
  const size_t normalStart = size_t(normalsAt - buffer.at(0));
  // A view that several accessors read must say its stride.
  gltf.bufferViews[size_t(positionView)].byteStride = 12;
  gltf.bufferViews[size_t(normalView)].byteStride = 12;
  tinygltf::Value::Array targetNames;
  for (size_t f = 0; f < frames; ++f) {
    framePositions(model.frames[f], split, values.data());
    for (size_t i = 0; i < values.size(); ++i) {
      values[i] -= base[i];
      if (!std::isfinite(values[i])) {
        return failure(kCorruptFile, "frame " + std::to_string(f) + " (" + exportFrameName(model, f) +
                                         ") lies too far from frame 0 for a 32-bit float difference");
      }
    }
    putFloats(buffer.at(positionStart) + f * targetBytes, values.data(), values.size());
    const int position = buffer.addAccessor(positionView, f * targetBytes, TINYGLTF_COMPONENT_TYPE_FLOAT,
                                            TINYGLTF_TYPE_VEC3, vertices);
    buffer.setBounds(position, values.data(), vertices);
    frameNormals(model.frames[f], split, values.data());
    for (size_t i = 0; i < values.size(); ++i) values[i] -= baseNormals[i];
    putFloats(buffer.at(normalStart) + f * targetBytes, values.data(), values.size());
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
  mesh.extras = tinygltf::Value(std::move(extras));
  gltf.meshes.push_back(std::move(mesh));

  addMaterial(gltf, buffer, options.skinPng);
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
    const nlohmann::json entry = {{"byteLength", file.size()}};
    if (Result replaced = replaceBuffers(json, entry.dump()); !replaced) return replaced;
    frameGlb(json, file);
    return success();
  }
  // A .gltf file names its buffer's file, and is written with indents.
  nlohmann::json parsed = nlohmann::json::parse(json, nullptr, false);
  if (parsed.is_discarded() || !parsed.contains("buffers")) return failure(kWriteFailed, "glTF not made");
  parsed["buffers"][0] = {{"byteLength", bin.size()}, {"uri", binUri}};
  file = parsed.dump(1);
  file += '\n';
  return success();
}

}  // namespace

Result makeGltf(const Model& model, const GltfExport& options, const std::string& binUri, std::string& file,
                std::string& bin) {
  file.clear();
  bin.clear();
  const Result made = buildGltf(model, options, binUri, file, bin);
  if (!made) {
    // Nothing of a file that cannot be made.
    std::string().swap(file);
    std::string().swap(bin);
  }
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
  std::string file, bin;
  if (Result made = makeGltf(model, options, binUri, file, bin); !made) return made;
  if (separate) {
    const Result written = writeFileAtomically(binPath, bin);
    if (!written) return failure(written.status, "cannot write " + binPath + ": " + written.message());
  }
  const Result written = writeFileAtomically(path, file);
  if (!written) return failure(written.status, "cannot write " + path + ": " + written.message());
  return success();
}
