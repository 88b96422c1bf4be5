// The size of a skin image from its header, without decoding the pixels.
#pragma once
#include <cstddef>

// True with `width` and `height` set when `bytes` begin an image stb_image
// reads for skins: PNG, JPEG, TGA or BMP.
bool imageSize(const unsigned char* bytes, size_t size, int& width, int& height);
