// The skin decoders' checks, for the fuzzer and the replay test.
#include "fuzz/skin_checks.h"

#include <string_view>

#include "preview/picture_files.h"

std::string checkSkinInput(const uint8_t* data, size_t size) {
  // Without a first byte there is no type to choose, and size - 1 below would wrap around.
  if (size == 0) return "";
  const SkinType types[] = {SkinType::kPcx, SkinType::kPng, SkinType::kTga, SkinType::kBmp};
  // Any byte gives a valid index: 6 % 4 is 2, which picks kTga.
  const SkinType type = types[data[0] % 4];
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  // Starts with a known size and pixel, so that a decoder writing to the image before it refuses
  // is noticed.
  Image image(1, 1, {1, 2, 3, 4});
  const Image untouched = image;
  const Result result = decodeSkin(bytes, type, image);
  if (!result) {
    if (result.reason.empty()) return "a refusal without a reason";
    if (image.width != untouched.width || image.height != untouched.height || image.pixels != untouched.pixels)
      return "a refusal changed the image";
    return "";
  }
  if (image.width < 1 || image.height < 1 || image.width > kMaxSkinSide || image.height > kMaxSkinSide)
    return "a skin of " + std::to_string(image.width) + " x " + std::to_string(image.height) + " pixels";
  // Widened before multiplying, so the product is formed in 64 bits.
  if (int64_t{image.width} * image.height > kMaxSkinPixels) return "a skin of more pixels than a skin may have";
  if (image.pixels.size() != size_t(image.width) * size_t(image.height) * 4) return "pixels of the wrong size";
  // Decodes into an image with a different starting state, so a result that depends on what the
  // image held before shows as a difference.
  Image again;
  if (!decodeSkin(bytes, type, again)) return "a skin decoded once is refused the second time";
  if (again.width != image.width || again.height != image.height || again.pixels != image.pixels)
    return "a skin decodes to other pixels the second time";
  return "";
}
