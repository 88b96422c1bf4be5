// Reading scripts into lines of tokens: line ends, comments, blanks, long
// tokens and read errors, through sources that hand out bytes in pieces of
// every size.
#include "compiler/script_lines.h"

#include <gtest/gtest.h>

#include <random>

#include "compiler/long_tokens.h"
#include "platform/text_to_number.h"

namespace {

// Memory handed out at most `piece` bytes a read, failing from read
// `failAt` on (0: never), as a disk may.
class PieceSource : public ScriptSource {
 public:
  // The string behind `bytes` must outlive the source, which keeps a view and copies nothing. A
  // `piece` of 0 would make each successful read report the end.
  PieceSource(std::string_view bytes, size_t piece, int failAt = 0)
      : bytes_(bytes), piece_(piece), failAt_(failAt) {}
  Result read(uint64_t offset, char* out, size_t size, size_t& count) override {
    // With `failAt_` 3, reads 1 and 2 succeed and the third and later ones fail, leaving `count`
    // as it was. Reads are counted only when a failure is asked for.
    if (failAt_ != 0 && ++reads_ >= failAt_) return failure(kCannotOpen, "Input/output error");
    MemoryScriptSource memory(bytes_);
    // A short count does not mean the end here, as it may come anywhere in the script; a reader
    // has to go on until it gets 0.
    return memory.read(offset, out, std::min(size, piece_), count);
  }

 private:
  std::string_view bytes_;
  size_t piece_;
  int failAt_;
  int reads_ = 0;
};

// An owning copy of a ScriptLine. The scanner's tokens stay valid only until the next readLine(),
// so lines gathered in a list need their own strings.
struct ReadLine {
  std::string cleaned;  // the tokens, one blank between two
  uint64_t count = 0;
  std::vector<std::string> held;  // the held text of the kept tokens
  bool commentOpenAtStart = false;
  // `cleaned` covers the tokens at full length, also those past the eighth, while `held` covers
  // what was kept in memory, so a token cut at the wrong size differs even when its echo is right.
  bool operator==(const ReadLine& o) const {
    return cleaned == o.cleaned && count == o.count && held == o.held && commentOpenAtStart == o.commentOpenAtStart;
  }
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReadLine. Lines that differ only in `held` print alike.
void PrintTo(const ReadLine& l, std::ostream* os) {
  *os << testing::PrintToString(l.cleaned) << " (" << l.count << " tokens" << (l.commentOpenAtStart ? ", in a comment" : "")
      << ")";
}

std::vector<ReadLine> scanAll(const std::string& bytes, size_t piece = 1 << 20, bool commentOpen = false) {
  PieceSource source(bytes, piece);
  ScriptScanner scanner(source, 0, commentOpen);
  std::string echoed;
  // The scanner keeps a pointer to this writer, so it must live as long as the reading. Returning
  // false would stop the echo.
  const PieceWriter echo = [&](std::string_view text) {
    echoed.append(text);
    return true;
  };
  scanner.echoTo(&echo);
  std::vector<ReadLine> lines;
  ScriptLine line;
  // The first line is read before atEnd() is asked, so an empty script still gives one empty line.
  do {
    echoed.clear();
    // ASSERT_TRUE cannot be used in a function that returns a value. After a failed read atEnd()
    // is true, so the loop ends anyway.
    EXPECT_TRUE(scanner.readLine(line));
    ReadLine read{echoed, line.count, {}, line.commentOpenAtStart};
    // `count` is the full number of tokens and may pass the array: for ten tokens, only indexes 0
    // to 7 exist.
    for (size_t i = 0; i < std::min<uint64_t>(line.count, kKeptTokens); ++i) {
      read.held.emplace_back(line.tokens[i].view());
    }
    lines.push_back(read);
  } while (!scanner.atEnd());
  return lines;
}

std::vector<std::string> cleanedLines(const std::string& bytes, size_t piece = 1 << 20) {
  std::vector<std::string> out;
  for (const ReadLine& line : scanAll(bytes, piece)) out.push_back(line.cleaned);
  return out;
}

TEST(ScriptScanner, SplitsAtLineFeedsOnly) {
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
      {"a \r\n", {"a"}},
      {"a \rb", {"a \rb"}},
      {"a\nb\x1a" "c\nd\n", {"a", "b"}},
      {"a\r\x1a\n", {"a"}},   // Ctrl-Z cuts first; the CR is then the last byte
      {"\x1a", {""}},
      {std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
      {std::string(200000, 'x') + "\ny", {std::string(200000, 'x'), "y"}},
      // One UTF-8 byte-order mark at the very start is skipped, no other.
      {"\xEF\xBB\xBF" "a\n", {"a"}},
      {"\xEF\xBB\xBF", {""}},
      {"\xEF\xBB\xBF\xEF\xBB\xBF" "a", {"\xEF\xBB\xBF" "a"}},
      {"a\n\xEF\xBB\xBF" "b", {"a", "\xEF\xBB\xBF" "b"}},
      {"\xEF\xBB" "a", {"\xEF\xBB" "a"}},
  };
  for (const Case& c : cases) {
    // The trace is cut to 40 bytes because one case holds a token of 200000; PrintToString makes
    // control bytes visible.
    SCOPED_TRACE(testing::PrintToString(c.bytes.substr(0, 40)));
    // Pieces of 1 and 2 bytes split the three-byte mark, and pieces of 1 part a CR from its LF, so
    // the scanner must decide across reads.
    for (size_t piece : {1, 2, 3, 1 << 20}) EXPECT_EQ(c.lines, cleanedLines(c.bytes, piece)) << piece;
  }
}

TEST(ScriptScanner, RemovesCommentsAndSpareBlanks) {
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
      {"*", true, "", true},
      {" \t \t ", false, "", false},
      {"", true, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    for (size_t piece : {1, 1 << 20}) {
      // The added second line is there to show, by its `commentOpenAtStart`, the comment state
      // that the tested line leaves behind.
      const std::vector<ReadLine> lines = scanAll(std::string(c.line) + "\nx", piece, c.openBefore);
      ASSERT_EQ(2u, lines.size());
      EXPECT_EQ(c.cleaned, lines[0].cleaned);
      EXPECT_EQ(c.openAfter, lines[1].commentOpenAtStart);
    }
  }
}

TEST(ScriptScanner, KeepsEightTokensAndCountsAll) {
  const std::vector<ReadLine> lines = scanAll("mxOffset 1 2 3\n{mdlSub\n1\t2 3 4 5 6 7 8 9 10\n");
  ASSERT_EQ(3u, lines.size());
  EXPECT_EQ(4u, lines[0].count);
  EXPECT_EQ((std::vector<std::string>{"mxOffset", "1", "2", "3"}), lines[0].held);
  EXPECT_EQ((std::vector<std::string>{"{mdlSub"}), lines[1].held);
  // Ten tokens are counted and echoed, but the ninth and tenth are not kept.
  EXPECT_EQ(10u, lines[2].count);
  EXPECT_EQ((std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8"}), lines[2].held);
  EXPECT_EQ("1 2 3 4 5 6 7 8 9 10", lines[2].cleaned);
}

// The rules as plain code on a whole text, to check the scanner against.
std::vector<ReadLine> referenceLines(std::string bytes, bool commentOpen) {
  // On a text shorter than three bytes compare() looks at what there is and finds it unequal, so a
  // partial mark stays as text.
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  // Cutting before the lines are split makes the byte before Ctrl-Z the last one: "a\r" followed
  // by Ctrl-Z becomes "a\r", whose CR is then dropped.
  const size_t cut = bytes.find('\x1a');
  if (cut != std::string::npos) bytes.resize(cut);
  std::vector<ReadLine> lines;
  size_t start = 0;
  for (;;) {
    size_t lf = bytes.find('\n', start);
    std::string raw = bytes.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
    // One CR at most goes: "a\r\r\n" leaves "a\r". Without a LF, `raw` reaches the end of the
    // text, so its final CR goes too.
    if (!raw.empty() && raw.back() == '\r' && (lf != std::string::npos || start + raw.size() == bytes.size())) raw.pop_back();
    ReadLine line;
    // Taken before the loop below, which changes `commentOpen` and carries it over to the next
    // line.
    line.commentOpenAtStart = commentOpen;
    std::string text;
    for (size_t i = 0; i < raw.size(); ++i) {
      if (commentOpen) {
        if (raw[i] == '*' && i + 1 < raw.size() && raw[i + 1] == '/') {
          commentOpen = false;
          // Steps over the slash that closes the comment; otherwise it could open another one
          // together with a following "/" or "*".
          ++i;
        }
        text += ' ';
      } else if (raw[i] == '/' && i + 1 < raw.size() && raw[i + 1] == '/') {
        break;
      } else if (raw[i] == '/' && i + 1 < raw.size() && raw[i + 1] == '*') {
        commentOpen = true;
        text += "  ";
        ++i;
      } else {
        text += raw[i];
      }
    }
    std::string token;
    auto endToken = [&] {
      // Runs of blanks, and blanks at either end of the line, call this with nothing gathered;
      // they must not count as tokens.
      if (token.empty()) return;
      if (line.count++ != 0) line.cleaned += ' ';
      line.cleaned += token;
      if (line.held.size() < kKeptTokens) line.held.push_back(token.substr(0, kHeldTokenBytes));
      token.clear();
    };
    for (char c : text) {
      if (c == ' ' || c == '\t') {
        endToken();
      } else {
        token += c;
      }
    }
    endToken();
    lines.push_back(line);
    // A LF that is the last byte starts no further line: "a\n" gives one line, "a\n\n" gives two.
    if (lf == std::string::npos || lf + 1 == bytes.size()) return lines;
    start = lf + 1;
  }
}

// Random scripts of the bytes that matter, read in pieces of every size:
// the same lines, tokens and comment states as the plain rules give.
TEST(ScriptScanner, ReadsInPiecesWhatThePlainRulesRead) {
  // The fixed seed gives the same scripts on every run, so a failure can be repeated.
  std::mt19937 random(20261221);
  const char alphabet[] = {'a', 'b', '/', '*', ' ', '\t', '\r', '\n', '1', '\x1a', '\xEF'};
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    const size_t size = random() % 40;
    for (size_t i = 0; i < size; ++i) {
      // The last two bytes of the alphabet, Ctrl-Z and the first byte of the mark, are drawn only
      // in every tenth round. Ctrl-Z ends a script, and drawn more often it would leave many of
      // them short.
      const size_t pick = random() % (round % 10 == 0 ? std::size(alphabet) : std::size(alphabet) - 2);
      bytes += alphabet[pick];
    }
    if (round % 7 == 0) bytes = "\xEF\xBB\xBF" + bytes;
    const bool open = round % 5 == 0;
    SCOPED_TRACE(testing::PrintToString(bytes));
    const std::vector<ReadLine> expected = referenceLines(bytes, open);
    // A script has at most 39 random bytes and the 3 of the mark, so a piece of 64 holds it whole
    // while the smaller ones may split it.
    for (size_t piece : {1, 2, 3, 5, 64}) ASSERT_EQ(expected, scanAll(bytes, piece, open)) << piece;
  }
}

// A token longer than the scanner holds keeps its place in the script, from
// where its whole text and value are read again.
TEST(ScriptScanner, LongTokensAreReadAgainFromTheScript) {
  const std::string name(100000, 'n');
  // The 4096 held bytes are the sign and zeros, so the value -12.5 can come only from reading the
  // rest of the token again.
  const std::string digits = "-" + std::string(50000, '0') + "12,5" + std::string(50000, '0');
  const std::string bytes = "MetaOutput " + name + "\n" + digits + " 0 0 0 0\n";
  PieceSource source(bytes, 777);
  // Scanner and re-reading functions share one source. This works because a read names its own
  // offset, so reading a token again does not move the scanner.
  ScriptScanner scanner(source);
  ScriptLine line;
  ASSERT_TRUE(scanner.readLine(line));
  // A reference into `line`, to be used before the next readLine() replaces the tokens.
  const Token& long1 = line.tokens[1];
  EXPECT_EQ(name.size(), long1.length);
  EXPECT_EQ(kHeldTokenBytes, long1.held);
  EXPECT_FALSE(long1.whole());
  std::string text;
  ASSERT_TRUE(readTokenText(source, long1, text));
  EXPECT_EQ(name, text);

  ASSERT_TRUE(scanner.readLine(line));
  EXPECT_EQ(5u, line.count);
  bool number = false;
  ASSERT_TRUE(longTokenIsNumber(source, line.tokens[0], number));
  EXPECT_TRUE(number);
  double value = 0;
  ASSERT_TRUE(longTokenNumber(source, line.tokens[0], true, value));
  // 12.5 is exact in binary, so comparing for equality is sound. The value needs the comma to be
  // taken as the decimal separator.
  EXPECT_EQ(-12.5, value);
  EXPECT_TRUE(scanner.atEnd());
}

// The short text of a long number reads as the same double: exponents far
// out, digits past every one that can decide the rounding, based numbers.
TEST(LongTokens, ShortNumberTextsReadAsTheirLongText) {
  const std::string zeros(3000, '0'), nines(3000, '9');
  const std::vector<std::string> texts = {
      zeros + "1.5",
      "0." + zeros + "17e3000",
      "1" + zeros + "e-3000",
      "1" + zeros,
      "-" + zeros,
      "-",
      "-." + zeros,
      "9007199254740993" + zeros + "e-3000",          // a halfway case decided by no later digit
      "9007199254740993" + zeros + "1e-3000",         // and by a 1 far behind
      "2.4703282292062327208828439643411068618252990130716238221279284125033775363510437593264991818081799618989828234772285886546332835517796989819938739800539093906315035659515570226392290858392449105184435931802849936536152500319370457678249219365623669863658480757001585769269903706311928279558551332927834338409351978015531246597263579574622766465272827220056374006485499977096599470454020828166226237857393450736339007967761930577506740176324673600968951340535537458516661134223766678604162159680461914467291840300530057530849048765391711386591646239524912623653881879636239373280423891018672348497668235089863388587925628302755995657524455507255189313690836254779186948667994968324049705821028513185451396213837722826145437693412532098591327667236328125e-324" + zeros,
      "1e" + nines,
      "1e-" + nines,
      "1.5e+" + zeros + "2x" + nines,
      "2.5d" + zeros + "1",
      "3.25e",
      "&H" + zeros + "FFFFFFFFFFFFFFFF",
      "&b1" + std::string(200, '1'),
      "&7" + std::string(100, '7') + "9",
      "&O12",
      "&",
      "&x",
      "12abc" + nines,
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 60));
    // The long text's own value is the reference, so this checks that shortening changes nothing,
    // not that textToNumber() is right.
    const double expected = textToNumber(text), got = textToNumber(shortNumberText(text, false));
    // The sign is compared apart because 0.0 == -0.0 holds, which would hide a minus lost from "-"
    // and zeros.
    EXPECT_EQ(std::signbit(expected), std::signbit(got));
    // NaN is unequal even to itself, so the comparison below would fail for it.
    if (std::isnan(expected)) continue;
    EXPECT_EQ(expected, got);
    EXPECT_LT(shortNumberText(text, false).size(), 1000u);
  }
  EXPECT_EQ(-0.5, textToNumber(shortNumberText("-0,5" + zeros, true)));
  // Without the comma as separator the number ends at "-0". EXPECT_EQ takes 0.0 and -0.0 as equal,
  // so the sign is not tested here.
  EXPECT_EQ(0.0, textToNumber(shortNumberText("-0,5" + zeros, false)));
}

TEST(ScriptScanner, AReadErrorStopsTheScript) {
  const std::string bytes = "mdlSub a\n{\nglMethod fan\n";
  // Two reads of at most 4 bytes succeed, so no more than "mdlSub a" arrives and the error comes
  // before the first LF.
  PieceSource source(bytes, 4, 3);
  ScriptScanner scanner(source);
  ScriptLine line;
  int lines = 0;
  while (!scanner.atEnd()) lines += scanner.readLine(line) ? 1 : 0;
  EXPECT_LT(lines, 3);
  EXPECT_TRUE(scanner.failed());
  EXPECT_EQ("read error: Input/output error", scanner.reason());
  // Asked again after the failure, atEnd() must stay true, or a loop like the one above would not
  // end.
  EXPECT_TRUE(scanner.atEnd());
}

TEST(IsNumberToken, AcceptsDigitsSignAndOneSeparator) {
  struct Case { const char* token; bool number; const char* after; };
  const Case cases[] = {
      {"-0,5", true, "-0.5"}, {"1,5,0", false, ""}, {"1.2.3", false, ""}, {"5-", false, ""},
      {"+-1", false, ""}, {"+", true, "+"}, {"", true, ""}, {".", true, "."}, {",", true, "."},
      {"1e5", false, ""}, {"&H10", false, ""}, {"1.5f", false, ""}, {"007", true, "007"},
      // Fractions long enough to be tested four bytes at a time, with the
      // bytes next to the digits and one above 127 in such a word.
      {"0,12345678", true, "0.12345678"}, {"1.2345", true, "1.2345"}, {"1.234:", false, ""},
      {"1.23/4", false, ""}, {"1.2345678:", false, ""}, {"1.234\xB9", false, ""}, {"1.:234", false, ""},
  };
  // The byte 0xB9 is the digit "9" with its top bit set, so a test that ignored that bit would
  // accept it; ":" and "/" are the neighbours of "9" and "0".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    // A copy that can be written to, since isNumberToken() turns a "," into "." in place.
    std::string token = c.token;
    EXPECT_EQ(c.number, isNumberToken(token));
    // For a refused token nothing is expected of the text left behind, so callers should not rely
    // on it.
    if (c.number) {
      EXPECT_EQ(c.after, token);
    }
  }
}

}  // namespace
