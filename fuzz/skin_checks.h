// The body of the skin decoders' fuzz harness, shared with the replay test.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The first byte chooses the type (its value modulo 4: PCX, PNG, TGA,
// BMP), the rest is the file. A refusal must give a reason and leave the
// image as it was; a decoded skin must be 1 to 8192 pixels a side and at
// most 2^24 in all, hold four bytes a pixel, and decode again to the same
// pixels. Returns "" when every check held, or a text naming the first
// broken one.
std::string checkSkinInput(const uint8_t* data, size_t size);
