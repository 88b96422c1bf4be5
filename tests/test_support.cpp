// Test helpers: temporary directories and child processes.
#include "tests/test_support.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

ScopedTempDir::ScopedTempDir() {
  // mkdtemp writes the final name over the six X's in place, so it needs a string of its own to
  // change.
  std::string base = std::filesystem::temp_directory_path().string() + "/md2script-test-XXXXXX";
  if (!mkdtemp(base.data())) throw std::runtime_error("mkdtemp failed");
  path_ = base;
}

ScopedTempDir::~ScopedTempDir() {
  // A destructor must not throw, so the file system calls below report into this code, which is
  // not read.
  std::error_code ignored;
  // Tests may leave directories read-only; open them up before removing.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // The iterator enters a directory only on the next increment, so the owner's rights are back
    // before it is opened.
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  // The iteration leaves out the root itself, which must be writable too before its entries can
  // go.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string ScopedTempDir::file(const std::string& name) const { return path_ + "/" + name; }

ProgramResult runProgram(const std::vector<std::string>& arguments, const std::string& cwd,
                         long fileSizeLimit, bool honourPermissions, const char* standardOutput) {
  int outPipe[2], errPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) throw std::runtime_error("pipe failed");
  pid_t pid = fork();
  // The child leaves only through execv or _exit, so it never returns into the test or runs the
  // parent's exit handlers.
  if (pid == 0) {
    int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    close(outPipe[0]);
    close(errPipe[0]);
    // This comes before chdir, so a relative name is looked up from the test's own directory, not
    // from `cwd`. Without O_CREAT the file must exist, or the run ends with 127.
    if (standardOutput && *standardOutput) {
      int out = open(standardOutput, O_WRONLY);
      if (out < 0) _exit(127);
      dup2(out, 1);
      close(out);
    } else if (standardOutput) {
      close(1);
    }
    if (chdir(cwd.c_str()) != 0) _exit(127);
    // Resource limits outlast execv, so one set here binds the program.
    if (fileSizeLimit > 0) {
      rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Dropped from the bounding set, the two capabilities are gone from the
    // program that execv starts, root or not.
    if (honourPermissions && geteuid() == 0 &&
        (prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0 ||
         prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) != 0)) {
      _exit(kCannotHonourPermissions);
    }
    std::vector<char*> argv;
    std::string binary = MD2SCRIPT_BINARY;
    argv.push_back(binary.data());
    // execv takes pointers to mutable characters; these copies own the text that argv points into.
    std::vector<std::string> copies = arguments;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  // While the parent holds a write end open, read never reports the end of that pipe.
  close(outPipe[1]);
  close(errPipe[1]);
  ProgramResult result;
  // Both pipes are drained together: read one after the other, a program that filled the second
  // would block while the parent waited on the first.
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  char buffer[65536];
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) break;
    for (int i = 0; i < 2; ++i) {
      // A closed pipe may raise POLLHUP without POLLIN; the read then returns 0 and the branch
      // below retires it.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(got));
      } else {
        close(fds[i].fd);
        // poll skips negative descriptors.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  rusage usage{};
  // Unlike waitpid, wait4 also gives this one child's resource usage; Linux counts ru_maxrss in
  // KiB.
  wait4(pid, &status, 0, &usage);
  result.maxRssKiB = usage.ru_maxrss;
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

bool straceAvailable() { return std::system("strace -V >/dev/null 2>&1") == 0; }

int runUnderStrace(const std::string& straceOptions, const std::vector<std::string>& arguments,
                   const std::string& cwd) {
  auto quoted = [](const std::string& text) {
    std::string out = "'";
    // A quote closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
  };
  // LeakSanitizer cannot run under ptrace: in a sanitizer build it would end
  // the traced program with its own failure, so it is turned off for these runs.
  std::string command = "cd " + quoted(cwd) +
                        " && ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" exec strace -qq -o trace " +
                        straceOptions + " " + quoted(MD2SCRIPT_BINARY);
  for (const std::string& argument : arguments) command += " " + quoted(argument);
  // The shell has changed to `cwd` by now, so err lands there, as does trace.
  command += " </dev/null >/dev/null 2>err";
  const int status = std::system(command.c_str());
  // exec put strace in the shell's place, so a signal that ends it shows here: SIGKILL, 9, gives
  // 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  // A file that cannot be opened gives an empty string, just as an empty file does.
  bytes << in.rdbuf();
  return bytes.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string joinLines(const std::vector<std::string>& lines) {
  std::string text;
  // The last line gets its LF too: a and b give "a\nb\n", and no lines give an empty text.
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

bool makeFolder(const std::string& path) { return mkdir(path.c_str(), 0755) == 0; }

bool makeHardLink(const std::string& existing, const std::string& link) {
  return ::link(existing.c_str(), link.c_str()) == 0;
}

bool makeSymbolicLink(const std::string& target, const std::string& link) {
  return symlink(target.c_str(), link.c_str()) == 0;
}

bool makeReadOnly(const std::string& file) { return chmod(file.c_str(), 0444) == 0; }

bool removeFile(const std::string& path) { return unlink(path.c_str()) == 0; }

bool isFolder(const std::string& path) {
  struct stat info;
  // stat follows symbolic links, so a link to a folder counts as one.
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

const char* const kNullDevice = "/dev/null";
