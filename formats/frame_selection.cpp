// The rule of FRAME: a number counts from 0, any other text is a name.
#include "formats/frame_selection.h"

#include "platform/text_to_number.h"

// Turns the user's frame text into an index and words the refusal when nothing matches.
// selectFrame sends number text through frameNumberOf and compares other text with the frame
// names; both refusals end with the count from framesHeldText.
std::string framesHeldText(int64_t numFrames) {
  if (numFrames <= 0) return "file has no frames";
  if (numFrames == 1) return "file has 1 frame (0)";
  return "file has " + std::to_string(numFrames) + " frames (0-" + std::to_string(numFrames - 1) + ")";
}

std::optional<int32_t> frameNumberOf(const std::string& text) {
  if (!isNumberText(text)) return std::nullopt;
  const double value = textToNumber(text);
  // Written as a negated range test so that a NaN, which fails both comparisons, is refused too.
  if (!(value >= -2147483648.5 && value <= 2147483647.5)) return std::nullopt;
  return roundToInt32(value);
}

Result selectFrame(const Model& model, const std::optional<std::string>& text, size_t& index) {
  const size_t frames = model.frames.size();
  const std::string held = framesHeldText(static_cast<int64_t>(frames));
  if (!text || isNumberText(*text)) {
    const std::optional<int32_t> number = text ? frameNumberOf(*text) : 0;
    if (number && *number >= 0 && static_cast<size_t>(*number) < frames) {
      index = static_cast<size_t>(*number);
      return success();
    }
    // An absent number here means text was given but lies beyond 32 bits, so *text exists and is
    // quoted.
    return failure(kFrameOutOfRange, "frame " + (number ? std::to_string(*number) : *text) + " out of range, " + held);
  }
  for (size_t f = 0; f < frames && !text->empty(); ++f) {
    if (model.frames[f].name == *text) {
      index = f;
      return success();
    }
  }
  return failure(kFrameOutOfRange, "frame \"" + *text + "\" is neither a number nor a frame name, " + held);
}
