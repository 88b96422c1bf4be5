// Shared libraries opened at run time, for optional readers that only a
// few runs need: a run that does not use them does not pay for loading
// them.
#pragma once
#include <string>

class SharedLibrary {
 public:
  SharedLibrary() = default;
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;
  // The library stays loaded for the rest of the run: the code it leaves
  // behind (handlers registered with the C library) must stay callable.
  ~SharedLibrary() = default;

  // Loads `name` (a file name the system's search finds, such as
  // "libfoo.so.1"); false with `reason` set when it cannot be loaded.
  bool open(const std::string& name, std::string* reason);
  // The address of `symbol`, or nullptr.
  void* find(const char* symbol) const;

 private:
  void* handle_ = nullptr;
};
