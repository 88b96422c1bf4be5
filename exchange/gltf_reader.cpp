// glTF in: tinygltf parses the file; what it leaves unchecked (every
// index, every byte range, every value) is checked here before use, and
// the scene is evaluated pose by pose by glTF's rules.
#include "exchange/gltf_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <memory>

#include "exchange/gltf_library.h"
#include "exchange/image_size.h"
#include "exchange/input_bytes.h"
#include "platform/files.h"
#include "platform/text.h"


namespace {

// More elements in an accessor, or bytes of poses, than any model an MD2
// holds: refused before they are read.
// An MD2 file holds at most 32768 vertices and engines load far fewer: a
// scene of a million vertices, values read in all of 64 million (512 MiB),
// and poses of 512 MiB are more than any model an MD2 file holds needs.
constexpr size_t kMaxAccessorElements = size_t{1} << 22;
constexpr size_t kMaxSceneVertices = size_t{1} << 20;
constexpr size_t kMaxValuesRead = size_t{1} << 26;
constexpr size_t kMaxPoseBytes = size_t{512} << 20;

// A failure found deep inside the reading, carried out as one line.
struct Fault {
  std::string what;
};

[[noreturn]] void fail(std::string what) { throw Fault{std::move(what)}; }

// ---- files ----

struct FileAccess {
  bool allowed = false;
};

bool fileExistsCallback(const std::string& name, void* user) {
  return static_cast<FileAccess*>(user)->allowed && fileExists(name);
}
std::string expandCallback(const std::string& path, void*) { return path; }
bool readWholeCallback(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user) {
  if (!static_cast<FileAccess*>(user)->allowed) {
    if (err) *err += "File not found : " + path + "\n";
    return false;
  }
  const Result read = readInputBytes(path, *out);
  if (!read && err) *err += path + ": " + read.message() + "\n";
  return read.ok();
}
bool writeWholeCallback(std::string*, const std::string&, const std::vector<unsigned char>&, void*) { return false; }

// What the image callback works with: the model being read, and whether
// the bytes of images the file holds itself are kept.
struct ImageReading {
  const tinygltf::Model* model = nullptr;
  bool keepHeld = false;
};

// An image's size from its header, without decoding it; with `keepHeld`,
// the bytes of an image the file holds (a buffer view or a data URI, not a
// file of its own) kept in `image->image`. tinygltf hands over an image's
// buffer view without checking that the view lies inside its buffer, so
// that is checked here before a byte of it is read.
bool imageSizeCallback(tinygltf::Image* image, const int index, std::string* err, std::string* warn, int, int,
                       const unsigned char* bytes, int size, void* reading) {
  const ImageReading& how = *static_cast<const ImageReading*>(reading);
  if (image->bufferView >= 0) {
    const tinygltf::Model& gltf = *how.model;
    const tinygltf::BufferView& view = gltf.bufferViews[static_cast<size_t>(image->bufferView)];
    const std::vector<unsigned char>& data = gltf.buffers[static_cast<size_t>(view.buffer)].data;
    if (view.byteOffset > data.size() || view.byteLength > data.size() - view.byteOffset) {
      if (err) {
        *err += "image " + std::to_string(index) + "'s buffer view " + std::to_string(image->bufferView) +
                " lies outside its buffer\n";
      }
      return false;
    }
  }
  if (how.keepHeld && image->uri.empty() && size > 0) image->image.assign(bytes, bytes + size);
  int width = 0, height = 0;
  if (size > 0 && imageSize(bytes, static_cast<size_t>(size), width, height)) {
    image->width = width;
    image->height = height;
  } else if (warn) {
    *warn += "image \"" + image->name + "\" is of a kind whose size cannot be read\n";
  }
  return true;
}

// ---- arithmetic ----

using Mat4 = std::array<double, 16>;  // column-major, as glTF stores matrices

Mat4 identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

Mat4 multiply(const Mat4& a, const Mat4& b) {
  Mat4 out{};
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += a[k * 4 + r] * b[c * 4 + k];
      out[c * 4 + r] = sum;
    }
  }
  return out;
}

struct Trs {
  double t[3] = {0, 0, 0};
  double r[4] = {0, 0, 0, 1};  // x, y, z, w
  double s[3] = {1, 1, 1};
};

Mat4 trsMatrix(const Trs& p) {
  const double x = p.r[0], y = p.r[1], z = p.r[2], w = p.r[3];
  Mat4 m = identity();
  m[0] = (1 - 2 * (y * y + z * z)) * p.s[0];
  m[1] = (2 * (x * y + z * w)) * p.s[0];
  m[2] = (2 * (x * z - y * w)) * p.s[0];
  m[4] = (2 * (x * y - z * w)) * p.s[1];
  m[5] = (1 - 2 * (x * x + z * z)) * p.s[1];
  m[6] = (2 * (y * z + x * w)) * p.s[1];
  m[8] = (2 * (x * z + y * w)) * p.s[2];
  m[9] = (2 * (y * z - x * w)) * p.s[2];
  m[10] = (1 - 2 * (x * x + y * y)) * p.s[2];
  m[12] = p.t[0], m[13] = p.t[1], m[14] = p.t[2];
  return m;
}

// The matrix normals go through: the cofactors of the upper 3 x 3 (the
// inverse transposed, up to a positive factor where the determinant is
// positive; its sign follows the determinant, as a mirror turns faces).
std::array<double, 9> normalMatrix(const Mat4& m) {
  const auto a = [&](int r, int c) { return m[c * 4 + r]; };
  std::array<double, 9> n{};  // row-major
  n[0] = a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1);
  n[1] = a(1, 2) * a(2, 0) - a(1, 0) * a(2, 2);
  n[2] = a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0);
  n[3] = a(0, 2) * a(2, 1) - a(0, 1) * a(2, 2);
  n[4] = a(0, 0) * a(2, 2) - a(0, 2) * a(2, 0);
  n[5] = a(0, 1) * a(2, 0) - a(0, 0) * a(2, 1);
  n[6] = a(0, 1) * a(1, 2) - a(0, 2) * a(1, 1);
  n[7] = a(0, 2) * a(1, 0) - a(0, 0) * a(1, 2);
  n[8] = a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0);
  return n;
}

void slerp(const double* a, const double* b0, double u, double* out) {
  double b[4] = {b0[0], b0[1], b0[2], b0[3]};
  double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
  if (dot < 0) {
    dot = -dot;
    for (double& v : b) v = -v;
  }
  double wa = 1 - u, wb = u;
  if (dot < 0.9995) {
    const double angle = std::acos(std::min(1.0, dot));
    const double sine = std::sin(angle);
    wa = std::sin((1 - u) * angle) / sine;
    wb = std::sin(u * angle) / sine;
  }
  double length = 0;
  for (int k = 0; k < 4; ++k) {
    out[k] = wa * a[k] + wb * b[k];
    length += out[k] * out[k];
  }
  length = std::sqrt(length);
  if (length > 0) {
    for (int k = 0; k < 4; ++k) out[k] /= length;
  }
}

// ---- accessors ----

std::string accessorName(int index) { return "accessor " + std::to_string(index); }

size_t componentBytes(int componentType) {
  switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return 1;
    case TINYGLTF_COMPONENT_TYPE_SHORT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: return 2;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
    case TINYGLTF_COMPONENT_TYPE_FLOAT: return 4;
    default: return 0;
  }
}

size_t typeComponents(int type) {
  switch (type) {
    case TINYGLTF_TYPE_SCALAR: return 1;
    case TINYGLTF_TYPE_VEC2: return 2;
    case TINYGLTF_TYPE_VEC3: return 3;
    case TINYGLTF_TYPE_VEC4: return 4;
    case TINYGLTF_TYPE_MAT2: return 4;
    case TINYGLTF_TYPE_MAT3: return 9;
    case TINYGLTF_TYPE_MAT4: return 16;
    default: return 0;
  }
}

double componentValue(const unsigned char* p, int componentType, bool normalized) {
  switch (componentType) {
    case TINYGLTF_COMPONENT_TYPE_BYTE: {
      const double v = static_cast<int8_t>(p[0]);
      return normalized ? std::max(v / 127.0, -1.0) : v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return normalized ? p[0] / 255.0 : p[0];
    case TINYGLTF_COMPONENT_TYPE_SHORT: {
      int16_t v;
      std::memcpy(&v, p, 2);
      return normalized ? std::max(v / 32767.0, -1.0) : v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
      uint16_t v;
      std::memcpy(&v, p, 2);
      return normalized ? v / 65535.0 : v;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
      uint32_t v;
      std::memcpy(&v, p, 4);
      return normalized ? v / 4294967295.0 : v;
    }
    default: {
      float v;
      std::memcpy(&v, p, 4);
      return v;
    }
  }
}

// The bytes of buffer view `viewIndex`, checked to lie inside its buffer.
const unsigned char* viewBytes(const tinygltf::Model& gltf, int viewIndex, const std::string& user, size_t& length,
                               size_t& stride) {
  if (viewIndex < 0 || static_cast<size_t>(viewIndex) >= gltf.bufferViews.size()) {
    fail(user + " names buffer view " + std::to_string(viewIndex) + ", which the file does not have");
  }
  const tinygltf::BufferView& view = gltf.bufferViews[static_cast<size_t>(viewIndex)];
  if (view.buffer < 0 || static_cast<size_t>(view.buffer) >= gltf.buffers.size()) {
    fail("buffer view " + std::to_string(viewIndex) + " names buffer " + std::to_string(view.buffer) +
         ", which the file does not have");
  }
  const tinygltf::Buffer& buffer = gltf.buffers[static_cast<size_t>(view.buffer)];
  if (view.byteOffset > buffer.data.size() || view.byteLength > buffer.data.size() - view.byteOffset) {
    fail("buffer view " + std::to_string(viewIndex) + " (bytes " + std::to_string(view.byteOffset) + " to " +
         std::to_string(view.byteOffset + view.byteLength) + ") runs past the end of buffer " +
         std::to_string(view.buffer) + " (" + std::to_string(buffer.data.size()) + " bytes)" +
         (buffer.data.empty() && !buffer.uri.empty() ? ": its file \"" + buffer.uri + "\" was not read" : ""));
  }
  length = view.byteLength;
  stride = view.byteStride;
  return buffer.data.data() + view.byteOffset;
}

// Reads `count` elements of `components` values at `bytes` (stride 0:
// packed), checked to lie within `length` bytes.
void readElements(const unsigned char* bytes, size_t length, size_t stride, size_t offset, size_t count,
                  size_t components, int componentType, bool normalized, const std::string& what,
                  std::vector<double>& out, size_t firstElement = 0) {
  const size_t size = componentBytes(componentType) * components;
  if (stride == 0) stride = size;
  if (count == 0) return;
  if (stride < size || offset > length || (count - 1) > (length - offset) / stride ||
      size > length - offset - (count - 1) * stride) {
    fail(what + " (" + countText(count, "element", "elements") + " of " + countText(size, "byte", "bytes") +
         " from byte " + std::to_string(offset) + ") runs past the end of its buffer view (" +
         countText(length, "byte", "bytes") + ")");
  }
  const size_t componentSize = componentBytes(componentType);
  if (componentType == TINYGLTF_COMPONENT_TYPE_FLOAT) {
    // The most common case, without the choice of type per value: floats
    // are read as they are, normalized or not.
    for (size_t e = 0; e < count; ++e) {
      const unsigned char* p = bytes + offset + e * stride;
      double* to = out.data() + (firstElement + e) * components;
      for (size_t c = 0; c < components; ++c) {
        float v;
        std::memcpy(&v, p + 4 * c, 4);
        to[c] = v;
      }
    }
    return;
  }
  for (size_t e = 0; e < count; ++e) {
    const unsigned char* p = bytes + offset + e * stride;
    for (size_t c = 0; c < components; ++c) {
      out[(firstElement + e) * components + c] = componentValue(p + c * componentSize, componentType, normalized);
    }
  }
}

struct AccessorData {
  size_t count = 0;
  size_t components = 0;
  std::vector<double> values;  // count * components, unless `sparse`
  // Where read in the sparse form: every value 0 but those listed, by
  // place (element * components + component), in order of place.
  bool sparse = false;
  std::vector<std::pair<size_t, double>> listed;
  double at(size_t e, size_t c) const { return values[e * components + c]; }
  size_t size() const { return count * components; }
};

// Values read from accessors so far in this reading (kMaxValuesRead).
thread_local size_t valuesRead = 0;

// The accessor `index`, checked to exist, to be of one of `types` and of
// a known component type (a float with `requireFloat`) and to hold no more
// elements than are read; its values are counted against kMaxValuesRead.
// `data` receives its count and components.
const tinygltf::Accessor& checkedAccessor(const tinygltf::Model& gltf, int index, const std::string& user,
                                          std::initializer_list<int> types, bool requireFloat, AccessorData& data) {
  if (index < 0 || static_cast<size_t>(index) >= gltf.accessors.size()) {
    fail(user + " names accessor " + std::to_string(index) + ", which the file does not have");
  }
  const tinygltf::Accessor& accessor = gltf.accessors[static_cast<size_t>(index)];
  const std::string name = accessorName(index);
  if (std::find(types.begin(), types.end(), accessor.type) == types.end()) {
    fail(name + " (" + user + ") is of the wrong type");
  }
  if (componentBytes(accessor.componentType) == 0 ||
      (requireFloat && accessor.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT)) {
    fail(name + " (" + user + ") has the wrong component type " + std::to_string(accessor.componentType));
  }
  data.count = accessor.count;
  data.components = typeComponents(accessor.type);
  if (data.count > kMaxAccessorElements) {
    fail(name + " (" + user + ") holds " + std::to_string(data.count) + " elements, more than the " +
         std::to_string(kMaxAccessorElements) + " read");
  }
  valuesRead += data.count * data.components;
  if (valuesRead > kMaxValuesRead) {
    fail(name + " (" + user + "): more than the " + std::to_string(kMaxValuesRead) + " values read from a file");
  }
  return accessor;
}

// The values of accessor `index`, checked as checkedAccessor checks it.
// With `keepSparse`, a sparse accessor without a buffer view (zeros but
// for its sparse values, as the weights of a model with a morph target
// per frame are kept) is read in the sparse form: what it holds grows with
// its sparse values, not with its elements.
AccessorData readAccessor(const tinygltf::Model& gltf, int index, const std::string& user,
                          std::initializer_list<int> types, bool requireFloat = false, bool keepSparse = false) {
  AccessorData data;
  const tinygltf::Accessor& accessor = checkedAccessor(gltf, index, user, types, requireFloat, data);
  const std::string name = accessorName(index);
  data.sparse = keepSparse && accessor.sparse.isSparse && accessor.bufferView < 0;
  if (!data.sparse) data.values.assign(data.count * data.components, 0.0);
  if (accessor.bufferView >= 0) {
    size_t length = 0, stride = 0;
    const unsigned char* bytes = viewBytes(gltf, accessor.bufferView, name, length, stride);
    readElements(bytes, length, stride, accessor.byteOffset, data.count, data.components, accessor.componentType,
                 accessor.normalized, name, data.values);
  }
  if (accessor.sparse.isSparse) {
    const auto& sparse = accessor.sparse;
    if (sparse.count < 0 || static_cast<size_t>(sparse.count) > data.count) {
      fail(name + " has " + countText(sparse.count, "sparse value", "sparse values") + " for " +
           countText(data.count, "element", "elements"));
    }
    const size_t n = static_cast<size_t>(sparse.count);
    std::vector<double> indices(n), values(n * data.components);
    size_t length = 0, stride = 0;
    const unsigned char* bytes = viewBytes(gltf, sparse.indices.bufferView, name + "'s sparse indices", length, stride);
    const int indexType = sparse.indices.componentType;
    if (indexType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE && indexType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
        indexType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT) {
      fail(name + "'s sparse indices have the wrong component type");
    }
    readElements(bytes, length, 0, sparse.indices.byteOffset, n, 1, indexType, false, name + "'s sparse indices",
                 indices);
    bytes = viewBytes(gltf, sparse.values.bufferView, name + "'s sparse values", length, stride);
    readElements(bytes, length, 0, sparse.values.byteOffset, n, data.components, accessor.componentType,
                 accessor.normalized, name + "'s sparse values", values);
    std::vector<std::pair<size_t, size_t>> placed;  // element, sparse value: the sparse form
    for (size_t i = 0; i < n; ++i) {
      if (indices[i] >= static_cast<double>(data.count)) {
        fail(name + "'s sparse index " + std::to_string(static_cast<uint64_t>(indices[i])) + " is out of range (" +
             countText(data.count, "element", "elements") + ")");
      }
      if (data.sparse) {
        placed.emplace_back(static_cast<size_t>(indices[i]), i);
        continue;
      }
      std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(i * data.components), data.components,
                  data.values.begin() + static_cast<std::ptrdiff_t>(indices[i]) * static_cast<std::ptrdiff_t>(data.components));
    }
    // Of the values given for one element the last stands, as above.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const std::pair<size_t, size_t>& a, const std::pair<size_t, size_t>& b) { return a.first < b.first; });
    for (size_t j = 0; j < placed.size(); ++j) {
      if (j + 1 < placed.size() && placed[j + 1].first == placed[j].first) continue;
      for (size_t c = 0; c < data.components; ++c) {
        data.listed.emplace_back(placed[j].first * data.components + c, values[placed[j].second * data.components + c]);
      }
    }
  }
  for (double v : data.values) {
    if (!std::isfinite(v)) fail(name + " (" + user + ") holds a value that is not finite");
  }
  for (const auto& [place, v] : data.listed) {
    if (!std::isfinite(v)) fail(name + " (" + user + ") holds a value that is not finite");
  }
  return data;
}

// Floats of an accessor: its own copy, or those of the buffer itself
// (which then outlives them).
struct FloatValues {
  std::vector<float> own;
  const float* borrowed = nullptr;
  size_t size = 0;
  const float* data() const { return borrowed ? borrowed : own.data(); }
  bool empty() const { return size == 0; }
};

// The values of an accessor of floats as floats, read as readAccessor
// reads them and checked alike; other accessors through readAccessor.
// With `borrow`, tightly packed floats on a four-byte boundary of the
// buffer are not copied: the values are those in the buffer.
FloatValues readFloatValues(const tinygltf::Model& gltf, int index, const std::string& user,
                            std::initializer_list<int> types, size_t& count, bool borrow) {
  FloatValues out;
  const tinygltf::Accessor* accessor =
      index >= 0 && static_cast<size_t>(index) < gltf.accessors.size() ? &gltf.accessors[static_cast<size_t>(index)] : nullptr;
  if (!accessor || accessor->componentType != TINYGLTF_COMPONENT_TYPE_FLOAT || accessor->sparse.isSparse ||
      accessor->bufferView < 0) {
    const AccessorData data = readAccessor(gltf, index, user, types);
    count = data.count;
    out.own.assign(data.values.begin(), data.values.end());
    out.size = out.own.size();
    return out;
  }
  AccessorData shape;
  checkedAccessor(gltf, index, user, types, false, shape);
  count = shape.count;
  const std::string name = accessorName(index);
  size_t length = 0, stride = 0;
  const unsigned char* bytes = viewBytes(gltf, accessor->bufferView, name, length, stride);
  const size_t size = 4 * shape.components;
  if (stride == 0) stride = size;
  out.size = shape.count * shape.components;
  if (shape.count == 0) return out;
  const size_t offset = accessor->byteOffset;
  if (stride < size || offset > length || (shape.count - 1) > (length - offset) / stride ||
      size > length - offset - (shape.count - 1) * stride) {
    fail(name + " (" + countText(shape.count, "element", "elements") + " of " + countText(size, "byte", "bytes") +
         " from byte " + std::to_string(offset) + ") runs past the end of its buffer view (" +
         countText(length, "byte", "bytes") + ")");
  }
  const unsigned char* first = bytes + offset;
  if (borrow && stride == size && reinterpret_cast<uintptr_t>(first) % alignof(float) == 0) {
    out.borrowed = reinterpret_cast<const float*>(first);
  } else {
    out.own.resize(out.size);
    if (stride == size) {
      std::memcpy(out.own.data(), first, out.size * sizeof(float));
    } else {
      for (size_t e = 0; e < shape.count; ++e) std::memcpy(&out.own[e * shape.components], first + e * stride, size);
    }
  }
  // A float is not finite where its exponent bits are all set.
  const float* values = out.data();
  uint32_t infinite = 0;
  for (size_t i = 0; i < out.size; ++i) {
    uint32_t bits;
    std::memcpy(&bits, values + i, sizeof bits);
    infinite |= static_cast<uint32_t>((bits & 0x7F800000u) == 0x7F800000u);
  }
  if (infinite) fail(name + " (" + user + ") holds a value that is not finite");
  return out;
}

// ---- the scene ----

struct Primitive {
  size_t firstVertex = 0;   // in the merged mesh
  size_t vertexCount = 0;
  std::vector<double> positions, normals;          // 3 per vertex
  // Per target, 3 per vertex (normals may be empty); the floats of the
  // file's buffer where they lie there as they are used, which the buffer
  // then outlives.
  std::vector<FloatValues> targetPositions, targetNormals;
  std::vector<uint32_t> joints;                    // 4 per vertex per set
  std::vector<double> weights;                     // as joints
  size_t jointSets = 0;
};

struct Instance {
  int node = -1;
  int mesh = -1;
  int skin = -1;
  std::vector<Primitive> primitives;
};

struct Channel {
  int node = -1;
  enum Path { kTranslation, kRotation, kScale, kWeights } path = kTranslation;
  enum Interpolation { kStep, kLinear, kCubic } interpolation = kLinear;
  std::vector<double> times;
  AccessorData values;
  size_t width = 0;  // values per key (without the tangents)
};

struct Animation {
  std::string name;
  std::vector<Channel> channels;
  double first = 0, last = 0;
};

class SceneReader {
 public:
  SceneReader(tinygltf::Model& gltf, const GltfImportOptions& options, std::vector<std::string>& warnings)
      : gltf_(gltf), options_(options), warnings_(warnings) {}

  void read(SourceMesh& mesh, SkinChoice& skin);

 private:
  void readNodes();
  void readInstances(SourceMesh& mesh);
  void readPrimitive(Instance& instance, const tinygltf::Primitive& source, size_t primitiveIndex, SourceMesh& mesh);
  void readSkin(SkinChoice& skin);
  // The extras of the scene's one mesh, where the scene shows one mesh
  // once and its extras are an object; null otherwise.
  const tinygltf::Value* meshExtras() const;
  void readAnimations();
  // What the making of one pose works in, reused from pose to pose by
  // the thread that makes them.
  struct PoseWork {
    std::vector<Trs> local;
    std::vector<std::vector<double>> weights;
    std::vector<char> animated;
    std::vector<Mat4> world;
    std::vector<Mat4> joints;
    std::vector<size_t> moving;
    std::vector<double> morphedPositions, morphedNormals;
  };
  // The pose at `time` into `out`; throws a Fault where it cannot be made.
  // Reads only what the reading of the file set up, so that poses can be
  // made on several threads at once, each with its own `work`.
  void pose(double time, const Animation* animation, SourceMesh::Pose& out, PoseWork& work) const;
  const double* morphed(const std::vector<double>& base, const std::vector<FloatValues>& targets,
                        size_t targetCount, const std::vector<double>& weights, bool normals,
                        const std::vector<size_t>& moving, std::vector<double>& sum) const;
  void placePrimitive(const Instance& instance, const Primitive& primitive, const std::vector<double>& weights,
                      double time, SourceMesh::Pose& out, PoseWork& work) const;
  // The name of the one morph target the pose just made in `work` shows
  // alone (the rest at weight 0), where the mesh names its targets; ""
  // otherwise.
  std::string targetAlone(const PoseWork& work) const;
  std::string frameName(const Animation& animation, size_t index, size_t count) const;

  tinygltf::Model& gltf_;  // its buffers outlive the poses: morph targets are read in place
  const GltfImportOptions& options_;
  std::vector<std::string>& warnings_;

  std::vector<int> order_;       // every node, parents before children
  std::vector<int> sceneNodes_;  // the nodes of the scene, in its tree's order
  std::vector<int> parent_;   // -1 for a root
  std::vector<Trs> rest_;
  std::vector<Mat4> fixed_;   // nodes given by a matrix
  std::vector<char> hasMatrix_;
  std::vector<std::vector<double>> restWeights_;  // per node with a mesh
  std::vector<Instance> instances_;
  std::vector<std::vector<Mat4>> inverseBind_;   // per skin
  std::vector<Animation> animations_;
  int textureMaterialImage_ = -1;
  int targetNamesMesh_ = -1;
  bool hasNormals_ = true;
  bool differentImagesWarned_ = false;
  uint32_t vertexCount_ = 0;

};

void checkFinite(const std::vector<double>& values, const std::string& what) {
  for (double v : values) {
    if (!std::isfinite(v)) fail(what + " holds a value that is not finite");
  }
}

void SceneReader::readNodes() {
  const size_t n = gltf_.nodes.size();
  parent_.assign(n, -1);
  rest_.assign(n, Trs{});
  fixed_.assign(n, identity());
  hasMatrix_.assign(n, 0);
  restWeights_.assign(n, {});
  for (size_t i = 0; i < n; ++i) {
    const tinygltf::Node& node = gltf_.nodes[i];
    const std::string name = "node " + std::to_string(i);
    for (int child : node.children) {
      if (child < 0 || static_cast<size_t>(child) >= n) fail(name + " names child " + std::to_string(child) + ", which the file does not have");
      if (parent_[static_cast<size_t>(child)] != -1 || static_cast<size_t>(child) == i) {
        fail("node " + std::to_string(child) + " is the child of more than one node, or of itself");
      }
      parent_[static_cast<size_t>(child)] = static_cast<int>(i);
    }
    checkFinite(node.translation, name + "'s translation");
    checkFinite(node.rotation, name + "'s rotation");
    checkFinite(node.scale, name + "'s scale");
    checkFinite(node.matrix, name + "'s matrix");
    checkFinite(node.weights, name + "'s weights");
    Trs& trs = rest_[i];
    if (node.matrix.size() == 16) {
      hasMatrix_[i] = 1;
      std::copy(node.matrix.begin(), node.matrix.end(), fixed_[i].begin());
    } else if (!node.matrix.empty()) {
      fail(name + "'s matrix has " + countText(node.matrix.size(), "number", "numbers") + ", not 16");
    }
    if (node.translation.size() == 3) std::copy(node.translation.begin(), node.translation.end(), trs.t);
    if (node.rotation.size() == 4) std::copy(node.rotation.begin(), node.rotation.end(), trs.r);
    if (node.scale.size() == 3) std::copy(node.scale.begin(), node.scale.end(), trs.s);
  }
  // Transforms for every node, parents first: a node in a cycle is
  // reached from no node without a parent.
  for (size_t i = 0; i < n; ++i) {
    if (parent_[i] != -1) continue;
    std::vector<int> stack{static_cast<int>(i)};
    while (!stack.empty()) {
      const int node = stack.back();
      stack.pop_back();
      order_.push_back(node);
      const std::vector<int>& children = gltf_.nodes[static_cast<size_t>(node)].children;
      stack.insert(stack.end(), children.rbegin(), children.rend());
    }
  }
  if (order_.size() < n) {
    std::vector<char> reached(n, 0);
    for (int node : order_) reached[static_cast<size_t>(node)] = 1;
    const size_t first = static_cast<size_t>(std::find(reached.begin(), reached.end(), 0) - reached.begin());
    fail("node " + std::to_string(first) + " is its own ancestor");
  }
  // The scene's nodes, in the order its tree lists them.
  std::vector<int> roots;
  if (!gltf_.scenes.empty()) {
    const int sceneIndex = gltf_.defaultScene >= 0 ? gltf_.defaultScene : 0;
    if (static_cast<size_t>(sceneIndex) >= gltf_.scenes.size()) {
      fail("the default scene " + std::to_string(sceneIndex) + " is not in the file");
    }
    for (int root : gltf_.scenes[static_cast<size_t>(sceneIndex)].nodes) {
      if (root < 0 || static_cast<size_t>(root) >= n) {
        fail("the scene names node " + std::to_string(root) + ", which the file does not have");
      }
      roots.push_back(root);
    }
  } else {
    for (size_t i = 0; i < n; ++i) {
      if (parent_[i] == -1) roots.push_back(static_cast<int>(i));
    }
  }
  std::vector<char> seen(n, 0);
  std::vector<int> stack(roots.rbegin(), roots.rend());
  while (!stack.empty()) {
    const int node = stack.back();
    stack.pop_back();
    if (seen[static_cast<size_t>(node)]) fail("node " + std::to_string(node) + " is reached twice from the scene");
    seen[static_cast<size_t>(node)] = 1;
    sceneNodes_.push_back(node);
    const std::vector<int>& children = gltf_.nodes[static_cast<size_t>(node)].children;
    stack.insert(stack.end(), children.rbegin(), children.rend());
  }
}

void SceneReader::readInstances(SourceMesh& mesh) {
  bool wanted = false;
  for (int node : sceneNodes_) {
    const tinygltf::Node& source = gltf_.nodes[static_cast<size_t>(node)];
    if (source.mesh < 0) continue;
    if (static_cast<size_t>(source.mesh) >= gltf_.meshes.size()) {
      fail("node " + std::to_string(node) + " names mesh " + std::to_string(source.mesh) + ", which the file does not have");
    }
    const tinygltf::Mesh& m = gltf_.meshes[static_cast<size_t>(source.mesh)];
    if (!options_.meshName.empty()) {
      if (wanted || (m.name != options_.meshName && source.name != options_.meshName)) continue;
      wanted = true;
    }
    Instance instance;
    instance.node = node;
    instance.mesh = source.mesh;
    if (source.skin >= 0) {
      if (static_cast<size_t>(source.skin) >= gltf_.skins.size()) {
        fail("node " + std::to_string(node) + " names skin " + std::to_string(source.skin) + ", which the file does not have");
      }
      instance.skin = source.skin;
    }
    for (size_t p = 0; p < m.primitives.size(); ++p) readPrimitive(instance, m.primitives[p], p, mesh);
    // Morph weights at rest: the node's, else the mesh's, else zero.
    size_t targets = 0;
    for (const Primitive& primitive : instance.primitives) targets = std::max(targets, primitive.targetPositions.size());
    std::vector<double> weights = !source.weights.empty() ? source.weights : m.weights;
    checkFinite(m.weights, "mesh " + std::to_string(source.mesh) + "'s weights");
    weights.resize(targets, 0.0);
    restWeights_[static_cast<size_t>(node)] = weights;
    if (targetNamesMesh_ < 0 && targets > 0) targetNamesMesh_ = source.mesh;
    instances_.push_back(std::move(instance));
  }
  if (!options_.meshName.empty() && !wanted) {
    std::string names;
    for (const tinygltf::Mesh& m : gltf_.meshes) names += (names.empty() ? "" : ", ") + ("\"" + m.name + "\"");
    fail("no mesh named \"" + options_.meshName + "\" in the scene" + (names.empty() ? "" : " (meshes: " + names + ")"));
  }
}

void SceneReader::readPrimitive(Instance& instance, const tinygltf::Primitive& source, size_t primitiveIndex,
                                SourceMesh& mesh) {
  const std::string name = "mesh " + std::to_string(instance.mesh) + " primitive " + std::to_string(primitiveIndex);
  const int mode = source.mode < 0 ? TINYGLTF_MODE_TRIANGLES : source.mode;
  if (mode != TINYGLTF_MODE_TRIANGLES && mode != TINYGLTF_MODE_TRIANGLE_STRIP && mode != TINYGLTF_MODE_TRIANGLE_FAN) {
    if (mode >= TINYGLTF_MODE_POINTS && mode <= TINYGLTF_MODE_LINE_STRIP) {
      warnings_.push_back(name + " draws points or lines, which an MD2 model cannot hold: left out");
      return;
    }
    fail(name + " has the unknown mode " + std::to_string(mode));
  }
  const auto attribute = [&](const char* key) {
    const auto it = source.attributes.find(key);
    return it == source.attributes.end() ? -1 : it->second;
  };
  const int positionIndex = attribute("POSITION");
  if (positionIndex < 0) fail(name + " has no POSITION");
  if (source.extensions.count("KHR_draco_mesh_compression")) fail(name + " is Draco-compressed, which is not read");

  Primitive primitive;
  const AccessorData positions = readAccessor(gltf_, positionIndex, name + " POSITION", {TINYGLTF_TYPE_VEC3});
  primitive.vertexCount = positions.count;
  primitive.firstVertex = mesh.vertexCount;
  if (uint64_t{mesh.vertexCount} + positions.count > kMaxSceneVertices) {
    fail("more than " + std::to_string(kMaxSceneVertices) + " vertices in the scene");
  }
  primitive.positions = positions.values;
  const size_t n = positions.count;
  const auto checkCount = [&](const AccessorData& data, const std::string& what) {
    if (data.count != n) {
      fail(name + " " + what + " has " + countText(data.count, "element", "elements") + " for " +
           countText(n, "vertex", "vertices"));
    }
  };
  const int normalIndex = attribute("NORMAL");
  if (normalIndex >= 0) {
    const AccessorData normals = readAccessor(gltf_, normalIndex, name + " NORMAL", {TINYGLTF_TYPE_VEC3});
    checkCount(normals, "NORMAL");
    primitive.normals = normals.values;
  } else {
    hasNormals_ = false;
  }

  // The texture coordinates the material's base colour texture uses.
  int texCoordSet = 0;
  if (source.material >= 0) {
    if (static_cast<size_t>(source.material) >= gltf_.materials.size()) {
      fail(name + " names material " + std::to_string(source.material) + ", which the file does not have");
    }
    const tinygltf::TextureInfo& texture = gltf_.materials[static_cast<size_t>(source.material)].pbrMetallicRoughness.baseColorTexture;
    if (texture.index >= 0) {
      if (static_cast<size_t>(texture.index) >= gltf_.textures.size()) {
        fail("material " + std::to_string(source.material) + " names texture " + std::to_string(texture.index) + ", which the file does not have");
      }
      texCoordSet = std::max(texture.texCoord, 0);
      const int image = gltf_.textures[static_cast<size_t>(texture.index)].source;
      if (image >= 0 && static_cast<size_t>(image) >= gltf_.images.size()) {
        fail("texture " + std::to_string(texture.index) + " names image " + std::to_string(image) + ", which the file does not have");
      }
      if (image >= 0 && textureMaterialImage_ < 0) textureMaterialImage_ = image;
      if (image >= 0 && image != textureMaterialImage_ && !differentImagesWarned_) {
        differentImagesWarned_ = true;
        warnings_.push_back("the materials use several images; the skin is the first one's");
      }
    }
  }
  std::vector<double> texCoords;
  const int texCoordIndex = attribute(("TEXCOORD_" + std::to_string(texCoordSet)).c_str());
  if (texCoordIndex >= 0) {
    const AccessorData data = readAccessor(gltf_, texCoordIndex, name + " TEXCOORD_" + std::to_string(texCoordSet), {TINYGLTF_TYPE_VEC2});
    checkCount(data, "TEXCOORD");
    texCoords = data.values;
  } else {
    texCoords.assign(2 * n, 0.0);
  }

  // Joint sets of four, laid out vertex by vertex: slot 4 * (v * sets +
  // set) + k.
  std::vector<AccessorData> jointSets, weightSets;
  for (size_t set = 0;; ++set) {
    const int jointsIndex = attribute(("JOINTS_" + std::to_string(set)).c_str());
    const int weightsIndex = attribute(("WEIGHTS_" + std::to_string(set)).c_str());
    if (jointsIndex < 0 || weightsIndex < 0) break;
    jointSets.push_back(readAccessor(gltf_, jointsIndex, name + " JOINTS", {TINYGLTF_TYPE_VEC4}));
    weightSets.push_back(readAccessor(gltf_, weightsIndex, name + " WEIGHTS", {TINYGLTF_TYPE_VEC4}));
    checkCount(jointSets.back(), "JOINTS");
    checkCount(weightSets.back(), "WEIGHTS");
  }
  const size_t sets = jointSets.size();
  primitive.jointSets = sets;
  primitive.joints.resize(4 * n * sets);
  primitive.weights.resize(4 * n * sets);
  for (size_t set = 0; set < sets; ++set) {
    for (size_t v = 0; v < n; ++v) {
      for (size_t k = 0; k < 4; ++k) {
        const double weight = weightSets[set].at(v, k);
        if (weight < 0) fail(name + " WEIGHTS holds a negative weight");
        // A joint index is read in any component type; one stored as a
        // signed type can be negative, which names no joint.
        const double joint = jointSets[set].at(v, k);
        if (joint < 0) fail(name + " JOINTS holds a negative joint index");
        primitive.joints[4 * (v * sets + set) + k] = static_cast<uint32_t>(std::min(joint, 4294967295.0));
        primitive.weights[4 * (v * sets + set) + k] = weight;
      }
    }
  }
  if (instance.skin >= 0 && primitive.jointSets > 0) {
    const size_t jointCount = gltf_.skins[static_cast<size_t>(instance.skin)].joints.size();
    for (size_t i = 0; i < primitive.joints.size(); ++i) {
      if (primitive.weights[i] > 0 && primitive.joints[i] >= jointCount) {
        fail(name + " JOINTS names joint " + std::to_string(primitive.joints[i]) + " of a skin of " + std::to_string(jointCount));
      }
    }
  }

  for (size_t t = 0; t < source.targets.size(); ++t) {
    const auto& target = source.targets[t];
    const std::string targetName = name + " target " + std::to_string(t);
    FloatValues dp, dn;
    const auto p = target.find("POSITION");
    if (p != target.end()) {
      AccessorData shape;
      dp = readFloatValues(gltf_, p->second, targetName + " POSITION", {TINYGLTF_TYPE_VEC3}, shape.count, true);
      checkCount(shape, "target POSITION");
    } else {
      dp.own.assign(3 * n, 0.0f);
      dp.size = dp.own.size();
    }
    const auto q = target.find("NORMAL");
    if (q != target.end() && !primitive.normals.empty()) {
      AccessorData shape;
      dn = readFloatValues(gltf_, q->second, targetName + " NORMAL", {TINYGLTF_TYPE_VEC3}, shape.count, true);
      checkCount(shape, "target NORMAL");
    }
    primitive.targetPositions.push_back(std::move(dp));
    primitive.targetNormals.push_back(std::move(dn));
  }

  // Triangles in glTF's winding, counter-clockwise from the front; those
  // with a corner twice draw nothing and are left out.
  std::vector<double> indexValues;
  size_t indexCount = n;
  if (source.indices >= 0) {
    const tinygltf::Accessor* accessor = static_cast<size_t>(source.indices) < gltf_.accessors.size() ? &gltf_.accessors[static_cast<size_t>(source.indices)] : nullptr;
    if (accessor && accessor->componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
        accessor->componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
        accessor->componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT) {
      fail(name + " indices are not unsigned integers");
    }
    const AccessorData data = readAccessor(gltf_, source.indices, name + " indices", {TINYGLTF_TYPE_SCALAR});
    indexValues = data.values;
    indexCount = data.count;
    for (double index : indexValues) {
      if (index >= static_cast<double>(n)) {
        fail(name + ": index " + std::to_string(static_cast<uint64_t>(index)) + " out of range (" + countText(n, "vertex", "vertices") + ")");
      }
    }
  }
  const auto index = [&](size_t i) {
    return static_cast<uint32_t>(source.indices >= 0 ? static_cast<size_t>(indexValues[i]) : i);
  };
  const uint32_t base = mesh.vertexCount;
  const auto add = [&](uint32_t a, uint32_t b, uint32_t c) {
    if (a == b || b == c || a == c) return;
    for (uint32_t k : {a, b, c}) {
      mesh.corners.push_back(base + k);
      mesh.texCoords.push_back(static_cast<float>(texCoords[2 * size_t{k}]));
      mesh.texCoords.push_back(static_cast<float>(texCoords[2 * size_t{k} + 1]));
    }
  };
  if (mode == TINYGLTF_MODE_TRIANGLES) {
    for (size_t i = 0; i + 2 < indexCount; i += 3) add(index(i), index(i + 1), index(i + 2));
  } else if (mode == TINYGLTF_MODE_TRIANGLE_STRIP) {
    for (size_t i = 0; i + 2 < indexCount; ++i) {
      if (i % 2 == 0) add(index(i), index(i + 1), index(i + 2));
      else add(index(i), index(i + 2), index(i + 1));
    }
  } else {
    for (size_t i = 1; i + 1 < indexCount; ++i) add(index(0), index(i), index(i + 1));
  }
  if (mesh.corners.size() / 3 > kMaxTriangles) {
    fail("more than the " + std::to_string(kMaxTriangles) + " triangles an MD2 file holds (" +
         std::to_string(mesh.corners.size() / 3) + " so far)");
  }
  mesh.vertexCount = base + static_cast<uint32_t>(n);
  instance.primitives.push_back(std::move(primitive));
}

const tinygltf::Value* SceneReader::meshExtras() const {
  if (instances_.size() != 1 || instances_.front().mesh < 0) return nullptr;
  const tinygltf::Value& extras = gltf_.meshes[static_cast<size_t>(instances_.front().mesh)].extras;
  return extras.IsObject() ? &extras : nullptr;
}

// The skin names a mesh's extras keep ("skins": up to 16 strings, none
// empty or longer than a skin name field holds); false where it keeps none
// or any of them is not one.
bool keptSkinNames(const tinygltf::Value* extras, std::vector<std::string>& names) {
  if (!extras || !extras->Has("skins")) return false;
  const tinygltf::Value& skins = extras->Get("skins");
  if (!skins.IsArray() || skins.ArrayLen() == 0 || skins.ArrayLen() > size_t(kMaxSkins)) return false;
  names.clear();
  for (size_t s = 0; s < skins.ArrayLen(); ++s) {
    const tinygltf::Value& name = skins.Get(static_cast<int>(s));
    if (!name.IsString() || name.Get<std::string>().empty() || name.Get<std::string>().size() >= size_t(kSkinNameSize)) {
      return false;
    }
    names.push_back(name.Get<std::string>());
  }
  return true;
}

// The skin size a mesh's extras keep ("skinSize": two whole numbers from
// 1 to 65535); false where they keep none.
bool keptSkinSize(const tinygltf::Value* extras, uint16_t& width, uint16_t& height) {
  if (!extras || !extras->Has("skinSize")) return false;
  const tinygltf::Value& size = extras->Get("skinSize");
  if (!size.IsArray() || size.ArrayLen() != 2) return false;
  int side[2];
  for (int a = 0; a < 2; ++a) {
    const tinygltf::Value& value = size.Get(a);
    if (!value.IsInt() || value.Get<int>() < 1 || value.Get<int>() > 65535) return false;
    side[a] = value.Get<int>();
  }
  width = static_cast<uint16_t>(side[0]);
  height = static_cast<uint16_t>(side[1]);
  return true;
}

void SceneReader::readSkin(SkinChoice& skin) {
  skin.width = options_.skinWidth;
  skin.height = options_.skinHeight;
  skin.name = options_.skinName;
  // A model exported from an MD2 keeps its skin names and size in its
  // mesh's extras; a name or size given on the command line comes first,
  // the texture's image gives the size where it has one.
  const tinygltf::Value* extras = meshExtras();
  std::vector<std::string> kept;
  if (skin.name.empty() && keptSkinNames(extras, kept)) {
    skin.name = kept.front();
    skin.moreNames.assign(kept.begin() + 1, kept.end());
  }
  const tinygltf::Image* image = textureMaterialImage_ >= 0 ? &gltf_.images[static_cast<size_t>(textureMaterialImage_)] : nullptr;
  if (image && options_.keepTexture) skin.image.assign(image->image.begin(), image->image.end());
  if (image && skin.name.empty()) {
    std::string name = image->name;
    if (!image->uri.empty() && image->uri.compare(0, 5, "data:") != 0) {
      name = image->uri;
      const size_t slash = name.find_last_of("/\\");
      if (slash != std::string::npos) name.erase(0, slash + 1);
    }
    skin.name = name.empty() ? "skin" : name;
  }
  if (skin.width != 0 && skin.height != 0) return;
  if (!image) {
    if (keptSkinSize(extras, skin.width, skin.height)) return;
    skin.width = skin.height = 256;
    warnings_.push_back("no texture: skin size 256 x 256 (--skin-size W H to choose)");
    return;
  }
  if (image->width <= 0 || image->height <= 0) {
    const std::string which = !image->uri.empty() && image->uri.compare(0, 5, "data:") != 0 ? "\"" + image->uri + "\"" : "image " + std::to_string(textureMaterialImage_);
    fail("the texture's image " + which + " cannot be read for its size (--skin-size W H to give it)");
  }
  if (image->width > 65535 || image->height > 65535) {
    fail("the texture's image is " + std::to_string(image->width) + " x " + std::to_string(image->height) +
         " pixels, more than the 65535 an MD2 skin size holds");
  }
  skin.width = static_cast<uint16_t>(image->width);
  skin.height = static_cast<uint16_t>(image->height);
}

void SceneReader::readAnimations() {
  for (size_t a = 0; a < gltf_.animations.size(); ++a) {
    const tinygltf::Animation& source = gltf_.animations[a];
    Animation animation;
    animation.name = source.name;
    animation.first = std::numeric_limits<double>::infinity();
    animation.last = -animation.first;
    const std::string name = "animation " + std::to_string(a);
    for (size_t c = 0; c < source.channels.size(); ++c) {
      const tinygltf::AnimationChannel& channel = source.channels[c];
      const std::string channelName = name + " channel " + std::to_string(c);
      if (channel.sampler < 0 || static_cast<size_t>(channel.sampler) >= source.samplers.size()) {
        fail(channelName + " names sampler " + std::to_string(channel.sampler) + ", which the animation does not have");
      }
      if (channel.target_node < 0) continue;  // animates something other than a node
      if (static_cast<size_t>(channel.target_node) >= gltf_.nodes.size()) {
        fail(channelName + " names node " + std::to_string(channel.target_node) + ", which the file does not have");
      }
      Channel out;
      out.node = channel.target_node;
      if (channel.target_path == "translation") out.path = Channel::kTranslation, out.width = 3;
      else if (channel.target_path == "rotation") out.path = Channel::kRotation, out.width = 4;
      else if (channel.target_path == "scale") out.path = Channel::kScale, out.width = 3;
      else if (channel.target_path == "weights") out.path = Channel::kWeights, out.width = restWeights_[static_cast<size_t>(out.node)].size();
      else continue;  // "pointer" and extensions: nothing a pose holds
      if (out.width == 0) continue;  // weights of a node without morph targets
      const tinygltf::AnimationSampler& sampler = source.samplers[static_cast<size_t>(channel.sampler)];
      if (sampler.interpolation == "STEP") out.interpolation = Channel::kStep;
      else if (sampler.interpolation == "CUBICSPLINE") out.interpolation = Channel::kCubic;
      else if (sampler.interpolation.empty() || sampler.interpolation == "LINEAR") out.interpolation = Channel::kLinear;
      else fail(channelName + " has the unknown interpolation \"" + sampler.interpolation + "\"");
      const AccessorData times = readAccessor(gltf_, sampler.input, channelName + " key times", {TINYGLTF_TYPE_SCALAR}, true);
      out.times = times.values;
      if (out.times.empty()) fail(channelName + " has no keys");
      for (size_t k = 1; k < out.times.size(); ++k) {
        if (!(out.times[k] > out.times[k - 1])) fail(channelName + ": key times do not increase at key " + std::to_string(k));
      }
      const std::initializer_list<int> scalarOrVector = {TINYGLTF_TYPE_SCALAR, TINYGLTF_TYPE_VEC3, TINYGLTF_TYPE_VEC4};
      // Weights keyed sparsely stay sparse: one value per key, not one per
      // key and target, for a model with a morph target per frame.
      out.values = readAccessor(gltf_, sampler.output, channelName + " values", scalarOrVector, false,
                                out.path == Channel::kWeights && out.interpolation != Channel::kCubic);
      const size_t perKey = out.width * (out.interpolation == Channel::kCubic ? 3 : 1);
      if (out.values.size() != out.times.size() * perKey) {
        fail(channelName + " has " + countText(out.values.size(), "value", "values") + " for " +
             countText(out.times.size(), "key", "keys") + " of " + std::to_string(perKey));
      }
      animation.first = std::min(animation.first, out.times.front());
      animation.last = std::max(animation.last, out.times.back());
      animation.channels.push_back(std::move(out));
    }
    if (animation.channels.empty()) {
      warnings_.push_back(name + (source.name.empty() ? "" : " \"" + source.name + "\"") + " moves nothing of the mesh: left out");
      continue;
    }
    // Blender writes one action as several animations of one name (the
    // object's moves, its shape keys'): they play together, as one.
    const auto same = std::find_if(animations_.begin(), animations_.end(), [&](const Animation& a) {
      return !a.name.empty() && a.name == animation.name;
    });
    if (same != animations_.end()) {
      same->first = std::min(same->first, animation.first);
      same->last = std::max(same->last, animation.last);
      for (Channel& channel : animation.channels) same->channels.push_back(std::move(channel));
      continue;
    }
    animations_.push_back(std::move(animation));
  }
}

// The values of key `key` of a channel of `width` values a key, read in
// the sparse form, into `out`.
void sparseKey(const AccessorData& values, size_t key, size_t width, double* out) {
  std::fill_n(out, width, 0.0);
  const auto first = std::lower_bound(values.listed.begin(), values.listed.end(), key * width,
                                      [](const std::pair<size_t, double>& e, size_t place) { return e.first < place; });
  for (auto e = first; e != values.listed.end() && e->first < (key + 1) * width; ++e) out[e->first - key * width] = e->second;
}

// The value of `channel` (not a rotation, not CUBICSPLINE) read in the
// sparse form at `u` of the way from key k to k + 1, as sample() blends
// them: each value the listed ones give, 0 elsewhere.
void sparseBlend(const AccessorData& values, size_t k, size_t width, double u, double* out) {
  std::fill_n(out, width, 0.0);
  const auto range = [&](size_t key) {
    const auto less = [](const std::pair<size_t, double>& e, size_t place) { return e.first < place; };
    return std::make_pair(std::lower_bound(values.listed.begin(), values.listed.end(), key * width, less),
                          std::lower_bound(values.listed.begin(), values.listed.end(), (key + 1) * width, less));
  };
  const auto [aBegin, aEnd] = range(k);
  const auto [bBegin, bEnd] = range(k + 1);
  const auto find = [](auto begin, auto end, size_t place) {
    const auto e = std::lower_bound(begin, end, place,
                                    [](const std::pair<size_t, double>& x, size_t p) { return x.first < p; });
    return e != end && e->first == place ? e->second : 0.0;
  };
  for (auto e = aBegin; e != aEnd; ++e) {
    const size_t i = e->first - k * width;
    const double a = e->second, b = find(bBegin, bEnd, (k + 1) * width + i);
    out[i] = a + (b - a) * u;
  }
  for (auto e = bBegin; e != bEnd; ++e) {
    const size_t i = e->first - (k + 1) * width;
    const double a = find(aBegin, aEnd, k * width + i), b = e->second;
    out[i] = a + (b - a) * u;
  }
}

// The value of `channel` at `time` into `out` (width values).
void sample(const Channel& channel, double time, double* out) {
  const std::vector<double>& times = channel.times;
  const size_t w = channel.width;
  const bool cubic = channel.interpolation == Channel::kCubic;
  const auto value = [&](size_t key) { return channel.values.values.data() + (cubic ? (3 * key + 1) * w : key * w); };
  // A pose's time within a hundred-thousandth of a second of a key is the
  // key's: times a second's fraction apart are not exact in binary.
  const double tolerance = 1e-5 * std::max(1.0, std::fabs(time));
  size_t key = static_cast<size_t>(std::upper_bound(times.begin(), times.end(), time + tolerance) - times.begin());
  const bool sparse = channel.values.sparse;
  if (key > 0 && std::fabs(times[key - 1] - time) <= tolerance) {
    if (sparse) return sparseKey(channel.values, key - 1, w, out);
    std::copy_n(value(key - 1), w, out);
    return;
  }
  if (key == 0 || key == times.size()) {
    if (sparse) return sparseKey(channel.values, key == 0 ? 0 : times.size() - 1, w, out);
    std::copy_n(value(key == 0 ? 0 : times.size() - 1), w, out);
    return;
  }
  const size_t k = key - 1;
  const double span = times[k + 1] - times[k];
  const double u = (time - times[k]) / span;
  if (sparse) {
    // Read sparse only for weights, stepped or linear.
    if (channel.interpolation == Channel::kStep) return sparseKey(channel.values, k, w, out);
    return sparseBlend(channel.values, k, w, u, out);
  }
  const double* a = value(k);
  const double* b = value(k + 1);
  switch (channel.interpolation) {
    case Channel::kStep: std::copy_n(a, w, out); return;
    case Channel::kLinear:
      if (channel.path == Channel::kRotation) {
        slerp(a, b, u, out);
      } else {
        for (size_t i = 0; i < w; ++i) out[i] = a[i] + (b[i] - a[i]) * u;
      }
      return;
    case Channel::kCubic: {
      const double* outTangent = channel.values.values.data() + (3 * k + 2) * w;
      const double* inTangent = channel.values.values.data() + (3 * (k + 1)) * w;
      const double u2 = u * u, u3 = u2 * u;
      for (size_t i = 0; i < w; ++i) {
        out[i] = (2 * u3 - 3 * u2 + 1) * a[i] + (u3 - 2 * u2 + u) * span * outTangent[i] + (-2 * u3 + 3 * u2) * b[i] +
                 (u3 - u2) * span * inTangent[i];
      }
      if (channel.path == Channel::kRotation) {
        double length = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2] + out[3] * out[3]);
        if (length > 0) {
          for (int i = 0; i < 4; ++i) out[i] /= length;
        }
      }
      return;
    }
  }
}

void SceneReader::pose(double time, const Animation* animation, SourceMesh::Pose& out, PoseWork& work) const {
  work.local = rest_;
  work.weights = restWeights_;
  work.animated.assign(gltf_.nodes.size(), 0);
  if (animation) {
    for (const Channel& channel : animation->channels) {
      const size_t node = static_cast<size_t>(channel.node);
      Trs& trs = work.local[node];
      switch (channel.path) {
        case Channel::kTranslation: sample(channel, time, trs.t); break;
        case Channel::kRotation: sample(channel, time, trs.r); break;
        case Channel::kScale: sample(channel, time, trs.s); break;
        case Channel::kWeights: sample(channel, time, work.weights[node].data()); break;
      }
      if (channel.path != Channel::kWeights) work.animated[node] = 1;
    }
  }
  work.world.resize(gltf_.nodes.size());
  for (int node : order_) {
    const size_t i = static_cast<size_t>(node);
    const Mat4 local = hasMatrix_[i] && !work.animated[i] ? fixed_[i] : trsMatrix(work.local[i]);
    work.world[i] = parent_[i] < 0 ? local : multiply(work.world[static_cast<size_t>(parent_[i])], local);
  }

  out.positions.resize(3 * size_t{vertexCount_});
  out.normals.resize(hasNormals_ ? 3 * size_t{vertexCount_} : 0);
  for (const Instance& instance : instances_) {
    const std::vector<double>& weights = work.weights[static_cast<size_t>(instance.node)];
    if (instance.skin >= 0) {
      const tinygltf::Skin& skin = gltf_.skins[static_cast<size_t>(instance.skin)];
      work.joints.resize(skin.joints.size());
      for (size_t j = 0; j < skin.joints.size(); ++j) {
        work.joints[j] = multiply(work.world[static_cast<size_t>(skin.joints[j])], inverseBind_[static_cast<size_t>(instance.skin)][j]);
      }
    }
    work.moving.clear();  // the targets of non-zero weight
    for (size_t t = 0; t < weights.size(); ++t) {
      if (weights[t] != 0) work.moving.push_back(t);
    }
    for (const Primitive& primitive : instance.primitives) {
      placePrimitive(instance, primitive, weights, time, out, work);
    }
  }
}

// The sum of `base` and each moving target of `targets` times its weight,
// added in the targets' order, element by element; `base` itself where no
// target moves. `normals`: targets without normals are passed over.
const double* SceneReader::morphed(const std::vector<double>& base, const std::vector<FloatValues>& targets,
                                   size_t targetCount, const std::vector<double>& weights, bool normals,
                                   const std::vector<size_t>& moving, std::vector<double>& sum) const {
  bool copied = false;
  for (size_t t : moving) {
    if (t >= targetCount) break;
    const FloatValues& target = targets[t];
    if (normals && target.empty()) continue;
    const double w = weights[t];
    const float* by = target.data();
    if (!copied) {
      sum.resize(base.size());
      const double* from = base.data();
      double* to = sum.data();
      for (size_t i = 0; i < sum.size(); ++i) to[i] = from[i] + w * by[i];
      copied = true;
      continue;
    }
    double* to = sum.data();
    for (size_t i = 0; i < sum.size(); ++i) to[i] += w * by[i];
  }
  return copied ? sum.data() : base.data();
}

void SceneReader::placePrimitive(const Instance& instance, const Primitive& primitive,
                                 const std::vector<double>& weights, double time, SourceMesh::Pose& out,
                                 PoseWork& work) const {
  const size_t n = primitive.vertexCount;
  const size_t targetCount = primitive.targetPositions.size();
  const double* positions = morphed(primitive.positions, primitive.targetPositions, targetCount, weights, false,
                                    work.moving, work.morphedPositions);
  // Every primitive has normals where the pose has them.
  const double* normals = hasNormals_ ? morphed(primitive.normals, primitive.targetNormals, targetCount, weights,
                                                true, work.moving, work.morphedNormals)
                                      : nullptr;
  const bool skinned = instance.skin >= 0 && primitive.jointSets > 0;
  const Mat4& rigid = work.world[static_cast<size_t>(instance.node)];
  const std::array<double, 9> rigidNormal = normalMatrix(rigid);
  float* placed = out.positions.data() + 3 * primitive.firstVertex;
  float* turned = hasNormals_ ? out.normals.data() + 3 * primitive.firstVertex : nullptr;
  // Vertex v's turned normal r, made unit length (a zero or non-finite one
  // stays zero), in the model's axes.
  const auto storeNormal = [&](size_t v, const double r[3]) {
    const double length = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    float nx = 0, ny = 0, nz = 0;
    if (length > 0 && std::isfinite(length)) {
      nx = static_cast<float>(r[0] / length), ny = static_cast<float>(r[1] / length), nz = static_cast<float>(r[2] / length);
    }
    modelAxes(nx, ny, nz);
    float* normal = turned + 3 * v;
    normal[0] = nx, normal[1] = ny, normal[2] = nz;
  };
  const auto store = [&](size_t v, const double q[3], const double r[3]) {
    float x = static_cast<float>(q[0]), y = static_cast<float>(q[1]), z = static_cast<float>(q[2]);
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
      fail("a vertex is placed beyond the range of a float at " + std::to_string(time) + " s");
    }
    modelAxes(x, y, z);
    float* to = placed + 3 * v;
    to[0] = x, to[1] = y, to[2] = z;
    if (turned) storeNormal(v, r);
  };
  static const Mat4 kIdentity = identity();
  if (!skinned && std::memcmp(rigid.data(), kIdentity.data(), sizeof kIdentity) == 0) {
    // The identity's product is each coordinate plus 0 (a 0 that is
    // negative becomes positive, as the matrix's last term makes it) for a
    // finite position; one that is not finite fails either way.
    uint32_t exponents = 0;
    for (size_t v = 0; v < n; ++v) {
      const double* p = positions + 3 * v;
      float x = static_cast<float>(p[0] + 0.0), y = static_cast<float>(p[1] + 0.0), z = static_cast<float>(p[2] + 0.0);
      modelAxes(x, y, z);
      float* to = placed + 3 * v;
      to[0] = x, to[1] = y, to[2] = z;
      uint32_t bits[3];
      std::memcpy(bits, to, sizeof bits);
      exponents |= (bits[0] & 0x7F800000u) == 0x7F800000u || (bits[1] & 0x7F800000u) == 0x7F800000u ||
                   (bits[2] & 0x7F800000u) == 0x7F800000u;
    }
    if (exponents) fail("a vertex is placed beyond the range of a float at " + std::to_string(time) + " s");
    if (!turned) return;
    // The normals through the identity's rows, written out.
    for (size_t v = 0; v < n; ++v) {
      const double* m = normals + 3 * v;
      const double r[3] = {m[0] + 0.0 * m[1] + 0.0 * m[2], 0.0 * m[0] + m[1] + 0.0 * m[2], 0.0 * m[0] + 0.0 * m[1] + m[2]};
      storeNormal(v, r);
    }
    return;
  }
  for (size_t v = 0; v < n; ++v) {
    const double* p = positions + 3 * v;
    const double zero[3] = {0, 0, 0};
    const double* m = normals ? normals + 3 * v : zero;
    const Mat4* matrix = &rigid;
    const std::array<double, 9>* nm = &rigidNormal;
    Mat4 blend;
    std::array<double, 9> blendNormal;
    if (skinned) {
      blend.fill(0);
      double total = 0;
      const size_t slots = 4 * primitive.jointSets;
      for (size_t k = 0; k < slots; ++k) total += primitive.weights[v * slots + k];
      if (total > 0) {
        for (size_t k = 0; k < slots; ++k) {
          const double w = primitive.weights[v * slots + k] / total;
          if (w == 0) continue;
          const Mat4& joint = work.joints[primitive.joints[v * slots + k]];
          for (int e = 0; e < 16; ++e) blend[e] += w * joint[e];
        }
        blendNormal = normalMatrix(blend);
        matrix = &blend;
        nm = &blendNormal;
      }
    }
    double q[3], r[3];
    for (int a = 0; a < 3; ++a) {
      q[a] = (*matrix)[a] * p[0] + (*matrix)[4 + a] * p[1] + (*matrix)[8 + a] * p[2] + (*matrix)[12 + a];
    }
    for (int a = 0; a < 3; ++a) r[a] = (*nm)[3 * a] * m[0] + (*nm)[3 * a + 1] * m[1] + (*nm)[3 * a + 2] * m[2];
    store(v, q, r);
  }
}

std::string SceneReader::targetAlone(const PoseWork& work) const {
  if (targetNamesMesh_ < 0 || instances_.size() != 1) return "";
  const tinygltf::Value& extras = gltf_.meshes[static_cast<size_t>(targetNamesMesh_)].extras;
  const std::vector<double>& weights = work.weights[static_cast<size_t>(instances_.front().node)];
  if (!extras.IsObject() || !extras.Has("targetNames")) return "";
  const tinygltf::Value& names = extras.Get("targetNames");
  size_t ones = 0, one = 0;
  for (size_t t = 0; t < weights.size(); ++t) {
    if (weights[t] == 1) {
      ++ones, one = t;
    } else if (weights[t] != 0) {
      return "";
    }
  }
  if (ones != 1 || !names.IsArray() || one >= names.ArrayLen()) return "";
  const tinygltf::Value& name = names.Get(static_cast<int>(one));
  return name.IsString() && !name.Get<std::string>().empty() ? name.Get<std::string>() : "";
}

std::string SceneReader::frameName(const Animation& animation, size_t index, size_t count) const {
  const std::string number = std::to_string(index + 1);
  const size_t digits = std::max<size_t>(2, std::to_string(count).size());
  const std::string padded = std::string(digits - std::min(digits, number.size()), '0') + number;
  std::string base = animation.name.empty() ? "frame" : animation.name;
  const size_t room = kFrameNameSize - 1 > padded.size() ? kFrameNameSize - 1 - padded.size() : 0;
  if (base.size() > room) base.resize(room);
  return base + padded;
}

void SceneReader::read(SourceMesh& mesh, SkinChoice& skin) {
  readNodes();
  readInstances(mesh);
  if (mesh.corners.empty()) fail(instances_.empty() ? "no mesh in the scene" : "no triangles in the scene's meshes");
  vertexCount_ = mesh.vertexCount;
  readSkin(skin);

  inverseBind_.resize(gltf_.skins.size());
  for (const Instance& instance : instances_) {
    if (instance.skin < 0 || !inverseBind_[static_cast<size_t>(instance.skin)].empty()) continue;
    const tinygltf::Skin& source = gltf_.skins[static_cast<size_t>(instance.skin)];
    const std::string name = "skin " + std::to_string(instance.skin);
    for (int joint : source.joints) {
      if (joint < 0 || static_cast<size_t>(joint) >= gltf_.nodes.size()) fail(name + " names joint node " + std::to_string(joint) + ", which the file does not have");
    }
    std::vector<Mat4>& matrices = inverseBind_[static_cast<size_t>(instance.skin)];
    matrices.assign(source.joints.size(), identity());
    if (source.inverseBindMatrices >= 0) {
      const AccessorData data = readAccessor(gltf_, source.inverseBindMatrices, name + " inverse bind matrices", {TINYGLTF_TYPE_MAT4}, true);
      if (data.count < source.joints.size()) fail(name + " has " + countText(data.count, "inverse bind matrix", "inverse bind matrices") + " for " + countText(source.joints.size(), "joint", "joints"));
      for (size_t j = 0; j < matrices.size(); ++j) std::copy_n(data.values.begin() + static_cast<std::ptrdiff_t>(16 * j), 16, matrices[j].begin());
    }
  }
  readAnimations();

  // Every pose's time, refused before any is made when they are too many.
  struct Planned {
    const Animation* animation;
    size_t index, count;
    double time;
  };
  std::vector<Planned> plan;
  if (!(options_.fps > 0) || !std::isfinite(options_.fps)) fail("the frame rate must be above 0");
  size_t total = 0;
  for (const Animation& animation : animations_) {
    const double frames = std::floor((animation.last - animation.first) * options_.fps + 1e-6) + 1;
    if (!(frames <= kMaxFrames) || total + static_cast<size_t>(frames) > kMaxFrames) {
      fail("the animations make " + (frames <= 1e15 ? std::to_string(total + static_cast<uint64_t>(frames)) : std::string("more than 10^15")) +
           " frames at " + std::to_string(options_.fps).substr(0, std::to_string(options_.fps).find('.') + 3) +
           " a second, more than the " + std::to_string(kMaxFrames) + " an MD2 file holds");
    }
    total += static_cast<size_t>(frames);
  }
  const size_t poseBytes = (3 * sizeof(float)) * (hasNormals_ ? 2 : 1) * size_t{vertexCount_};
  if (total > 0 && poseBytes * total > kMaxPoseBytes) {
    fail(std::to_string(total) + " frames of " + std::to_string(vertexCount_) + " vertices, more than the " +
         std::to_string(kMaxPoseBytes >> 20) + " MiB of positions read");
  }
  if (animations_.empty()) {
    mesh.poses.emplace_back();
    PoseWork work;
    pose(0, nullptr, mesh.poses.back(), work);
    mesh.poses.back().name = "frame";
    return;
  }
  // Every pose's animation and time, in order.
  std::vector<const Animation*> animationOf;
  std::vector<double> timeOf;
  animationOf.reserve(total);
  timeOf.reserve(total);
  for (const Animation& animation : animations_) {
    const size_t frames = static_cast<size_t>(std::floor((animation.last - animation.first) * options_.fps + 1e-6)) + 1;
    for (size_t k = 0; k < frames; ++k) {
      animationOf.push_back(&animation);
      timeOf.push_back(animation.first + static_cast<double>(k) / options_.fps);
    }
  }
  mesh.poses.resize(total);
  std::vector<std::string> targets(total);
  if (!options_.spread || total < 2) {
    PoseWork work;
    for (size_t p = 0; p < total; ++p) {
      pose(timeOf[p], animationOf[p], mesh.poses[p], work);
      targets[p] = targetAlone(work);
    }
  } else {
    // The poses made through `spread`, in blocks of neighbouring poses that
    // share their work; the fault of the first pose in order that has one
    // is the reading's, as it is when they are made one by one.
    std::vector<std::string> faults(total);
    std::vector<char> failed(total, 0);
    constexpr size_t kBlock = 8;
    options_.spread((total + kBlock - 1) / kBlock, [&](size_t block) {
      PoseWork work;
      for (size_t p = block * kBlock; p < total && p < (block + 1) * kBlock; ++p) {
        try {
          pose(timeOf[p], animationOf[p], mesh.poses[p], work);
          targets[p] = targetAlone(work);
        } catch (const Fault& fault) {
          faults[p] = fault.what;
          failed[p] = 1;
          return;
        } catch (const std::bad_alloc&) {
          failed[p] = 2;
          return;
        }
      }
    });
    for (size_t p = 0; p < total; ++p) {
      if (failed[p] == 1) throw Fault{faults[p]};
      if (failed[p] == 2) throw std::bad_alloc();
    }
  }
  // Poses that are each one morph target alone (as a model written with
  // a target per frame plays) are named after their targets; any other
  // animation by its name and the pose's number.
  for (size_t first = 0; first < total;) {
    const Animation& animation = *animationOf[first];
    size_t end = first;
    while (end < total && animationOf[end] == &animation) ++end;
    const bool byTarget = std::none_of(targets.begin() + static_cast<std::ptrdiff_t>(first),
                                       targets.begin() + static_cast<std::ptrdiff_t>(end),
                                       [](const std::string& t) { return t.empty(); });
    for (size_t k = first; k < end; ++k) {
      mesh.poses[k].name = byTarget ? targets[k] : frameName(animation, k - first, end - first);
    }
    first = end;
  }
}

// The first line of tinygltf's report, which may hold several.
std::string firstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

// tinygltf's reading of a file's bytes into `gltf`: the JSON, and the
// buffers (copied out of `bytes`, or read from their files).
Result parseGltf(const unsigned char* bytes, size_t size, const std::string& baseDir, bool readFiles,
                 bool keepHeldImages, tinygltf::Model& gltf) {
  tinygltf::TinyGLTF loader;
  FileAccess access{readFiles};
  tinygltf::FsCallbacks callbacks{&fileExistsCallback, &expandCallback, &readWholeCallback, &writeWholeCallback, &access};
  loader.SetFsCallbacks(callbacks);
  ImageReading reading{&gltf, keepHeldImages};
  loader.SetImageLoader(&imageSizeCallback, &reading);
  std::string error, warning;
  const bool binary = size >= 4 && std::memcmp(bytes, "glTF", 4) == 0;
  if (size > std::numeric_limits<unsigned int>::max()) return failure(kCorruptFile, "too large");
  bool loaded;
  try {
    loaded = binary ? loader.LoadBinaryFromMemory(&gltf, &error, &warning, bytes, static_cast<unsigned int>(size), baseDir)
                    : loader.LoadASCIIFromString(&gltf, &error, &warning, reinterpret_cast<const char*>(bytes),
                                                 static_cast<unsigned int>(size), baseDir);
  } catch (const std::exception& e) {
    return failure(kCorruptFile, std::string("not a glTF file: ") + e.what());
  }
  if (!loaded) {
    std::string line = firstLine(error.empty() ? warning : error);
    return failure(kCorruptFile, line.empty() ? "not a glTF file" : line);
  }
  // A buffer that could not be read is a fault of its own; tinygltf
  // reports it as a warning.
  for (size_t b = 0; b < gltf.buffers.size(); ++b) {
    if (gltf.buffers[b].data.empty() && !gltf.buffers[b].uri.empty()) {
      return failure(kCorruptFile, "buffer " + std::to_string(b) + "'s file \"" + gltf.buffers[b].uri + "\" cannot be read");
    }
  }
  return success();
}

Result readScene(tinygltf::Model& gltf, const GltfImportOptions& options, SourceMesh& mesh, SkinChoice& skin,
                 std::vector<std::string>& warnings) {
  try {
    valuesRead = 0;
    SceneReader reader(gltf, options, warnings);
    reader.read(mesh, skin);
  } catch (const Fault& fault) {
    return failure(kCorruptFile, fault.what);
  } catch (const std::bad_alloc&) {
    return failure(kCorruptFile, "too large to hold in memory");
  }
  return success();
}

}  // namespace

Result readGltfBytes(const std::string& bytes, const std::string& baseDir, bool readFiles,
                     const GltfImportOptions& options, SourceMesh& mesh, SkinChoice& skin,
                     std::vector<std::string>& warnings) {
  tinygltf::Model gltf;
  const Result parsed =
      parseGltf(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), baseDir, readFiles,
                options.keepTexture, gltf);
  if (!parsed) return parsed;
  return readScene(gltf, options, mesh, skin, warnings);
}

Result readGltfFile(const std::string& fileName, const GltfImportOptions& options, SourceMesh& mesh,
                    SkinChoice& skin, std::vector<std::string>& warnings) {
  std::unique_ptr<unsigned char[]> data;
  size_t size = 0;
  const Result read = readInputBlock(fileName, data, size);
  if (!read) return read;
  const size_t slash = fileName.find_last_of("/\\");
  const std::string baseDir = slash == std::string::npos ? "" : fileName.substr(0, slash);
  tinygltf::Model gltf;
  const Result parsed = parseGltf(data.get(), size, baseDir, true, options.keepTexture, gltf);
  if (!parsed) return parsed;
  // tinygltf holds its own copy of the buffers.
  data.reset();
  return readScene(gltf, options, mesh, skin, warnings);
}
