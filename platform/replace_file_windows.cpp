// Atomic replacement of a file on Windows.
//
// The new bytes go to a temporary file in the target's folder, which then
// takes the target's name in one step (MoveFileExW, replacing, written
// through). A console control event (Ctrl-C, Ctrl-Break, the console
// window closed, log-off, shut-down) that arrives while the temporary file
// exists removes it before the process ends.
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>

#include "platform/files.h"
#include "platform/status.h"
#include "platform/windows_names.h"

namespace {

// The temporary file a console control event must remove, if any. The
// handler runs on a thread of its own: the lock keeps it from removing a
// file that is taking the target's name at that moment.
CRITICAL_SECTION gTempLock;
std::wstring* gTempName = nullptr;  // guarded by gTempLock

BOOL WINAPI removeTempOnControlEvent(DWORD) {
  EnterCriticalSection(&gTempLock);
  if (gTempName) DeleteFileW(gTempName->c_str());
  gTempName = nullptr;
  LeaveCriticalSection(&gTempLock);
  return FALSE;  // the default handling ends the process as before
}

void installControlHandler() {
  static std::atomic<bool> installed{false};
  if (installed.exchange(true)) return;
  InitializeCriticalSection(&gTempLock);
  SetConsoleCtrlHandler(removeTempOnControlEvent, TRUE);
}

std::string errorText(DWORD error) {
  if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
    return "the file is in use by another program";
  }
  return systemMessage(error);
}

// The file to replace: the target of `path` (for a symbolic link, the file
// it leads to), whether it exists, and its attributes.
struct Target {
  std::wstring path;
  bool exists = false;
  DWORD attributes = 0;
};

Result findTarget(const std::wstring& path, Target& target) {
  target.path = path;
  const DWORD own = GetFileAttributesW(path.c_str());
  if (own == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return success();
    if (error == ERROR_PATH_NOT_FOUND) return failure(kCannotCreate, "no such folder");
    return failure(kCannotCreate, errorText(error));
  }
  const HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if ((own & FILE_ATTRIBUTE_REPARSE_POINT) && (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)) {
      return failure(kCannotCreate, "it is a dangling symbolic link");
    }
    return failure(kCannotCreate, errorText(error));
  }
  BY_HANDLE_FILE_INFORMATION info;
  const DWORD type = GetFileType(handle);
  const bool known = GetFileInformationByHandle(handle, &info);
  std::wstring final;
  if (known && (own & FILE_ATTRIBUTE_REPARSE_POINT)) {
    // The file a link leads to is replaced; the link stays as it is.
    wchar_t buffer[32768];
    const DWORD length = GetFinalPathNameByHandleW(handle, buffer, 32768, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length > 0 && length < 32768) final.assign(buffer, length);
  }
  CloseHandle(handle);
  if (type != FILE_TYPE_DISK) return failure(kCannotCreate, "it is a device, not a regular file");
  if (!known) return failure(kCannotCreate, errorText(GetLastError()));
  if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return failure(kCannotCreate, "it is a directory");
  // The read-only attribute protects a file as a missing write permission
  // does on POSIX systems, where such a file is refused too.
  if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
    return failure(kCannotCreate, "the file is read-only (its read-only attribute is set)");
  }
  if (!final.empty()) target.path = final;
  target.exists = true;
  target.attributes = info.dwFileAttributes;
  return success();
}

// The file the new one replaces is still the one that was read, unchanged.
Result checkUnchanged(const Target& target, const ReplaceRules& rules) {
  if (!rules.unchangedSince) return success();
  FileIdentity now;
  if (!identifyFileNamed(target.path, now)) {
    return failure(kWriteFailed, "it was removed since it was read, so it is not written again");
  }
  if (!(now == *rules.unchangedSince)) {
    return failure(kWriteFailed, "it changed since it was read, so that change would be lost; nothing was written");
  }
  return success();
}

// A temporary name in the folder of `path`, different at every call.
std::wstring candidateName(const std::wstring& path) {
  static unsigned long counter = 0;
  const size_t cut = path.find_last_of(L"/\\");
  std::wstring folder = cut == std::wstring::npos ? std::wstring() : path.substr(0, cut + 1);
  if (cut == std::wstring::npos && path.size() >= 2 && path[1] == L':') folder = path.substr(0, 2);
  unsigned long long seed = GetTickCount64() ^ (static_cast<unsigned long long>(GetCurrentProcessId()) << 32);
  seed ^= ++counter * 0x9e3779b97f4a7c15ull;
  return folder + L".md2script-" + std::to_wstring(seed % 1000000000000ull) + L".tmp";
}

bool writeAll(HANDLE handle, std::string_view bytes) {
  const char* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const DWORD chunk = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!WriteFile(handle, data, chunk, &written, nullptr)) return false;
    if (written == 0) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    data += written;
    left -= written;
  }
  return true;
}

// Moves `temp` over `target`. A file another program holds open without
// allowing deletion cannot be replaced; virus scanners and indexers hold
// files for a moment, so a refusal is tried again a few times.
bool moveOver(const std::wstring& temp, const std::wstring& target) {
  for (int tries = 0;; ++tries) {
    if (MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    const DWORD error = GetLastError();
    if (tries >= 5 || (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED &&
                       error != ERROR_LOCK_VIOLATION)) {
      return false;
    }
    Sleep(40);
  }
}

// True when another program has `path` open: it cannot be opened for
// reading by this one alone. Windows refuses to replace such a file with
// "access denied" where the holder lets others read, write and delete it but
// the file system cannot remove a file still open.
bool isOpenElsewhere(const std::wstring& path) {
  const HANDLE alone = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (alone != INVALID_HANDLE_VALUE) {
    CloseHandle(alone);
    return false;
  }
  return GetLastError() == ERROR_SHARING_VIOLATION;
}

}  // namespace

Result writeFileAtomically(const std::string& path, std::string_view bytes, const ReplaceRules& rules) {
  if (path.empty()) return failure(kCannotCreate, "no file name");
  if (path.back() == '/' || path.back() == '\\') return failure(kCannotCreate, "it is a directory");
  const std::string problem = windowsNameProblem(path);
  if (!problem.empty()) return failure(kCannotCreate, problem);
  std::wstring wide;
  if (!toWide(path, wide)) return failure(kCannotCreate, "the name is not valid UTF-8");
  Target target;
  const Result found = findTarget(wide, target);
  if (!found) return found;

  installControlHandler();
  std::wstring temp;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int tries = 0; tries < 100 && file == INVALID_HANDLE_VALUE; ++tries) {
    temp = candidateName(target.path);
    // Watched from the moment it exists; share-delete lets the handler
    // remove it while this thread still writes.
    EnterCriticalSection(&gTempLock);
    file = CreateFileW(temp.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
    const DWORD error = GetLastError();
    if (file != INVALID_HANDLE_VALUE) gTempName = &temp;
    LeaveCriticalSection(&gTempLock);
    if (file == INVALID_HANDLE_VALUE) {
      if (error == ERROR_PATH_NOT_FOUND) return failure(kCannotCreate, "no such folder");
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
        return failure(kCannotCreate, errorText(error));
      }
    }
  }
  if (file == INVALID_HANDLE_VALUE) return failure(kCannotCreate, "no free temporary name");

  auto abandon = [&](DWORD error) {
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    EnterCriticalSection(&gTempLock);
    DeleteFileW(temp.c_str());
    gTempName = nullptr;
    LeaveCriticalSection(&gTempLock);
    return failure(kWriteFailed, errorText(error));
  };
  // Written whole and on disk before it may take the name.
  if (!writeAll(file, bytes) || !FlushFileBuffers(file)) return abandon(GetLastError());
  const HANDLE written = file;
  file = INVALID_HANDLE_VALUE;
  if (!CloseHandle(written)) return abandon(GetLastError());
  // A hidden file stays hidden; the read-only attribute was refused above.
  if (target.exists && (target.attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))) {
    SetFileAttributesW(temp.c_str(), target.attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                                          FILE_ATTRIBUTE_ARCHIVE));
  }
  EnterCriticalSection(&gTempLock);
  Result result = checkUnchanged(target, rules);
  if (result && !moveOver(temp, target.path)) {
    const DWORD error = GetLastError();
    result = failure(kWriteFailed, error == ERROR_ACCESS_DENIED && isOpenElsewhere(target.path)
                                       ? errorText(ERROR_SHARING_VIOLATION)
                                       : errorText(error));
  }
  if (!result) DeleteFileW(temp.c_str());
  gTempName = nullptr;
  LeaveCriticalSection(&gTempLock);
  return result;
}

// No signal ends the process on Windows while a thread holds it back: the
// console's control handler has a thread of its own, and the lock keeps it
// from removing a file still being written.
std::thread startWorkerThread(std::function<void()> body) { return std::thread(std::move(body)); }

// Windows names each file by writeFileAtomically when it is named: its
// temporary file and the control handler that removes it serve one file at
// a time.
struct FileBatch::Folders {};

FileBatch::FileBatch() : folders_(nullptr) {}

FileBatch::~FileBatch() = default;

Result FileBatch::prepare(const std::string& path, std::string_view bytes, PreparedFile& file) {
  file = PreparedFile();
  file.path = path;
  file.bytes = bytes;
  return success();
}

Result FileBatch::name(PreparedFile& file) { return writeFileAtomically(file.path, file.bytes); }

void FileBatch::drop(PreparedFile&) {}

Result FileBatch::finish() { return success(); }
