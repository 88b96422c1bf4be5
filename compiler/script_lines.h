// The compiler's front end: the lines of a script, cleaned of comments and
// white space and split into tokens as they are read, and the number-shape
// test.
//
// A line is never held whole: its tokens are kept where the read buffer
// holds them, or copied up to kHeldTokenBytes each when the line runs past
// the buffer, and every token also keeps its place in the script, so that
// what is not held can be read again from there. Memory therefore does not
// grow with the length of a line.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "compiler/script_source.h"

// No command reads past its seventh token (the corner lines and the
// MetaGrid and MetaTriangle lines of an exact script hold seven), so only
// the first kKeptTokens are kept; a line's `count` is the full number.
constexpr size_t kKeptTokens = 8;

// Bytes of a token that are held in memory; longer tokens are read again
// from the script where their whole text is needed.
constexpr size_t kHeldTokenBytes = 4096;

struct Token {
  char* text = nullptr;  // its first `held` bytes; the scanner's storage
  size_t held = 0;
  uint64_t length = 0;  // of the whole token
  uint64_t offset = 0;  // of its first byte in the script

  bool whole() const { return held == length; }
  // The held bytes; the whole token when whole().
  std::string_view view() const { return {text, held}; }
};

struct ScriptLine {
  std::array<Token, kKeptTokens> tokens;
  uint64_t count = 0;         // tokens in the line
  uint64_t start = 0;         // offset of its first byte
  bool commentOpenAtStart = false;
};

// Receives text in pieces; false stops the writing.
using PieceWriter = std::function<bool(std::string_view)>;

// Reads a script line by line from `start` (0: the beginning, where one
// UTF-8 byte-order mark is skipped).
//
// A line ends at LF; a CR before the LF belongs to the line end; a lone CR
// is text, unless it is the script's last byte. A Ctrl-Z (byte 26) ends the
// script. Comments: "//" cuts the rest of the line, "/*" to "*/" (across
// lines) counts as blanks; `commentOpen` says whether one is open where
// reading starts. Tokens are the runs of bytes other than blanks and tabs
// that the comments leave.
class ScriptScanner {
 public:
  explicit ScriptScanner(ScriptSource& source, uint64_t start = 0, bool commentOpen = false);

  // Replaces `line` with the next line; the tokens stay valid until the next
  // call. False on a read error (see reason()).
  bool readLine(ScriptLine& line);

  // True when no byte of the script is left, or reading failed.
  bool atEnd() {
    // A byte other than Ctrl-Z is left in the buffer: the common case, settled here.
    if (!ended_ && !failed_ && pos_ < end_ && buffer_[pos_] != kEndByte) return false;
    return reachedEnd();
  }

  bool failed() const { return failed_; }
  const std::string& reason() const { return reason_; }

  // The script offset where the next line starts.
  uint64_t offset() const { return base_ + pos_; }
  // Whether a block comment is open where the next line starts.
  bool commentOpen() const { return commentOpen_; }

  // When the script goes on from offset() with exactly `bytes`, moves past
  // them and returns true; otherwise returns false and moves nowhere. Only
  // up to kRepeatedBytes are compared; a caller skips whole lines, no
  // comment open, that it has read once already in another script.
  bool skipRepeated(std::string_view bytes);
  static constexpr size_t kRepeatedBytes = size_t{1} << 15;

  // While set, every byte of the tokens read goes to `writer` as the cleaned
  // line shows it: the tokens, one blank between two.
  void echoTo(const PieceWriter* writer) { echo_ = writer; }
  bool echoFailed() const { return echoFailed_; }

 private:
  static constexpr char kEndByte = 26;  // Ctrl-Z
  bool reachedEnd();
  void markEnd();
  bool ensure(size_t bytes);
  bool more(ScriptLine& line, size_t bytes);
  void holdTokens(ScriptLine& line);
  bool atBufferEnd(const char* p) const { return p == buffer_.get() + end_; }
  bool returnIsText(ScriptLine& line);
  bool endLine(ScriptLine& line);
  bool skipBlockComment(ScriptLine& line);
  void skipLineComment(ScriptLine& line);
  [[gnu::always_inline]] void scanToken(ScriptLine& line);
  void scanPlainTokens(ScriptLine& line);
  void echo(std::string_view text);
  void holdMore(Token& token, const char* bytes, size_t size);

  // Bytes scanned go to the token: counted, and copied while it is held
  // outside the buffer.
  void addToToken(ScriptLine& line, size_t index, const char* bytes, size_t size) {
    if (echo_) echo(std::string_view(bytes, size));
    if (index >= kKeptTokens) return;
    Token& token = line.tokens[index];
    token.length += size;
    if (token.text != held_[index].data()) {
      token.held += size;  // the token lies in the buffer, whole
    } else {
      holdMore(token, bytes, size);
    }
  }

  ScriptSource& source_;
  std::unique_ptr<char[]> buffer_;  // bytes [pos_, end_) not yet scanned, then a LF
  size_t pos_ = 0;
  size_t end_ = 0;
  char* p_ = nullptr;  // the scanning position during readLine
  uint64_t base_ = 0;  // script offset of buffer_[0]
  bool sourceEnded_ = false;
  bool ended_ = false;  // Ctrl-Z met, or the source ended with no byte left
  bool commentOpen_;
  bool failed_ = false;
  std::string reason_;
  std::array<std::array<char, kHeldTokenBytes>, kKeptTokens> held_;
  const PieceWriter* echo_ = nullptr;
  bool echoFailed_ = false;
};

// Writes the cleaned line that starts at `start` in `source` (read again
// from there) through `writer`. Fails with kCannotOpen and the read error,
// or with kWriteFailed and no reason when `writer` refuses.
Result writeCleanedLine(ScriptSource& source, uint64_t start, bool commentOpen, const PieceWriter& writer);

// True when every character of `token` is a digit, a sign in first place or
// one decimal separator ("." or ","); a "," becomes ".". The empty token,
// "+", "-", "." and "," pass.
bool isNumberToken(std::string& token);
bool isNumberToken(char* text, size_t size);
