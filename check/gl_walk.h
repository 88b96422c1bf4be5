// Walking a GL command list in the file's own bytes, MD2 or MDX form: each
// command with its kind, position and entries, and how the walk ended.
#pragma once
#include <cstddef>
#include <cstdint>

#include "check/profiles.h"

struct GlEntryAt {
  int64_t offset;  // of the entry's s word
  float s, t;
  int32_t vertex;
};

enum class GlWalkEnd {
  kZero,      // a 0 count word ended the list
  kListEnd,   // the words ran out without a 0 count
  kRunsPast,  // a command's entries run past the end of the words
};

// Walks words [first, first + 4 * words) of data[0, size) (the caller
// makes sure they lie inside). For each command calls
// `command(offset, count)` with the count word's offset and value, then
// `entry(GlEntryAt)` for each of its |count| entries. `endOffset` receives
// the offset of the 0 word, of the word past the list, or of the count
// that runs past it.
template <typename OnCommand, typename OnEntry>
GlWalkEnd walkGlList(const unsigned char* data, int64_t first, int64_t words, ModelFormat format,
                     int64_t& endOffset, OnCommand command, OnEntry entry);

#include "check/gl_walk_impl.h"
