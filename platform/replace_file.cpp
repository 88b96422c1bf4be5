// Atomic replacement of a file on Linux and other POSIX systems.
//
// The new bytes go to an unnamed file (O_TMPFILE) in the target's directory,
// which gets a name only once it is complete: a run killed in the middle,
// even by SIGKILL, leaves nothing behind. Where the file system has no
// unnamed files, a short hidden name is used instead and removed by a
// handler if SIGINT, SIGTERM or SIGHUP arrive while it exists. Those three
// signals are held back while the complete file takes the target's place.
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/status.h"
#include "platform/files.h"

namespace {

constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The named temporary file a signal handler must remove, if any.
volatile sig_atomic_t gTempDir = -1;
char gTempName[32];

extern "C" void removeTempAndDie(int signal) {
  if (gTempDir >= 0) unlinkat(gTempDir, gTempName, 0);
  std::signal(signal, SIG_DFL);
  raise(signal);
}

// Installs removeTempAndDie for the cleaned signals while it lives.
class TempCleanup {
 public:
  TempCleanup() {
    struct sigaction action {};
    action.sa_handler = removeTempAndDie;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 3; ++i) {
      // A signal the process ignores stays ignored: it cannot end the run.
      sigaction(kCleanedSignals[i], nullptr, &saved_[i]);
      installed_[i] = saved_[i].sa_handler != SIG_IGN;
      if (installed_[i]) sigaction(kCleanedSignals[i], &action, nullptr);
    }
  }
  ~TempCleanup() {
    for (int i = 0; i < 3; ++i) {
      if (installed_[i]) sigaction(kCleanedSignals[i], &saved_[i], nullptr);
    }
    gTempDir = -1;
  }
  // From now on a cleaned signal removes `name` in `dir`.
  void watch(int dir, const std::string& name) {
    std::memcpy(gTempName, name.c_str(), name.size() + 1);
    gTempDir = dir;
  }
  TempCleanup(const TempCleanup&) = delete;
  TempCleanup& operator=(const TempCleanup&) = delete;

 private:
  struct sigaction saved_[3];
  bool installed_[3] = {false, false, false};
};

// Holds the cleaned signals back while it lives; one that arrived meanwhile
// is delivered when it ends.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kCleanedSignals) sigaddset(&set, s);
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
  // Closes now and reports the result.
  int closeNow() {
    const int result = close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

int32_t fail(int32_t status, std::string* reason, const std::string& text) {
  if (reason) *reason = text;
  return status;
}

int32_t failErrno(int32_t status, std::string* reason) {
  return fail(status, reason, std::strerror(errno));
}

// What the name refers to now; `target` is the file to replace (a link's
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

int32_t findTarget(const std::string& path, Target& target, std::string* reason) {
  target.path = path;
  struct stat link;
  if (lstat(path.c_str(), &link) != 0) {
    if (errno == ENOENT) return kOk;
    return failErrno(kCannotCreate, reason);
  }
  if (S_ISLNK(link.st_mode)) {
    if (stat(path.c_str(), &target.info) != 0) {
      if (errno == ENOENT) return fail(kCannotCreate, reason, "it is a dangling symbolic link");
      return failErrno(kCannotCreate, reason);
    }
    if (!S_ISREG(target.info.st_mode)) return fail(kCannotCreate, reason, kindText(target.info.st_mode));
    // The file the link leads to is replaced; the link stays as it is.
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) return failErrno(kCannotCreate, reason);
    target.path = resolved;
    std::free(resolved);
  } else {
    if (!S_ISREG(link.st_mode)) return fail(kCannotCreate, reason, kindText(link.st_mode));
    target.info = link;
  }
  target.exists = true;
  // Replacing is allowed where writing into the file would be, as the
  // system decides for this process (root's override and read-only file
  // systems included).
  if (faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0) return failErrno(kCannotCreate, reason);
  return kOk;
}

// A short hidden name for a temporary file, different at every call. Short,
// so that a target name as long as the file system allows still works.
std::string candidateName() {
  static unsigned long counter = 0;
  unsigned long seed = 0;
  if (getrandom(&seed, sizeof seed, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof seed)) {
    seed = static_cast<unsigned long>(getpid()) * 2654435761u ^ static_cast<unsigned long>(std::time(nullptr));
  }
  seed ^= ++counter * 0x9e3779b97f4a7c15u;
  return ".md2script-" + std::to_string(seed % 1000000000000u);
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

// Gives the new file the old one's owner, group and permission bits where
// the process may; a new file gets the mode a plain create would give.
void setOwnerAndMode(int fd, const Target& target) {
  if (!target.exists) {
    fchmod(fd, creationMode());
    return;
  }
  if (fchown(fd, target.info.st_uid, target.info.st_gid) != 0) {
    // Not the owner's to give: keep at least the group where allowed.
    if (fchown(fd, static_cast<uid_t>(-1), target.info.st_gid) != 0) {
    }
  }
  fchmod(fd, target.info.st_mode & 0777);
}

// Links the complete unnamed file `fd` as `base` in `dir`, over an
// existing file by way of a free name.
bool publishUnnamed(int fd, int dir, const std::string& base, bool replacing) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  auto linkAs = [&](const std::string& name) {
    if (linkat(AT_FDCWD, self.c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    // Without /proc, a process with the right privilege links directly.
    return errno == ENOENT && linkat(fd, "", dir, name.c_str(), AT_EMPTY_PATH) == 0;
  };
  if (!replacing) return linkAs(base);
  std::string temp;
  if (!withFreeName(temp, linkAs)) return false;
  if (renameat(dir, temp.c_str(), dir, base.c_str()) != 0) {
    const int saved = errno;
    unlinkat(dir, temp.c_str(), 0);
    errno = saved;
    return false;
  }
  return true;
}

}  // namespace

int32_t writeFileAtomically(const std::string& path, std::string_view bytes, std::string* reason) {
  if (path.empty() || path.back() == '/') {
    errno = path.empty() ? ENOENT : EISDIR;
    return failErrno(kCannotCreate, reason);
  }
  Target target;
  int32_t status = findTarget(path, target, reason);
  if (status != kOk) return status;

  const size_t slash = target.path.rfind('/');
  const std::string dirName = slash == std::string::npos ? "." : slash == 0 ? "/" : target.path.substr(0, slash);
  const std::string base = slash == std::string::npos ? target.path : target.path.substr(slash + 1);
  // O_PATH: names are made in a directory that may be written and searched
  // but not listed.
  Descriptor dir(open(dirName.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return failErrno(kCannotCreate, reason);
  if (target.exists && faccessat(dir.get(), ".", W_OK | X_OK, AT_EACCESS) != 0 &&
      (errno == EACCES || errno == EPERM)) {
    return fail(kCannotCreate, reason, "the directory is not writable, so the file cannot be replaced atomically");
  }

  Descriptor file(openat(dir.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
  if (file.get() >= 0) {
    if (!writeAll(file.get(), bytes)) return failErrno(kWriteFailed, reason);
    setOwnerAndMode(file.get(), target);
    SignalsHeld held;
    if (publishUnnamed(file.get(), dir.get(), base, target.exists)) {
      if (file.closeNow() != 0) return failErrno(kWriteFailed, reason);
      return kOk;
    }
    // Without /proc, or where the file system makes no links, the named
    // way below still works.
    if (errno != ENOENT && errno != EPERM && errno != EOPNOTSUPP) return failErrno(kWriteFailed, reason);
    file.reset(-1);
  } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) {
    return failErrno(kCannotCreate, reason);
  }

  // No unnamed files here: a short hidden name, removed on every path.
  // The handler is in place before the name exists; it removes only the
  // name this run created.
  std::string temp;
  TempCleanup cleanup;
  const bool created = withFreeName(temp, [&](const std::string& name) {
    SignalsHeld held;
    file.reset(openat(dir.get(), name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600));
    if (file.get() < 0) return false;
    cleanup.watch(dir.get(), name);
    return true;
  });
  if (!created) return failErrno(kCannotCreate, reason);
  auto abandon = [&](int32_t failure) {
    const int saved = errno;
    unlinkat(dir.get(), temp.c_str(), 0);
    errno = saved;
    return failErrno(failure, reason);
  };
  if (!writeAll(file.get(), bytes)) return abandon(kWriteFailed);
  setOwnerAndMode(file.get(), target);
  if (file.closeNow() != 0) return abandon(kWriteFailed);
  SignalsHeld held;
  if (renameat(dir.get(), temp.c_str(), dir.get(), base.c_str()) != 0) return abandon(kWriteFailed);
  return kOk;
}
