// Reading script bytes from memory and from a file.
#include "compiler/script_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/files.h"

Result MemoryScriptSource::read(uint64_t offset, char* out, size_t size, size_t& count) {
  count = offset >= bytes_.size() ? 0 : static_cast<size_t>(std::min<uint64_t>(size, bytes_.size() - offset));
  if (count != 0) std::memcpy(out, bytes_.data() + offset, count);
  return success();
}

Result FileScriptSource::read(uint64_t offset, char* out, size_t size, size_t& count) {
  count = 0;
  if (offset != position_) {
    if (offset > static_cast<uint64_t>(INT64_MAX) || !seekFile(file_, static_cast<int64_t>(offset))) {
      return failure(kCannotOpen, std::strerror(errno));
    }
    position_ = offset;
  }
  errno = 0;
  const size_t got = std::fread(out, 1, size, file_);
  if (got < size && std::ferror(file_)) {
    const Result failed = failure(kCannotOpen, std::strerror(errno != 0 ? errno : EIO));
    // The stream's error state would fail every later read as well; a read
    // that is asked again after a failure tries the file again.
    std::clearerr(file_);
    position_ = UINT64_MAX;
    return failed;
  }
  position_ += got;
  count = got;
  return success();
}
