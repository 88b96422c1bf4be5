// Where a script's bytes come from: memory (tests, fuzzing) or an open file
// (the program), read by position so that the compiler can come back to a
// line it has passed, to quote it in an error report.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/status.h"

class ScriptSource {
 public:
  virtual ~ScriptSource() = default;
  // Reads up to `size` bytes from byte `offset` into `out`, setting `count`
  // to the number read, fewer only at the end (0 there). Fails with
  // kCannotOpen and the system's text on a read error.
  virtual Result read(uint64_t offset, char* out, size_t size, size_t& count) = 0;
};

// The bytes of a script held by the caller.
class MemoryScriptSource : public ScriptSource {
 public:
  explicit MemoryScriptSource(std::string_view bytes) : bytes_(bytes) {}
  Result read(uint64_t offset, char* out, size_t size, size_t& count) override;

 private:
  std::string_view bytes_;
};

// An open file, read where asked, one request at a time. The caller owns
// `file`.
class FileScriptSource : public ScriptSource {
 public:
  explicit FileScriptSource(std::FILE* file) : file_(file) {}
  Result read(uint64_t offset, char* out, size_t size, size_t& count) override;

 private:
  std::FILE* file_;
  uint64_t position_ = 0;  // where the next read starts without a seek
};
