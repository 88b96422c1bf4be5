// The start of the process on Windows.
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/process.h"
#include "platform/wait_for_key.h"
#include "platform/windows_names.h"

namespace {

UINT gSavedOutputCodePage = 0;

void restoreOutputCodePage() {
  if (gSavedOutputCodePage != 0) SetConsoleOutputCP(gSavedOutputCodePage);
}

// The full form of a folder, without a final backslash, for comparing.
std::wstring fullFolder(const std::wstring& folder) {
  wchar_t buffer[MAX_PATH * 4];
  const DWORD length = GetFullPathNameW(folder.c_str(), MAX_PATH * 4, buffer, nullptr);
  if (length == 0 || length >= MAX_PATH * 4) return folder;
  std::wstring full(buffer, length);
  while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
  return full;
}

bool sameFolder(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

std::wstring folderOf(const std::wstring& path) {
  const size_t cut = path.find_last_of(L"\\/");
  return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut + 1);
}

// Explorer starts a program that a file is dropped on in the program's own
// folder or in the system folder, neither of which the user chose; the
// outputs go beside the dropped file instead. A run from a command prompt
// or a script keeps the current folder it was given.
void followDroppedFile(const std::vector<std::wstring>& arguments) {
  if (arguments.empty() || !consoleClosesWithProgram()) return;
  const std::wstring& first = arguments.front();
  const bool absolute = first.size() > 2 && ((first[1] == L':' && (first[2] == L'\\' || first[2] == L'/')) ||
                                             (first[0] == L'\\' && first[1] == L'\\'));
  const DWORD attributes = absolute ? GetFileAttributesW(first.c_str()) : INVALID_FILE_ATTRIBUTES;
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
  wchar_t buffer[MAX_PATH * 4];
  DWORD length = GetCurrentDirectoryW(MAX_PATH * 4, buffer);
  if (length == 0 || length >= MAX_PATH * 4) return;
  const std::wstring current = fullFolder(std::wstring(buffer, length));
  std::vector<std::wstring> chosenByNobody;
  length = GetModuleFileNameW(nullptr, buffer, MAX_PATH * 4);
  if (length > 0 && length < MAX_PATH * 4) chosenByNobody.push_back(folderOf(std::wstring(buffer, length)));
  length = GetSystemDirectoryW(buffer, MAX_PATH * 4);
  if (length > 0 && length < MAX_PATH * 4) chosenByNobody.emplace_back(buffer, length);
  length = GetWindowsDirectoryW(buffer, MAX_PATH * 4);
  if (length > 0 && length < MAX_PATH * 4) chosenByNobody.emplace_back(buffer, length);
  for (const std::wstring& folder : chosenByNobody) {
    if (sameFolder(current, fullFolder(folder))) {
      SetCurrentDirectoryW(folderOf(first).c_str());
      return;
    }
  }
}

// The names of the files an argument with * or ? in its last part matches,
// sorted, with the argument's folder in front; the argument itself when it
// matches none, as a Unix shell leaves it.
void expandWildcards(const std::wstring& argument, std::vector<std::wstring>& out) {
  const size_t cut = argument.find_last_of(L"\\/:");
  const std::wstring folder = cut == std::wstring::npos ? std::wstring() : argument.substr(0, cut + 1);
  if (argument.find_first_of(L"*?", folder.size()) == std::wstring::npos) {
    out.push_back(argument);
    return;
  }
  std::vector<std::wstring> matches;
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileExW(argument.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name != L"." && name != L".." && !(found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN)) {
        matches.push_back(folder + name);
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  if (matches.empty()) {
    out.push_back(argument);
    return;
  }
  std::sort(matches.begin(), matches.end());
  out.insert(out.end(), matches.begin(), matches.end());
}

}  // namespace

std::vector<std::string> startProcess(int, char**) {
  // No dialog box for a drive without a disk or a crash: the program runs
  // in consoles and scripts, where nobody may be there to click it away.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  for (int fd = 0; fd <= 2; ++fd) _setmode(fd, _O_BINARY);
  // Names and messages are UTF-8; the console shows them so while the
  // program runs, and gets its own code page back at the end.
  const UINT outputCodePage = GetConsoleOutputCP();
  if (outputCodePage != 0 && outputCodePage != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
    gSavedOutputCodePage = outputCodePage;
    std::atexit(restoreOutputCodePage);
  }

  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::wstring> arguments;
  for (int i = 1; wide && i < count; ++i) expandWildcards(wide[i], arguments);
  if (wide) LocalFree(wide);
  followDroppedFile(arguments);
  std::vector<std::string> utf8;
  utf8.reserve(arguments.size());
  for (const std::wstring& argument : arguments) utf8.push_back(toUtf8(argument));
  return utf8;
}

unsigned usableCores() {
  DWORD_PTR process = 0, system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) return 1;
  unsigned count = 0;
  for (; process != 0; process &= process - 1) ++count;
  return count > 0 ? count : 1;
}

// Pages of the heap come as they are first written.
void readyHeap(size_t) {}
