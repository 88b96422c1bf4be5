// Finding and reading the skin image a picture is textured with.
#pragma once
#include <string>
#include <vector>

#include "platform/status.h"
#include "preview/image.h"

// The skin file beside `inputName` (in its directory) for the first of
// `skinNames` that has one: the name's last path component as it stands
// when it ends in one of the four skin extensions, then its stem with
// ".pcx", ".png", ".tga" or ".bmp" (in lower or upper case). Empty when
// none is found.
std::string findSkinBeside(const std::string& inputName, const std::vector<std::string>& skinNames);

// Reads and decodes the image file `name` as the type its extension names
// (decodeSkin). A name with another extension, a file that cannot be read
// or is larger than 64 MiB, and one decodeSkin refuses fail with the
// reason.
Result readSkinImage(const std::string& name, Image& image);
