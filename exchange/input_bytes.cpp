// Whole inputs through platform/files.
#include "exchange/input_bytes.h"

#include <cstdio>

#include "platform/files.h"

Result readInputBytes(const std::string& name, std::vector<unsigned char>& out) {
  std::FILE* file = nullptr;
  std::string reason;
  const int32_t opened = openInputFile(name, file, &reason);
  if (opened != kOk) return failure(opened, reason.empty() ? statusMessage(opened) : reason);
  const int64_t length = openFileLength(file);
  Result result = success();
  if (length < 0) {
    result = failure(kCannotOpen, "cannot read its length");
  } else if (static_cast<uint64_t>(length) > kMaxInputBytes) {
    result = failure(kCorruptFile, std::to_string(length) + " bytes, more than the " +
                                       std::to_string(kMaxInputBytes >> 20) + " MiB read");
  } else {
    out.resize(static_cast<size_t>(length));
    std::string readReason;
    if (length > 0 && !readFileAt(file, 0, out.size(), out.data(), &readReason)) {
      result = failure(kCannotOpen, readReason.empty() ? "read error" : readReason);
    }
  }
  std::fclose(file);
  return result;
}
