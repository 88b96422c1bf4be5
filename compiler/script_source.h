// Where a script's bytes come from: memory (tests, fuzzing) or an open file
// (the program), read by position so that the compiler can come back to a
// line it has passed, to quote it in an error report.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

class ScriptSource {
 public:
  virtual ~ScriptSource() = default;
  // Reads up to `size` bytes from byte `offset` into `out`. Returns the
  // number read, fewer only at the end (0 there); -1 on a read error, with
  // `reason` set to the system's text.
  virtual int64_t read(uint64_t offset, char* out, size_t size, std::string& reason) = 0;
};

// The bytes of a script held by the caller.
class MemoryScriptSource : public ScriptSource {
 public:
  explicit MemoryScriptSource(std::string_view bytes) : bytes_(bytes) {}
  int64_t read(uint64_t offset, char* out, size_t size, std::string& reason) override;

 private:
  std::string_view bytes_;
};

// An open file, read where asked, one request at a time. The caller owns
// `file`.
class FileScriptSource : public ScriptSource {
 public:
  explicit FileScriptSource(std::FILE* file) : file_(file) {}
  int64_t read(uint64_t offset, char* out, size_t size, std::string& reason) override;

 private:
  std::FILE* file_;
  uint64_t position_ = 0;  // where the next read starts without a seek
};
