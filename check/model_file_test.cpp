// Reading a model file whole: its bytes as they are, the statuses of files
// that cannot be read, and the cap on the size.
#include "check/model_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/status.h"
#include "tests/test_support.h"

namespace {

TEST(ModelFile, ReadsTheWholeFile) {
  ScopedTempDir dir;
  for (size_t size : {size_t{0}, size_t{1}, size_t{70000}}) {
    std::string content(size, '\0');
    for (size_t i = 0; i < size; ++i) content[i] = static_cast<char>(i * 7 + i / 256);
    writeFile(dir.file("m.md2"), content);
    ModelBytes bytes;
    FileIdentity identity;
    const Result read = readWholeFile(dir.file("m.md2"), bytes, &identity);
    ASSERT_TRUE(read.ok()) << read.message();
    ASSERT_EQ(size, bytes.size());
    // The file as it was opened.
    EXPECT_EQ(static_cast<int64_t>(size), identity.size);
    EXPECT_EQ(content, std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
}

TEST(ModelFile, RefusesWhatItCannotRead) {
  ScopedTempDir dir;
  std::filesystem::create_directory(dir.file("dir.md2"));
  // Sparse: one byte past the cap costs no disk.
  { std::ofstream(dir.file("huge.md2")).put('I'); }
  std::filesystem::resize_file(dir.file("huge.md2"), kMaxModelFileBytes + 1);
  struct Case {
    std::string name;
    int32_t status;
    const char* reason;
  };
  const Case cases[] = {{dir.file("missing.md2"), kNotFound, nullptr},
                        {dir.file("dir.md2"), kNotFound, nullptr},
                        {dir.file("huge.md2"), kCorruptFile, "file is larger than 64 MiB, more than any model holds"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelBytes bytes;
    const Result read = readWholeFile(c.name, bytes);
    EXPECT_EQ(c.status, read.status);
    EXPECT_FALSE(read.reason.empty());
    if (c.reason) {
      EXPECT_EQ(c.reason, read.reason);
    }
    EXPECT_EQ(0u, bytes.size());
  }
}

}  // namespace
