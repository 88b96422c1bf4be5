// Picture files: PNG writing (libpng) and skin image reading (SDL2_image),
// both optional at build time. A build without them still converts models;
// it only cannot make pictures.
#pragma once
#include <string>

#include "preview/image.h"

// True when this build writes PNG files. Without it there are no pictures.
bool pngWritingBuiltIn();
// True when this build can read skin images (the reader itself is loaded
// when the first skin is read, and may still be missing then).
bool skinReadingBuiltIn();

// The image as an 8-bit RGB PNG file (the alpha channel is dropped; the
// pictures are opaque). False, with `reason` set, when it cannot be made.
bool encodePng(const Image& image, std::string& bytes, std::string* reason);

// Decodes an image file's bytes (PCX, PNG, TGA or BMP; `extension`, upper
// case, says which when the bytes cannot: a TGA file has no signature) into
// RGBA. False, with `reason` set, for an unknown or damaged image, or when
// the reader cannot be loaded.
bool decodeImage(const std::string& bytes, const std::string& extension, Image& image, std::string* reason);
