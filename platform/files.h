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

// The length of the open `file` as the system reports it, without reading
// it (0 for files, such as those under /proc, that report none), or -1 when
// the system cannot tell.
int64_t openFileLength(std::FILE* file);

// Reads up to `size` bytes of `file` from byte `offset` into `out`, stopping
// at the end of the file; bytes past it are left as they are. False on a
// read error, with `reason` (if given) set to the system's text.
bool readFileAt(std::FILE* file, int64_t offset, size_t size, unsigned char* out,
                std::string* reason = nullptr);

// Replaces `path` with `bytes`, or creates it: the new file is written
// complete beside the target and only then takes its name, so a failure or
// a signal never leaves a partly written file, a temporary file or a lost
// old one. The rules of replacement:
//  - only a regular file is replaced; a directory, device, FIFO, socket or a
//    symbolic link that leads nowhere is refused;
//  - a symbolic link to a regular file is kept: the file it leads to is
//    replaced;
//  - an existing file is replaced only where this process may write into it
//    (as the system decides, root's override included), and only where its
//    directory takes new names, since otherwise no atomic replacement is
//    possible;
//  - the new file keeps the old one's permission bits, and its owner and
//    group where the process may set them; a new file gets 0666 less the
//    umask.
// Returns kOk, kCannotCreate (refused, or no file can be made) or
// kWriteFailed; on failure `reason` (if given) receives the message.
int32_t writeFileAtomically(const std::string& path, std::string_view bytes,
                            std::string* reason = nullptr);

// True when `a` and `b` name the same existing file (the same device and
// inode, after symbolic links).
bool isSameFile(const std::string& a, const std::string& b);
