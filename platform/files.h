// File-system services: opening inputs, the existence test and atomic
// replacement of files.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/status.h"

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

// Moves the stream position of `file` to byte `offset` from its start, for
// every offset a file can have (fseek's long has 32 bits on Windows). False,
// with errno set, when the system refuses.
bool seekFile(std::FILE* file, int64_t offset);

// Reads up to `size` bytes of `file` from byte `offset` into `out`, stopping
// at the end of the file; bytes past it are left as they are. False on a
// read error, with `reason` (if given) set to the system's text.
bool readFileAt(std::FILE* file, int64_t offset, size_t size, unsigned char* out,
                std::string* reason = nullptr);

struct FileIdentity;

// Reads the input `name` whole into `bytes`, opened as openInputFile opens
// it, and when `identity` is given records the file as it was opened. Fails
// with the statuses of openInputFile, kCannotOpen for a read error ("read
// error: " and the system's text), or kCorruptFile with the reason "file is
// larger than N MiB" for a file of more than `cap` bytes (N the cap in
// MiB); `bytes` is then empty.
Result readWholeFile(const std::string& name, std::string& bytes, size_t cap, FileIdentity* identity = nullptr);

// What tells a file's contents as they were seen: the file itself (device
// and inode), its size and its modification time.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modifiedSeconds = 0;
  int64_t modifiedNanoseconds = 0;
  bool operator==(const FileIdentity& o) const {
    return device == o.device && inode == o.inode && size == o.size && modifiedSeconds == o.modifiedSeconds &&
           modifiedNanoseconds == o.modifiedNanoseconds;
  }
};

// The identity of the open `file` now.
Result identifyOpenFile(std::FILE* file, FileIdentity& identity);

// What a replacement must find besides the rules below.
struct ReplaceRules {
  // When set, the file in the way must still be this one, unchanged (it is
  // looked at just before it is replaced), so that a change made to it
  // since it was read is not lost.
  const FileIdentity* unchangedSince = nullptr;
};

// Replaces `path` with `bytes`, or creates it: the new file is written
// complete beside the target, synced to disk, and only then takes its name
// (its directory synced after), so a failure or a signal never leaves a
// partly written file or a lost old one, and a finished run survives a
// power cut. Only SIGKILL, between the two steps that replace an existing
// file (or at any time where the file system has no unnamed files), can
// leave a hidden file ".md2script-<process id>-<number>" beside it; a later
// call that writes into that directory removes such files of processes
// that are gone. The rules of replacement:
//  - only a regular file is replaced; a directory, device, FIFO, socket or a
//    symbolic link that leads nowhere is refused;
//  - a symbolic link to a regular file is kept: the file it leads to is
//    replaced;
//  - an existing file is replaced only where this process may write into it
//    (as the system decides, root's override included), and only where its
//    directory takes new names, since otherwise no atomic replacement is
//    possible;
//  - the new file keeps the old one's owner and group where the process may
//    set them, and its mode: the set-user-ID bit only where the owner is
//    kept, the set-group-ID bit only where owner and group are (as cp -p
//    keeps them); a mode that cannot be set fails the write. A new file gets
//    0666 less the umask.
// Fails with kCannotCreate (refused, or no file can be made; "no such
// folder" when the directory is missing) or kWriteFailed, the old file
// left as it was.
Result writeFileAtomically(const std::string& path, std::string_view bytes, const ReplaceRules& rules = {});

// Starts `body` on a thread of the run's own (a worker of its pool) that
// holds back, for its whole life, the signals that end the process, so
// that such a signal always reaches the thread that started the run. That
// thread holds them back itself while a file it replaces has a hidden name
// (between the two steps above); any other thread taking one meanwhile
// would end the process there and leave the hidden name behind. Throws as
// std::thread does.
std::thread startWorkerThread(std::function<void()> body);

// Many files written in one run (--all-frames), each as safe as
// writeFileAtomically writes it, at fewer system calls and on several
// threads: prepare() writes a file complete and synced to disk while it has
// no name (on any thread, at the same time as others), name() gives it its
// name (one thread, in the order the caller wants the files to appear), and
// finish() syncs each folder written into once, for all its new names. A
// file prepared and never named leaves nothing behind. A name that exists
// already (or that the system cannot give an unnamed file) is written by
// writeFileAtomically itself when it is named; a name that was free when
// the batch first wrote into its folder and is taken when it is named is
// someone else's new file: it is kept, and the naming fails. Each step
// fails as writeFileAtomically fails, with its statuses and reasons.
struct PreparedFile {
  std::string path;
  std::string_view bytes;  // the caller keeps them until the file is named
  int handle = -1;         // the unnamed file, where there is one
  int folder = -1;         // the batch's descriptor of its folder
  std::string base;        // its name in that folder
};

class FileBatch {
 public:
  FileBatch();
  ~FileBatch();
  FileBatch(const FileBatch&) = delete;
  FileBatch& operator=(const FileBatch&) = delete;
  Result prepare(const std::string& path, std::string_view bytes, PreparedFile& file);
  Result name(PreparedFile& file);
  // Closes a prepared file without naming it.
  void drop(PreparedFile& file);
  // Fails with kWriteFailed when a folder cannot be synced.
  Result finish();

 private:
  struct Folders;
  bool heldWhenListed(const PreparedFile& file);
  Folders* folders_;
};

// The number of names besides `path` (hard links) that the regular file
// `path` leads to has: 0 when it has none, or is no regular file.
int64_t otherNamesOf(const std::string& path);

// True when `name` is absolute on this system: from "/" on POSIX systems;
// on Windows from a drive ("C:", "C:\\") or a root or share ("\\", "/").
bool isAbsoluteName(std::string_view name);

// True when the relative name `name` stays inside the current folder as
// written: it is not absolute, and no ".." climbs above where it starts.
bool staysInCurrentFolder(std::string_view name);

// True when `a` and `b` name the same existing file (the same device and
// inode, after symbolic links).
bool isSameFile(const std::string& a, const std::string& b);
