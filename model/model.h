// The one-frame model that every conversion passes through, and its limits.
#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

constexpr int kMaxSkins = 16;
constexpr int kSkinNameSize = 64;   // bytes per skin name field, zero padded
constexpr int kFrameNameSize = 16;  // bytes of a frame's name field

// Largest tables an MD2 file can carry. Triangle and st indices are 16-bit
// signed fields, counts are kept as 16-bit values.
constexpr int kMaxVertices = 32768;
constexpr int kMaxTexCoords = 32768;
constexpr int kMaxTriangles = 65535;
constexpr int kMaxGlCmds = 65535;

struct ModelVertex {
  float x = 0, y = 0, z = 0;
  uint8_t normalIndex = 0;  // into the 162-entry normal table
};

struct TexCoord {
  float s = 0, t = 0;  // skin pixels
};

struct Triangle {
  int16_t vertexIndices[3] = {0, 0, 0};
  int16_t texCoordIndices[3] = {0, 0, 0};
  float faceNormal[3] = {0, 0, 0};
  float area = 0;
};

using SkinName = std::array<char, kSkinNameSize>;

// Tables are sized by their producer; the counts say how much of each is in
// use and never exceed the table's size.
struct Model {
  std::vector<ModelVertex> vertices;
  std::vector<TexCoord> texCoords;
  std::vector<Triangle> triangles;
  std::vector<uint32_t> glCmds;  // GL command words; floats held as their bits
  std::array<SkinName, kMaxSkins> skins{};
  uint16_t skinWidth = 0;
  uint16_t skinHeight = 0;
  std::optional<std::string> outputName;
  std::optional<std::string> frameName;
  float boundsMin[3] = {0, 0, 0};
  float boundsMax[3] = {0, 0, 0};
  float extent[3] = {0, 0, 0};
  uint16_t numVertices = 0;
  uint16_t numSt = 0;
  uint16_t numTris = 0;
  uint16_t numGlCmds = 0;
  uint16_t numSkins = 0;
};

// Frees the tables and names and zeroes the counts and skin size; the bounds
// keep their values. Releasing twice is harmless.
void release(Model& model);

// A float held in a 32-bit word (GL command lists, sub-model buffers) and back.
inline uint32_t floatBits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}
inline float bitsFloat(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Word `index` of the GL command list as a float or as a signed integer;
// words past the table read as zero.
float glFloat(const Model& model, size_t index);
int32_t glInt(const Model& model, size_t index);

// The skin name held in field `index`: its bytes up to the first zero, all
// 64 when the field has none.
std::string skinNameText(const Model& model, int index);
