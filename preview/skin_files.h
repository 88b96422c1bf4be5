// Finding and reading the skin image a picture is textured with.
#pragma once
#include <string>
#include <vector>

#include "preview/image.h"

// The skin file beside `inputName` (in its directory) for the first of
// `skinNames` that has one: the name's last path component as it stands,
// or its stem with ".pcx", ".png", ".tga" or ".bmp" (in lower or upper
// case). Empty when none is found.
std::string findSkinBeside(const std::string& inputName, const std::vector<std::string>& skinNames);

// Reads and decodes the image file `name`: a PCX, PNG or BMP file by its
// first bytes, a TGA file (which has no signature) by its name, at most
// 8192 pixels on a side and 2^24 pixels in all by its header. False, with
// `reason` set, when it cannot be read or decoded.
bool readSkinImage(const std::string& name, Image& image, std::string* reason);
