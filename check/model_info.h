// What an MD2 or MDX file holds, for a person or a tool: its header, skins,
// frames and the make-up of its GL list, read from the file's bytes as far
// as they go.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "check/model_header.h"
#include "model/gl_commands.h"

struct FrameSummary {
  int64_t number = 0;
  int64_t offset = 0;  // of the frame record
  std::string name;    // the name field up to its first zero byte
  float scale[3] = {0, 0, 0};
  float translate[3] = {0, 0, 0};
  // The decoded positions' box; absent in a frame of no vertices.
  std::optional<std::array<float, 3>> boundsMin, boundsMax;
};

struct ModelInfo {
  bool known = false;   // an MD2 or MDX file whose whole header is there
  std::string problem;  // why not, when not known
  int64_t fileSize = 0;
  ModelHeader header;
  std::vector<std::string> skins;    // the records inside the file, each up to its zero byte
  std::vector<FrameSummary> frames;  // the records inside the file
  int64_t fans = 0, strips = 0, corners = 0;  // GL commands and their entries
  GlListEnd glListEnd = GlListEnd::kNotYet;   // how the walk of the list ended
  bool glListInside = true;  // false when the list runs past the end of the file
};

// Reads what it can of the file at data[0, size); never reads outside it.
// A file that is not MD2 or MDX gives `known` false and a `problem`.
ModelInfo describeModel(const unsigned char* data, size_t size);
