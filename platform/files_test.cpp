// fileExists and the atomic file replacement.
#include "platform/files.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/status.h"
#include "tests/test_support.h"

namespace {

TEST(FileExists, TrueOnlyForRegularFiles) {
  ScopedTempDir dir;
  writeFile(dir.file("plain"), "x");
  writeFile(dir.file("empty"), "");
  writeFile(dir.file("readonly"), "x");
  ASSERT_TRUE(makeReadOnly(dir.file("readonly")));
  ASSERT_TRUE(makeFolder(dir.file("folder")));
  struct Case { std::string name; bool exists; };
  std::vector<Case> cases = {
      {dir.file("plain"), true},     {dir.file("empty"), true}, {dir.file("readonly"), true},
      {dir.file("folder"), false},   {kNullDevice, false},      {dir.file("missing"), false},
      {"", false},                   {dir.file("plain/x"), false},
  };
#ifndef _WIN32
  // Links to a file, to nothing and to a folder.
  if (makeSymbolicLink("plain", dir.file("link"))) {
    ASSERT_TRUE(makeSymbolicLink("missing", dir.file("dangling")));
    ASSERT_TRUE(makeSymbolicLink("folder", dir.file("folderlink")));
    cases.push_back({dir.file("link"), true});
    cases.push_back({dir.file("dangling"), false});
    cases.push_back({dir.file("folderlink"), false});
  }
  mkfifo(dir.file("fifo").c_str(), 0644);
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string socketPath = dir.file("sock");
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  ASSERT_EQ(0, bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address));
  cases.push_back({dir.file("fifo"), false});
  cases.push_back({dir.file("sock"), false});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.exists, fileExists(c.name));
  }
#ifndef _WIN32
  close(sock);
#endif
}

TEST(WriteFileAtomically, ReplacesWholeOrNotAtAll) {
  ScopedTempDir dir;
  const std::string target = dir.file("out.bin");
  writeFile(target, "an older and longer content");
  ASSERT_TRUE(writeFileAtomically(target, std::string("new\0bytes", 9)));
  EXPECT_EQ(std::string("new\0bytes", 9), readFile(target));
#ifndef _WIN32
  // A new file's mode is what the umask leaves of 0666.
  struct stat info;
  ASSERT_EQ(0, stat(target.c_str(), &info));
  mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(0666 & ~mask, info.st_mode & 0777);
#endif

  ASSERT_TRUE(makeFolder(dir.file("folder")));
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

namespace {

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A batch makes nothing visible until a file is named, names files in the
// order asked, leaves no trace of a file prepared and dropped, replaces an
// existing file as writeFileAtomically does, and fails as it fails.
TEST(FileBatch, NamesPreparedFilesOnlyWhenAsked) {
  ScopedTempDir dir;
  const std::string folder = dir.file("out");
  ASSERT_TRUE(makeFolder(folder));
  writeFile(folder + "/old.txt", "old");
  FileBatch batch;
  PreparedFile a, b, old, dropped;
  ASSERT_TRUE(batch.prepare(folder + "/a.txt", "first", a));
  ASSERT_TRUE(batch.prepare(folder + "/b.txt", "second", b));
  ASSERT_TRUE(batch.prepare(folder + "/old.txt", "new", old));
  ASSERT_TRUE(batch.prepare(folder + "/dropped.txt", "never", dropped));
  EXPECT_EQ(std::vector<std::string>{"old.txt"}, namesIn(folder));  // prepared files have no name
  ASSERT_TRUE(batch.name(b));
  EXPECT_EQ((std::vector<std::string>{"b.txt", "old.txt"}), namesIn(folder));
  ASSERT_TRUE(batch.name(a));
  ASSERT_TRUE(batch.name(old));
  batch.drop(dropped);
  ASSERT_TRUE(batch.finish());
  EXPECT_EQ((std::vector<std::string>{"a.txt", "b.txt", "old.txt"}), namesIn(folder));
  EXPECT_EQ("first", readFile(folder + "/a.txt"));
  EXPECT_EQ("second", readFile(folder + "/b.txt"));
  EXPECT_EQ("new", readFile(folder + "/old.txt"));
#ifndef _WIN32
  struct stat info;
  ASSERT_EQ(0, stat((folder + "/a.txt").c_str(), &info));
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(0666u & ~mask, info.st_mode & 07777u);
#endif

#ifndef _WIN32
  // A name that appeared after it was prepared is not replaced. (Windows
  // writes a batch's file only when it is named, replacing what is there
  // as writeFileAtomically does.)
  PreparedFile late;
  ASSERT_TRUE(batch.prepare(folder + "/late.txt", "mine", late));
  writeFile(folder + "/late.txt", "theirs");
  const Result taken = batch.name(late);
  EXPECT_EQ(kWriteFailed, taken.status);
  EXPECT_EQ("theirs", readFile(folder + "/late.txt"));

  // A name taken by a file its folder held when the batch first wrote into
  // it, under a spelling the listing did not show (as in a folder that
  // folds case; here a second link to that file), is an existing file, and
  // replaced as one.
  const std::string other = dir.file("other");
  ASSERT_TRUE(makeFolder(other));
  writeFile(other + "/held.txt", "held");
  PreparedFile spelled;
  ASSERT_TRUE(batch.prepare(other + "/spelled.txt", "mine", spelled));
  ASSERT_EQ(0, link((other + "/held.txt").c_str(), (other + "/spelled.txt").c_str()));
  ASSERT_TRUE(batch.name(spelled));
  EXPECT_EQ("mine", readFile(other + "/spelled.txt"));
  EXPECT_EQ("held", readFile(other + "/held.txt"));
#endif

  // The refusals of writeFileAtomically, with its statuses and reasons.
  for (const std::string& name : {dir.file("missing/x.txt"), folder, folder + "/"}) {
    SCOPED_TRACE(name);
    PreparedFile file;
    Result result = batch.prepare(name, "x", file);
    if (result) result = batch.name(file);
    const Result expected = writeFileAtomically(name, "x");
    EXPECT_FALSE(expected);
    EXPECT_EQ(expected.status, result.status);
    EXPECT_EQ(expected.reason, result.reason);
  }
  EXPECT_TRUE(batch.finish());
}

}  // namespace
