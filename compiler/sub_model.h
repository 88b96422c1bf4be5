// A sub-model of a script: the fans and strips the interpreter collects and
// assembly turns into the Model's tables.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A named sub-model: a sequence of fans and strips. Each command is a count
// word (negative: fan, positive: strip, of |count| vertices) followed by
// |count| vertex records of six floats, x y z w u v, held as their bits.
struct SubModel {
  std::string name;  // upper-cased, at most kMaxSubModelName characters
  bool complete = false;
  std::vector<uint32_t> buffer;  // its size is the number of words in use
};

constexpr size_t kMaxSubModelName = 22;
constexpr size_t kVertexWords = 6;
