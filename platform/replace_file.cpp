// Atomic replacement of a file on Linux and other POSIX systems.
//
// The new bytes go to an unnamed file (O_TMPFILE) in the target's directory.
// It is written, given its mode and synced to disk while it has no name, so
// a run killed then leaves nothing behind. A new file then takes its name in
// one step; an existing one is replaced in two (a hidden name, then a rename
// over the old file), with every signal that would end the process held back
// in between (the threads of a run's pool never take those signals, see
// startWorkerThread). Where the file system has no unnamed files, the hidden
// name exists from the start, and a handler removes it when such a signal
// arrives. After the rename the directory is synced, so that a finished run
// survives a power cut.
//
// Only SIGKILL (or a crash of the system) can leave a hidden name behind:
// ".md2script-<process id>-<number>", at most one per run (complete, except
// on the named way, where it exists while the file is written). A later run that
// writes into that directory removes those whose process is gone.
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_set>
#include <thread>
#include <utility>

#include "platform/files.h"
#include "platform/status.h"

namespace {

constexpr char kTempPrefix[] = ".md2script-";

// The catchable signals whose default action ends the process. Those a
// fault raises (SIGSEGV and the like) are handled but never held back.
constexpr int kAsyncSignals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM,
                                 SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO, SIGPWR};
constexpr int kFaultSignals[] = {SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGSYS};

// Every signal handled while a hidden name exists, real-time ones included.
sigset_t fatalSignals(bool withFaults) {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kAsyncSignals) sigaddset(&set, s);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) sigaddset(&set, s);
  if (withFaults) {
    for (int s : kFaultSignals) sigaddset(&set, s);
  }
  return set;
}

// The hidden name a signal handler must remove, if any.
volatile sig_atomic_t gTempDir = -1;
char gTempName[64];

extern "C" void removeTempAndDie(int signal) {
  if (gTempDir >= 0) unlinkat(gTempDir, gTempName, 0);
  std::signal(signal, SIG_DFL);
  raise(signal);
}

// Installs removeTempAndDie for every fatal signal while it lives.
class TempCleanup {
 public:
  TempCleanup() {
    struct sigaction action {};
    action.sa_handler = removeTempAndDie;
    action.sa_mask = fatalSignals(false);
    const sigset_t handled = fatalSignals(true);
    for (int s = 1; s < NSIG; ++s) {
      if (!sigismember(&handled, s) || sigaction(s, nullptr, &saved_[s]) != 0) continue;
      // A signal the process ignores or handles itself stays so.
      installed_[s] = saved_[s].sa_handler == SIG_DFL;
      if (installed_[s]) sigaction(s, &action, nullptr);
    }
  }
  ~TempCleanup() {
    gTempDir = -1;
    for (int s = 1; s < NSIG; ++s) {
      if (installed_[s]) sigaction(s, &saved_[s], nullptr);
    }
  }
  // From now on a fatal signal removes `name` in `dir`.
  void watch(int dir, const std::string& name) {
    std::memcpy(gTempName, name.c_str(), name.size() + 1);
    gTempDir = dir;
  }
  TempCleanup(const TempCleanup&) = delete;
  TempCleanup& operator=(const TempCleanup&) = delete;

 private:
  struct sigaction saved_[NSIG];
  bool installed_[NSIG] = {};
};

// Holds the asynchronous fatal signals back while it lives; one that
// arrived meanwhile is delivered when it ends.
class SignalsHeld {
 public:
  SignalsHeld() {
    const sigset_t set = fatalSignals(false);
    sigprocmask(SIG_BLOCK, &set, &saved_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t saved_;
};

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  void reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }
  // Gives the descriptor up, open, to the caller.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes now and reports the result.
  int closeNow() {
    const int result = close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

Result systemFailure(int32_t status) { return failure(status, std::strerror(errno)); }

// What the name refers to now: `path` is the file to replace (a link's
// final file), `exists` whether it exists, `info` its status when it does.
struct Target {
  std::string path;
  bool exists = false;
  struct stat info {};
};

const char* kindText(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a directory";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a regular file";
  if (S_ISFIFO(mode)) return "it is a FIFO, not a regular file";
  if (S_ISSOCK(mode)) return "it is a socket, not a regular file";
  return "it is not a regular file";
}

Result findTarget(const std::string& path, Target& target) {
  target.path = path;
  struct stat link;
  if (lstat(path.c_str(), &link) != 0) {
    if (errno == ENOENT) return success();
    return systemFailure(kCannotCreate);
  }
  if (S_ISLNK(link.st_mode)) {
    if (stat(path.c_str(), &target.info) != 0) {
      if (errno == ENOENT) return failure(kCannotCreate, "it is a dangling symbolic link");
      return systemFailure(kCannotCreate);
    }
    if (!S_ISREG(target.info.st_mode)) return failure(kCannotCreate, kindText(target.info.st_mode));
    // The file the link leads to is replaced; the link stays as it is.
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) return systemFailure(kCannotCreate);
    target.path = resolved;
    std::free(resolved);
  } else {
    if (!S_ISREG(link.st_mode)) return failure(kCannotCreate, kindText(link.st_mode));
    target.info = link;
  }
  target.exists = true;
  // Replacing is allowed where writing into the file would be, as the
  // system decides for this process (root's override and read-only file
  // systems included).
  if (faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0) return systemFailure(kCannotCreate);
  return success();
}

// A short hidden name for a temporary file, different at every call, that
// names its process. Short, so that a target name as long as the file
// system allows still works.
std::string candidateName() {
  static unsigned long counter = 0;
  unsigned long seed = 0;
  if (getrandom(&seed, sizeof seed, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof seed)) {
    seed = static_cast<unsigned long>(std::time(nullptr));
  }
  seed ^= ++counter * 0x9e3779b97f4a7c15u;
  return kTempPrefix + std::to_string(getpid()) + "-" + std::to_string(seed % 1000000000000u);
}

// Calls `attempt` with fresh names until it succeeds or fails for a reason
// other than a name already taken; `name` keeps the last one tried.
template <typename Attempt>
bool withFreeName(std::string& name, Attempt attempt) {
  for (int tries = 0; tries < 100; ++tries) {
    name = candidateName();
    if (attempt(name)) return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

// The process that made the hidden name `name`, or 0 when it is none.
pid_t ownerOfTempName(const char* name) {
  const size_t prefix = sizeof kTempPrefix - 1;
  if (std::strncmp(name, kTempPrefix, prefix) != 0) return 0;
  char* end = nullptr;
  const long pid = std::strtol(name + prefix, &end, 10);
  if (end == name + prefix || *end != '-' || pid <= 0 || pid > INT_MAX) return 0;
  return static_cast<pid_t>(pid);
}

// Calls each(listed, entry) for every entry of the directory `dir`,
// `listed` the descriptor it is read through. False when it cannot be
// listed, or not to the end.
template <typename Each>
bool forEachEntry(int dir, Each each) {
  const int listed = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return false;
  DIR* entries = fdopendir(listed);
  if (!entries) {
    close(listed);
    return false;
  }
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(entries);
    if (!entry) break;
    each(listed, *entry);
  }
  const bool complete = errno == 0;
  closedir(entries);
  return complete;
}

// Removes the hidden files that killed runs left in the directory `dir`:
// regular files of this user whose process is gone. Each directory is
// looked at once per run; one that cannot be listed is left alone.
void removeLeftovers(int dir) {
  static std::mutex lock;  // a batch's workers and the thread naming files
  static std::set<std::pair<dev_t, ino_t>> seen;
  struct stat info;
  if (fstat(dir, &info) != 0) return;
  {
    std::lock_guard<std::mutex> hold(lock);
    if (!seen.insert({info.st_dev, info.st_ino}).second) return;
  }
  forEachEntry(dir, [](int listed, const dirent& entry) {
    const pid_t owner = ownerOfTempName(entry.d_name);
    if (owner == 0 || owner == getpid() || kill(owner, 0) == 0 || errno != ESRCH) return;
    struct stat file;
    if (fstatat(listed, entry.d_name, &file, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(file.st_mode) &&
        (file.st_uid == geteuid() || geteuid() == 0)) {
      unlinkat(listed, entry.d_name, 0);
    }
  });
}

bool writeAll(int fd, std::string_view bytes) {
  const char* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t written = write(fd, data, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = EIO;
      return false;
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
  return true;
}

mode_t creationMode() {
  // The mode a plain create would give: 0666 less the process's umask.
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

std::string modeText(mode_t mode) {
  char text[16];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// Gives the new file the old one's owner, group and mode where the process
// may, as cp -p would: the set-user-ID bit only where the owner is kept,
// the set-group-ID bit only where owner and group are. A new file gets the
// mode a plain create would give. Fails when that mode does not hold.
Result setOwnerAndMode(int fd, const Target& target) {
  mode_t wanted = creationMode();
  if (target.exists) {
    const struct stat& old = target.info;
    if (fchown(fd, old.st_uid, old.st_gid) != 0) {
      // Not the owner's to give: keep at least the group where allowed.
      if (fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
      }
    }
    struct stat now;
    if (fstat(fd, &now) != 0) return systemFailure(kWriteFailed);
    const bool ownerKept = now.st_uid == old.st_uid, groupKept = now.st_gid == old.st_gid;
    wanted = old.st_mode & 01777;
    if (ownerKept) wanted |= old.st_mode & S_ISUID;
    if (ownerKept && groupKept) wanted |= old.st_mode & S_ISGID;
  }
  if (fchmod(fd, wanted) != 0) {
    return failure(kWriteFailed, "its mode " + modeText(wanted) + " cannot be set: " + std::strerror(errno));
  }
  struct stat now;
  if (fstat(fd, &now) != 0) return systemFailure(kWriteFailed);
  if ((now.st_mode & 07777) != wanted) {
    return failure(kWriteFailed, "its mode " + modeText(wanted) + " cannot be kept (the system gave " +
                                     modeText(now.st_mode) + ")");
  }
  return success();
}

// The whole new file, its owner and mode, on disk: every write checked,
// then synced, before it may take a name.
Result fillFile(int fd, std::string_view bytes, const Target& target) {
  if (!writeAll(fd, bytes)) return systemFailure(kWriteFailed);
  const Result mode = setOwnerAndMode(fd, target);
  if (!mode) return mode;
  // A file system that cannot sync (EINVAL) has nothing to sync.
  if (fsync(fd) != 0 && errno != EINVAL) return systemFailure(kWriteFailed);
  return success();
}

// The directory of the target, opened for making names in it: readable
// where it may be (so it can be synced and its leftovers removed), else
// only searched.
struct Place {
  Descriptor dir;
  bool syncable = false;
  std::string base;
};

Result openPlace(const Target& target, Place& place) {
  const size_t slash = target.path.rfind('/');
  const std::string dirName = slash == std::string::npos ? "." : slash == 0 ? "/" : target.path.substr(0, slash);
  place.base = slash == std::string::npos ? target.path : target.path.substr(slash + 1);
  place.dir.reset(open(dirName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  place.syncable = place.dir.get() >= 0;
  // O_PATH: names are made in a directory that may be written and searched
  // but not listed.
  if (!place.syncable) place.dir.reset(open(dirName.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (place.dir.get() < 0) {
    if (errno == ENOENT) return failure(kCannotCreate, "no such folder");
    return systemFailure(kCannotCreate);
  }
  if (target.exists && faccessat(place.dir.get(), ".", W_OK | X_OK, AT_EACCESS) != 0 &&
      (errno == EACCES || errno == EPERM)) {
    return failure(kCannotCreate, "the directory is not writable, so the file cannot be replaced atomically");
  }
  if (place.syncable) removeLeftovers(place.dir.get());
  return success();
}

// The file the new one replaces is still the one that was read, unchanged.
Result checkUnchanged(const Target& target, const ReplaceRules& rules) {
  if (!rules.unchangedSince) return success();
  FileIdentity now;
  struct stat info;
  if (stat(target.path.c_str(), &info) != 0) {
    return failure(kWriteFailed, "it was removed since it was read, so it is not written again");
  }
  now.device = info.st_dev, now.inode = info.st_ino, now.size = info.st_size;
  now.modifiedSeconds = info.st_mtim.tv_sec, now.modifiedNanoseconds = info.st_mtim.tv_nsec;
  if (!(now == *rules.unchangedSince)) {
    return failure(kWriteFailed, "it changed since it was read, so that change would be lost; nothing was written");
  }
  return success();
}

// Gives the hidden name `temp` the target's name, or removes it.
Result renameOver(const Place& place, const std::string& temp, const Target& target, const ReplaceRules& rules) {
  Result result = checkUnchanged(target, rules);
  if (result && renameat(place.dir.get(), temp.c_str(), place.dir.get(), place.base.c_str()) != 0) {
    result = systemFailure(kWriteFailed);
  }
  if (!result) unlinkat(place.dir.get(), temp.c_str(), 0);
  return result;
}

// Gives the unnamed file `fd` the name `name` in `dir`. By the descriptor
// itself where the system allows it (Linux 6.10 on for a file this process
// opened, any Linux for a process with CAP_DAC_READ_SEARCH), which skips
// the walk through /proc that the other way costs; else through
// /proc/self/fd. A refusal of the first way (ENOENT) is remembered, so
// that a system without it tries it once per run. False with errno set;
// ENOENT when neither way is there.
bool linkUnnamedAs(int fd, int dir, const char* name) {
  static std::atomic<bool> byDescriptor{true};
  if (byDescriptor.load(std::memory_order_relaxed)) {
    if (linkat(fd, "", dir, name, AT_EMPTY_PATH) == 0) return true;
    if (errno != ENOENT) return false;
  }
  char self[32];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  if (linkat(AT_FDCWD, self, dir, name, AT_SYMLINK_FOLLOW) == 0) {
    byDescriptor.store(false, std::memory_order_relaxed);
    return true;
  }
  return false;
}

// Names the complete unnamed file: a new file in one step, an existing one
// by way of a hidden name and a rename. The file is closed, and the close
// checked, before it takes the target's name. False with errno set when
// unnamed files cannot be linked here.
bool linkUnnamed(Descriptor& file, const Place& place, const Target& target, const ReplaceRules& rules,
                 Result& result) {
  auto linkAs = [&](const std::string& name) { return linkUnnamedAs(file.get(), place.dir.get(), name.c_str()); };
  SignalsHeld held;
  std::string temp = place.base;
  if (target.exists || rules.unchangedSince ? !withFreeName(temp, linkAs) : !linkAs(temp)) {
    if (errno == ENOENT || errno == EPERM || errno == EOPNOTSUPP) return false;
    result = systemFailure(kWriteFailed);
    return true;
  }
  if (file.closeNow() != 0) {
    result = systemFailure(kWriteFailed);
    unlinkat(place.dir.get(), temp.c_str(), 0);
    return true;
  }
  result = temp == place.base ? success() : renameOver(place, temp, target, rules);
  return true;
}

// The named way, where unnamed files are missing: a hidden name from the
// start, removed on every path, by a signal handler too. The handler is in
// place before the name exists; it removes only the name this run made.
Result writeNamed(std::string_view bytes, const Place& place, const Target& target, const ReplaceRules& rules) {
  std::string temp;
  Descriptor file;
  TempCleanup cleanup;
  const bool created = withFreeName(temp, [&](const std::string& name) {
    SignalsHeld held;
    file.reset(openat(place.dir.get(), name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600));
    if (file.get() < 0) return false;
    cleanup.watch(place.dir.get(), name);
    return true;
  });
  if (!created) return systemFailure(kCannotCreate);
  Result result = fillFile(file.get(), bytes, target);
  if (result && file.closeNow() != 0) result = systemFailure(kWriteFailed);
  if (!result) {
    unlinkat(place.dir.get(), temp.c_str(), 0);
    return result;
  }
  SignalsHeld held;
  return renameOver(place, temp, target, rules);
}

}  // namespace

Result writeFileAtomically(const std::string& path, std::string_view bytes, const ReplaceRules& rules) {
  if (path.empty() || path.back() == '/') {
    errno = path.empty() ? ENOENT : EISDIR;
    return systemFailure(kCannotCreate);
  }
  Target target;
  Place place;
  Result result = findTarget(path, target);
  if (result) result = openPlace(target, place);
  if (!result) return result;

  Descriptor file(openat(place.dir.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
  bool written = false;
  if (file.get() >= 0) {
    result = fillFile(file.get(), bytes, target);
    if (!result) return result;
    // Without /proc, or where the file system makes no links, the named
    // way below still works.
    written = linkUnnamed(file, place, target, rules, result);
  } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) {
    return systemFailure(kCannotCreate);
  }
  if (!written) result = writeNamed(bytes, place, target, rules);
  // The new name itself on disk.
  if (result && place.syncable && fsync(place.dir.get()) != 0 && errno != EINVAL) {
    return failure(kWriteFailed, std::string("the new file is in place, but its folder cannot be synced to disk: ") +
                                     std::strerror(errno));
  }
  return result;
}

std::thread startWorkerThread(std::function<void()> body) {
  // The new thread starts with the mask of this one.
  const sigset_t held = fatalSignals(false);
  sigset_t saved;
  pthread_sigmask(SIG_BLOCK, &held, &saved);
  struct Restore {
    const sigset_t& saved;
    ~Restore() { pthread_sigmask(SIG_SETMASK, &saved, nullptr); }
  } restore{saved};
  return std::thread(std::move(body));
}

// The folders a batch writes into, each opened once (and its leftovers
// removed once), guarded for the threads that prepare files. Each is also
// listed once, where it can be: a name it did not hold then is known to be
// new without a look-up of its own, and many threads looking up names that
// do not exist, in the folder where another links new ones, slow each
// other down (each such look-up holds the folder's lock, which a link must
// have alone). The listing keeps each entry's inode too, so that a name it
// shows under another spelling (in a folder that folds case) is still
// replaced as an existing file when its link finds the name taken.
struct FileBatch::Folders {
  struct Folder {
    Place place;
    bool listed = false;
    std::unordered_set<std::string> names;
    std::unordered_set<ino_t> inodes;
  };
  std::mutex lock;
  std::map<std::string, std::unique_ptr<Folder>> open;
  std::map<int, const Folder*> byDescriptor;
};

FileBatch::FileBatch() : folders_(new Folders) {}

FileBatch::~FileBatch() { delete folders_; }

Result FileBatch::prepare(const std::string& path, std::string_view bytes, PreparedFile& file) {
  file = PreparedFile();
  file.path = path;
  file.bytes = bytes;
  if (path.empty() || path.back() == '/') return success();  // named by writeFileAtomically, which refuses it
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  int dir = -1;
  bool listedNew = false;
  {
    std::lock_guard<std::mutex> hold(folders_->lock);
    auto at = folders_->open.find(folder);
    if (at == folders_->open.end()) {
      auto made = std::make_unique<Folders::Folder>();
      Target target;
      target.path = path;
      if (const Result opened = openPlace(target, made->place); !opened) return opened;
      Folders::Folder& listing = *made;
      listing.listed = listing.place.syncable && forEachEntry(listing.place.dir.get(), [&](int, const dirent& entry) {
        listing.names.insert(entry.d_name);
        listing.inodes.insert(entry.d_ino);
      });
      if (!listing.listed) listing.names.clear(), listing.inodes.clear();
      folders_->byDescriptor.emplace(made->place.dir.get(), made.get());
      at = folders_->open.emplace(folder, std::move(made)).first;
    }
    dir = at->second->place.dir.get();
    listedNew = at->second->listed && at->second->names.count(base) == 0;
  }
  if (!listedNew) {
    // A name the folder held (or one it could not be listed for): looked
    // at as writeFileAtomically looks, and an existing file left to its
    // two steps when it is named.
    Target target;
    if (const Result found = findTarget(path, target); !found) return found;
    if (target.exists) return success();
  }
  // Made with the mode a plain create gives (0666 less the umask, or what
  // a default ACL of the folder gives), as the file is new: no mode of an
  // old file to carry over, so none to set or check after.
  Descriptor made(openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
  if (made.get() < 0) {
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL || errno == ENOENT) return success();
    return systemFailure(kCannotCreate);
  }
  if (!writeAll(made.get(), bytes)) return systemFailure(kWriteFailed);
  if (fsync(made.get()) != 0 && errno != EINVAL) return systemFailure(kWriteFailed);
  file.folder = dir;
  file.base = base;
  file.handle = made.release();
  return success();
}

// Whether the name `file` was to take, found taken, leads to a file the
// folder held when it was listed.
bool FileBatch::heldWhenListed(const PreparedFile& file) {
  struct stat info;
  if (fstatat(file.folder, file.base.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
  std::lock_guard<std::mutex> hold(folders_->lock);
  const auto at = folders_->byDescriptor.find(file.folder);
  return at != folders_->byDescriptor.end() && at->second->listed && at->second->inodes.count(info.st_ino) > 0;
}

Result FileBatch::name(PreparedFile& file) {
  if (file.handle < 0) return writeFileAtomically(file.path, file.bytes);
  // A new name in one step: nothing to hold signals back for, since the
  // file is complete and synced before it has a name.
  Descriptor made(file.handle);
  file.handle = -1;
  if (!linkUnnamedAs(made.get(), file.folder, file.base.c_str())) {
    const int error = errno;
    if (error == ENOENT || error == EPERM || error == EOPNOTSUPP) return writeFileAtomically(file.path, file.bytes);
    // A file the folder held under another spelling is replaced as any
    // existing one; a name that appeared since is someone else's, and kept.
    if (error == EEXIST && heldWhenListed(file)) return writeFileAtomically(file.path, file.bytes);
    errno = error;
    return systemFailure(kWriteFailed);
  }
  if (made.closeNow() != 0) {
    const Result closed = systemFailure(kWriteFailed);
    unlinkat(file.folder, file.base.c_str(), 0);
    return closed;
  }
  return success();
}

void FileBatch::drop(PreparedFile& file) {
  if (file.handle >= 0) close(file.handle);
  file.handle = -1;
}

Result FileBatch::finish() {
  std::lock_guard<std::mutex> hold(folders_->lock);
  for (auto& [folder, open] : folders_->open) {
    const Place& place = open->place;
    if (place.syncable && fsync(place.dir.get()) != 0 && errno != EINVAL) {
      return failure(kWriteFailed, "the new files are in place, but the folder " + folder +
                                       " cannot be synced to disk: " + std::strerror(errno));
    }
  }
  folders_->byDescriptor.clear();
  folders_->open.clear();
  return success();
}
