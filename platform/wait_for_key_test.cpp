// The final key wait on a real terminal (a pseudo-terminal driven by the
// test): asked for with --wait, it waits, ends on a key, eats the key and
// restores the terminal; without it a terminal run ends at once.
#include "platform/wait_for_key.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/test_support.h"

namespace {

class TerminalRun {
 public:
  // Descriptor `elsewhere` (1 or 2; 0 for none) goes to /dev/null instead of
  // the terminal; `noWaitValue`, when given, is MD2SCRIPT_NO_WAIT's value.
  TerminalRun(const std::string& cwd, const std::vector<std::string>& arguments, int elsewhere = 0,
              const char* noWaitValue = nullptr) {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
    initial_ = settings();  // before the program can change them
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      ioctl(slave_, TIOCSCTTY, 0);
      dup2(slave_, 0);
      dup2(slave_, 1);
      dup2(slave_, 2);
      close(master_);
      if (elsewhere != 0) dup2(open("/dev/null", O_WRONLY), elsewhere);
      unsetenv("MD2SCRIPT_NO_WAIT");
      if (noWaitValue) setenv("MD2SCRIPT_NO_WAIT", noWaitValue, 1);
      if (chdir(cwd.c_str()) != 0) _exit(127);
      std::vector<std::string> copies = arguments;
      std::string binary = MD2SCRIPT_BINARY;
      std::vector<char*> argv{binary.data()};
      for (std::string& a : copies) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(binary.c_str(), argv.data());
      _exit(127);
    }
  }
  ~TerminalRun() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }

  bool started() const { return pid_ > 0; }
  void type(const std::string& keys) { ASSERT_EQ(ssize_t(keys.size()), write(master_, keys.data(), keys.size())); }

  // Reads what the program printed until `marker` appears or time runs out.
  std::string readUntil(const std::string& marker) {
    std::string out;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (out.find(marker) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 100) > 0) {
        char buffer[4096];
        ssize_t got = read(master_, buffer, sizeof buffer);
        if (got <= 0) break;
        out.append(buffer, static_cast<size_t>(got));
      }
    }
    return out;
  }

  // What the program printed and the terminal still holds, once it has ended.
  std::string printed() {
    std::string out;
    pollfd p{master_, POLLIN, 0};
    char buffer[4096];
    ssize_t got;
    while (poll(&p, 1, 100) > 0 && (got = read(master_, buffer, sizeof buffer)) > 0) {
      out.append(buffer, static_cast<size_t>(got));
    }
    return out;
  }

  // The exit status once the program has ended within `ms`, or -1.
  int waitExit(int ms) {
    for (int waited = 0; waited <= ms; waited += 10) {
      int status;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

  const termios& initial() const { return initial_; }

  termios settings() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }

  // Input left on the terminal for whoever reads it next.
  std::string leftover() {
    termios raw = settings();
    raw.c_lflag &= static_cast<tcflag_t>(~ICANON);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(slave_, TCSANOW, &raw);
    char buffer[64];
    ssize_t got = read(slave_, buffer, sizeof buffer);
    return got > 0 ? std::string(buffer, static_cast<size_t>(got)) : "";
  }

 private:
  int master_ = -1, slave_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  termios initial_{};
};

const char kScript[] = "MetaSkinSize 8 8\nmdlSub a\n{\nglMethod fan\n0 0 0 0 0\n1 0 0 8 0\n0 1 0 0 8\n}\n";

TEST(WaitForKey, WaitsForOneKeyAndRestoresTheTerminal) {
  struct Case { const char* name; std::string keys; };
  const Case cases[] = {{"letter", "x"}, {"arrow", "\x1b[A"}, {"function key", "\x1bOP"}, {"enter", "\r"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    writeFile(dir.file("a.txt"), kScript);
    TerminalRun run(dir.path(), {"--wait", "a.txt"});
    ASSERT_TRUE(run.started());
    const termios before = run.initial();
    const std::string shown = run.readUntil("Press a key to exit...");
    EXPECT_LT(shown.find("ofsEnd:"), shown.find("Press a key to exit...")) << shown;
    EXPECT_EQ(-1, run.waitExit(300)) << "ended without a key";
    run.type(c.keys);
    EXPECT_EQ(0, run.waitExit(5000));
    const termios after = run.settings();
    EXPECT_EQ(before.c_lflag, after.c_lflag);
    EXPECT_EQ(before.c_iflag, after.c_iflag);
    EXPECT_EQ("", run.leftover());
  }
}

TEST(WaitForKey, AKeyTypedDuringTheRunEndsTheWait) {
  ScopedTempDir dir;
  writeFile(dir.file("a.txt"), kScript);
  TerminalRun run(dir.path(), {"--wait", "a.txt"});
  ASSERT_TRUE(run.started());
  run.type("q");
  EXPECT_EQ(0, run.waitExit(5000));
}

TEST(WaitForKey, OnlyWaitOnATerminalWaits) {
  ScopedTempDir dir;
  writeFile(dir.file("a.txt"), kScript);
  // A terminal stays open after the program: no wait unless asked for, and
  // --no-wait wins over --wait.
  struct Case { const char* what; std::vector<std::string> options; int elsewhere; const char* noWaitValue; };
  const Case cases[] = {
      {"a terminal and no option", {}, 0, nullptr},
      {"MD2SCRIPT_NO_WAIT=0, no option", {}, 0, "0"},
      {"--no-wait", {"--no-wait"}, 0, nullptr},
      {"--wait --no-wait", {"--wait", "--no-wait"}, 0, nullptr},
      {"--wait, output to a file", {"--wait"}, 1, nullptr},
      {"--wait, errors to a file, where the prompt would go", {"--wait"}, 2, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = c.options;
    args.push_back("a.txt");
    TerminalRun run(dir.path(), args, c.elsewhere, c.noWaitValue);
    ASSERT_TRUE(run.started());
    EXPECT_EQ(0, run.waitExit(5000));
    const std::string shown = run.printed();
    EXPECT_EQ(c.elsewhere == 1, shown.find("ofsEnd:") == std::string::npos) << shown;
    EXPECT_EQ(std::string::npos, shown.find("Press a key")) << shown;
  }
  // The command line comes before the environment: --wait waits even with
  // MD2SCRIPT_NO_WAIT=1.
  TerminalRun waiting(dir.path(), {"--wait", "a.txt"}, 0, "1");
  ASSERT_TRUE(waiting.started());
  EXPECT_NE(std::string::npos, waiting.readUntil("Press a key to exit...").find("Press a key to exit..."));
  EXPECT_EQ(-1, waiting.waitExit(300));
  // runProgram gives the program /dev/null as input: no wait even with --wait.
  EXPECT_EQ(0, runProgram({"--wait", "a.txt"}, dir.path()).exitStatus);
}

}  // namespace
