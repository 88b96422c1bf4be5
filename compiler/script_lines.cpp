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

}  // namespace

ScriptScanner::ScriptScanner(ScriptSource& source, uint64_t start, bool commentOpen)
    : source_(source), buffer_(kReadChunk + 1), base_(start), commentOpen_(commentOpen) {
  buffer_[0] = '\n';
  // A UTF-8 byte-order mark, as some editors save, is no part of the first
  // line.
  if (start == 0 && ensure(3) && std::memcmp(buffer_.data(), "\xEF\xBB\xBF", 3) == 0) pos_ = 3;
}

bool ScriptScanner::ensure(size_t bytes) {
  if (end_ - pos_ >= bytes) return true;
  if (sourceEnded_ || failed_) return false;
  std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
  base_ += pos_;
  end_ -= pos_;
  pos_ = 0;
  while (end_ < bytes) {
    const int64_t got = source_.read(base_ + end_, buffer_.data() + end_, buffer_.size() - 1 - end_, reason_);
    if (got < 0) {
      reason_ = "read error: " + reason_;
      failed_ = true;
      break;
    }
    if (got == 0) {
      sourceEnded_ = true;
      break;
    }
    end_ += static_cast<size_t>(got);
  }
  buffer_[end_] = '\n';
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

void ScriptScanner::addToToken(ScriptLine& line, size_t index, const char* bytes, size_t size) {
  if (echo_ && !echoFailed_ && size != 0) echoFailed_ = !(*echo_)(std::string_view(bytes, size));
  if (index >= kKeptTokens) return;
  Token& token = line.tokens[index];
  token.length += size;
  if (token.text != held_[index].data()) {
    token.held += size;  // the token lies in the buffer, whole
    return;
  }
  const size_t room = std::min(size, kHeldTokenBytes - token.held);
  std::memcpy(token.text + token.held, bytes, room);
  token.held += room;
}

bool ScriptScanner::readLine(ScriptLine& line) {
  line.count = 0;
  line.commentOpenAtStart = commentOpen_;
  line.start = base_ + pos_;
  if (ended_ || failed_) return !failed_;

  char* p = buffer_.data() + pos_;
  // Makes `bytes` bytes from p readable, keeping the tokens; false when the
  // script has fewer left (or reading failed).
  auto more = [&](size_t bytes) {
    pos_ = static_cast<size_t>(p - buffer_.data());
    holdTokens(line);
    const bool enough = ensure(bytes);
    p = buffer_.data() + pos_;
    return enough;
  };
  auto atBufferEnd = [&](const char* q) { return q == buffer_.data() + end_; };
  // A CR is text unless a LF follows it, a Ctrl-Z follows it or it is the
  // last byte: then it ends the line (and in the last two cases, the script).
  auto returnIsText = [&]() {
    if (atBufferEnd(p + 1) && !more(2)) return false;
    return p[1] != '\n' && p[1] != kCtrlZ;
  };
  // At a LF, CR or Ctrl-Z that is no text: ends the line; false when only
  // the buffer had ended and scanning goes on.
  auto endLine = [&]() {
    if (*p == '\n') {
      if (!atBufferEnd(p)) {
        ++p;
        return true;
      }
      if (more(1)) return false;
      ended_ = true;
      return true;
    }
    if (*p == '\r' && !atBufferEnd(p + 1) && p[1] == '\n') {
      p += 2;
      return true;
    }
    ended_ = true;  // a Ctrl-Z, or a CR that is the last byte before one or the end
    return true;
  };

  for (;;) {
    if (commentOpen_) {
      // Inside a block comment everything is blank up to "*/" or the line end.
      while (*p != '*' && *p != '\n' && *p != '\r' && *p != kCtrlZ) ++p;
      if (*p == '*') {
        if (atBufferEnd(p + 1) && !more(2)) {
          ++p;
          continue;
        }
        if (p[1] == '/') {
          commentOpen_ = false;
          p += 2;
        } else {
          ++p;
        }
        continue;
      }
      if (*p == '\r' && returnIsText()) {
        ++p;
        continue;
      }
      if (endLine()) break;
      continue;
    }

    while (classOf(*p) == kBlank) ++p;
    const ByteClass c = classOf(*p);
    if (c == kSlash) {
      if (!atBufferEnd(p + 1) || more(2)) {
        if (p[1] == '/') {
          // A line comment: the rest of the line is skipped.
          for (;;) {
            while (*p != '\n' && *p != kCtrlZ) ++p;
            if (*p == kCtrlZ || !atBufferEnd(p)) break;
            if (!more(1)) break;
          }
          if (*p == '\n' && !atBufferEnd(p)) {
            ++p;
          } else {
            ended_ = true;
          }
          break;
        }
        if (p[1] == '*') {
          commentOpen_ = true;
          p += 2;
          continue;
        }
      }
    } else if (c == kLineFeed || c == kEndMark || (c == kReturn && !returnIsText())) {
      if (endLine()) break;
      continue;
    }
    if (failed_) break;

    // A token: text bytes, slashes that start no comment and CRs that end no
    // line.
    const size_t index = static_cast<size_t>(line.count++);
    if (echo_ && index > 0 && !echoFailed_) echoFailed_ = !(*echo_)(" ");
    if (index < kKeptTokens) {
      Token& token = line.tokens[index];
      token.text = p;
      token.held = 0;
      token.length = 0;
      token.offset = base_ + static_cast<uint64_t>(p - buffer_.data());
    }
    for (;;) {
      char* q = p;
      while (classOf(*q) == kText) ++q;
      addToToken(line, index, p, static_cast<size_t>(q - p));
      p = q;
      const ByteClass stop = classOf(*p);
      if (stop == kLineFeed && atBufferEnd(p)) {
        if (more(1)) continue;
        break;
      }
      bool text = false;
      if (stop == kSlash) {
        text = (atBufferEnd(p + 1) && !more(2)) || (p[1] != '/' && p[1] != '*');
      } else if (stop == kReturn) {
        text = returnIsText();
      }
      if (!text || failed_) break;
      addToToken(line, index, p, 1);
      ++p;
    }
    if (failed_) break;
  }
  pos_ = static_cast<size_t>(p - buffer_.data());
  return !failed_;
}

bool ScriptScanner::atEnd() {
  if (ended_ || failed_) return true;
  if (!ensure(1)) {
    ended_ = true;
    return true;
  }
  if (buffer_[pos_] == kCtrlZ) ended_ = true;
  return ended_;
}

bool writeCleanedLine(ScriptSource& source, uint64_t start, bool commentOpen, const PieceWriter& writer,
                      std::string& reason) {
  ScriptScanner scanner(source, start, commentOpen);
  scanner.echoTo(&writer);
  ScriptLine line;
  if (!scanner.readLine(line)) {
    reason = scanner.reason();
    return false;
  }
  return !scanner.echoFailed();
}

bool isNumberText(char* text, size_t size) {
  bool separatorSeen = false;
  for (size_t i = 0; i < size; ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') continue;
    if ((c == '+' || c == '-') && i == 0) continue;
    if ((c == '.' || c == ',') && !separatorSeen) {
      separatorSeen = true;
      text[i] = '.';
      continue;
    }
    return false;
  }
  return true;
}

bool isNumberToken(std::string& token) { return isNumberText(token.data(), token.size()); }
