// Model assembly: dedup, triangles, face normals, texture coordinates,
// bounds, vertex normals and names, in the arithmetic that decides the bytes
// of the file (long double intermediates, float results).
#include "compiler/assembly.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "formats/normal_table.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace {

// The loop as the rule states it: each difference of two floats formed in
// long double and rounded to double, squared and summed in double, the
// root rounded to float; a strictly smaller distance wins.
int nearestNormalIndexByRule(const float normal[3]) {
  float best = 32767.0f;
  int index = 0;
  for (int k = 0; k < kNumNormals; ++k) {
    double sum = 0;
    for (int i = 0; i < 3; ++i) {
      const double d = static_cast<double>(static_cast<long double>(normal[i]) - kNormalTable[k][i]);
      sum += d * d;
    }
    const float distance = static_cast<float>(std::sqrt(static_cast<long double>(sum)));
    if (distance < best) {
      best = distance;
      index = k;
    }
  }
  return index;
}

// The table by columns, in double, for the loop below.
struct NormalColumns {
  double x[kNumNormals], y[kNumNormals], z[kNumNormals];
};

const NormalColumns& normalColumns() {
  static const NormalColumns columns = [] {
    NormalColumns c{};
    for (int k = 0; k < kNumNormals; ++k) {
      c.x[k] = kNormalTable[k][0];
      c.y[k] = kNormalTable[k][1];
      c.z[k] = kNormalTable[k][2];
    }
    return c;
  }();
  return columns;
}

// True when a - b is exact in double for every nonzero table component b:
// those lie between 2^-3 and 1, so a float a of zero or of magnitude from
// 2^-29 up to 2^26 leaves a difference of at most 53 significant bits.
// Subtracting in double then gives the rule's difference bit for bit.
bool differencesExactInDouble(float a) {
  const float magnitude = std::fabs(a);
  return a == 0 || (magnitude >= 0x1p-29f && magnitude < 0x1p26f);
}

}  // namespace

int nearestNormalIndex(const float normal[3]) {
  if (!differencesExactInDouble(normal[0]) || !differencesExactInDouble(normal[1]) ||
      !differencesExactInDouble(normal[2])) {
    return nearestNormalIndexByRule(normal);
  }
  // The same squared distances as the rule's, for all 162 entries, and
  // their minimum.
  const NormalColumns& table = normalColumns();
  const double nx = normal[0], ny = normal[1], nz = normal[2];
  double sums[kNumNormals];
  double minimum;
#if defined(__SSE2__)
  // Two entries at a time; the same double operations in the same order.
  const __m128d vx = _mm_set1_pd(nx), vy = _mm_set1_pd(ny), vz = _mm_set1_pd(nz);
  __m128d low = _mm_set1_pd(HUGE_VAL);
  for (int k = 0; k < kNumNormals; k += 2) {
    const __m128d dx = _mm_sub_pd(vx, _mm_loadu_pd(table.x + k));
    const __m128d dy = _mm_sub_pd(vy, _mm_loadu_pd(table.y + k));
    const __m128d dz = _mm_sub_pd(vz, _mm_loadu_pd(table.z + k));
    const __m128d sum =
        _mm_add_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy)), _mm_mul_pd(dz, dz));
    _mm_storeu_pd(sums + k, sum);
    low = _mm_min_pd(low, sum);
  }
  minimum = std::min(_mm_cvtsd_f64(low), _mm_cvtsd_f64(_mm_unpackhi_pd(low, low)));
#else
  minimum = HUGE_VAL;
  for (int k = 0; k < kNumNormals; ++k) {
    const double dx = nx - table.x[k], dy = ny - table.y[k], dz = nz - table.z[k];
    sums[k] = dx * dx + dy * dy + dz * dz;
    minimum = std::min(minimum, sums[k]);
  }
#endif

  // The rule ends at the lowest index whose distance (the root rounded to
  // float) equals the smallest distance. The root never decreases as the sum
  // grows, and above 2^-200 a sum more than 2^-20 (relative) over the minimum
  // has a root more than two float steps above the minimum's: only sums
  // within that margin need their root.
  auto distance = [](double sum) { return static_cast<float>(std::sqrt(static_cast<long double>(sum))); };
  if (minimum >= 0x1p-200) {
    const float nearest = distance(minimum);
    if (!(nearest < 32767.0f)) return 0;  // the rule's starting distance stays
    const double margin = minimum * (1 + 0x1p-20);
    for (int k = 0; k < kNumNormals; ++k) {
      if (sums[k] <= margin && distance(sums[k]) == nearest) return k;
    }
  }
  // Tiny distances, where float steps are coarse: the rule's scan, taking
  // the root only of sums below the best so far (the others cannot be
  // strictly nearer).
  float best = 32767.0f;
  double bestSum = HUGE_VAL;
  int index = 0;
  for (int k = 0; k < kNumNormals; ++k) {
    if (!(sums[k] < bestSum)) continue;
    const float d = distance(sums[k]);
    if (d < best) {
      best = d;
      bestSum = sums[k];
      index = k;
    }
  }
  return index;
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
