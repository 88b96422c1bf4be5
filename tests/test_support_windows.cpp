// Test helpers on Windows: temporary folders and child processes through
// the wide-character API, so that test names in any language work.
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/test_support.h"

namespace {

std::wstring wide(const std::string& text) {
  if (text.empty()) return {};
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length);
  return out;
}

std::string utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length, nullptr, nullptr);
  return out;
}

// One argument quoted as CommandLineToArgvW splits it back.
std::wstring quotedArgument(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') out.append(backslashes * 2 + 1, L'\\');
    else out.append(backslashes, L'\\');
    backslashes = 0;
    out.push_back(c);
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

void readAll(HANDLE pipe, std::string* sink) {
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) sink->append(buffer, got);
}

}  // namespace

std::wstring windowsCommandLine(const std::string& program, const std::vector<std::string>& arguments) {
  std::wstring line = quotedArgument(wide(program));
  for (const std::string& argument : arguments) line += L" " + quotedArgument(wide(argument));
  return line;
}

ScopedTempDir::ScopedTempDir() {
  static unsigned counter = 0;
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int tries = 0; tries < 1000; ++tries) {
    const std::wstring name = L"md2script-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(GetTickCount64() % 100000) + L"-" + std::to_wstring(++counter);
    const std::filesystem::path candidate = base / name;
    if (CreateDirectoryW(candidate.c_str(), nullptr)) {
      path_ = utf8(candidate.wstring());
      for (char& c : path_) {
        if (c == '\\') c = '/';
      }
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

ScopedTempDir::~ScopedTempDir() {
  std::error_code ignored;
  const std::filesystem::path root(wide(path_));
  // Tests may leave files read-only; clear the attribute before removing.
  for (auto it = std::filesystem::recursive_directory_iterator(root, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  std::filesystem::remove_all(root, ignored);
}

std::string ScopedTempDir::file(const std::string& name) const { return path_ + "/" + name; }

ProgramResult runProgram(const std::vector<std::string>& arguments, const std::string& cwd, long fileSizeLimit,
                         bool honourPermissions, const char* standardOutput) {
  // Windows has no file-size limit for a process, and its permissions are
  // the same for every test: such runs are not made.
  if (fileSizeLimit > 0 || honourPermissions) {
    ProgramResult refused;
    refused.exitStatus = kCannotHonourPermissions;
    return refused;
  }
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE outRead, outWrite, errRead, errWrite;
  if (!CreatePipe(&outRead, &outWrite, &inherit, 0) || !CreatePipe(&errRead, &errWrite, &inherit, 0)) {
    throw std::runtime_error("CreatePipe failed");
  }
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
  HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                             nullptr);
  HANDLE output = outWrite;
  HANDLE redirected = INVALID_HANDLE_VALUE;
  if (standardOutput && *standardOutput) {
    redirected = CreateFileW(wide(standardOutput).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             &inherit, OPEN_EXISTING, 0, nullptr);
    output = redirected;
  } else if (standardOutput) {
    output = nullptr;
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = errWrite;
  std::wstring line = windowsCommandLine(MD2SCRIPT_BINARY, arguments);
  // Windows cuts a longer command line; such a run is not made.
  if (line.size() >= 32767) throw std::runtime_error("the command line is longer than Windows allows");
  PROCESS_INFORMATION process{};
  // The program runs without a console (DETACHED_PROCESS): it cannot wait
  // for a key on one, whatever console the test program has, and Wine then
  // starts no console host for it, a third of a short run's cost.
  // Wine under a heavy load now and then fails to start a process at all;
  // a start that fails is tried twice more before the run counts as failed.
  BOOL started = FALSE;
  DWORD startError = 0;
  for (int attempt = 0; attempt < 3 && !started; ++attempt) {
    if (attempt > 0) Sleep(200);
    started = CreateProcessW(wide(MD2SCRIPT_BINARY).c_str(), line.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS,
                             nullptr, wide(cwd).c_str(), &startup, &process);
    if (!started) startError = GetLastError();
  }
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
  if (redirected != INVALID_HANDLE_VALUE) CloseHandle(redirected);
  ProgramResult result;
  if (!started) {
    CloseHandle(outRead);
    CloseHandle(errRead);
    result.exitStatus = 127;
    result.err = "the program did not start (error " + std::to_string(startError) + ")";
    return result;
  }
  std::thread errors(readAll, errRead, &result.err);
  std::thread outputs(readAll, outRead, &result.out);
  // The peak working set, read while the program runs and once as it ends:
  // Wine reads it from the system's record of the process, which is gone
  // soon after the process ends.
  auto notePeak = [&] {
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    if (K32GetProcessMemoryInfo(process.hProcess, &memory, sizeof memory)) {
      result.maxRssKiB = std::max(result.maxRssKiB, static_cast<long>(memory.PeakWorkingSetSize / 1024));
    }
  };
  while (WaitForSingleObject(process.hProcess, 2) == WAIT_TIMEOUT) notePeak();
  notePeak();
  outputs.join();
  errors.join();
  CloseHandle(outRead);
  CloseHandle(errRead);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  result.exitStatus = static_cast<int>(code);
  return result;
}

bool straceAvailable() { return false; }

int runUnderStrace(const std::string&, const std::vector<std::string>&, const std::string&) { return 127; }

std::string readFile(const std::string& path) {
  std::ifstream in(std::filesystem::path(wide(path)), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(std::filesystem::path(wide(path)), std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string joinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

bool makeFolder(const std::string& path) { return CreateDirectoryW(wide(path).c_str(), nullptr); }

bool makeHardLink(const std::string& existing, const std::string& link) {
  return CreateHardLinkW(wide(link).c_str(), wide(existing).c_str(), nullptr);
}

bool makeSymbolicLink(const std::string& target, const std::string& link) {
  std::wstring to = wide(target);
  for (wchar_t& c : to) {
    if (c == L'/') c = L'\\';
  }
  return CreateSymbolicLinkW(wide(link).c_str(), to.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
}

bool makeReadOnly(const std::string& file) { return SetFileAttributesW(wide(file).c_str(), FILE_ATTRIBUTE_READONLY); }

bool removeFile(const std::string& path) { return DeleteFileW(wide(path).c_str()); }

bool isFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

const char* const kNullDevice = "NUL";
