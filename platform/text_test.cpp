// The escaping that keeps every diagnostic on one line.
#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(EscapeControls, ControlBytesBecomeVisibleText) {
  struct Case { std::string text; std::string shown; };
  const Case cases[] = {
      {"plain name.md2", "plain name.md2"},
      {"a\nb", "a\\nb"},
      {"a\r\n", "a\\r\\n"},
      {"tab\there", "tab\\there"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"\x1b[31m", "\\x1b[31m"},
      {"\x7f", "\\x7f"},
      {"back\\slash", "back\\\\slash"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(c.shown, escapeControls(c.text));
  }
}

}  // namespace
