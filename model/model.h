// The model every conversion passes through: the parts all frames share
// (skins, texture coordinates, triangles, the GL command list) and the
// frames, each with its own name and positions. A one-frame conversion is a
// Model with one frame.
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
constexpr int kMaxFrames = 65535;

struct ModelVertex {
  float x = 0, y = 0, z = 0;
  uint8_t normalIndex = 0;  // into the 162-entry normal table (formats/normal_table.h)
};

struct TexCoord {
  float s = 0, t = 0;  // skin pixels
};

struct Triangle {
  int16_t vertexIndices[3] = {0, 0, 0};
  int16_t texCoordIndices[3] = {0, 0, 0};
};

// A triangle's unit normal and area in one frame's positions.
struct Face {
  float normal[3] = {0, 0, 0};
  float area = 0;
};

using SkinName = std::array<char, kSkinNameSize>;

// One pose of the model.
struct Frame {
  // Absent for a frame read from an MDX file, which stores no name; the
  // compiler always sets one.
  std::optional<std::string> name;
  // One per vertex of the model: every frame of a model has the same number.
  std::vector<ModelVertex> vertices;
  // One per triangle, filled by the compiler (it picks the vertex normals
  // from them); empty for a frame read from a file.
  std::vector<Face> faces;
  // The box of the positions (see setBounds); the MD2 writer packs the
  // positions into 256 steps across it.
  float boundsMin[3] = {0, 0, 0};
  float boundsMax[3] = {0, 0, 0};
  float extent[3] = {0, 0, 0};  // boundsMax - boundsMin
  // For a frame read from a file, the grid its positions were stored on:
  // position = byte * scale + translate. Zero for a compiled frame.
  float scale[3] = {0, 0, 0};
  float translate[3] = {0, 0, 0};
  // The bytes of each position on that grid, x y z per vertex, where they
  // are kept (a frame read for an exact script, or compiled from one);
  // the MD2 writer then stores these bytes on `scale` and `translate` in
  // place of packing the positions across the box. Empty otherwise.
  std::vector<uint8_t> gridBytes;
};

// Tables hold exactly what is in use: their sizes are the counts.
struct Model {
  uint16_t skinWidth = 0;
  uint16_t skinHeight = 0;
  std::array<SkinName, kMaxSkins> skins{};
  uint16_t numSkins = 0;  // fields of `skins` in use
  std::vector<TexCoord> texCoords;
  std::vector<Triangle> triangles;
  // The GL command list in the one form every producer leaves it in:
  // commands, each a count word (negative: fan, positive: strip, of |count|
  // corners) and |count| corners of three words (s and t as float bits, a
  // vertex index), then one 0 word. Its size is the file's numGlCmds.
  // Walk it with GlCommands (model/gl_commands.h).
  std::vector<uint32_t> glCmds;
  std::optional<std::string> outputName;  // set by the compiler
  // The length of the script's MetaOutput name where outputName holds only
  // its start (the compiler's kKeptNameBytes; no file name is that long); 0
  // where it holds the whole name.
  uint64_t outputNameLength = 0;
  std::vector<Frame> frames;

  // The number of vertices each frame holds (0 without frames).
  size_t vertexCount() const { return frames.empty() ? 0 : frames[0].vertices.size(); }
};

// Frame 0 of `model`, added when the model has no frame yet: the frame a
// one-frame producer fills.
Frame& firstFrame(Model& model);

// Sets the frame's box from its positions: per axis the smallest and the
// largest value (among equal values the first seen stays, so the sign of a
// zero is that of the first one) and their difference, formed in long
// double and rounded once. A frame without vertices gets a zero box.
void setBounds(Frame& frame);

// Frees the tables, frames and names and zeroes the counts and skin size.
// Releasing twice is harmless.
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

// The skin name held in field `index`: its bytes up to the first zero, all
// 64 when the field has none.
std::string skinNameText(const Model& model, int index);
