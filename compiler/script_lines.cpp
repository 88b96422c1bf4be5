// Line reading, cleaning, tokenising and the number-shape test.
#include "compiler/script_lines.h"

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

void ScriptLineReader::readScriptLine(std::string& line) {
  line.clear();
  while (fill()) {
    // Copy the run of ordinary bytes in one step.
    const char* start = buffer_.data() + pos_;
    size_t avail = size_ - pos_;
    size_t run = 0;
    while (run < avail && start[run] != '\n' && start[run] != '\r' && start[run] != kCtrlZ) ++run;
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

void cleanLine(std::string& line, bool& commentOpen) {
  // Comments. Only a "/" can start or end anything outside a comment.
  if (commentOpen || line.find('/') != std::string::npos) {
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
          break;
        }
        if (line[i + 1] == '*') {
          commentOpen = true;
          line[i] = ' ';
          line[i + 1] = ' ';
        }
      }
    }
  }
  if (line.empty()) return;

  // White space: tabs to blanks, runs of blanks to one, no blank at either end.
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
