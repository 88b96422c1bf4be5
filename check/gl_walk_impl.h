// The body of walkGlList (a template, so its callbacks inline).
#pragma once
#include <cstring>

namespace gl_walk_detail {
// Assembles each word from its bytes, lowest first, whatever the machine's byte order or the
// data's alignment, and walks the commands from count word to count word, handing out a command
// only once all its entries are known to fit.
inline uint32_t word(const unsigned char* data, int64_t offset) {
  const unsigned char* p = data + offset;
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
}  // namespace gl_walk_detail

template <typename OnCommand, typename OnEntry>
GlWalkEnd walkGlList(const unsigned char* data, int64_t first, int64_t words, ModelFormat format,
                     int64_t& endOffset, OnCommand command, OnEntry entry) {
  using gl_walk_detail::word;
  // Words after the count before the entries: MDX lists carry one more.
  const int64_t skip = format == ModelFormat::kMdx ? 2 : 1;
  int64_t i = 0;
  while (i < words) {
    const int64_t at = first + 4 * i;
    const int32_t count = static_cast<int32_t>(word(data, at));
    if (count == 0) {
      endOffset = at;
      return GlWalkEnd::kZero;
    }
    // Widened before negating, since the lowest int32_t has no positive counterpart.
    const int64_t n = count < 0 ? -int64_t{count} : int64_t{count};
    // With 14 words left in an MD2 list, (14 - 1) / 3 allows 4 entries; a count of 5 stops here
    // before any callback.
    if (skip > words - i || n > (words - i - skip) / 3) {
      endOffset = at;
      return GlWalkEnd::kRunsPast;
    }
    command(at, count);
    for (int64_t e = 0; e < n; ++e) {
      const int64_t s = at + 4 * (skip + 3 * e);
      const uint32_t sBits = word(data, s), tBits = word(data, s + 4);
      GlEntryAt entryAt{s, 0, 0, static_cast<int32_t>(word(data, s + 8))};
      std::memcpy(&entryAt.s, &sBits, 4);
      std::memcpy(&entryAt.t, &tBits, 4);
      entry(entryAt);
    }
    i += skip + 3 * n;
  }
  endOffset = first + 4 * words;
  return GlWalkEnd::kListEnd;
}
