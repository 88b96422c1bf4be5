// A sub-model of a script: the fans and strips the interpreter collects and
// assembly turns into the Model's tables, and the walker every reader of
// its buffer goes through.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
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

// One command of a sub-model buffer: its count word and its vertex records,
// read in place.
struct SubModelCommand {
  int32_t count = 0;   // negative: a fan; positive: a strip
  size_t corners = 0;  // |count|
  size_t at = 0;       // the word index of the count
  size_t record = 0;   // the records before this one: count words and vertex records alike
  const uint32_t* record0 = nullptr;  // the first vertex record's six words

  bool fan() const { return count < 0; }
  // The word index of vertex record `k`, for a caller that rewrites it.
  size_t wordOf(size_t k) const { return at + 1 + kVertexWords * k; }
  // Vertex record `k`'s number among all records (recordLines' index).
  size_t recordOf(size_t k) const { return record + 1 + k; }
  float word(size_t k, size_t i) const {
    float value;
    std::memcpy(&value, record0 + kVertexWords * k + i, sizeof value);
    return value;
  }
  void position(size_t k, float out[3]) const {
    for (size_t a = 0; a < 3; ++a) out[a] = word(k, a);
  }
  float u(size_t k) const { return word(k, 4); }  // skin pixels
  float v(size_t k) const { return word(k, 5); }
};

// Walks a sub-model buffer from word `start`, one command at a time:
//
//   SubModelWalker walk(pose.commands);
//   for (SubModelCommand c; walk.next(c);) { ... c.position(k, p) ... }
//
// The interpreter writes buffers whole; a command whose records would run
// past the words (only a damaged buffer has one) ends the walk, and
// complete() then says false.
class SubModelWalker {
 public:
  explicit SubModelWalker(const std::vector<uint32_t>& buffer, size_t start = 0)
      : words_(buffer.data()), size_(buffer.size()), position_(start) {}

  bool next(SubModelCommand& c) {
    if (position_ >= size_) return false;
    const int64_t count = static_cast<int32_t>(words_[position_]);
    const uint64_t corners = static_cast<uint64_t>(count < 0 ? -count : count);
    if (corners > (size_ - position_ - 1) / kVertexWords) {
      broken_ = true;
      return false;
    }
    c.count = static_cast<int32_t>(count);
    c.corners = static_cast<size_t>(corners);
    c.at = position_;
    c.record = records_;
    c.record0 = words_ + position_ + 1;
    position_ += 1 + kVertexWords * c.corners;
    records_ += 1 + c.corners;
    ++commands_;
    return true;
  }

  // Commands returned so far.
  size_t commands() const { return commands_; }
  // Records (count words and vertex records) returned so far.
  size_t records() const { return records_; }
  // False when a command ran past the buffer's words.
  bool complete() const { return !broken_; }

 private:
  const uint32_t* words_;
  size_t size_;
  size_t position_;
  size_t commands_ = 0;
  size_t records_ = 0;
  bool broken_ = false;
};
