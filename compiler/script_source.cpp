// Reading script bytes from memory and from a file.
#include "compiler/script_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/files.h"

int64_t MemoryScriptSource::read(uint64_t offset, char* out, size_t size, std::string&) {
  if (offset >= bytes_.size()) return 0;
  const size_t count = std::min<uint64_t>(size, bytes_.size() - offset);
  std::memcpy(out, bytes_.data() + offset, count);
  return static_cast<int64_t>(count);
}

int64_t FileScriptSource::read(uint64_t offset, char* out, size_t size, std::string& reason) {
  if (offset != position_) {
    if (offset > static_cast<uint64_t>(INT64_MAX) || !seekFile(file_, static_cast<int64_t>(offset))) {
      reason = std::strerror(errno);
      return -1;
    }
    position_ = offset;
  }
  errno = 0;
  const size_t count = std::fread(out, 1, size, file_);
  if (count < size && std::ferror(file_)) {
    reason = std::strerror(errno != 0 ? errno : EIO);
    // The stream's error state would fail every later read as well; a read
    // that is asked again after a failure tries the file again.
    std::clearerr(file_);
    position_ = UINT64_MAX;
    return -1;
  }
  position_ += count;
  return static_cast<int64_t>(count);
}
