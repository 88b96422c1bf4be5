// The compiler's front end: reading script lines, cleaning them of comments
// and white space, splitting them into tokens, and the number-shape test.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// Reads a script one line at a time. A line ends at LF; a CR before the LF
// belongs to the line end; a lone CR is text, unless it is the file's last
// byte. A Ctrl-Z (byte 26) ends the file. The caller owns `file`.
class ScriptLineReader {
 public:
  explicit ScriptLineReader(std::FILE* file);

  // Replaces `line` with the next line, without its line end; the empty text
  // at the end of the script.
  void readScriptLine(std::string& line);

  // True when no byte is left to read.
  bool atEnd();

 private:
  bool fill();
  std::FILE* file_;
  std::vector<char> buffer_;
  size_t pos_ = 0;
  size_t size_ = 0;
  bool ended_ = false;  // end of file or Ctrl-Z seen
  bool atStart_ = true;
};

// Blanks out comments ("//" to the end of the line is cut, "/* */" across
// lines left as blanks); `commentOpen` carries an open block comment from
// one line to the next.
void stripComments(std::string& line, bool& commentOpen);

// Turns tabs into blanks, drops leading and trailing blanks and shrinks runs
// of blanks to one.
void squeezeBlanks(std::string& line);

// Removes comments and spare blanks (stripComments, then squeezeBlanks):
// the cleaned line that an error report quotes.
void cleanLine(std::string& line, bool& commentOpen);

// No command reads past its fifth token, so only the first kKeptTokens are
// kept; `count` is the full number.
constexpr size_t kKeptTokens = 6;

struct TokenList {
  std::string_view tokens[kKeptTokens];  // views into the line
  size_t count = 0;
};

// Splits a cleaned line at its blanks; an empty line gives no token.
TokenList splitTokens(std::string_view line);

// The tokens of a line that has had its comments stripped but not its
// blanks squeezed: the runs of characters other than blanks and tabs. The
// same tokens as splitTokens gives for the cleaned line.
TokenList splitBlankSeparated(const std::string& line);

// True when every character of `token` is a digit, a sign in first place or
// one decimal separator ("." or ","); a "," becomes ".". The empty token,
// "+", "-", "." and "," pass.
bool isNumberToken(std::string& token);
