// POSIX realisation of the file-system services.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/status.h"

// Answers questions about files through POSIX calls and opens them for reading. openInputFile
// yields a stream already checked to be a regular file, and readFileAt, seekFile, openFileLength
// and identifyOpenFile work on an open stream without looking its name up again. fileExists,
// isSameFile and otherNamesOf look the path up on each call, so their answer can be outdated by
// the time it is used. isAbsoluteName and staysInCurrentFolder judge the text alone.
bool fileExists(const std::string& name) {
  struct stat info;
  return !name.empty() && stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

int32_t openInputFile(const std::string& name, std::FILE*& file, std::string* reason) {
  file = nullptr;
  auto fail = [reason](int32_t status, const std::string& text) {
    if (reason) *reason = text;
    return status;
  };
  if (name.empty()) return fail(kEmptyName, "empty file name");
  // O_NOCTTY keeps a terminal from becoming the controlling one, and O_CLOEXEC keeps the
  // descriptor from programs started by exec.
  const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR || error == ELOOP) {
      return fail(kNotFound, "no such file, or not a regular file");
    }
    return fail(error == EMFILE || error == ENFILE ? kNoFileHandle : kCannotOpen, std::strerror(error));
  }
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return fail(kNotFound, "no such file, or not a regular file");
  }
  // Reads of a regular file never wait anyway; blocking mode keeps them
  // plain for stdio.
  const int flags = fcntl(fd, F_GETFL);
  // F_SETFL replaces the whole set of status flags, so the current ones are read first and only
  // O_NONBLOCK is taken out.
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    // Saved before close(), which may overwrite errno.
    const int error = errno;
    close(fd);
    return fail(kCannotOpen, std::strerror(error));
  }
  // From here the stream owns the descriptor and fclose closes both; if fdopen fails, the
  // descriptor still has to be closed by hand.
  file = fdopen(fd, "rb");
  if (!file) {
    const int error = errno;
    close(fd);
    return fail(error == EMFILE ? kNoFileHandle : kCannotOpen, std::strerror(error));
  }
  return kOk;
}

bool readFileAt(std::FILE* file, int64_t offset, size_t size, unsigned char* out, std::string* reason) {
  const int fd = fileno(file);
  while (size > 0) {
    // pread leaves the descriptor's file offset alone and may return less than asked: if 6 of 10
    // bytes arrive, the next round asks for 4 at offset + 6.
    const ssize_t got = pread(fd, out, size, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // A position past what the system can address holds no byte.
      if (errno == EINVAL || errno == EOVERFLOW) return true;
      if (reason) *reason = std::strerror(errno);
      return false;
    }
    if (got == 0) return true;
    out += got;
    offset += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}


bool isSameFile(const std::string& a, const std::string& b) {
  struct stat first, second;
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

int64_t openFileLength(std::FILE* file) {
  struct stat info;
  if (fstat(fileno(file), &info) != 0) return -1;
  return static_cast<int64_t>(info.st_size);
}

Result identifyOpenFile(std::FILE* file, FileIdentity& identity) {
  struct stat info;
  if (fstat(fileno(file), &info) != 0) return failure(kCannotOpen, std::strerror(errno));
  identity.device = info.st_dev;
  identity.inode = info.st_ino;
  identity.size = info.st_size;
  identity.modifiedSeconds = info.st_mtim.tv_sec;
  identity.modifiedNanoseconds = info.st_mtim.tv_nsec;
  return success();
}

int64_t otherNamesOf(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink < 1) return 0;
  return static_cast<int64_t>(info.st_nlink) - 1;
}

bool isAbsoluteName(std::string_view name) { return !name.empty() && name.front() == '/'; }

bool staysInCurrentFolder(std::string_view name) {
  if (name.empty() || isAbsoluteName(name)) return false;
  // Levels below the start: "a/../b" goes 1, 0, 1 and passes, while "a/../../b" goes 1, 0, -1 and
  // fails there, whatever follows.
  int64_t depth = 0;
  while (!name.empty()) {
    const size_t slash = name.find('/');
    const std::string_view part = name.substr(0, slash);
    if (part == "..") {
      if (--depth < 0) return false;
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
    name = slash == std::string_view::npos ? std::string_view() : name.substr(slash + 1);
  }
  return true;
}

bool seekFile(std::FILE* file, int64_t offset) { return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0; }

