// What an output name may be replaced by, through the built program: one
// table of file-system situations, each with the exit status, the line on
// standard error and what the directory holds afterwards; then signals that
// arrive while a large file is written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "tests/model_files.h"
#include "tests/test_support.h"

namespace {

// The warning of a plain script written from the worked example, whose
// grid is wider than its positions.
std::string looseGrid(const std::string& script) {
  return "md2script: " + script + ": " + std::string("the frame is stored on a grid wider than its positions; compiled back on a tight box the positions move by up to 0.14 of a step; --exact keeps the grid\n");
}

const std::string kScript =
    "MetaSkinSize 8 8\nmdlSub a\n{\nglMethod fan\n0 0 0 0 0\n1 0 0 8 0\n0 1 0 0 8\n}\n";
const std::string kOld = "the old file, kept as it was";

std::set<std::string> entries(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

mode_t modeOf(const std::string& path, bool follow = true) {
  struct stat info {};
  (follow ? stat : lstat)(path.c_str(), &info);
  return info.st_mode;
}

// A model of `frames` frames, as an MD2 file.
std::string modelOfFrames(size_t frames) {
  ModelFixture model = workedExample();
  model.frames.resize(frames, model.frames.front());
  return md2File(model);
}

bool isMd2(const std::string& bytes) { return bytes.compare(0, 4, "IDP2") == 0; }

// The frame count in an MD2 file's header.
int32_t framesOf(const std::string& bytes) {
  int32_t frames = 0;
  if (bytes.size() >= 44) std::memcpy(&frames, bytes.data() + 40, 4);
  return frames;
}

TEST(OutputFiles, EachSituationIsReplacedOrRefusedAsCpWould) {
  const std::string longName = std::string(251, 'n') + ".md2";  // 255 bytes
  const std::string longScript = std::string(251, 's') + ".txt";
  const std::string cannot = "md2script: cannot write ";
  struct Case {
    const char* what;
    std::function<bool(const ScopedTempDir&)> prepare;  // false: the situation cannot be made here
    std::vector<std::string> args;
    bool honourPermissions;  // run without root's permission override
    int exitStatus;
    std::string err;
    std::function<void(const ScopedTempDir&)> check;
    std::set<std::string> after;  // besides a.txt, m.md2 and m3.md2
  };
  auto keepsOld = [](const std::string& name) {
    return [name](const ScopedTempDir& dir) { EXPECT_EQ(kOld, readFile(dir.file(name))); };
  };
  auto writesMd2 = [](const std::string& name) {
    return [name](const ScopedTempDir& dir) { EXPECT_TRUE(isMd2(readFile(dir.file(name)))) << name; };
  };
  auto old = [](const std::string& name, mode_t mode) {
    return [name, mode](const ScopedTempDir& dir) {
      writeFile(dir.file(name), kOld);
      return chmod(dir.file(name).c_str(), mode) == 0;
    };
  };
  const Case cases[] = {
      {"read-only file, as a user", old("out.md2", 0444), {"a.txt", "-o", "out.md2"}, true, 1,
       cannot + "out.md2: Permission denied\n", keepsOld("out.md2"), {"out.md2"}},
      {"read-only file, as a user, with --force", old("out.md2", 0444), {"-f", "a.txt", "-o", "out.md2"}, true, 1,
       cannot + "out.md2: Permission denied\n", keepsOld("out.md2"), {"out.md2"}},
      {"write-only file, as a user: its frames cannot be counted", old("out.md2", 0200),
       {"a.txt", "-o", "out.md2"}, true, 1,
       cannot + "out.md2: its frames cannot be counted (Permission denied), so frames may be lost; write another "
                "file with -o NAME or a MetaOutput line, or replace it with --force\n",
       keepsOld("out.md2"), {"out.md2"}},
      {"mode 0600 kept", old("out.md2", 0600), {"a.txt", "-o", "out.md2"}, false, 0, "",
       [](const ScopedTempDir& dir) {
         EXPECT_TRUE(isMd2(readFile(dir.file("out.md2"))));
         EXPECT_EQ(0600u, modeOf(dir.file("out.md2")) & 07777);
       },
       {"out.md2"}},
      {"mode 0640 of a script kept", old("outscript.txt", 0640), {"m.md2"}, false, 0, looseGrid("outscript.txt"),
       [](const ScopedTempDir& dir) {
         EXPECT_EQ(0u, readFile(dir.file("outscript.txt")).find("//\r\n// Converted from model file"));
         EXPECT_EQ(0640u, modeOf(dir.file("outscript.txt")) & 07777);
       },
       {"outscript.txt"}},
      {"the script names itself", [](const ScopedTempDir& dir) {
         writeFile(dir.file("self.txt"), "MetaOutput self.txt\n" + kScript);
         return true;
       },
       {"--output-anywhere", "self.txt"}, false, 1,
       cannot + "self.txt: it is the input self.txt itself; name another output with -o\n",
       [](const ScopedTempDir& dir) { EXPECT_EQ(0u, readFile(dir.file("self.txt")).find("MetaOutput")); },
       {"self.txt"}},
      {"the script names a link to itself", [](const ScopedTempDir& dir) {
         writeFile(dir.file("self.txt"), "MetaOutput alias.md2\n" + kScript);
         return symlink("self.txt", dir.file("alias.md2").c_str()) == 0;
       },
       {"self.txt"}, false, 1,
       cannot + "alias.md2: it is the input self.txt itself; name another output with -o\n",
       [](const ScopedTempDir& dir) { EXPECT_EQ(0u, readFile(dir.file("self.txt")).find("MetaOutput")); },
       {"self.txt", "alias.md2"}},
      {"a model converted onto itself", nullptr, {"m.md2", "-o", "m.md2"}, false, 1,
       cannot + "m.md2: it is the input m.md2 itself; name another output with -o\n",
       [](const ScopedTempDir& dir) { EXPECT_EQ(3, framesOf(readFile(dir.file("m3.md2")))); },
       {}},
      {"more frames in the old file", nullptr, {"a.txt", "-o", "m3.md2"}, false, 1,
       cannot + "m3.md2: it holds 3 frames and the new file 1 frame, so 2 frames would be lost; write another "
                "file with -o NAME or a MetaOutput line, or replace it with --force\n",
       [](const ScopedTempDir& dir) { EXPECT_EQ(3, framesOf(readFile(dir.file("m3.md2")))); },
       {}},
      {"more frames in an old MDX file", [](const ScopedTempDir& dir) {
         ModelFixture model = workedExample();
         model.frames.resize(4, model.frames.front());
         writeFile(dir.file("m4.mdx"), mdxFile(model));
         return true;
       },
       {"a.txt", "-o", "m4.mdx"}, false, 1,
       cannot + "m4.mdx: it holds 4 frames and the new file 1 frame, so 3 frames would be lost; write another "
                "file with -o NAME or a MetaOutput line, or replace it with --force\n",
       [](const ScopedTempDir& dir) { EXPECT_EQ(0u, readFile(dir.file("m4.mdx")).find("IDPX")); },
       {"m4.mdx"}},
      {"more frames, replaced with --force", nullptr, {"a.txt", "--force", "-o", "m3.md2"}, false, 0, "",
       [](const ScopedTempDir& dir) { EXPECT_EQ(1, framesOf(readFile(dir.file("m3.md2")))); },
       {}},
      {"more frames, replaced with -f", nullptr, {"-f", "a.txt", "-o", "m3.md2"}, false, 0, "",
       [](const ScopedTempDir& dir) { EXPECT_EQ(1, framesOf(readFile(dir.file("m3.md2")))); },
       {}},
      {"more frames, replaced by a script", nullptr, {"m.md2", "-o", "m3.md2"}, false, 1,
       cannot + "m3.md2: it holds 3 frames and the new file 1 frame, so 2 frames would be lost; write another "
                "file with -o NAME or a MetaOutput line, or replace it with --force\n",
       [](const ScopedTempDir& dir) { EXPECT_EQ(3, framesOf(readFile(dir.file("m3.md2")))); },
       {}},
      {"a file of two names (a hard link)", [](const ScopedTempDir& dir) {
         writeFile(dir.file("out.md2"), kOld);
         return link(dir.file("out.md2").c_str(), dir.file("other.md2").c_str()) == 0;
       },
       {"a.txt", "-o", "out.md2"}, false, 1,
       cannot + "out.md2: it has 1 other name (a hard link), which would keep the old contents; replace this name "
                "alone with --force\n",
       [](const ScopedTempDir& dir) {
         EXPECT_EQ(kOld, readFile(dir.file("out.md2")));
         EXPECT_EQ(kOld, readFile(dir.file("other.md2")));
       },
       {"out.md2", "other.md2"}},
      {"a file of two names, with --force", [](const ScopedTempDir& dir) {
         writeFile(dir.file("out.md2"), kOld);
         return link(dir.file("out.md2").c_str(), dir.file("other.md2").c_str()) == 0;
       },
       {"a.txt", "--force", "-o", "out.md2"}, false, 0, "",
       [](const ScopedTempDir& dir) {
         EXPECT_TRUE(isMd2(readFile(dir.file("out.md2"))));
         EXPECT_EQ(kOld, readFile(dir.file("other.md2")));
       },
       {"out.md2", "other.md2"}},
      {"a missing folder", nullptr, {"a.txt", "-o", "nodir/x.md2"}, false, 1, cannot + "nodir/x.md2: no such folder\n",
       nullptr, {}},
      {"one frame in the old file", nullptr, {"a.txt", "-o", "m.md2"}, false, 0, "", writesMd2("m.md2"), {}},
      {"a link to a regular file", [](const ScopedTempDir& dir) {
         mkdir(dir.file("real").c_str(), 0755);
         writeFile(dir.file("real/target.md2"), kOld);
         chmod(dir.file("real/target.md2").c_str(), 0604);
         return symlink("real/target.md2", dir.file("link.md2").c_str()) == 0;
       },
       {"a.txt", "-o", "link.md2"}, false, 0, "",
       [](const ScopedTempDir& dir) {
         EXPECT_TRUE(S_ISLNK(modeOf(dir.file("link.md2"), false)));
         EXPECT_TRUE(isMd2(readFile(dir.file("real/target.md2"))));
         EXPECT_EQ(0604u, modeOf(dir.file("real/target.md2")) & 07777);
         EXPECT_EQ((std::set<std::string>{"target.md2"}), entries(dir.file("real")));
       },
       {"link.md2", "real"}},
      {"a dangling link", [](const ScopedTempDir& dir) { return symlink("nowhere.md2", dir.file("link.md2").c_str()) == 0; },
       {"a.txt", "-o", "link.md2"}, false, 1, cannot + "link.md2: it is a dangling symbolic link\n",
       [](const ScopedTempDir& dir) { EXPECT_TRUE(S_ISLNK(modeOf(dir.file("link.md2"), false))); },
       {"link.md2"}},
      {"a FIFO", [](const ScopedTempDir& dir) { return mkfifo(dir.file("fifo.md2").c_str(), 0644) == 0; },
       {"a.txt", "-o", "fifo.md2"}, false, 1, cannot + "fifo.md2: it is a FIFO, not a regular file\n",
       [](const ScopedTempDir& dir) { EXPECT_TRUE(S_ISFIFO(modeOf(dir.file("fifo.md2")))); },
       {"fifo.md2"}},
      {"a device node", [](const ScopedTempDir& dir) {
         return mknod(dir.file("null.md2").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
       },
       {"a.txt", "-o", "null.md2"}, false, 1, cannot + "null.md2: it is a device, not a regular file\n",
       [](const ScopedTempDir& dir) { EXPECT_TRUE(S_ISCHR(modeOf(dir.file("null.md2")))); },
       {"null.md2"}},
      {"a socket", [](const ScopedTempDir& dir) {
         const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         const std::string path = dir.file("sock.md2");
         if (path.size() >= sizeof address.sun_path) return false;
         path.copy(address.sun_path, path.size());
         const bool bound = bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
         close(sock);
         return bound;
       },
       {"a.txt", "-o", "sock.md2"}, false, 1, cannot + "sock.md2: it is a socket, not a regular file\n",
       [](const ScopedTempDir& dir) { EXPECT_TRUE(S_ISSOCK(modeOf(dir.file("sock.md2")))); },
       {"sock.md2"}},
      {"a directory", [](const ScopedTempDir& dir) { return mkdir(dir.file("tris.md2").c_str(), 0755) == 0; },
       {"a.txt"}, false, 1, cannot + "tris.md2: it is a directory\n",
       [](const ScopedTempDir& dir) { EXPECT_TRUE(S_ISDIR(modeOf(dir.file("tris.md2")))); },
       {"tris.md2"}},
      {"a 255-byte name, new", nullptr, {"a.txt", "-o", longName}, false, 0, "", writesMd2(longName), {longName}},
      {"a 255-byte name, replaced", old(longName, 0644), {"a.txt", "-o", longName}, false, 0, "",
       writesMd2(longName), {longName}},
      {"a 255-byte script name", nullptr, {"m.md2", "-o", longScript}, false, 0, looseGrid(longScript),
       [longScript](const ScopedTempDir& dir) { EXPECT_FALSE(readFile(dir.file(longScript)).empty()); },
       {longScript}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    writeFile(dir.file("a.txt"), kScript);
    writeFile(dir.file("m.md2"), modelOfFrames(1));
    writeFile(dir.file("m3.md2"), modelOfFrames(3));
    if (c.prepare && !c.prepare(dir)) {
      std::printf("skipped \"%s\": the situation cannot be made here\n", c.what);
      continue;
    }
    std::vector<std::string> args = {"--no-wait"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramResult result = runProgram(args, dir.path(), 0, c.honourPermissions);
    if (result.exitStatus == kCannotHonourPermissions) {
      std::printf("skipped \"%s\": cannot drop root's permission override\n", c.what);
      continue;
    }
    EXPECT_EQ(c.exitStatus, result.exitStatus);
    EXPECT_EQ(systemLines(c.err), result.err);
    if (c.check) c.check(dir);
    std::set<std::string> expected = c.after;
    expected.insert({"a.txt", "m.md2", "m3.md2"});
    EXPECT_EQ(expected, entries(dir.path()));
  }
}

// Root, or any process that may give files away, keeps the old file's owner
// and group; the write protection of a file does not stop root, as it does
// not stop cp.
TEST(OutputFiles, RootKeepsOwnerAndGroupAndPassesWriteProtection) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
  ScopedTempDir dir;
  writeFile(dir.file("a.txt"), kScript);
  writeFile(dir.file("out.md2"), kOld);
  ASSERT_EQ(0, chown(dir.file("out.md2").c_str(), 12345, 23456));
  ASSERT_EQ(0, chmod(dir.file("out.md2").c_str(), 0444));
  const ProgramResult result = runProgram({"--no-wait", "a.txt", "-o", "out.md2"}, dir.path());
  EXPECT_EQ(0, result.exitStatus);
  EXPECT_EQ("", result.err);
  struct stat info {};
  ASSERT_EQ(0, stat(dir.file("out.md2").c_str(), &info));
  EXPECT_EQ(12345u, info.st_uid);
  EXPECT_EQ(23456u, info.st_gid);
  EXPECT_EQ(0444u, info.st_mode & 07777);
  EXPECT_TRUE(isMd2(readFile(dir.file("out.md2"))));
}

// A model whose script is large (about 1 MB): 21,000 entries in strips.
std::string largeModel() {
  ModelFixture f;
  f.skinWidth = 256;
  f.skinHeight = 256;
  f.skins = {"skin.pcx"};
  FixtureFrame frame;
  frame.name = "large";
  frame.scale[0] = frame.scale[1] = frame.scale[2] = 0.37f;
  for (int i = 0; i < 3000; ++i) {
    frame.vertices.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(i / 7), static_cast<uint8_t>(i / 13), 0});
  }
  f.frames = {frame};
  for (int c = 0; c < 70; ++c) {
    FixtureCommand strip{false, {}};
    for (int e = 0; e < 300; ++e) {
      strip.entries.push_back({static_cast<float>(e) / 300, static_cast<float>(c) / 70, (c * 300 + e) % 3000});
    }
    f.commands.push_back(strip);
  }
  return md2File(f);
}

// Starts the program in `cwd` with standard output and error on /dev/null.
pid_t start(const std::vector<std::string>& arguments, const std::string& cwd) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    if (chdir(cwd.c_str()) != 0) _exit(127);
    std::string binary = MD2SCRIPT_BINARY;
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv{binary.data()};
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

// Signals at moments spread over the run. SIGINT, SIGTERM and SIGHUP
// arrive while an old script is replaced: it is either there as it was or
// replaced whole, and no other file is left in the directory. SIGKILL
// cannot be caught, so it is sent while a new script is made: the name is
// then either absent or holds the whole script, and nothing else is left.
// (An unnamed file cannot take an existing name in one step; between its
// two steps, with the catchable signals held, SIGKILL alone could leave the
// complete file under its hidden name.)
TEST(OutputFiles, ASignalDuringALargeWriteLeavesNothingBehind) {
  ScopedTempDir dir;
  writeFile(dir.file("large.md2"), largeModel());
  const std::vector<std::string> args = {"--no-wait", "large.md2"};
  ASSERT_EQ(0, runProgram(args, dir.path()).exitStatus);
  const std::string complete = readFile(dir.file("outscript.txt"));
  ASSERT_GT(complete.size(), 500000u);

  // How long a whole run takes here, to spread the signals over it.
  const auto begin = std::chrono::steady_clock::now();
  for (int i = 0; i < 3; ++i) runProgram(args, dir.path());
  const long runMicros =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begin).count() / 3;

  std::mt19937 random(20261221);
  const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGKILL};
  int interrupted = 0;
  // Until enough runs were cut short for the test to mean anything, however
  // busy the machine is.
  for (int run = 0; run < 400 && interrupted < 60; ++run) {
    const int signal = signals[run % 4];
    if (signal == SIGKILL) {
      unlink(dir.file("outscript.txt").c_str());
    } else {
      writeFile(dir.file("outscript.txt"), kOld);
    }
    const pid_t pid = start(args, dir.path());
    std::this_thread::sleep_for(std::chrono::microseconds(random() % (runMicros + 1)));
    kill(pid, signal);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) ++interrupted;
    std::set<std::string> expected = {"large.md2", "outscript.txt"};
    const std::string now = readFile(dir.file("outscript.txt"));
    if (signal == SIGKILL) {
      EXPECT_TRUE(now.empty() || now == complete) << now.size() << " bytes";
      if (now.empty()) expected.erase("outscript.txt");
    } else {
      EXPECT_TRUE(now == kOld || now == complete) << "signal " << signal << ", " << now.size() << " bytes";
    }
    EXPECT_EQ(expected, entries(dir.path())) << "signal " << signal;
  }
  EXPECT_EQ(60, interrupted);
}

// The 1-based place of the first line of `trace` that starts with
// `syscall` and holds `mark`, among the lines that start with `syscall`; 0
// when there is none.
int placeAmong(const std::string& trace, const std::string& syscall, const std::string& mark) {
  std::istringstream in(trace);
  int place = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.compare(0, syscall.size() + 1, syscall + "(") != 0) continue;
    ++place;
    if (line.find(mark) != std::string::npos) return place;
  }
  return 0;
}

// An MD2 file in the way whose header cannot be read may hold any number of
// frames: it is kept unless --force is given, which replaces it unread.
TEST(OutputFiles, AnMd2FileWhoseFramesCannotBeCountedIsReplacedOnlyWithForce) {
  if (!straceAvailable()) GTEST_SKIP() << "strace is not installed";
  for (const bool force : {false, true}) {
    SCOPED_TRACE(force ? "with --force" : "without --force");
    ScopedTempDir dir;
    writeFile(dir.file("a.txt"), kScript);
    writeFile(dir.file("tris.md2"), modelOfFrames(3));
    std::vector<std::string> args = {"--no-wait", "a.txt"};
    if (force) args.push_back("--force");
    // -P: only the reads of the file in the way fail.
    const int status =
        runUnderStrace("-P '" + dir.file("tris.md2") + "' -e trace=read,pread64 -e inject=read,pread64:error=EIO",
                       args, dir.path());
    const std::string after = readFile(dir.file("tris.md2"));
    if (force) {
      EXPECT_EQ(0, status);
      EXPECT_EQ(1, framesOf(after));
    } else {
      EXPECT_EQ(1, status);
      EXPECT_EQ("md2script: cannot write tris.md2: its frames cannot be counted (Input/output error), so frames "
                "may be lost; write another file with -o NAME or a MetaOutput line, or replace it with --force\n",
                readFile(dir.file("err")));
      EXPECT_EQ(modelOfFrames(3), after);
    }
  }
}

// Where the file system has no unnamed files (the O_TMPFILE open fails as it
// does there), the named temporary file is removed when a signal arrives
// during the write, and a run that is not interrupted leaves only its output.
TEST(OutputFiles, WithoutUnnamedFilesASignalStillLeavesNothingBehind) {
  if (!straceAvailable()) GTEST_SKIP() << "strace is not installed";
  ScopedTempDir dir;
  writeFile(dir.file("m.md2"), modelOfFrames(1));
  writeFile(dir.file("outscript.txt"), kOld);
  const std::vector<std::string> args = {"--no-wait", "m.md2"};
  ASSERT_EQ(0, runUnderStrace("-e trace=openat,write", args, dir.path()));
  const std::string trace = readFile(dir.file("trace"));
  const int unnamedOpen = placeAmong(trace, "openat", "O_TMPFILE");
  ASSERT_GT(unnamedOpen, 0) << trace;
  const int fileWrite = placeAmong(trace, "write", "Converted from model file");
  ASSERT_GT(fileWrite, 0) << trace;
  const std::string complete = readFile(dir.file("outscript.txt"));
  const std::string noUnnamed = "-e inject=openat:error=EOPNOTSUPP:when=" + std::to_string(unnamedOpen);

  writeFile(dir.file("outscript.txt"), kOld);
  EXPECT_EQ(0, runUnderStrace("-e trace=openat " + noUnnamed, args, dir.path()));
  EXPECT_NE(std::string::npos, readFile(dir.file("trace")).find("O_EXCL")) << "no named temporary file was made";
  EXPECT_EQ(complete, readFile(dir.file("outscript.txt")));
  EXPECT_EQ((std::set<std::string>{"m.md2", "outscript.txt", "trace", "err"}), entries(dir.path()));

  // Unnamed files but no way to link them (no /proc): the named way too.
  writeFile(dir.file("outscript.txt"), kOld);
  EXPECT_EQ(0, runUnderStrace("-e trace=linkat,openat -e inject=linkat:error=ENOENT", args, dir.path()));
  EXPECT_NE(std::string::npos, readFile(dir.file("trace")).find("O_EXCL")) << "no named temporary file was made";
  EXPECT_EQ(complete, readFile(dir.file("outscript.txt")));
  EXPECT_EQ((std::set<std::string>{"m.md2", "outscript.txt", "trace", "err"}), entries(dir.path()));

  // Every signal whose default ends the process (the core dumps of some
  // turned off, so that they leave no file either).
  const rlimit noCore = {0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  for (const char* signal : {"SIGINT", "SIGTERM", "SIGHUP", "SIGQUIT", "SIGUSR1", "SIGUSR2", "SIGALRM", "SIGVTALRM",
                             "SIGPROF", "SIGXCPU", "SIGPWR", "SIGRT_2"}) {
    SCOPED_TRACE(signal);
    writeFile(dir.file("outscript.txt"), kOld);
    // Both calls traced: strace fails only the calls it traces.
    const int status = runUnderStrace("-e trace=openat,write " + noUnnamed + " -e inject=write:signal=" + signal +
                                          ":when=" + std::to_string(fileWrite),
                                      args, dir.path());
    EXPECT_GT(status, 128);
    EXPECT_NE(std::string::npos, readFile(dir.file("trace")).find("O_EXCL")) << "no named temporary file was made";
    EXPECT_EQ(kOld, readFile(dir.file("outscript.txt")));
    EXPECT_EQ((std::set<std::string>{"m.md2", "outscript.txt", "trace", "err"}), entries(dir.path()));
  }

  // A signal the caller ignores (as nohup ignores SIGHUP) stays ignored
  // while the named file exists: the run goes on and completes.
  writeFile(dir.file("outscript.txt"), kOld);
  const std::string ignoring = "cd '" + dir.path() + "' && trap '' HUP && ASAN_OPTIONS=detect_leaks=0 exec strace -qq " +
                               "-o trace -e trace=openat,write " + noUnnamed + " -e inject=write:signal=SIGHUP:when=" +
                               std::to_string(fileWrite) + " '" + MD2SCRIPT_BINARY +
                               "' --no-wait m.md2 </dev/null >/dev/null 2>err";
  EXPECT_EQ(0, std::system(ignoring.c_str()));
  EXPECT_NE(std::string::npos, readFile(dir.file("trace")).find("O_EXCL")) << "no named temporary file was made";
  EXPECT_EQ(complete, readFile(dir.file("outscript.txt")));
  EXPECT_EQ((std::set<std::string>{"m.md2", "outscript.txt", "trace", "err"}), entries(dir.path()));
}


// Every step after the last write is checked too: a close, a sync or a mode
// change that fails leaves the old file (or, for a new file, no file), and a
// failure the run cannot undo is said as it is. The failing call is found by
// a first traced run (-y shows the file each descriptor is).
TEST(OutputFiles, AFailedCloseSyncOrModeLeavesTheOldFile) {
  if (!straceAvailable()) GTEST_SKIP() << "strace is not installed";
  struct Case {
    const char* what;
    const char* syscall;
    std::string mark;  // in the traced line of the call that fails (an unnamed file shows as deleted)
    const char* error;
    bool oldExists;
    std::string err;   // after "md2script: cannot write outscript.txt: "
    bool newInPlace;
  };
  const Case cases[] = {
      {"close of the file replacing the old one", "close", "(deleted)", "EIO", true, "Input/output error", false},
      {"close of a new file", "close", "(deleted)", "EIO", false, "Input/output error", false},
      {"sync of the new file", "fsync", "(deleted)", "EIO", true, "Input/output error", false},
      {"sync of a new file", "fsync", "(deleted)", "ENOSPC", false, "No space left on device", false},
      {"mode of the new file", "fchmod", "", "EPERM", true, "its mode 0644 cannot be set: Operation not permitted",
       false},
      {"rename over the old file", "renameat", "", "EIO", true, "Input/output error", false},
      {"sync of the folder after the rename", "fsync", ">) ", "EIO", true,
       "the new file is in place, but its folder cannot be synced to disk: Input/output error", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    writeFile(dir.file("m.md2"), modelOfFrames(1));
    auto prepare = [&] {
      unlink(dir.file("outscript.txt").c_str());
      if (c.oldExists) {
        writeFile(dir.file("outscript.txt"), kOld);
        chmod(dir.file("outscript.txt").c_str(), 0644);
      }
    };
    prepare();
    const std::vector<std::string> args = {"--no-wait", "m.md2"};
    const std::string traced = std::string("-y -e trace=") + c.syscall;
    ASSERT_EQ(0, runUnderStrace(traced, args, dir.path()));
    const std::string complete = readFile(dir.file("outscript.txt"));
    const int when = placeAmong(readFile(dir.file("trace")), c.syscall, c.mark);
    ASSERT_GT(when, 0) << readFile(dir.file("trace"));
    prepare();
    const int status = runUnderStrace(
        traced + " -e inject=" + c.syscall + ":error=" + c.error + ":when=" + std::to_string(when), args, dir.path());
    EXPECT_EQ(1, status);
    EXPECT_EQ("md2script: cannot write outscript.txt: " + c.err + "\n", readFile(dir.file("err")));
    std::set<std::string> expected = {"m.md2", "trace", "err"};
    if (c.oldExists || c.newInPlace) expected.insert("outscript.txt");
    EXPECT_EQ(expected, entries(dir.path()));
    if (c.oldExists) {
      EXPECT_EQ(c.newInPlace ? complete : kOld, readFile(dir.file("outscript.txt")));
    }
  }
}

// SIGKILL between the two steps of a replacement leaves the complete new
// file under a hidden name that says whose it was; the next run that writes
// into that folder removes it, and leaves the hidden files of processes
// still running, and names not of that form, alone.
TEST(OutputFiles, TheLeftoverOfAKilledRunIsRemovedByTheNextRun) {
  if (!straceAvailable()) GTEST_SKIP() << "strace is not installed";
  ScopedTempDir dir;
  writeFile(dir.file("m.md2"), modelOfFrames(1));
  writeFile(dir.file("outscript.txt"), kOld);
  const std::vector<std::string> args = {"--no-wait", "m.md2"};
  EXPECT_EQ(128 + SIGKILL,
            runUnderStrace("-e trace=renameat,renameat2 -e inject=renameat,renameat2:signal=SIGKILL", args,
                           dir.path()));
  EXPECT_EQ(kOld, readFile(dir.file("outscript.txt")));
  std::string leftover;
  for (const std::string& name : entries(dir.path())) {
    if (name.compare(0, 11, ".md2script-") == 0) leftover = name;
  }
  ASSERT_FALSE(leftover.empty());
  EXPECT_EQ(0u, readFile(dir.file(leftover)).find("//\r\n// Converted from model file"));

  const std::string running = ".md2script-" + std::to_string(getpid()) + "-1";
  const std::string others[] = {running, ".md2script-", ".md2script-x-1", ".md2script-99999999999-1"};
  for (const std::string& name : others) writeFile(dir.file(name), "kept");
  mkdir(dir.file("sub").c_str(), 0755);
  writeFile(dir.file("sub/" + leftover), "another folder");
  const ProgramResult r = runProgram(args, dir.path());
  EXPECT_EQ(0, r.exitStatus) << r.err;
  std::set<std::string> expected = {"m.md2", "outscript.txt", "trace", "err", "sub"};
  expected.insert(std::begin(others), std::end(others));
  EXPECT_EQ(expected, entries(dir.path()));
  EXPECT_EQ("another folder", readFile(dir.file("sub/" + leftover)));
}

// The set-user-ID and set-group-ID bits stay only where cp -p would keep
// them: with the owner (and, for the group bit, the group) kept.
TEST(OutputFiles, SetIdBitsStayOnlyWithTheOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make files of other users";
  if (std::system("setpriv --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "setpriv is not installed";
  struct Case {
    const char* what;
    uid_t owner;
    gid_t group;
    mode_t old;
    bool asOtherUser;  // run as user 12345 instead of root
    mode_t after;
  };
  const Case cases[] = {
      {"root keeps a set-user-ID file of root", 0, 0, 04755, false, 04755},
      {"root keeps both bits of another user's file", 12345, 23456, 06755, false, 06755},
      {"the sticky bit stays", 0, 0, 01644, false, 01644},
      {"another user becomes the owner: the bits go", 0, 0, 06777, true, 0777},
      {"the owner keeps set-user-ID, not the group bit of a group not its own", 12345, 0, 06777, true, 04777},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    chmod(dir.path().c_str(), 0777);
    writeFile(dir.file("m.md2"), modelOfFrames(1));
    writeFile(dir.file("outscript.txt"), kOld);
    ASSERT_EQ(0, chown(dir.file("outscript.txt").c_str(), c.owner, c.group));
    ASSERT_EQ(0, chmod(dir.file("outscript.txt").c_str(), c.old));
    const std::string command = "cd '" + dir.path() + "' && " +
                                (c.asOtherUser ? "setpriv --reuid=12345 --regid=12345 --clear-groups " : "") + "'" +
                                MD2SCRIPT_BINARY + "' --no-wait m.md2 >/dev/null 2>err";
    EXPECT_EQ(0, std::system(command.c_str())) << readFile(dir.file("err"));
    EXPECT_EQ(0u, readFile(dir.file("outscript.txt")).find("//\r\n// Converted from model file"));
    EXPECT_EQ(c.after, modeOf(dir.file("outscript.txt")) & 07777);
  }
}

}  // namespace
