// Walking a GL command list one command at a time.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// One command of a list: its count word and its corners, read in place.
struct GlCommand {
  int32_t count = 0;        // negative: a fan; positive: a strip
  size_t corners = 0;       // |count|
  size_t at = 0;            // the word index of the count
  const uint32_t* corner0 = nullptr;  // the first corner's three words

  bool fan() const { return count < 0; }
  float s(size_t k) const { return wordFloat(corner0[3 * k]); }
  float t(size_t k) const { return wordFloat(corner0[3 * k + 1]); }
  int32_t vertex(size_t k) const { return static_cast<int32_t>(corner0[3 * k + 2]); }

  // Calls visit(a, b, c) with the corner numbers of each of the command's
  // corners - 2 triangles, in the order and winding engines draw them: a fan
  // around corner 0; a strip's odd triangles with their last two corners
  // swapped, so that every triangle of the strip winds the same way.
  template <typename Visit>
  void forEachTriangle(Visit&& visit) const {
    if (fan()) {
      for (size_t h = 1; h + 1 < corners; ++h) visit(size_t{0}, h, h + 1);
      return;
    }
    for (size_t h = 0; h + 2 < corners; ++h) {
      if (h % 2 == 0) {
        visit(h, h + 1, h + 2);
      } else {
        visit(h, h + 2, h + 1);
      }
    }
  }

 private:
  static float wordFloat(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
};

// Why a walk stopped.
enum class GlListEnd {
  kNotYet,    // next() has not returned false
  kZero,      // at a 0 count word: the list's proper end
  kNoZero,    // the words ran out before a 0 count
  kRunsPast,  // the next command's corners run past the words
};

// Walks words[0, size): each command is a count word, `skipWords` words
// the list form keeps between the count and the corners (0 in the MD2 form,
// 1 in the MDX form), then |count| corners of three words.
//
//   GlCommandWalker walk(model.glCmds);
//   for (GlCommand c; walk.next(c);) { ... c.vertex(k) ... }
//   if (walk.end() == GlListEnd::kRunsPast) ...
class GlCommandWalker {
 public:
  GlCommandWalker(const uint32_t* words, size_t size, size_t skipWords = 0)
      : words_(words), size_(size), skip_(skipWords) {}
  explicit GlCommandWalker(const std::vector<uint32_t>& list) : GlCommandWalker(list.data(), list.size()) {}

  // The next command, or false at the end of the list; end() then says why.
  bool next(GlCommand& command) {
    if (end_ != GlListEnd::kNotYet) return false;
    if (position_ >= size_) return stop(GlListEnd::kNoZero);
    const int32_t count = static_cast<int32_t>(words_[position_]);
    if (count == 0) return stop(GlListEnd::kZero);
    // Magnitude in 64 bits: INT32_MIN has no 32-bit one.
    const uint64_t corners = count < 0 ? uint64_t{0} - static_cast<uint64_t>(int64_t{count})
                                       : static_cast<uint64_t>(count);
    const size_t left = size_ - position_ - 1;
    if (left < skip_ || corners > (left - skip_) / 3) return stop(GlListEnd::kRunsPast);
    command.count = count;
    command.corners = static_cast<size_t>(corners);
    command.at = position_;
    command.corner0 = words_ + position_ + 1 + skip_;
    position_ += 1 + skip_ + 3 * command.corners;
    ++commands_;
    return true;
  }

  GlListEnd end() const { return end_; }
  // The word after the last command returned: where the 0 word, the bad
  // command or the end of the words stands.
  size_t position() const { return position_; }
  // Commands returned so far; the next one is number commands() + 1.
  size_t commands() const { return commands_; }

 private:
  bool stop(GlListEnd why) {
    end_ = why;
    return false;
  }

  const uint32_t* words_;
  size_t size_;
  size_t skip_;
  size_t position_ = 0;
  size_t commands_ = 0;
  GlListEnd end_ = GlListEnd::kNotYet;
};
