// The size of a skin image from its header, without decoding the pixels.
#pragma once
#include <cstddef>

// True with `width` and `height` set when `bytes` begin an image stb_image
// knows (PNG, JPEG, TGA, BMP, GIF, PSD, PNM).
bool imageSize(const unsigned char* bytes, size_t size, int& width, int& height);
