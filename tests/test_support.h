// Helpers for tests: a fresh temporary directory and running the built
// program with captured output.
#pragma once
#include <string>
#include <vector>

#include "platform/lines.h"

// A new directory under the system's temporary directory, removed with its
// contents when the object goes.
class ScopedTempDir {
 public:
  ScopedTempDir();
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;
  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string file(const std::string& name) const;

 private:
  std::string path_;
};

// How much more memory a run may take in a build with AddressSanitizer
// (shadow memory and the freed-block quarantine) than in a plain build.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kMemoryFactor = 3;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr long kMemoryFactor = 3;
#else
constexpr long kMemoryFactor = 1;
#endif
#else
constexpr long kMemoryFactor = 1;
#endif

struct ProgramResult {
  int exitStatus = -1;  // -1 when it did not exit normally
  std::string out;
  std::string err;
  long maxRssKiB = 0;  // the program's peak resident memory
};

// Runs the built md2script with `arguments` in directory `cwd`, standard
// input from /dev/null. A `fileSizeLimit` above 0 caps, in bytes, the size
// of any file the program writes (as `ulimit -f` does). With
// `honourPermissions`, a program started by root runs without root's power
// to pass permission bits (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH), so a
// read-only directory or an unreadable file stops it as it stops any user;
// when that power cannot be dropped the result's exitStatus is
// kCannotHonourPermissions. A `standardOutput` other than null replaces the
// captured standard output: the file of that name opened for writing, or,
// when it is empty, none at all (descriptor 1 closed).
ProgramResult runProgram(const std::vector<std::string>& arguments, const std::string& cwd,
                         long fileSizeLimit = 0, bool honourPermissions = false,
                         const char* standardOutput = nullptr);
constexpr int kCannotHonourPermissions = 126;

// True when strace, which can watch and fail a run's system calls, is
// installed.
bool straceAvailable();

// Runs the built md2script with `arguments` under strace with
// `straceOptions` in directory `cwd`: the trace goes to cwd/trace, the
// program's standard error to cwd/err, its standard output nowhere. Returns
// the exit status, or 128 plus the signal that ended the program.
int runUnderStrace(const std::string& straceOptions, const std::vector<std::string>& arguments,
                   const std::string& cwd);

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

#ifdef _WIN32
// The command line that starts `program` with `arguments`, each quoted so
// that the program's command-line splitter gives it back as it is.
std::wstring windowsCommandLine(const std::string& program, const std::vector<std::string>& arguments);
#endif

// `text` with each LF turned into the system's line end (a CR LF stays as
// it is): what a diagnostic or a report written here with LF ends its lines
// with on this system.
inline std::string systemLines(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += kSystemLineEnd;
    else out += text[i];
  }
  return out;
}

// File steps of the tests, one form for both systems; each returns whether
// it was done.
bool makeFolder(const std::string& path);
bool makeHardLink(const std::string& existing, const std::string& link);
// Windows grants a symbolic link only with a privilege, so a test that
// needs one skips where this returns false.
bool makeSymbolicLink(const std::string& target, const std::string& link);
// The file can be read but not written: its mode 0444, or on Windows its
// read-only attribute.
bool makeReadOnly(const std::string& file);
bool removeFile(const std::string& path);
bool isFolder(const std::string& path);

// The device that reads as empty and takes every write: /dev/null, NUL.
extern const char* const kNullDevice;

// A script from lines joined with LF.
std::string joinLines(const std::vector<std::string>& lines);

// The real MD2 models of the assimp-testmodels package, in the folder it
// puts them in; every test of real models takes them from here.
extern const char* const kRealModelsDir;

// The path of the real model `name` ("faerie.md2").
std::string realModelPath(const std::string& name);

// The names of the real models present ("faerie.md2", "sydney.md2"),
// sorted; none without the package.
std::vector<std::string> realModels();
