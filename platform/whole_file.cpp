// Reading a whole file into memory, up to a cap, on either system: only
// the calls of platform/files are used.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files.h"

Result readWholeFile(const std::string& name, std::string& bytes, size_t cap, FileIdentity* identity) {
  bytes.clear();
  std::FILE* file = nullptr;
  std::string reason;
  const int32_t status = openInputFile(name, file, &reason);
  if (status != kOk) return failure(status, reason);
  if (identity) {
    const Result identified = identifyOpenFile(file, *identity);
    if (!identified) {
      std::fclose(file);
      return identified;
    }
  }
  // The length is only a first guess at the room needed, read into room
  // for one byte more, so that a file grown since is seen to: it is taken
  // from the descriptor, since seeking to the end may read, and a read
  // error there would be lost by the seek back.
  const int64_t length = openFileLength(file);
  size_t room = (length > 0 ? std::min(static_cast<size_t>(length), cap) : 0) + 1;
  size_t size = 0;
  bool readFailed = false;
  for (;;) {
    bytes.resize(room);
    size += std::fread(&bytes[size], 1, room - size, file);
    if (size < room || size > cap) {
      readFailed = std::ferror(file) != 0;
      break;
    }
    room = std::min(2 * room, cap + 1);
  }
  const int error = errno;
  std::fclose(file);
  bytes.resize(size);
  if (readFailed) {
    bytes = std::string();
    return failure(kCannotOpen, std::string("read error: ") + std::strerror(error));
  }
  if (size > cap) {
    bytes = std::string();
    return failure(kCorruptFile, "file is larger than " + std::to_string(cap >> 20) + " MiB");
  }
  return success();
}
