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

TEST(EscapeMessageText, PathsAsTheSystemWritesThemControlBytesEscapedEverywhere) {
  // On Windows a backslash is a path's separator and stays single; on
  // other systems it is doubled, as every diagnostic has always shown it.
#ifdef _WIN32
  const std::string slash = "\\";
#else
  const std::string slash = "\\\\";
#endif
  struct Case { std::string text; std::string shown; };
  const Case cases[] = {
      {"C:\\models\\x.md2", "C:" + slash + "models" + slash + "x.md2"},
      {"..\\up", ".." + slash + "up"},
      {"a\nb\\c", "a\\nb" + slash + "c"},
      {"\x1b[31m", "\\x1b[31m"},
      {"caf\xc3\xa9/x.md2", "caf\xc3\xa9/x.md2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(c.shown, escapeMessageText(c.text));
  }
}

}  // namespace
