// Complete small models for the checker's tests: every block present and
// consistent (texture coordinates, triangles and the GL list describe the
// same triangles), built as MD2 or MDX bytes with a map of where each
// block landed, so a test can plant one fault and name its offset.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "check/profiles.h"
#include "tests/model_files.h"

struct PartsTriangle {
  int16_t vertex[3];
  int16_t st[3];
};

struct ModelParts {
  int32_t skinWidth = 64;
  int32_t skinHeight = 64;
  std::vector<std::string> skins;  // cut or zero padded to 64 bytes
  std::vector<int16_t> st;         // s, t pairs in skin pixels
  std::vector<PartsTriangle> triangles;
  std::vector<FixtureFrame> frames;
  std::vector<uint32_t> glWords;  // MD2 form; an MDX file gets one word more per command
};

// Where the blocks of a built file start, and its header's size.
struct PartsLayout {
  int32_t headerSize, ofsSkins, ofsSt, ofsTris, ofsFrames, ofsGlCmds, frameSize, size;
  // Header word positions of the fields a test may name.
  int32_t at(const char* field) const;
  ModelFormat format;
};

// A square of 4 vertices: skin "models/box/skin.pcx" 64 x 64, 4 texture
// coordinates, triangles (0 1 2) and (0 2 3), one fan over 0 1 2 3, frames
// "stand01" and "stand02". Checks clean under every profile of its format.
ModelParts squareModel();

// `parts` as a file of `format`; `edit` may change the header words (by
// index) once they are laid out. `layout`, when given, receives the map.
std::string buildModel(const ModelParts& parts, ModelFormat format,
                       const std::function<void(std::vector<int32_t>&)>& edit = {},
                       PartsLayout* layout = nullptr);

// The fault a damaged file plants, as the checker must report it: a
// finding of `rule` at `offset`. A null rule stands for a file the engines
// see no fault in (the readers may still refuse it): it must check exactly
// as the undamaged file does.
struct PlantedFault {
  const char* rule;
  int64_t offset;
};
constexpr PlantedFault kNoPlantedFault{nullptr, -1};

// One row of a reader's refusals: a damaged file, the frame asked for, the
// status and reason the reader gives, and the fault the checker reports.
struct Refusal {
  const char* what;
  std::string bytes;
  int32_t frame;
  int32_t status;
  std::string reason;
  PlantedFault fault;
};

// "" when checking `bytes` under `profile` reports `fault` (for
// kNoPlantedFault: the findings of `good`, by rule and offset); otherwise
// a text listing what it did report.
std::string plantedFaultProblem(const std::string& bytes, const std::string& good, const PlantedFault& fault,
                                const char* profile);
