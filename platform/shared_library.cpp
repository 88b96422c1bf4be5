// POSIX realisation of run-time loaded libraries.
#include "platform/shared_library.h"

#include <dlfcn.h>

// Keeps the first library that dlopen manages to load, so later open calls succeed whatever name
// they pass; find yields nullptr until then.
bool SharedLibrary::open(const std::string& name, std::string* reason) {
  if (handle_) return true;
  handle_ = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_ && reason) {
    const char* text = dlerror();
    *reason = text ? text : "cannot be loaded";
  }
  return handle_ != nullptr;
}

void* SharedLibrary::find(const char* symbol) const { return handle_ ? dlsym(handle_, symbol) : nullptr; }
