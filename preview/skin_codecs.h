// The decoders behind decodeSkin, each reading one image type. decodeSkin
// has checked the type's header and the picture size before it calls one.
#pragma once
#include <string_view>

#include "platform/status.h"
#include "preview/image.h"

// A run-length encoded PCX image of 8-bit palette indices (one plane and
// the 256-colour palette at the end) or of 24-bit colour (three planes),
// `width` x `height` pixels as its header says.
Result decodePcx(std::string_view bytes, int width, int height, Image& image);

// stb_image's decoders, each compiled on its own with no other format in it.
Result decodePngWithStb(std::string_view bytes, Image& image);
Result decodeTgaWithStb(std::string_view bytes, Image& image);
Result decodeBmpWithStb(std::string_view bytes, Image& image);
