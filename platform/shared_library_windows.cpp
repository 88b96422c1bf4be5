// Windows realisation of run-time loaded libraries.
#include <windows.h>

#include "platform/shared_library.h"
#include "platform/windows_names.h"

// Turns the UTF-8 name into UTF-16, loads that library and keeps its handle for find; an object
// already holding one ignores the name.
bool SharedLibrary::open(const std::string& name, std::string* reason) {
  if (handle_) return true;
  std::wstring wide;
  if (!toWide(name, wide)) {
    if (reason) *reason = "the name is not valid UTF-8";
    return false;
  }
  // This search leaves out the current directory and the PATH folders.
  handle_ = LoadLibraryExW(wide.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  if (!handle_ && reason) *reason = systemMessage(GetLastError());
  return handle_ != nullptr;
}

void* SharedLibrary::find(const char* symbol) const {
  return handle_ ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), symbol)) : nullptr;
}
