// Windows realisation of the file-system services: names are UTF-8 and go
// to the wide-character API, so a name in any language works whatever the
// system's code page.
#include "platform/files.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "platform/status.h"
#include "platform/windows_names.h"

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens `name` for reading its attributes only, following links; a folder
// opens too. INVALID_HANDLE_VALUE when it cannot be opened.
HANDLE openForAttributes(const std::string& name) {
  std::wstring wide;
  if (name.empty() || !toWide(name, wide) || !windowsNameProblem(name).empty()) return INVALID_HANDLE_VALUE;
  return CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool isRegularFile(HANDLE handle, BY_HANDLE_FILE_INFORMATION& info) {
  return GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info) &&
         !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

bool fileExists(const std::string& name) {
  const HANDLE handle = openForAttributes(name);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool regular = isRegularFile(handle, info);
  CloseHandle(handle);
  return regular;
}

int32_t openInputFile(const std::string& name, std::FILE*& file, std::string* reason) {
  file = nullptr;
  auto fail = [reason](int32_t status, const std::string& text) {
    if (reason) *reason = text;
    return status;
  };
  if (name.empty()) return fail(kEmptyName, "empty file name");
  // A device name opens the device, and reading a serial port can wait
  // for ever: such a name is refused before anything opens it.
  const std::string problem = windowsNameProblem(name);
  if (!problem.empty()) return fail(kNotFound, problem);
  std::wstring wide;
  if (!toWide(name, wide)) return fail(kNotFound, "no such file, or not a regular file");
  // Other programs may go on reading, writing, renaming or deleting the file
  // while it is read, as they may on POSIX systems.
  const HANDLE handle =
      CreateFileW(wide.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A folder cannot be opened as a file (access is denied): it is no
    // regular file, as on POSIX systems.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME ||
        error == ERROR_BAD_NETPATH || error == ERROR_DIRECTORY ||
        (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))) {
      return fail(kNotFound, "no such file, or not a regular file");
    }
    return fail(error == ERROR_TOO_MANY_OPEN_FILES ? kNoFileHandle : kCannotOpen, systemMessage(error));
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!isRegularFile(handle, info)) {
    CloseHandle(handle);
    return fail(kNotFound, "no such file, or not a regular file");
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    return fail(kNoFileHandle, "no file handle available");
  }
  file = _fdopen(fd, "rb");
  if (!file) {
    _close(fd);
    return fail(kNoFileHandle, "no file handle available");
  }
  return kOk;
}

bool readFileAt(std::FILE* file, int64_t offset, size_t size, unsigned char* out, std::string* reason) {
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  // A positioned read moves a synchronous handle's file pointer, which the
  // stdio reads of the same file rely on: it is put back afterwards.
  LARGE_INTEGER zero{}, position{};
  const bool saved = SetFilePointerEx(handle, zero, &position, FILE_CURRENT);
  bool ok = true;
  while (size > 0) {
    if (offset < 0) break;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset));
    at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
    const DWORD wanted = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    DWORD got = 0;
    if (!ReadFile(handle, out, wanted, &got, &at)) {
      const DWORD error = GetLastError();
      // Past the end, or past what the system can address: no more bytes.
      if (error != ERROR_HANDLE_EOF && error != ERROR_INVALID_PARAMETER && error != ERROR_NEGATIVE_SEEK) {
        if (reason) *reason = systemMessage(error);
        ok = false;
      }
      break;
    }
    if (got == 0) break;
    out += got;
    offset += got;
    size -= got;
  }
  if (saved) SetFilePointerEx(handle, position, nullptr, FILE_BEGIN);
  return ok;
}

bool isSameFile(const std::string& a, const std::string& b) {
  // The volume and the file's index identify a file whatever name, hard
  // link or symbolic link leads to it.
  BY_HANDLE_FILE_INFORMATION first, second;
  const HANDLE one = openForAttributes(a);
  if (one == INVALID_HANDLE_VALUE) return false;
  const bool known = GetFileInformationByHandle(one, &first);
  CloseHandle(one);
  const HANDLE two = known ? openForAttributes(b) : INVALID_HANDLE_VALUE;
  if (two == INVALID_HANDLE_VALUE) return false;
  const bool same = GetFileInformationByHandle(two, &second) &&
                    first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
                    first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
  CloseHandle(two);
  return same;
}

int64_t openFileLength(std::FILE* file) {
  LARGE_INTEGER size;
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  if (!GetFileSizeEx(handle, &size)) return -1;
  return static_cast<int64_t>(size.QuadPart);
}

bool identifyHandle(void* handle, FileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(static_cast<HANDLE>(handle), &info)) return false;
  identity.device = info.dwVolumeSerialNumber;
  identity.inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  identity.size = static_cast<int64_t>((static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
  // 100-nanosecond steps since 1601.
  const uint64_t ticks =
      (static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime;
  identity.modifiedSeconds = static_cast<int64_t>(ticks / 10000000);
  identity.modifiedNanoseconds = static_cast<int64_t>(ticks % 10000000) * 100;
  return true;
}

bool identifyFileNamed(const std::wstring& path, FileIdentity& identity) {
  const HANDLE handle =
      CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool known = identifyHandle(handle, identity);
  CloseHandle(handle);
  return known;
}

Result identifyOpenFile(std::FILE* file, FileIdentity& identity) {
  if (!identifyHandle(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))), identity)) {
    return failure(kCannotOpen, systemMessage(GetLastError()));
  }
  return success();
}

int64_t otherNamesOf(const std::string& path) {
  const HANDLE handle = openForAttributes(path);
  if (handle == INVALID_HANDLE_VALUE) return 0;
  BY_HANDLE_FILE_INFORMATION info;
  const bool regular = isRegularFile(handle, info);
  CloseHandle(handle);
  if (!regular || info.nNumberOfLinks < 1) return 0;
  return static_cast<int64_t>(info.nNumberOfLinks) - 1;
}

bool isAbsoluteName(std::string_view name) {
  // From a drive's root or a share ("\\", "/"), or on a drive ("C:",
  // "C:\"), which may be another drive's current folder.
  return !name.empty() && (name.front() == '/' || name.front() == '\\' || (name.size() >= 2 && name[1] == ':'));
}

bool staysInCurrentFolder(std::string_view name) {
  if (name.empty() || isAbsoluteName(name)) return false;
  int64_t depth = 0;
  while (!name.empty()) {
    const size_t cut = name.find_first_of("/\\");
    const std::string_view part = name.substr(0, cut);
    if (part == "..") {
      if (--depth < 0) return false;
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
    name = cut == std::string_view::npos ? std::string_view() : name.substr(cut + 1);
  }
  return true;
}

bool seekFile(std::FILE* file, int64_t offset) { return _fseeki64(file, offset, SEEK_SET) == 0; }
