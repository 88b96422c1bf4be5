// File-system services: the existence test and atomic replacement of files.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// True when `name` names a regular file, following symbolic links; false for
// directories, devices, FIFOs, sockets and names that do not exist.
bool fileExists(const std::string& name);

// Replaces `path` with `bytes`: writes a temporary file in the same
// directory and renames it over `path`, so a failure never leaves a partly
// written file or destroys the old one. Returns kOk, kCannotCreate or
// kWriteFailed; on failure `reason` (if given) receives the system's text.
int32_t writeFileAtomically(const std::string& path, std::string_view bytes,
                            std::string* reason = nullptr);
