// The sub-models of one script, held compactly: memory grows with the
// sub-models a script defines and their contents, by 8 bytes a sub-model,
// its name's own length, and 5 bytes a slot of a large name index.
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

  bool complete(size_t index) const { return (entry(index).nameEnd & kComplete) != 0; }
  void setComplete(size_t index) { entry(index).nameEnd |= kComplete; }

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
    uint32_t first;    // its first word; the script's words never pass 2^32
    uint32_t nameEnd;  // where its name ends in its block's names, and kComplete
  };
  static constexpr uint32_t kComplete = uint32_t{1} << 31;
  static constexpr size_t kBlockEntries = size_t{1} << 16;

  // A block's names lie end to end, each one starting where the one before
  // ends: a block never holds more than kBlockEntries * kMaxSubModelName
  // characters, so its offsets leave the top bit free.
  struct Block {
    std::unique_ptr<Entry[]> entries;
    std::vector<char> names;
  };

  Entry& entry(size_t index) { return blocks_[index / kBlockEntries].entries[index % kBlockEntries]; }
  const Entry& entry(size_t index) const { return blocks_[index / kBlockEntries].entries[index % kBlockEntries]; }
  std::string_view nameOf(size_t index) const;
  void growIndex();
  // Enters `index` under `name` unless an older sub-model holds the name.
  void insertName(size_t index, std::string_view name);

  // Entries and names in blocks that never move, so that a long list is
  // never copied whole; a full block's names are trimmed to their length.
  std::vector<Block> blocks_;
  size_t count_ = 0;
  std::vector<uint32_t> words_;

  // The name index: open addressing with linear probing over entry indices,
  // with 8 bits of each name's hash beside them so that names are compared
  // only when those agree. It doubles before it is three quarters full.
  // Up to kHashedCapacity slots (4 MB of hashes) it also keeps the whole
  // hashes, so that doubling a small index does not hash every name again.
  static constexpr uint32_t kEmpty = UINT32_MAX;
  static constexpr size_t kHashedCapacity = size_t{1} << 20;
  std::unique_ptr<uint32_t[]> slots_;
  std::unique_ptr<uint8_t[]> tags_;
  std::unique_ptr<uint32_t[]> hashes_;
  size_t capacity_ = 0;
  size_t mask_ = 0;
  size_t names_ = 0;
};
