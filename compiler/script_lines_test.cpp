// Line reading, cleaning, tokens and the number shape.
#include "compiler/script_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace {

std::vector<std::string> readAllLines(const std::string& bytes) {
  std::FILE* file = bytes.empty() ? std::tmpfile() : fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
  ScriptLineReader reader(file);
  std::vector<std::string> lines;
  std::string line;
  do {
    reader.readScriptLine(line);
    lines.push_back(line);
  } while (!reader.atEnd());
  std::fclose(file);
  return lines;
}

TEST(ReadScriptLine, SplitsAtLineFeedsOnly) {
  struct Case { std::string bytes; std::vector<std::string> lines; };
  const Case cases[] = {
      {"", {""}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\n\n", {"a", ""}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\n", {"a\rb"}},
      {"a\r", {"a"}},
      {"a\r\r\n", {"a\r"}},
      {"a\nb\x1a" "c\nd\n", {"a", "b"}},
      {"a\r\x1a\n", {"a"}},   // Ctrl-Z cuts first; the CR is then the last byte
      {"\x1a", {""}},
      // One UTF-8 byte-order mark at the very start is skipped, no other.
      {"\xEF\xBB\xBF" "a\n", {"a"}},
      {"\xEF\xBB\xBF", {""}},
      {"\xEF\xBB\xBF\xEF\xBB\xBF" "a", {"\xEF\xBB\xBF" "a"}},
      {"a\n\xEF\xBB\xBF" "b", {"a", "\xEF\xBB\xBF" "b"}},
      {"\xEF\xBB" "a", {"\xEF\xBB" "a"}},
      {std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
      {std::string(200000, 'x') + "\ny", {std::string(200000, 'x'), "y"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes.substr(0, 40)));
    EXPECT_EQ(c.lines, readAllLines(c.bytes));
  }
}

TEST(CleanLine, RemovesCommentsAndSpareBlanks) {
  struct Case { const char* line; bool openBefore; const char* cleaned; bool openAfter; };
  const Case cases[] = {
      {"   mxOffset\t1    2 \t 3   // move up", false, "mxOffset 1 2 3", false},
      {"mdlSub a//comment", false, "mdlSub a", false},
      {"glMethod /* fan? */ strip", false, "glMethod strip", false},
      {"/* start", false, "", true},
      {"still inside", true, "", true},
      {"end */ mxIdentity", true, "mxIdentity", false},
      {"/*/ mxIdentity", false, "", true},
      {"/**/mxIdentity", false, "mxIdentity", false},
      {"// a /* b", false, "", false},
      {"a */ b", false, "a */ b", false},
      {"x // y */ z", true, "z", false},
      {"a/*b*/c", false, "a c", false},
      {"a / b", false, "a / b", false},
      {"a/", false, "a/", false},
      {"*/", true, "", false},
      {" \t \t ", false, "", false},
      {"", true, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string line = c.line;
    bool open = c.openBefore;
    cleanLine(line, open);
    EXPECT_EQ(c.cleaned, line);
    EXPECT_EQ(c.openAfter, open);
  }
}

TEST(SplitTokens, SplitsAtEachBlank) {
  struct Case { const char* line; size_t count; std::vector<std::string> first; };
  const Case cases[] = {
      {"", 0, {}},
      {"mxOffset 1 2 3", 4, {"mxOffset", "1", "2", "3"}},
      {"{mdlSub", 1, {"{mdlSub"}},
      {"a  b", 3, {"a", "", "b"}},  // text that was not cleaned
      {" a", 2, {"", "a"}},
      {"a ", 1, {"a"}},
      {"1 2 3 4 5 6 7 8", 8, {"1", "2", "3", "4", "5", "6"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TokenList tokens = splitTokens(c.line);
    EXPECT_EQ(c.count, tokens.count);
    for (size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(c.first[i], tokens.tokens[i]);
  }
}

// The interpreter takes its tokens from the comment-stripped line without
// squeezing it; they must be those of the cleaned line.
TEST(SplitBlankSeparated, GivesTheTokensOfTheCleanedLine) {
  const char* lines[] = {
      "   mxOffset\t1    2 \t 3   // move up", "mdlSub a//comment", "glMethod /* fan? */ strip",
      "a/*b*/c", "\t\t", "", "x", " x ", "1\t2 3\t\t4  5  6 7 8", "a\rb \x01c", "{mdlSub",
  };
  for (const char* text : lines) {
    SCOPED_TRACE(testing::PrintToString(std::string(text)));
    for (bool open : {false, true}) {
      std::string stripped = text, cleaned = text;
      bool openStripped = open, openCleaned = open;
      stripComments(stripped, openStripped);
      cleanLine(cleaned, openCleaned);
      const TokenList fast = splitBlankSeparated(stripped);
      const TokenList reference = splitTokens(cleaned);
      ASSERT_EQ(reference.count, fast.count);
      for (size_t i = 0; i < std::min(reference.count, kKeptTokens); ++i) {
        EXPECT_EQ(reference.tokens[i], fast.tokens[i]);
      }
    }
  }
  std::string withNul("a\0b c", 5);
  EXPECT_EQ(2u, splitBlankSeparated(withNul).count);
  EXPECT_EQ(std::string_view("a\0b", 3), splitBlankSeparated(withNul).tokens[0]);
}

TEST(IsNumberToken, AcceptsDigitsSignAndOneSeparator) {
  struct Case { const char* token; bool number; const char* after; };
  const Case cases[] = {
      {"-0,5", true, "-0.5"}, {"1,5,0", false, ""}, {"1.2.3", false, ""}, {"5-", false, ""},
      {"+-1", false, ""}, {"+", true, "+"}, {"", true, ""}, {".", true, "."}, {",", true, "."},
      {"1e5", false, ""}, {"&H10", false, ""}, {"1.5f", false, ""}, {"007", true, "007"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    std::string token = c.token;
    EXPECT_EQ(c.number, isNumberToken(token));
    if (c.number) {
      EXPECT_EQ(c.after, token);
    }
  }
}

}  // namespace
