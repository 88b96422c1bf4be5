// fileExists and the atomic file replacement.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/status.h"
#include "tests/test_support.h"

namespace {

TEST(FileExists, TrueOnlyForRegularFiles) {
  ScopedTempDir dir;
  writeFile(dir.file("plain"), "x");
  writeFile(dir.file("empty"), "");
  symlink("plain", dir.file("link").c_str());
  symlink("missing", dir.file("dangling").c_str());
  mkdir(dir.file("folder").c_str(), 0755);
  symlink("folder", dir.file("folderlink").c_str());
  mkfifo(dir.file("fifo").c_str(), 0644);
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string socketPath = dir.file("sock");
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  ASSERT_EQ(0, bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address));
  writeFile(dir.file("readonly"), "x");
  chmod(dir.file("readonly").c_str(), 0444);

  struct Case { std::string name; bool exists; };
  const Case cases[] = {
      {dir.file("plain"), true},       {dir.file("empty"), true},     {dir.file("link"), true},
      {dir.file("readonly"), true},    {dir.file("dangling"), false}, {dir.file("folder"), false},
      {dir.file("folderlink"), false}, {dir.file("fifo"), false},     {dir.file("sock"), false},
      {"/dev/null", false},            {dir.file("missing"), false},  {"", false},
      {dir.file("plain/x"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.exists, fileExists(c.name));
  }
  close(sock);
}

TEST(WriteFileAtomically, ReplacesWholeOrNotAtAll) {
  ScopedTempDir dir;
  const std::string target = dir.file("out.bin");
  writeFile(target, "an older and longer content");
  ASSERT_TRUE(writeFileAtomically(target, std::string("new\0bytes", 9)));
  EXPECT_EQ(std::string("new\0bytes", 9), readFile(target));
  struct stat info;
  ASSERT_EQ(0, stat(target.c_str(), &info));
  mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(0666 & ~mask, info.st_mode & 0777);

  mkdir(dir.file("folder").c_str(), 0755);
  const Result folder = writeFileAtomically(dir.file("folder"), "x");
  EXPECT_EQ(kCannotCreate, folder.status);
  EXPECT_EQ("it is a directory", folder.reason);
  const Result noFolder = writeFileAtomically(dir.file("none/out.bin"), "x");
  EXPECT_EQ(kCannotCreate, noFolder.status);
  EXPECT_EQ("no such folder", noFolder.reason);
  EXPECT_EQ(kCannotCreate, writeFileAtomically(dir.file("folder") + "/", "x").status);
  EXPECT_EQ("new", readFile(target).substr(0, 3));
}

}  // namespace
