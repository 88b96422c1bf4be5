// Choosing a model's frame by what the user gives for it (FRAME on the
// command line): one rule and one set of messages for every command.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "model/model.h"
#include "platform/status.h"

// "file has no frames", "file has 1 frame (0)", "file has 2 frames (0-1)".
std::string framesHeldText(int64_t numFrames);

// The frame number `text` gives: a number (platform/text_to_number) rounded
// to the nearest whole number, ties to even ("2.5" is 2, "3.5" is 4), when
// it fits 32 bits. Absent for any other text, and for a number beyond.
std::optional<int32_t> frameNumberOf(const std::string& text);

// The index of the frame of `model` (every frame read) that `text`
// selects: frame 0 when it is absent; the frame of that number when it is a
// number; otherwise the first frame of exactly that name (an empty text
// names none). Fails with kFrameOutOfRange and "frame 7 out of range, file
// has 2 frames (0-1)" (a number beyond 32 bits quoted as given), or "frame
// "run" is neither a number nor a frame name, file has 2 frames (0-1)".
Result selectFrame(const Model& model, const std::optional<std::string>& text, size_t& index);
