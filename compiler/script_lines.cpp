// Line reading, cleaning, tokenising and the number-shape test.
#include "compiler/script_lines.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {
constexpr char kCtrlZ = 26;
constexpr size_t kReadChunk = 1 << 16;
}  // namespace

ScriptLineReader::ScriptLineReader(std::FILE* file) : file_(file), buffer_(kReadChunk) {}

bool ScriptLineReader::fill() {
  if (ended_) return false;
  if (pos_ < size_) return true;
  size_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
  pos_ = 0;
  if (size_ == 0) ended_ = true;
  // A UTF-8 byte-order mark, as some editors save, is no part of the first
  // line.
  if (atStart_) {
    atStart_ = false;
    if (size_ >= 3 && std::memcmp(buffer_.data(), "\xEF\xBB\xBF", 3) == 0) pos_ = 3;
    if (pos_ == size_) return fill();
  }
  return size_ > 0;
}

bool ScriptLineReader::atEnd() {
  if (!fill()) return true;
  if (buffer_[pos_] == kCtrlZ) {
    ended_ = true;
    return true;
  }
  return false;
}

// True when one of the eight bytes of `word` is below 27, so that it may be
// an LF, a CR or a Ctrl-Z. Tabs and other control bytes are false alarms,
// settled byte by byte; the answer as a whole is exact.
inline bool mayHoldLineStop(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHighBits = 0x8080808080808080ull;
  return ((word - kOnes * 27) & ~word & kHighBits) != 0;
}

inline bool isLineStop(char c) { return c == '\n' || c == '\r' || c == kCtrlZ; }

// Length of the run of ordinary bytes at the start of [start, start + avail).
size_t ordinaryRun(const char* start, size_t avail) {
  size_t run = 0;
  for (;;) {
    for (; run + 8 <= avail; run += 8) {
      uint64_t word;
      std::memcpy(&word, start + run, sizeof word);
      if (mayHoldLineStop(word)) break;
    }
    const size_t limit = std::min(avail, run + 8);
    while (run < limit && !isLineStop(start[run])) ++run;
    if (run < limit || run == avail) return run;
  }
}

void ScriptLineReader::readScriptLine(std::string& line) {
  line.clear();
  while (fill()) {
    // Copy the run of ordinary bytes in one step.
    const char* start = buffer_.data() + pos_;
    const size_t run = ordinaryRun(start, size_ - pos_);
    line.append(start, run);
    pos_ += run;
    if (pos_ == size_) continue;
    char c = buffer_[pos_];
    if (c == kCtrlZ) {
      ended_ = true;
      return;
    }
    ++pos_;
    if (c == '\n') return;
    // A CR: part of the line end before LF, dropped as the file's last byte,
    // ordinary text otherwise.
    if (atEnd()) return;
    if (buffer_[pos_] == '\n') {
      ++pos_;
      return;
    }
    line.push_back('\r');
  }
}

void stripComments(std::string& line, bool& commentOpen) {
  // Only a "/" can start or end anything outside a comment.
  if (!commentOpen && std::memchr(line.data(), '/', line.size()) == nullptr) return;
  const size_t length = line.size();
  for (size_t i = 0; i < length; ++i) {
    if (commentOpen) {
      if (line[i] == '*' && i + 1 < length && line[i + 1] == '/') {
        commentOpen = false;
        line[i + 1] = ' ';
      }
      line[i] = ' ';
    } else if (line[i] == '/' && i + 1 < length) {
      if (line[i + 1] == '/') {
        line.resize(i);
        return;
      }
      if (line[i + 1] == '*') {
        commentOpen = true;
        line[i] = ' ';
        line[i + 1] = ' ';
      }
    }
  }
}

void squeezeBlanks(std::string& line) {
  // Tabs to blanks, runs of blanks to one, no blank at either end.
  size_t out = 0;
  bool previousBlank = true;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i] == '\t' ? ' ' : line[i];
    bool blank = c == ' ';
    if (!(blank && previousBlank)) line[out++] = c;
    previousBlank = blank;
  }
  while (out > 0 && line[out - 1] == ' ') --out;
  line.resize(out);
}

void cleanLine(std::string& line, bool& commentOpen) {
  stripComments(line, commentOpen);
  squeezeBlanks(line);
}

TokenList splitTokens(std::string_view line) {
  TokenList list;
  if (line.empty()) return list;
  size_t start = 0;
  for (;;) {
    size_t blank = line.find(' ', start);
    size_t end = blank == std::string_view::npos ? line.size() : blank;
    if (list.count < kKeptTokens) list.tokens[list.count] = line.substr(start, end - start);
    ++list.count;
    if (blank == std::string_view::npos) break;
    start = blank + 1;
    if (start >= line.size()) break;
  }
  return list;
}

TokenList splitBlankSeparated(const std::string& line) {
  // The zero byte that ends every std::string's text stops the blank loop,
  // and any byte up to 32 stops the token loop, which then checks whether
  // that byte ends the token; so the common bytes cost one test each.
  TokenList list;
  const char* p = line.c_str();
  const char* const end = p + line.size();
  for (;;) {
    while (*p == ' ' || *p == '\t') ++p;
    if (p == end) return list;
    const char* const start = p;
    for (;;) {
      while (static_cast<unsigned char>(*p) > ' ') ++p;
      if (p == end || *p == ' ' || *p == '\t') break;
      ++p;
    }
    if (list.count < kKeptTokens) {
      list.tokens[list.count] = std::string_view(start, static_cast<size_t>(p - start));
    }
    ++list.count;
  }
}

bool isNumberToken(std::string& token) {
  bool separatorSeen = false;
  for (size_t i = 0; i < token.size(); ++i) {
    char c = token[i];
    if (c >= '0' && c <= '9') continue;
    if ((c == '+' || c == '-') && i == 0) continue;
    if ((c == '.' || c == ',') && !separatorSeen) {
      separatorSeen = true;
      token[i] = '.';
      continue;
    }
    return false;
  }
  return true;
}
