// Model assembly: dedup, triangles, face normals, texture coordinates,
// bounds, vertex normals and names, in the arithmetic that decides the bytes
// of the file (long double intermediates, float results).
#include "compiler/assembly.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "compiler/nearest_normal.h"
#include "model/gl_commands.h"

namespace {

uint64_t mixBits(uint64_t h) {
  h ^= h >> 31;
  h *= 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 29);
}

uint64_t positionHash(float x, float y, float z) {
  // x and y side by side, z spread over all 64 bits by an odd multiplier,
  // then one mix.
  return mixBits(((uint64_t{keyBits(x)} << 32) | keyBits(y)) ^ (keyBits(z) * 0xC2B2AE3D27D4EB4Full));
}

uint64_t texCoordHash(float u, float v) { return mixBits((uint64_t{keyBits(u)} << 32) | keyBits(v)); }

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

struct TexCoordNumbering::Index {
  explicit Index(size_t capacity) : slots(capacity) {}
  FirstAppearance slots;
};

TexCoordNumbering::TexCoordNumbering(size_t capacity, std::vector<TexCoord>& table)
    : table_(table), index_(new Index(capacity)) {}

TexCoordNumbering::~TexCoordNumbering() { delete index_; }

uint32_t TexCoordNumbering::number(float u, float v) {
  const float uv[2] = {u, v};
  bool added;
  const uint32_t index = index_->slots.find(
      texCoordHash(u, v), static_cast<uint32_t>(table_.size()),
      [&](uint32_t i) {
        const float stored[2] = {table_[i].s, table_[i].t};
        return sameTexCoord(stored, uv);
      },
      added);
  if (added) table_.push_back({u, v});
  return index;
}

namespace {

// Corners of the buffer's commands and the words of the GL list they make
// (the final 0 included).
void countBuffer(const std::vector<uint32_t>& buffer, size_t& glWords, size_t& corners) {
  glWords = 1;
  corners = 0;
  SubModelWalker walk(buffer);
  for (SubModelCommand c; walk.next(c);) {
    glWords += 1 + 3 * c.corners;
    corners += c.corners;
  }
}

}  // namespace

void collectCorners(const std::vector<uint32_t>& buffer, Model& model, Frame& frame) {
  size_t glWords, corners;
  countBuffer(buffer, glWords, corners);
  std::vector<uint32_t>& gl = model.glCmds;
  std::vector<ModelVertex>& vertices = frame.vertices;
  gl.reserve(glWords);
  // Each corner adds at most one of each; past the limits the model is
  // refused anyway, so no more room than one past them is taken.
  vertices.reserve(std::min<size_t>(corners, kMaxVertices + 1));
  model.texCoords.reserve(std::min<size_t>(corners, kMaxTexCoords + 1));
  FirstAppearance vertexIndex(corners);
  TexCoordNumbering texCoords(corners, model.texCoords);
  SubModelWalker walk(buffer);
  for (SubModelCommand c; walk.next(c);) {
    gl.push_back(static_cast<uint32_t>(c.count));
    for (size_t k = 0; k < c.corners; ++k) {
      float position[3];
      c.position(k, position);
      const uint32_t tex = texCoords.number(c.u(k), c.v(k));
      bool added;
      const uint32_t vert = vertexIndex.find(
          positionHash(position[0], position[1], position[2]), static_cast<uint32_t>(vertices.size()),
          [&](uint32_t i) {
            const float stored[3] = {vertices[i].x, vertices[i].y, vertices[i].z};
            return sameVertexPosition(stored, position);
          },
          added);
      if (added) vertices.push_back({position[0], position[1], position[2], 0});
      gl.insert(gl.end(), {tex, 0u, vert});
    }
  }
  gl.push_back(0);
}

namespace {

const char* const kTooLarge = "Final model too large";

// The triangles of the list in its first form, each corner's first word
// holding its texture coordinate number.
void buildTriangles(Model& model, size_t triangleCount) {
  // Filled in place: a Triangle built aside and copied in stalls on its
  // narrow fields.
  std::vector<Triangle>& triangles = model.triangles;
  triangles.resize(triangleCount);
  size_t next = 0;
  GlCommandWalker walk(model.glCmds);
  for (GlCommand c; walk.next(c);) {
    auto add = [&](size_t a, size_t b, size_t d) {
      Triangle& tri = triangles[next++];
      const size_t corner[3] = {a, b, d};
      for (int k = 0; k < 3; ++k) {
        tri.vertexIndices[k] = static_cast<int16_t>(c.vertex(corner[k]));
        tri.texCoordIndices[k] = static_cast<int16_t>(c.corner0[3 * corner[k]]);
      }
    };
    c.forEachTriangle(add);
  }
}

// Each corner's texture coordinate, from its number into skin pixels to
// fractions of the skin.
void skinFractions(Model& model) {
  std::vector<uint32_t>& gl = model.glCmds;
  GlCommandWalker walk(gl);
  for (GlCommand c; walk.next(c);) {
    for (size_t k = 0; k < c.corners; ++k) {
      uint32_t* corner = &gl[c.at + 1 + 3 * k];
      const TexCoord& tc = model.texCoords[corner[0]];
      corner[0] = floatBits(static_cast<float>(static_cast<long double>(tc.s) / model.skinWidth));
      corner[1] = floatBits(static_cast<float>(static_cast<long double>(tc.t) / model.skinHeight));
    }
  }
}

}  // namespace

Result finishTables(Model& model, size_t vertexCount) {
  size_t triangleCount = 0;
  GlCommandWalker counting(model.glCmds);
  for (GlCommand c; counting.next(c);) triangleCount += c.corners - 2;
  if (model.glCmds.size() > kMaxGlCmds || vertexCount > kMaxVertices || model.texCoords.size() > kMaxTexCoords ||
      triangleCount > kMaxTriangles) {
    return failure(kScriptError, kTooLarge);
  }
  buildTriangles(model, triangleCount);
  skinFractions(model);
  return success();
}

Result finishFrame(const std::vector<Triangle>& triangles, Frame& frame,
                   std::vector<std::array<float, 3>>* exactNormals) {
  setBounds(frame);
  for (int a = 0; a < 3; ++a) {
    if (!std::isfinite(frame.extent[a])) return failure(kScriptError, kTooLarge);
  }
  setFaces(triangles, frame);
  setVertexNormals(triangles, frame, exactNormals);
  return success();
}

void setDefaultNames(Model& model) {
  if (!model.outputName) model.outputName = "tris.md2";
  for (Frame& frame : model.frames) {
    if (!frame.name) frame.name = "default";
  }
}

namespace {

// The faces that use each vertex, in triangle order, each face once, among
// those that carry a direction (some area and a finite normal).
struct VertexFaces {
  std::vector<uint32_t> first;  // per vertex, into faces; one more at the end
  std::unique_ptr<uint32_t[]> faces;  // first.back() of them, each written once: not cleared first
};

VertexFaces facesOfVertices(const std::vector<Triangle>& triangles, const std::vector<Face>& faces,
                            size_t vertexCount) {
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
  VertexFaces uses;
  uses.first.assign(vertexCount + 1, 0);
  forEachUse([&](int16_t v, size_t) { ++uses.first[static_cast<size_t>(v) + 1]; });
  for (size_t i = 1; i < uses.first.size(); ++i) uses.first[i] += uses.first[i - 1];
  uses.faces.reset(new uint32_t[uses.first.back()]);
  std::vector<uint32_t> fill(uses.first.begin(), uses.first.end() - 1);
  forEachUse([&](int16_t v, size_t f) { uses.faces[fill[static_cast<size_t>(v)]++] = static_cast<uint32_t>(f); });
  return uses;
}

}  // namespace

void setFaces(const std::vector<Triangle>& triangles, Frame& frame) {
  std::vector<Face>& faces = frame.faces;
  faces.resize(triangles.size());
  for (size_t f = 0; f < triangles.size(); ++f) {
    float corner[3][3];
    for (int k = 0; k < 3; ++k) {
      const ModelVertex& v = frame.vertices[static_cast<size_t>(triangles[f].vertexIndices[k])];
      corner[k][0] = v.x, corner[k][1] = v.y, corner[k][2] = v.z;
    }
    triangleNormal(corner[0], corner[1], corner[2], faces[f].normal);
    faces[f].area = triangleArea(corner[0], corner[1], corner[2]);
  }
}

void setVertexNormals(const std::vector<Triangle>& triangles, Frame& frame,
                      std::vector<std::array<float, 3>>* exactNormals) {
  std::vector<ModelVertex>& vertices = frame.vertices;
  if (exactNormals) exactNormals->assign(vertices.size(), {0, 0, 0});
  const VertexFaces uses = facesOfVertices(triangles, frame.faces, vertices.size());
  for (size_t i = 0; i < vertices.size(); ++i) {
    float sum[3] = {0, 0, 0};
    for (uint32_t k = uses.first[i]; k < uses.first[i + 1]; ++k) {
      const Face& face = frame.faces[uses.faces[k]];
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
    if (exactNormals) (*exactNormals)[i] = {sum[0], sum[1], sum[2]};
  }
}

Result assembleModel(const SubModel& last, Model& model) {
  Frame& frame = firstFrame(model);
  collectCorners(last.buffer, model, frame);
  Result made = finishTables(model, frame.vertices.size());
  if (made) made = finishFrame(model.triangles, frame);
  if (made) setDefaultNames(model);
  return made;
}
