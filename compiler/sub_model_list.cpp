// The compact list of sub-models and its name index.
#include "compiler/sub_model_list.h"

#include <cstring>

namespace {

uint32_t nameHash(std::string_view name) {
  uint64_t h = 0xCBF29CE484222325ull;  // FNV-1a
  for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
  return static_cast<uint32_t>(h ^ (h >> 32));
}

}  // namespace

size_t SubModelList::add(std::string_view name) {
  // An index must fit the name index's 32-bit slots.
  if (count_ >= UINT32_MAX - 1) return kNone;
  if (count_ % kBlockEntries == 0) blocks_.emplace_back(new Entry[kBlockEntries]);
  const size_t index = count_++;
  Entry& e = entry(index);
  e.first = static_cast<uint32_t>(words_.size());
  e.nameLength = static_cast<uint8_t>(name.size());
  e.complete = false;
  std::memcpy(e.name, name.data(), name.size());

  if (4 * (names_ + 1) > 3 * slots_.size()) growIndex();
  const uint32_t hash = nameHash(name);
  for (size_t slot = hash & mask_;; slot = (slot + 1) & mask_) {
    Slot& held = slots_[slot];
    if (held.index == UINT32_MAX) {
      held = {static_cast<uint32_t>(index), hash};
      ++names_;
      break;
    }
    if (held.hash == hash && nameOf(held.index) == name) break;  // an older one keeps the name
  }
  return index;
}

size_t SubModelList::find(std::string_view name) const {
  if (slots_.empty()) return kNone;
  const uint32_t hash = nameHash(name);
  for (size_t slot = hash & mask_;; slot = (slot + 1) & mask_) {
    const Slot& held = slots_[slot];
    if (held.index == UINT32_MAX) return kNone;
    if (held.hash == hash && nameOf(held.index) == name) return held.index;
  }
}

void SubModelList::growIndex() {
  std::vector<Slot> old;
  old.swap(slots_);
  slots_.assign(old.empty() ? 64 : 2 * old.size(), Slot{});
  mask_ = slots_.size() - 1;
  for (const Slot& held : old) {
    if (held.index == UINT32_MAX) continue;
    size_t slot = held.hash & mask_;
    while (slots_[slot].index != UINT32_MAX) slot = (slot + 1) & mask_;
    slots_[slot] = held;
  }
}

void SubModelList::takeLast(SubModel& out) {
  const size_t last = count_ - 1;
  const Entry& e = entry(last);
  out.name.assign(e.name, e.nameLength);
  out.complete = e.complete;
  // The last sub-model's words end the list's: moved to the front of the
  // same storage, they need no second copy.
  words_.erase(words_.begin(), words_.begin() + static_cast<ptrdiff_t>(e.first));
  out.buffer.swap(words_);
  words_.clear();
}
