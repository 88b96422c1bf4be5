// The compact list of sub-models and its name index.
#include "compiler/sub_model_list.h"

namespace {

uint32_t nameHash(std::string_view name) {
  uint64_t h = 0xCBF29CE484222325ull;  // FNV-1a
  for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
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
  const uint32_t hash = nameHash(name);
  const uint8_t tag = tagOf(hash);
  for (size_t slot = hash & mask_;; slot = (slot + 1) & mask_) {
    const uint32_t held = slots_[slot];
    if (held == kEmpty) {
      slots_[slot] = static_cast<uint32_t>(index);
      tags_[slot] = tag;
      ++names_;
      break;
    }
    if (tags_[slot] == tag && nameOf(held) == name) break;  // an older one keeps the name
  }
  return index;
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
  // The old table is freed as soon as its names are moved, so the two are
  // held together only while the index is rebuilt. Hashes are computed
  // again from the names rather than kept in every slot.
  std::unique_ptr<uint32_t[]> oldSlots = std::move(slots_);
  std::unique_ptr<uint8_t[]> oldTags = std::move(tags_);
  const size_t oldCapacity = capacity_;
  capacity_ = oldCapacity == 0 ? 64 : 2 * oldCapacity;
  mask_ = capacity_ - 1;
  slots_.reset(new uint32_t[capacity_]);
  tags_.reset(new uint8_t[capacity_]);
  for (size_t i = 0; i < capacity_; ++i) slots_[i] = kEmpty;
  for (size_t i = 0; i < oldCapacity; ++i) {
    const uint32_t held = oldSlots[i];
    if (held == kEmpty) continue;
    size_t slot = nameHash(nameOf(held)) & mask_;
    while (slots_[slot] != kEmpty) slot = (slot + 1) & mask_;
    slots_[slot] = held;
    tags_[slot] = oldTags[i];
  }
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
