// What only the Windows program has to get right: names in any language,
// the read-only attribute, device names, replacing a file another program
// holds open, the output that is the input under another name. The key wait
// needs a real console, which headless Wine gives only on a terminal: it is
// tested from outside, by tests/windows/console_test.py.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

const std::string kScript = "MetaSkinSize 8 8\nmdlSub a\n{\nglMethod fan\n0 0 0 0 0\n1 0 0 8 0\n0 1 0 0 8\n}\n";

std::wstring wide(const std::string& text) { return std::filesystem::u8path(text).wstring(); }


// The names in `dir`, in UTF-8.
std::vector<std::string> namesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::u8path(dir))) {
    names.push_back(entry.path().filename().u8string());
  }
  return names;
}

bool isMd2(const std::string& bytes) { return bytes.compare(0, 4, "IDP2") == 0; }

TEST(WindowsNames, ModelsAndScriptsInAnyLanguageConvertAndMessagesShowTheirNames) {
  // A model named in French and in Chinese, compiled from a script named
  // in Japanese, converts back; a missing Cyrillic name is named right.
  ScopedTempDir dir;
  writeFile(dir.file("スクリプト.txt"), kScript);
  for (const std::string model : {"modèle.md2", "模型.md2"}) {
    SCOPED_TRACE(model);
    ProgramResult r = runProgram({"-o", model, "スクリプト.txt"}, dir.path());
    ASSERT_EQ(0, r.exitStatus) << r.err;
    ASSERT_TRUE(isMd2(readFile(dir.file(model))));
    r = runProgram({"-o", "вывод.txt", model}, dir.path());
    ASSERT_EQ(0, r.exitStatus) << r.err;
    EXPECT_EQ(0u, readFile(dir.file("вывод.txt")).find("//\r\n// Converted from model file"));
  }
  const ProgramResult missing = runProgram({"модель.md2"}, dir.path());
  EXPECT_EQ(1, missing.exitStatus);
  EXPECT_NE(std::string::npos, missing.err.find("модель.md2")) << missing.err;
  EXPECT_EQ(1, std::count(missing.err.begin(), missing.err.end(), '\n')) << missing.err;
}

TEST(WindowsNames, MessagesShowPathsAsTheUserTypedThem) {
  // A backslash is the separator of a Windows path: a message names the
  // path with the backslashes it was given, one each, in diagnostics and
  // in the reports of --check and --info alike.
  ScopedTempDir dir;
  std::filesystem::create_directory(std::filesystem::u8path(dir.file("sub")));
  writeFile(dir.file("sub/a.txt"), kScript);
  ASSERT_EQ(0, runProgram({"-o", "sub\\a.md2", "sub\\a.txt"}, dir.path()).exitStatus);
  std::string absolute = dir.file("sub/gone.md2");
  std::replace(absolute.begin(), absolute.end(), '/', '\\');
  struct Case {
    std::vector<std::string> arguments;
    int exitStatus;
    std::string err;
    std::string outLine;  // a line the report has
  };
  const Case cases[] = {
      {{"sub\\missing.md2"}, 1, "md2script: sub\\missing.md2: no such file, or not a regular file\r\n", ""},
      {{absolute}, 1, "md2script: " + absolute + ": no such file, or not a regular file\r\n", ""},
      {{"-o", "none\\a.md2", "sub\\a.txt"}, 1, "md2script: cannot write none\\a.md2: no such folder\r\n", ""},
      {{"--check", "sub\\a.md2"}, 0, "", "\nsub\\a.md2: 0 errors, 1 warning (quake2)\r\n"},
      {{"--info", ".\\sub\\a.md2"}, 0, "", ".\\sub\\a.md2: MD2 file of 188 bytes\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    const ProgramResult r = runProgram(c.arguments, dir.path());
    EXPECT_EQ(c.exitStatus, r.exitStatus) << r.err;
    EXPECT_EQ(c.err, r.err);
    EXPECT_NE(std::string::npos, r.out.find(c.outLine)) << r.out;
  }
}

TEST(WindowsNames, DeviceNamesAndRefusedCharactersAreNeverWritten) {
  ScopedTempDir dir;
  writeFile(dir.file("a.txt"), kScript);
  const char* const outputs[] = {"CON", "nul.md2", "Com1.txt", "aux", "LPT9.md2", "prn .md2",
                                 "a<b.md2", "a?.md2", "a*.md2", "a|b.md2", "a\"b.md2", "name.", "name "};
  for (const char* output : outputs) {
    SCOPED_TRACE(output);
    const ProgramResult r = runProgram({"--no-wait", "-o", output, "a.txt"}, dir.path());
    EXPECT_EQ(1, r.exitStatus);
    EXPECT_EQ(0u, r.err.find("md2script: cannot write ")) << r.err;
    EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
    EXPECT_EQ(std::vector<std::string>{"a.txt"}, namesIn(dir.path()));
  }
  // Nor read: a device opened for reading may wait for ever.
  for (const char* input : {"nul.md2", "COM1.md2", "con.txt"}) {
    SCOPED_TRACE(input);
    const ProgramResult r = runProgram({"--no-wait", input}, dir.path());
    EXPECT_EQ(1, r.exitStatus);
    EXPECT_NE(std::string::npos, r.err.find("device name")) << r.err;
  }
  // Names that merely start like one are files like any other.
  for (const char* output : {"console.md2", "nullable.md2", "COM10.md2", "com.md2"}) {
    SCOPED_TRACE(output);
    const ProgramResult r = runProgram({"--no-wait", "-o", output, "a.txt"}, dir.path());
    EXPECT_EQ(0, r.exitStatus) << r.err;
    EXPECT_TRUE(isMd2(readFile(dir.file(output))));
  }
}

TEST(WindowsFiles, TheReadOnlyAttributeProtectsAFile) {
  ScopedTempDir dir;
  writeFile(dir.file("a.txt"), kScript);
  writeFile(dir.file("old.md2"), "kept");
  ASSERT_TRUE(SetFileAttributesW(wide(dir.file("old.md2")).c_str(), FILE_ATTRIBUTE_READONLY));
  const ProgramResult r = runProgram({"-o", "old.md2", "a.txt"}, dir.path());
  EXPECT_EQ(1, r.exitStatus);
  EXPECT_EQ("md2script: cannot write old.md2: the file is read-only (its read-only attribute is set)\r\n", r.err);
  EXPECT_EQ("kept", readFile(dir.file("old.md2")));
  // Once the attribute is cleared it is replaced, and a hidden file stays
  // hidden.
  ASSERT_TRUE(SetFileAttributesW(wide(dir.file("old.md2")).c_str(), FILE_ATTRIBUTE_HIDDEN));
  ASSERT_EQ(0, runProgram({"-o", "old.md2", "a.txt"}, dir.path()).exitStatus);
  EXPECT_TRUE(isMd2(readFile(dir.file("old.md2"))));
  EXPECT_TRUE(GetFileAttributesW(wide(dir.file("old.md2")).c_str()) & FILE_ATTRIBUTE_HIDDEN);
}

TEST(WindowsFiles, AFileOpenElsewhereIsReplacedWhereItsHolderAllowsIt) {
  struct Case {
    const char* holder;
    DWORD share;
    bool mayBeReplaced;
  };
  // A program that holds the file without letting others delete it keeps
  // it, and the run says why. One that lets them may see it replaced, where
  // the file system removes open files (NTFS on Windows 10), or refused in
  // the same words (Wine, older systems); either way nothing is half done.
  const Case cases[] = {
      {"shares reading, writing and deleting", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, true},
      {"shares reading only", FILE_SHARE_READ, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.holder);
    ScopedTempDir dir;
    writeFile(dir.file("a.txt"), kScript);
    writeFile(dir.file("old.md2"), "old bytes");
    const HANDLE held = CreateFileW(wide(dir.file("old.md2")).c_str(), GENERIC_READ, c.share, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    const ProgramResult r = runProgram({"-o", "old.md2", "a.txt"}, dir.path());
    char bytes[16] = {};
    DWORD got = 0;
    ReadFile(held, bytes, sizeof bytes, &got, nullptr);
    CloseHandle(held);
    // The holder reads what it opened, in both cases.
    EXPECT_EQ("old bytes", std::string(bytes, got));
    if (c.mayBeReplaced && r.exitStatus == 0) {
      EXPECT_TRUE(isMd2(readFile(dir.file("old.md2"))));
    } else {
      EXPECT_EQ(1, r.exitStatus);
      EXPECT_EQ("md2script: cannot write old.md2: the file is in use by another program\r\n", r.err);
      EXPECT_EQ("old bytes", readFile(dir.file("old.md2")));
    }
    // No temporary file is left either way.
    EXPECT_EQ(2u, namesIn(dir.path()).size());
  }
}

TEST(WindowsFiles, TheOutputIsNeverTheInputUnderAnotherName) {
  ScopedTempDir dir;
  writeFile(dir.file("self.txt"), "MetaOutput alias.md2\n" + kScript);
  ASSERT_TRUE(CreateHardLinkW(wide(dir.file("alias.md2")).c_str(), wide(dir.file("self.txt")).c_str(), nullptr));
  ProgramResult r = runProgram({"self.txt"}, dir.path());
  EXPECT_EQ(1, r.exitStatus);
  EXPECT_EQ("md2script: cannot write alias.md2: it is the input self.txt itself; name another output with -o\r\n",
            r.err);
  // Another spelling of the same name: case and a backslash.
  r = runProgram({"-o", ".\\SELF.TXT", "self.txt"}, dir.path());
  EXPECT_EQ(1, r.exitStatus);
  EXPECT_NE(std::string::npos, r.err.find("it is the input self.txt itself")) << r.err;
  EXPECT_EQ(0u, readFile(dir.file("self.txt")).find("MetaOutput"));
}

}  // namespace
