// File-system services: opening inputs, the existence test and atomic
// replacement of files.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// True when `name` names a regular file, following symbolic links; false for
// directories, devices, FIFOs, sockets and names that do not exist.
bool fileExists(const std::string& name);

// Opens the input `name` for binary reading, as every reader does: the name
// is opened once, without blocking (so a FIFO or a device in its place
// cannot hang the run), and the open descriptor is checked, so nothing can
// be swapped in between a check and the open. Returns kOk with `file` set
// (the caller closes it), or kEmptyName, kNotFound (missing, or not a
// regular file), kNoFileHandle or kCannotOpen with `file` null and `reason`
// (if given) set to a message.
int32_t openInputFile(const std::string& name, std::FILE*& file, std::string* reason = nullptr);

// Reads up to `size` bytes of `file` from byte `offset` into `out`, stopping
// at the end of the file; bytes past it are left as they are. False on a
// read error, with `reason` (if given) set to the system's text.
bool readFileAt(std::FILE* file, int64_t offset, size_t size, unsigned char* out,
                std::string* reason = nullptr);

// Replaces `path` with `bytes`: writes a temporary file in the same
// directory and renames it over `path`, so a failure never leaves a partly
// written file or destroys the old one. Returns kOk, kCannotCreate or
// kWriteFailed; on failure `reason` (if given) receives the system's text.
int32_t writeFileAtomically(const std::string& path, std::string_view bytes,
                            std::string* reason = nullptr);
