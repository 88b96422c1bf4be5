// Status codes returned by producers and consumers, and their messages.
#pragma once
#include <cstdint>
#include <string>
#include <utility>

// ORDER STATUS: keep in step with the message table in status.cpp.
constexpr int32_t kOk = 0;
constexpr int32_t kNoFileHandle = -1;
constexpr int32_t kNotFound = -2;      // missing, or not a regular file
constexpr int32_t kEmptyName = -3;
constexpr int32_t kCannotOpen = -4;
constexpr int32_t kFrameOutOfRange = -5;
constexpr int32_t kNotMd2 = -6;
constexpr int32_t kBadMd2Version = -7;
constexpr int32_t kNotMdx = -8;
constexpr int32_t kBadMdxVersion = -9;
constexpr int32_t kCannotCreate = -10;  // the output file cannot be created
constexpr int32_t kWriteFailed = -11;   // writing or replacing the output failed
constexpr int32_t kCorruptFile = -12;   // counts or contents that cannot be real
constexpr int32_t kScriptError = -13;   // the script has an error, reported on its own line

// A short text for a status, such as "no such file or not a regular file".
// Unknown statuses give "failed".
const char* statusMessage(int32_t status);

// The one result form of every library entry point: a status (kOk on
// success) and, on failure, the text that explains it in the caller's
// terms ("faerie.md2: frame 9 out of range, file has 2 frames (0-1)" is
// made of the reason "frame 9 out of range, ..." by the driver). What an
// operation produces goes to its output parameters; what it warns about,
// to a list of warnings it is given. The driver alone prints.
struct [[nodiscard]] Result {
  int32_t status = kOk;
  std::string reason;  // empty on success, and where the status says it all

  bool ok() const { return status == kOk; }
  explicit operator bool() const { return ok(); }
  // The reason, or the status's own text when there is none.
  std::string message() const { return reason.empty() ? statusMessage(status) : reason; }
};

inline Result success() { return Result{}; }
inline Result failure(int32_t status, std::string reason = {}) { return Result{status, std::move(reason)}; }
