// Reading a script into lines of tokens, and the number-shape test.
#include "compiler/script_lines.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char kCtrlZ = 26;
constexpr size_t kReadChunk = 1 << 16;

// What a byte can do outside a comment. A LF also stands after the last
// byte read, so that the loops over text bytes need no test of the end.
enum ByteClass : unsigned char { kText, kBlank, kSlash, kLineFeed, kReturn, kEndMark };

struct ByteClasses {
  ByteClass of[256] = {};
};
constexpr ByteClasses byteClasses() {
  ByteClasses c;
  c.of[static_cast<unsigned char>(' ')] = kBlank;
  c.of[static_cast<unsigned char>('\t')] = kBlank;
  c.of[static_cast<unsigned char>('/')] = kSlash;
  c.of[static_cast<unsigned char>('\n')] = kLineFeed;
  c.of[static_cast<unsigned char>('\r')] = kReturn;
  c.of[static_cast<unsigned char>(kCtrlZ)] = kEndMark;
  return c;
}
constexpr ByteClasses kClasses = byteClasses();

inline ByteClass classOf(char c) { return kClasses.of[static_cast<unsigned char>(c)]; }

// Runs of blanks and of text are skipped eight bytes at a time. The buffer
// keeps eight bytes after the LF that follows its last byte read, so a word
// read at any byte up to that LF lies inside it; the LF stops every run.
constexpr size_t kWordBytes = 8;
constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;

inline uint64_t wordAt(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// The index of the lowest byte whose flag (its high bit) is set in `flags`.
inline size_t firstFlagged(uint64_t flags) { return static_cast<size_t>(__builtin_ctzll(flags)) / 8; }

// Skips the blanks (spaces; a tab is settled byte by byte) from p.
inline const char* skipSpaces(const char* p) {
  for (;;) {
    const uint64_t other = wordAt(p) ^ (kOnes * ' ');
    if (other != 0) {
      // The lowest nonzero byte is the first that is not a space.
      const uint64_t flags = ((other | ((other & ~kHighBits) + ~kHighBits)) & kHighBits);
      p += firstFlagged(flags);
      while (classOf(*p) == kBlank) ++p;
      return p;
    }
    p += kWordBytes;
  }
}

// Skips the text bytes from p: every byte but blanks, tabs, slashes, LF, CR
// and Ctrl-Z. In each word the first byte below 33 or equal to "/" is found
// at once (the lowest flag of these tests is exact, later ones may not be);
// a control byte found there is text, and the search goes on after it.
inline const char* skipText(const char* p) {
  for (;;) {
    const uint64_t word = wordAt(p);
    const uint64_t low = (word - kOnes * 33) & ~word & kHighBits;
    const uint64_t slash = word ^ (kOnes * '/');
    const uint64_t slashes = (slash - kOnes) & ~slash & kHighBits;
    if ((low | slashes) == 0) {
      p += kWordBytes;
      continue;
    }
    p += firstFlagged(low | slashes);
    if (classOf(*p) != kText) return p;
    ++p;
  }
}

}  // namespace

ScriptScanner::ScriptScanner(ScriptSource& source, uint64_t start, bool commentOpen)
    : source_(source), buffer_(new char[kReadChunk + 1 + kWordBytes]), base_(start), commentOpen_(commentOpen) {
  markEnd();
  // A UTF-8 byte-order mark, as some editors save, is no part of the first
  // line.
  if (start == 0 && ensure(3) && std::memcmp(buffer_.get(), "\xEF\xBB\xBF", 3) == 0) pos_ = 3;
}

// The LF after the last byte read, and zero bytes in the word after it: the
// rest of the buffer is left uninitialised (clearing 64 KB costs more than
// reading a short script), and a word read up to the LF sees only these.
void ScriptScanner::markEnd() {
  buffer_[end_] = '\n';
  std::memset(&buffer_[end_ + 1], 0, kWordBytes);
}

bool ScriptScanner::ensure(size_t bytes) {
  if (end_ - pos_ >= bytes) return true;
  if (sourceEnded_ || failed_) return false;
  std::memmove(buffer_.get(), buffer_.get() + pos_, end_ - pos_);
  base_ += pos_;
  end_ -= pos_;
  pos_ = 0;
  while (end_ < bytes) {
    size_t got = 0;
    const Result read = source_.read(base_ + end_, buffer_.get() + end_, kReadChunk - end_, got);
    if (!read) {
      reason_ = "read error: " + read.reason;
      failed_ = true;
      break;
    }
    if (got == 0) {
      sourceEnded_ = true;
      break;
    }
    end_ += got;
  }
  markEnd();
  return end_ - pos_ >= bytes;
}

void ScriptScanner::holdTokens(ScriptLine& line) {
  // Tokens still pointing into the buffer are copied before it moves.
  const size_t kept = static_cast<size_t>(std::min<uint64_t>(line.count, kKeptTokens));
  for (size_t i = 0; i < kept; ++i) {
    Token& token = line.tokens[i];
    if (token.text == held_[i].data()) continue;
    token.held = std::min(token.held, kHeldTokenBytes);
    std::memcpy(held_[i].data(), token.text, token.held);
    token.text = held_[i].data();
  }
}

void ScriptScanner::holdMore(Token& token, const char* bytes, size_t size) {
  const size_t room = std::min(size, kHeldTokenBytes - token.held);
  std::memcpy(token.text + token.held, bytes, room);
  token.held += room;
}

void ScriptScanner::echo(std::string_view text) {
  if (!echoFailed_ && !text.empty()) echoFailed_ = !(*echo_)(text);
}

bool ScriptScanner::more(ScriptLine& line, size_t bytes) {
  pos_ = static_cast<size_t>(p_ - buffer_.get());
  holdTokens(line);
  const bool enough = ensure(bytes);
  p_ = buffer_.get() + pos_;
  return enough;
}

// A CR is text unless a LF follows it, a Ctrl-Z follows it or it is the
// last byte: then it ends the line (and in the last two cases, the script).
// Inline: every line of a script written with CR LF asks at its end.
inline bool ScriptScanner::returnIsText(ScriptLine& line) {
  if (atBufferEnd(p_ + 1) && !more(line, 2)) return false;
  return p_[1] != '\n' && p_[1] != kCtrlZ;
}

// At a LF, CR or Ctrl-Z that is no text: ends the line. False when only the
// buffer had ended and scanning goes on.
bool ScriptScanner::endLine(ScriptLine& line) {
  if (*p_ == '\n') {
    if (!atBufferEnd(p_)) {
      ++p_;
      return true;
    }
    if (more(line, 1)) return false;
    ended_ = true;
    return true;
  }
  if (*p_ == '\r' && !atBufferEnd(p_ + 1) && p_[1] == '\n') {
    p_ += 2;
    return true;
  }
  ended_ = true;  // a Ctrl-Z, or a CR that is the last byte before one or the end
  return true;
}

// Inside a block comment everything is blank up to "*/" or the line end.
// True when the line ended inside the comment.
bool ScriptScanner::skipBlockComment(ScriptLine& line) {
  for (;;) {
    while (*p_ != '*' && *p_ != '\n' && *p_ != '\r' && *p_ != kCtrlZ) ++p_;
    if (*p_ == '*') {
      if (atBufferEnd(p_ + 1) && !more(line, 2)) {
        ++p_;  // the script's last byte
        continue;
      }
      if (p_[1] == '/') {
        commentOpen_ = false;
        p_ += 2;
        return false;
      }
      ++p_;
      continue;
    }
    if (*p_ == '\r' && returnIsText(line)) {
      ++p_;
      continue;
    }
    if (endLine(line)) return true;
  }
}

// After "//": the rest of the line is skipped.
void ScriptScanner::skipLineComment(ScriptLine& line) {
  for (;;) {
    while (*p_ != '\n' && *p_ != kCtrlZ) ++p_;
    if (*p_ == kCtrlZ || !atBufferEnd(p_) || !more(line, 1)) break;
  }
  if (*p_ == '\n' && !atBufferEnd(p_)) {
    ++p_;
  } else {
    ended_ = true;
  }
}

// A token: text bytes, slashes that start no comment and CRs that end no
// line, from p_ on.
inline void ScriptScanner::scanToken(ScriptLine& line) {
  const size_t index = static_cast<size_t>(line.count++);
  // Most tokens are kept, echoed nowhere and end at a blank, a LF or a CR LF
  // inside the buffer: those are settled in one step.
  if (!echo_ && index < kKeptTokens) {
    char* const q = p_ + (skipText(p_) - p_);
    const ByteClass c = classOf(*q);
    if (c == kBlank || c == kEndMark || (c == kLineFeed && !atBufferEnd(q)) ||
        (c == kReturn && !atBufferEnd(q + 1) && (q[1] == '\n' || q[1] == kCtrlZ))) {
      Token& token = line.tokens[index];
      token.text = p_;
      token.held = token.length = static_cast<size_t>(q - p_);
      token.offset = base_ + static_cast<uint64_t>(p_ - buffer_.get());
      p_ = q;
      return;
    }
  }
  if (echo_ && index > 0) echo(" ");
  if (index < kKeptTokens) {
    Token& token = line.tokens[index];
    token.text = p_;
    token.held = 0;
    token.length = 0;
    token.offset = base_ + static_cast<uint64_t>(p_ - buffer_.get());
  }
  for (;;) {
    char* q = p_ + (skipText(p_) - p_);
    addToToken(line, index, p_, static_cast<size_t>(q - p_));
    p_ = q;
    switch (classOf(*p_)) {
      case kLineFeed:
        if (atBufferEnd(p_) && more(line, 1)) continue;
        return;
      case kSlash:
        // A slash as the script's last byte is text; before "/" or "*" it
        // starts a comment.
        if (atBufferEnd(p_ + 1) && !more(line, 2)) {
          if (failed_) return;
        } else if (p_[1] == '/' || p_[1] == '*') {
          return;
        }
        break;
      case kReturn:
        if (!returnIsText(line)) return;
        break;
      default:
        return;  // a blank or a Ctrl-Z
    }
    if (failed_) return;
    addToToken(line, index, p_, 1);
    ++p_;
  }
}

// The run of tokens from p_ that scanToken would settle in one step each:
// kept, echoed nowhere, starting at a text byte and ending at a blank, a
// Ctrl-Z, or a LF or CR LF inside the buffer. Stops before any other, for
// the general loop; the scanning position is held in a local throughout.
inline void ScriptScanner::scanPlainTokens(ScriptLine& line) {
  char* p = p_;
  const char* const start = buffer_.get();
  size_t count = static_cast<size_t>(line.count);
  while (count < kKeptTokens) {
    char* const at = p + (skipSpaces(p) - p);
    if (classOf(*at) != kText) {
      p = at;
      break;
    }
    char* const q = at + (skipText(at) - at);
    const ByteClass c = classOf(*q);
    if (!(c == kBlank || c == kEndMark || (c == kLineFeed && !atBufferEnd(q)) ||
          (c == kReturn && !atBufferEnd(q + 1) && (q[1] == '\n' || q[1] == kCtrlZ)))) {
      p = at;
      break;
    }
    Token& token = line.tokens[count++];
    token.text = at;
    token.held = token.length = static_cast<size_t>(q - at);
    token.offset = base_ + static_cast<uint64_t>(at - start);
    p = q;
  }
  line.count = count;
  p_ = p;
}

bool ScriptScanner::readLine(ScriptLine& line) {
  line.count = 0;
  line.commentOpenAtStart = commentOpen_;
  line.start = base_ + pos_;
  if (ended_ || failed_) return !failed_;
  p_ = buffer_.get() + pos_;
  while (!failed_) {
    if (commentOpen_) {
      if (skipBlockComment(line)) break;
      continue;
    }
    if (!echo_) scanPlainTokens(line);
    p_ += skipSpaces(p_) - p_;
    // A token starts at a text byte, a slash that starts no comment or a
    // CR that ends no line; anything else ends the line.
    const ByteClass c = classOf(*p_);
    // The usual line ends, a LF or CR LF inside the buffer, at once.
    if (c == kLineFeed && !atBufferEnd(p_)) {
      ++p_;
      break;
    }
    if (c == kReturn && !atBufferEnd(p_ + 1) && p_[1] == '\n') {
      p_ += 2;
      break;
    }
    if (c == kSlash) {
      if (!atBufferEnd(p_ + 1) || more(line, 2)) {
        if (p_[1] == '/') {
          skipLineComment(line);
          break;
        }
        if (p_[1] == '*') {
          commentOpen_ = true;
          p_ += 2;
          continue;
        }
      }
      if (failed_) break;
    } else if (c != kText && !(c == kReturn && returnIsText(line))) {
      if (failed_ || endLine(line)) break;
      continue;
    }
    scanToken(line);
  }
  pos_ = static_cast<size_t>(p_ - buffer_.get());
  return !failed_;
}

static_assert(ScriptScanner::kRepeatedBytes <= kReadChunk, "a repeated block is compared within the buffer");

bool ScriptScanner::skipRepeated(std::string_view bytes) {
  if (bytes.size() > kRepeatedBytes || commentOpen_ || ended_ || failed_ || echo_) return false;
  // Bytes read ahead stay in the buffer for the lines that read them.
  if (!ensure(bytes.size()) || std::memcmp(buffer_.get() + pos_, bytes.data(), bytes.size()) != 0) return false;
  pos_ += bytes.size();
  return true;
}

bool ScriptScanner::reachedEnd() {
  if (ended_ || failed_) return true;
  if (!ensure(1)) {
    ended_ = true;
    return true;
  }
  if (buffer_[pos_] == kCtrlZ) ended_ = true;
  return ended_;
}

Result writeCleanedLine(ScriptSource& source, uint64_t start, bool commentOpen, const PieceWriter& writer) {
  ScriptScanner scanner(source, start, commentOpen);
  scanner.echoTo(&writer);
  ScriptLine line;
  if (!scanner.readLine(line)) return failure(kCannotOpen, scanner.reason());
  return scanner.echoFailed() ? failure(kWriteFailed) : success();
}

bool isNumberToken(char* text, size_t size) {
  // [sign] digits [separator digits], the separator made a point.
  size_t i = size != 0 && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  auto digits = [&] {
    while (i < size && static_cast<unsigned char>(text[i] - '0') <= 9) ++i;
  };
  digits();
  if (i < size && (text[i] == '.' || text[i] == ',')) {
    text[i++] = '.';
    // Fractions run long: four bytes at a time first. No high bit in
    // b + 0x46 (no byte above "9") nor in b - 0x30 (none below "0") means
    // four digits; the first byte that is no digit always sets one.
    for (; size - i >= 4; i += 4) {
      uint32_t word;
      std::memcpy(&word, text + i, sizeof word);
      if (((word + 0x46464646u) | (word - 0x30303030u)) & 0x80808080u) break;
    }
    digits();
  }
  return i == size;
}

bool isNumberToken(std::string& token) { return isNumberToken(token.data(), token.size()); }
