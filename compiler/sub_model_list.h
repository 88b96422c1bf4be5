// The sub-models of one script, held compactly: memory grows with the
// sub-models a script defines and their contents, by a fixed 28 bytes a
// sub-model and 8 bytes a name's slot in the name index.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "compiler/sub_model.h"

class SubModelList {
 public:
  static constexpr size_t kNone = SIZE_MAX;

  size_t size() const { return count_; }

  // Appends a sub-model named `name` (upper-cased, at most
  // kMaxSubModelName characters) with no commands; it is the one that
  // words() grows from now on. Returns its index, or kNone when the list
  // holds as many as its indices can count.
  size_t add(std::string_view name);

  // The oldest sub-model named `name`, or kNone.
  size_t find(std::string_view name) const;

  bool complete(size_t index) const { return entry(index).complete; }
  void setComplete(size_t index) { entry(index).complete = true; }

  // The words of all sub-models, each one's after the one before: the last
  // sub-model added owns the words from its first to the end, so appending
  // to words() extends it.
  std::vector<uint32_t>& words() { return words_; }
  size_t firstWord(size_t index) const { return entry(index).first; }
  size_t endWord(size_t index) const { return index + 1 < count_ ? entry(index + 1).first : words_.size(); }

  // Hands the commands of the last sub-model to `out`, leaving the list
  // without words.
  void takeLast(SubModel& out);

 private:
  struct Entry {
    uint32_t first;  // its first word; the script's words never pass 2^32
    uint8_t nameLength;
    bool complete;
    char name[kMaxSubModelName];
  };
  static constexpr size_t kBlockEntries = size_t{1} << 16;

  Entry& entry(size_t index) { return blocks_[index / kBlockEntries][index % kBlockEntries]; }
  const Entry& entry(size_t index) const { return blocks_[index / kBlockEntries][index % kBlockEntries]; }
  std::string_view nameOf(size_t index) const {
    const Entry& e = entry(index);
    return {e.name, e.nameLength};
  }
  void growIndex();

  // Entries in blocks that never move, so that a long list is never copied.
  std::vector<std::unique_ptr<Entry[]>> blocks_;
  size_t count_ = 0;
  std::vector<uint32_t> words_;

  // The name index: open addressing with linear probing over entry indices
  // and their names' hashes, the names compared only when hashes agree. It
  // doubles before it is three quarters full.
  struct Slot {
    uint32_t index = UINT32_MAX;
    uint32_t hash = 0;
  };
  std::vector<Slot> slots_;
  size_t mask_ = 0;
  size_t names_ = 0;
};
