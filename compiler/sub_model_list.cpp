// The compact list of sub-models and its name index.
#include "compiler/sub_model_list.h"

#include <algorithm>
#include <cstring>

namespace {

// Eight bytes at a time: names are short, and every one is hashed again
// each time the index doubles.
uint32_t nameHash(std::string_view name) {
  constexpr uint64_t kMix = 0x9E3779B97F4A7C15ull;
  const char* p = name.data();
  size_t n = name.size();
  uint64_t h = n * kMix;
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * kMix;
    h ^= h >> 32;
  }
  // The last 1 to 7 bytes in two loads that may overlap, as the length
  // already tells them apart.
  uint64_t w = 0;
  if (n >= 4) {
    uint32_t lo, hi;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + n - 4, 4);
    w = uint64_t{lo} | uint64_t{hi} << 32;
  } else if (n > 0) {
    const auto byte = [p](size_t i) { return uint64_t{static_cast<unsigned char>(p[i])}; };
    w = byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16;
  }
  h = (h ^ w) * kMix;
  h ^= h >> 29;
  h *= kMix;
  return static_cast<uint32_t>(h ^ (h >> 32));
}

// The slot bits come from the hash's low end, the tag from its top.
uint8_t tagOf(uint32_t hash) { return static_cast<uint8_t>(hash >> 24); }

}  // namespace

std::string_view SubModelList::nameOf(size_t index) const {
  const Block& block = blocks_[index / kBlockEntries];
  const size_t within = index % kBlockEntries;
  const uint32_t start = within == 0 ? 0 : block.entries[within - 1].nameEnd & ~kComplete;
  const uint32_t end = block.entries[within].nameEnd & ~kComplete;
  return {block.names.data() + start, end - start};
}

size_t SubModelList::add(std::string_view name) {
  // An index must fit the name index's 32-bit slots.
  if (count_ >= UINT32_MAX - 1) return kNone;
  if (count_ % kBlockEntries == 0) {
    if (!blocks_.empty()) blocks_.back().names.shrink_to_fit();
    blocks_.push_back(Block{std::unique_ptr<Entry[]>(new Entry[kBlockEntries]), {}});
  }
  const size_t index = count_++;
  Block& block = blocks_.back();
  block.names.insert(block.names.end(), name.begin(), name.end());
  block.entries[index % kBlockEntries] = {static_cast<uint32_t>(words_.size()),
                                          static_cast<uint32_t>(block.names.size())};

  if (4 * (names_ + 1) > 3 * capacity_) growIndex();
  insertName(index, name);
  return index;
}

void SubModelList::insertName(size_t index, std::string_view name) {
  const uint32_t hash = nameHash(name);
  const uint8_t tag = tagOf(hash);
  for (size_t slot = hash & mask_;; slot = (slot + 1) & mask_) {
    const uint32_t held = slots_[slot];
    if (held == kEmpty) {
      slots_[slot] = static_cast<uint32_t>(index);
      tags_[slot] = tag;
      if (hashes_) hashes_[slot] = hash;
      ++names_;
      return;
    }
    if (tags_[slot] == tag && nameOf(held) == name) return;  // an older one keeps the name
  }
}

size_t SubModelList::find(std::string_view name) const {
  if (capacity_ == 0) return kNone;
  const uint32_t hash = nameHash(name);
  const uint8_t tag = tagOf(hash);
  for (size_t slot = hash & mask_;; slot = (slot + 1) & mask_) {
    const uint32_t held = slots_[slot];
    if (held == kEmpty) return kNone;
    if (tags_[slot] == tag && nameOf(held) == name) return held;
  }
}

void SubModelList::growIndex() {
  // The old table is freed before the new one is filled when the hashes
  // must be computed again, so the two are never held together longer than
  // a small index's rebuild.
  std::unique_ptr<uint32_t[]> oldSlots = std::move(slots_);
  std::unique_ptr<uint8_t[]> oldTags = std::move(tags_);
  std::unique_ptr<uint32_t[]> oldHashes = std::move(hashes_);
  const size_t oldCapacity = capacity_;
  capacity_ = oldCapacity == 0 ? 64 : 2 * oldCapacity;
  mask_ = capacity_ - 1;
  if (!oldHashes) {
    oldSlots.reset();
    oldTags.reset();
  }
  slots_.reset(new uint32_t[capacity_]);
  tags_.reset(new uint8_t[capacity_]);
  if (capacity_ <= kHashedCapacity) hashes_.reset(new uint32_t[capacity_]);
  std::fill_n(slots_.get(), capacity_, kEmpty);
  if (oldHashes) {
    for (size_t i = 0; i < oldCapacity; ++i) {
      const uint32_t held = oldSlots[i];
      if (held == kEmpty) continue;
      const uint32_t hash = oldHashes[i];
      size_t slot = hash & mask_;
      while (slots_[slot] != kEmpty) slot = (slot + 1) & mask_;
      slots_[slot] = held;
      tags_[slot] = oldTags[i];
      if (hashes_) hashes_[slot] = hash;
    }
    return;
  }
  // A large index is rebuilt from the names in their order, read straight
  // through the blocks rather than at random: the first of a repeated name
  // is placed first and keeps it, as when it was added.
  names_ = 0;
  for (size_t index = 0; index + 1 < count_; ++index) insertName(index, nameOf(index));
}

void SubModelList::takeLast(SubModel& out) {
  const size_t last = count_ - 1;
  const std::string_view name = nameOf(last);
  out.name.assign(name.data(), name.size());
  out.complete = complete(last);
  // The last sub-model's words end the list's: moved to the front of the
  // same storage, they need no second copy.
  words_.erase(words_.begin(), words_.begin() + static_cast<ptrdiff_t>(entry(last).first));
  out.buffer.swap(words_);
  words_.clear();
}
