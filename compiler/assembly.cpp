// Model assembly: dedup, triangles, face normals, texture coordinates,
// bounds, vertex normals and names, in the arithmetic that decides the bytes
// of the file (long double intermediates, float results).
#include "compiler/assembly.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "compiler/nearest_normal.h"


namespace {

// Hash keys that make equal floats equal keys: -0.0 is keyed as 0.0.
// Scripts hold no NaN (numbers and transforms are checked to be finite).
uint32_t keyBits(float value) { return value == 0.0f ? 0u : floatBits(value); }

uint64_t mixBits(uint64_t h) {
  h ^= h >> 31;
  h *= 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 29);
}

uint64_t positionHash(float x, float y, float z) {
  return mixBits(mixBits(mixBits(keyBits(x)) ^ keyBits(y)) ^ keyBits(z));
}

uint64_t texCoordHash(float u, float v) { return mixBits((uint64_t{keyBits(u)} << 32) | keyBits(v)); }

// Finds table entries by hash in the order they were added: open addressing
// with linear probing over a power-of-two array of entry indices, sized once
// for `capacity` entries at most half full.
class FirstAppearance {
 public:
  explicit FirstAppearance(size_t capacity) {
    size_t size = 16;
    while (size < 2 * capacity) size *= 2;
    slots_.assign(size, kFree);
    mask_ = size - 1;
  }

  // The index of the first entry `same` accepts among those with `hash`;
  // otherwise `next` is recorded and returned, with `added` set.
  template <typename Same>
  uint32_t find(uint64_t hash, uint32_t next, Same same, bool& added) {
    for (size_t slot = static_cast<size_t>(hash) & mask_;; slot = (slot + 1) & mask_) {
      const uint32_t index = slots_[slot];
      if (index == kFree) {
        slots_[slot] = next;
        added = true;
        return next;
      }
      if (same(index)) {
        added = false;
        return index;
      }
    }
  }

 private:
  static constexpr uint32_t kFree = UINT32_MAX;
  std::vector<uint32_t> slots_;
  size_t mask_ = 0;
};

void subtractVectors(const float a[3], const float b[3], float out[3]) {
  for (int i = 0; i < 3; ++i) {
    out[i] = static_cast<float>(static_cast<long double>(a[i]) - b[i]);
  }
}

void normalizeVector(float v[3]) {
  const long double x = v[0], y = v[1], z = v[2];
  const float length = static_cast<float>(std::sqrt(x * x + y * y + z * z));
  for (int i = 0; i < 3; ++i) v[i] = static_cast<float>(static_cast<long double>(v[i]) / length);
}

}  // namespace

bool sameVertexPosition(const float a[3], const float b[3]) {
  return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

bool sameTexCoord(const float a[2], const float b[2]) { return a[0] == b[0] && a[1] == b[1]; }

void triangleNormal(const float a[3], const float b[3], const float c[3], float normal[3]) {
  float e1[3], e2[3];
  subtractVectors(a, b, e1);
  subtractVectors(c, a, e2);
  const long double x1 = e1[0], y1 = e1[1], z1 = e1[2];
  normal[0] = static_cast<float>(y1 * e2[2] - z1 * e2[1]);
  normal[1] = static_cast<float>(z1 * e2[0] - x1 * e2[2]);
  normal[2] = static_cast<float>(x1 * e2[1] - y1 * e2[0]);
  normalizeVector(normal);
}

float triangleArea(const float a[3], const float b[3], const float c[3]) {
  // D(p, q) for the axis pairs (x, y), (x, z), (y, z): twice the area of the
  // triangle's shadow on that plane, terms added in this order.
  auto shadow = [&](int p, int q) {
    const long double aq = a[q], bq = b[q], cq = c[q];
    long double d = aq * b[p];
    d -= aq * c[p];
    d -= bq * a[p];
    d += bq * c[p];
    d += cq * a[p];
    d -= cq * b[p];
    return static_cast<double>(d);
  };
  const double dxy = shadow(0, 1), dxz = shadow(0, 2), dyz = shadow(1, 2);
  const double sum = dxy * dxy + dxz * dxz + dyz * dyz;
  return static_cast<float>(0.5L * std::sqrt(static_cast<long double>(sum)));
}

bool assembleModel(const SubModel& last, Model& model) {
  const std::vector<uint32_t>& buffer = last.buffer;

  // 1. GL command list with first-appearance vertex and texture tables. The
  // entry's first word holds the texture coordinate index until step 4.
  Frame& frame = firstFrame(model);
  std::vector<uint32_t>& gl = model.glCmds;
  std::vector<ModelVertex>& vertices = frame.vertices;
  std::vector<TexCoord>& texCoords = model.texCoords;
  size_t glWords = 1;
  size_t records = 0;
  for (size_t p = 0; p < buffer.size();) {
    const int64_t n = std::llabs(static_cast<int32_t>(buffer[p]));
    glWords += 1 + 3 * static_cast<size_t>(n);
    records += static_cast<size_t>(n);
    p += 1 + kVertexWords * static_cast<size_t>(n);
  }
  if (glWords > kMaxGlCmds) return false;
  gl.reserve(glWords);
  FirstAppearance vertexIndex(records), texIndex(records);
  for (size_t p = 0; p < buffer.size();) {
    const int32_t count = static_cast<int32_t>(buffer[p++]);
    gl.push_back(static_cast<uint32_t>(count));
    const int64_t n = std::llabs(count);
    for (int64_t j = 0; j < n; ++j, p += kVertexWords) {
      const float x = bitsFloat(buffer[p]), y = bitsFloat(buffer[p + 1]),
                  z = bitsFloat(buffer[p + 2]);
      const float u = bitsFloat(buffer[p + 4]), v = bitsFloat(buffer[p + 5]);
      const float position[3] = {x, y, z}, uv[2] = {u, v};
      bool added;
      const uint32_t tex = texIndex.find(
          texCoordHash(u, v), static_cast<uint32_t>(texCoords.size()),
          [&](uint32_t i) {
            const float stored[2] = {texCoords[i].s, texCoords[i].t};
            return sameTexCoord(stored, uv);
          },
          added);
      if (added) texCoords.push_back({u, v});
      const uint32_t vert = vertexIndex.find(
          positionHash(x, y, z), static_cast<uint32_t>(vertices.size()),
          [&](uint32_t i) {
            const float stored[3] = {vertices[i].x, vertices[i].y, vertices[i].z};
            return sameVertexPosition(stored, position);
          },
          added);
      if (added) vertices.push_back({x, y, z, 0});
      gl.insert(gl.end(), {tex, 0u, vert});
    }
  }
  gl.push_back(0);
  if (vertices.size() > kMaxVertices || texCoords.size() > kMaxTexCoords) return false;

  // 2. Triangles: fans around entry 0; strips alternate their winding.
  std::vector<Triangle>& triangles = model.triangles;
  size_t triangleCount = 0;
  for (size_t i = 0; gl[i] != 0; ) {
    const int64_t n = std::llabs(static_cast<int32_t>(gl[i]));
    triangleCount += static_cast<size_t>(n - 2);
    i += 1 + 3 * static_cast<size_t>(n);
  }
  if (triangleCount > kMaxTriangles) return false;
  // Filled in place: a Triangle built aside and copied in stalls on its
  // narrow fields.
  triangles.resize(triangleCount);
  size_t nextTriangle = 0;
  for (size_t i = 0; gl[i] != 0;) {
    const int32_t count = static_cast<int32_t>(gl[i]);
    const int64_t n = std::llabs(count);
    const uint32_t* entry = &gl[i + 1];
    auto V = [&](int64_t k) { return static_cast<int16_t>(entry[3 * k + 2]); };
    auto T = [&](int64_t k) { return static_cast<int16_t>(entry[3 * k]); };
    auto add = [&](int64_t a, int64_t b, int64_t c) {
      Triangle& tri = triangles[nextTriangle++];
      tri.vertexIndices[0] = V(a), tri.vertexIndices[1] = V(b), tri.vertexIndices[2] = V(c);
      tri.texCoordIndices[0] = T(a), tri.texCoordIndices[1] = T(b), tri.texCoordIndices[2] = T(c);
    };
    if (count < 0) {
      for (int64_t h = 1; h <= n - 2; ++h) add(0, h, h + 1);
    } else {
      for (int64_t h = 0; h <= n - 3; ++h) {
        if (h % 2 == 0) {
          add(h, h + 1, h + 2);
        } else {
          add(h, h + 2, h + 1);
        }
      }
    }
    i += 1 + 3 * static_cast<size_t>(n);
  }

  // 3. Face normals and areas.
  std::vector<Face>& faces = frame.faces;
  faces.resize(triangles.size());
  for (size_t f = 0; f < triangles.size(); ++f) {
    float corner[3][3];
    for (int k = 0; k < 3; ++k) {
      const ModelVertex& v = vertices[static_cast<size_t>(triangles[f].vertexIndices[k])];
      corner[k][0] = v.x, corner[k][1] = v.y, corner[k][2] = v.z;
    }
    triangleNormal(corner[0], corner[1], corner[2], faces[f].normal);
    faces[f].area = triangleArea(corner[0], corner[1], corner[2]);
  }

  // 4. Texture coordinates of the GL list, from pixels to fractions of the skin.
  for (size_t i = 0; gl[i] != 0;) {
    const int64_t n = std::llabs(static_cast<int32_t>(gl[i]));
    for (int64_t j = 0; j < n; ++j) {
      uint32_t* entry = &gl[i + 1 + 3 * static_cast<size_t>(j)];
      const TexCoord& tc = texCoords[entry[0]];
      entry[0] = floatBits(static_cast<float>(static_cast<long double>(tc.s) / model.skinWidth));
      entry[1] = floatBits(static_cast<float>(static_cast<long double>(tc.t) / model.skinHeight));
    }
    i += 1 + 3 * static_cast<size_t>(n);
  }

  // 5. Bounds; among equal values the first seen stays.
  setBounds(frame);
  // A span wider than the largest float leaves no finite frame scale: the
  // file could not place any vertex.
  for (int a = 0; a < 3; ++a) {
    if (!std::isfinite(frame.extent[a])) return false;
  }

  // 6. Vertex normals: the area-weighted sum of the faces that use the
  // vertex, in table order, each face once. Faces with no area or no finite
  // normal carry no direction and are left out; a vertex left with a zero or
  // non-finite sum gets index 0.
  std::vector<uint32_t> firstFace(vertices.size() + 1, 0);
  std::vector<uint32_t> uses;
  auto usable = [](const Face& face) {
    return face.area != 0 && std::isfinite(face.normal[0]) && std::isfinite(face.normal[1]) &&
           std::isfinite(face.normal[2]);
  };
  auto forEachUse = [&](auto&& visit) {
    for (size_t f = 0; f < triangles.size(); ++f) {
      if (!usable(faces[f])) continue;
      const int16_t* v = triangles[f].vertexIndices;
      visit(v[0], f);
      if (v[1] != v[0]) visit(v[1], f);
      if (v[2] != v[0] && v[2] != v[1]) visit(v[2], f);
    }
  };
  forEachUse([&](int16_t v, size_t) { ++firstFace[static_cast<size_t>(v) + 1]; });
  for (size_t i = 1; i < firstFace.size(); ++i) firstFace[i] += firstFace[i - 1];
  uses.resize(firstFace.back());
  std::vector<uint32_t> fill(firstFace.begin(), firstFace.end() - 1);
  forEachUse([&](int16_t v, size_t f) { uses[fill[static_cast<size_t>(v)]++] = static_cast<uint32_t>(f); });

  for (size_t i = 0; i < vertices.size(); ++i) {
    float sum[3] = {0, 0, 0};
    for (uint32_t k = firstFace[i]; k < firstFace[i + 1]; ++k) {
      const Face& face = faces[uses[k]];
      for (int a = 0; a < 3; ++a) {
        sum[a] = static_cast<float>(static_cast<long double>(face.area) * face.normal[a] + sum[a]);
      }
    }
    const bool finite = std::isfinite(sum[0]) && std::isfinite(sum[1]) && std::isfinite(sum[2]);
    if (!finite || (sum[0] == 0 && sum[1] == 0 && sum[2] == 0)) {
      vertices[i].normalIndex = 0;
      continue;
    }
    normalizeVector(sum);
    vertices[i].normalIndex = static_cast<uint8_t>(nearestNormalIndex(sum));
  }

  // 7. Names.
  if (!model.outputName) model.outputName = "tris.md2";
  if (!frame.name) frame.name = "default";
  return true;
}
