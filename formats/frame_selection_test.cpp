// FRAME: a number counts from 0, any other text names a frame, and both
// refusals say what the file holds.
#include <gtest/gtest.h>

#include "formats/frame_selection.h"

namespace {

Model framesNamed(const std::vector<std::optional<std::string>>& names) {
  Model model;
  for (const std::optional<std::string>& name : names) {
    model.frames.emplace_back();
    model.frames.back().name = name;
  }
  return model;
}

TEST(FrameSelection, ChoosesByNumberOrNameAndSaysWhatTheFileHolds) {
  const Model three = framesNamed({"stand", "run1", "2"});
  struct Case {
    std::optional<std::string> text;
    const Model* model;
    size_t index;        // when chosen
    const char* reason;  // when refused
  };
  const Model none;
  const Model mdx = framesNamed({std::nullopt});
  const Case cases[] = {
      {std::nullopt, &three, 0, nullptr},
      {"1", &three, 1, nullptr},
      {"2.5", &three, 2, nullptr},   // ties to even
      {"1.5", &three, 2, nullptr},
      {"&H1", &three, 1, nullptr},
      {" 1", &three, 1, nullptr},    // a number, blanks first
      {"run1", &three, 1, nullptr},
      {"3", &three, 0, "frame 3 out of range, file has 3 frames (0-2)"},
      {"2.6", &three, 0, "frame 3 out of range, file has 3 frames (0-2)"},
      {"-1", &three, 0, "frame -1 out of range, file has 3 frames (0-2)"},
      // Beyond 32 bits the text is quoted as given, never a wrapped number.
      {"1e10", &three, 0, "frame 1e10 out of range, file has 3 frames (0-2)"},
      {"RUN1", &three, 0, "frame \"RUN1\" is neither a number nor a frame name, file has 3 frames (0-2)"},
      {"", &three, 0, "frame \"\" is neither a number nor a frame name, file has 3 frames (0-2)"},
      {"stand", &mdx, 0, "frame \"stand\" is neither a number nor a frame name, file has 1 frame (0)"},
      {std::nullopt, &none, 0, "frame 0 out of range, file has no frames"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? "\"" + *c.text + "\"" : "absent");
    size_t index = 99;
    const Result result = selectFrame(*c.model, c.text, index);
    if (c.reason) {
      EXPECT_EQ(kFrameOutOfRange, result.status);
      EXPECT_EQ(c.reason, result.reason);
      EXPECT_EQ(99u, index);
    } else {
      EXPECT_TRUE(result.ok()) << result.reason;
      EXPECT_EQ(c.index, index);
    }
  }
}

}  // namespace
