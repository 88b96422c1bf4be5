// A build without stb_image: PCX skins only, the other types refused.
#include <string>

#include "preview/picture_files.h"
#include "preview/skin_codecs.h"

bool skinReadingBuiltIn() { return false; }

namespace {
// Gives a failure whatever the type, so a caller gets a reason to show and no picture.
Result withoutStb(const char* type) {
  return failure(kCorruptFile, std::string("this md2script was built without stb_image, which reads ") + type +
                                   " skins (install libstb-dev, then build it again)");
}
}  // namespace

// These take the names the stb_image build defines, so callers link unchanged; the bytes go unread
// and the image untouched.
Result decodePngWithStb(std::string_view, Image&) { return withoutStb("PNG"); }
Result decodeTgaWithStb(std::string_view, Image&) { return withoutStb("TGA"); }
Result decodeBmpWithStb(std::string_view, Image&) { return withoutStb("BMP"); }
