// Reading a model file whole, up to a cap.
#include "check/model_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/status.h"
#include "platform/files.h"

namespace {

// Reads `file` to its end into `bytes`, first into room for `expected`
// bytes and one more, so that a file grown since its size was taken is
// seen to; stops one byte past the cap. False on a read error.
bool readToEnd(std::FILE* file, size_t expected, ModelBytes& bytes) {
  size_t room = expected + 1;
  bytes.data.reset(new unsigned char[room]);
  bytes.size = 0;
  for (;;) {
    bytes.size += std::fread(bytes.data.get() + bytes.size, 1, room - bytes.size, file);
    if (bytes.size < room || bytes.size > kMaxModelFileBytes) return !std::ferror(file);
    room = std::min(2 * room, kMaxModelFileBytes + 1);
    std::unique_ptr<unsigned char[]> larger(new unsigned char[room]);
    std::memcpy(larger.get(), bytes.data.get(), bytes.size);
    bytes.data = std::move(larger);
  }
}

}  // namespace

Result readWholeFile(const std::string& name, ModelBytes& bytes) {
  bytes = ModelBytes{};
  std::FILE* file = nullptr;
  std::string reason;
  const int32_t status = openInputFile(name, file, &reason);
  if (status != kOk) return failure(status, reason);
  // The length is only a first guess at the room needed: it is taken from
  // the descriptor, since seeking to the end may read, and a read error
  // there would be lost by the seek back.
  const int64_t length = openFileLength(file);
  const size_t expected = length > 0 ? std::min(static_cast<size_t>(length), kMaxModelFileBytes) : 0;
  const bool read = readToEnd(file, expected, bytes);
  const int error = errno;
  std::fclose(file);
  if (!read) {
    bytes = ModelBytes{};
    return failure(kCannotOpen, std::string("read error: ") + std::strerror(error));
  }
  if (bytes.size > kMaxModelFileBytes) {
    bytes = ModelBytes{};
    return failure(kCorruptFile,
                   "file is larger than " + std::to_string(kMaxModelFileBytes >> 20) + " MiB, more than any model holds");
  }
  return success();
}
