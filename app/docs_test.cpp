// The documentation's scripts and outputs, checked against the built
// program: every script in the language reference compiles, or fails with
// the exact line the text says, and the README's reports are what the
// examples print.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

struct Block {
  std::string info;  // the word after the opening fence
  std::string text;  // with LF line ends
  int line = 0;      // of the opening fence, counted from 1
  std::string before;  // the text between the previous block and this one
};

// The fenced blocks of a Markdown text, in order.
std::vector<Block> fencedBlocks(const std::string& markdown) {
  std::vector<Block> blocks;
  std::string between;
  Block* open = nullptr;
  int number = 0;
  size_t start = 0;
  while (start < markdown.size()) {
    size_t end = markdown.find('\n', start);
    if (end == std::string::npos) end = markdown.size();
    const std::string line = markdown.substr(start, end - start);
    start = end + 1;
    ++number;
    if (line.rfind("```", 0) == 0) {
      if (open) {
        open = nullptr;
      } else {
        blocks.push_back(Block{line.substr(3), "", number, between});
        open = &blocks.back();
        between.clear();
      }
    } else if (open) {
      open->text += line + "\n";
    } else {
      between += line + "\n";
    }
  }
  EXPECT_EQ(nullptr, open) << "a fence is never closed";
  return blocks;
}

std::string withCrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

bool isErrorLine(const std::string& text) {
  return text.rfind("LINE ", 0) == 0 || text.rfind("ERROR: ", 0) == 0;
}

TEST(Docs, ReferenceScriptsDoWhatTheTextSays) {
  const std::string markdown = readFile(MD2SCRIPT_SOURCE_DIR "/docs/script-language.md");
  const std::vector<Block> blocks = fencedBlocks(markdown);
  int scripts = 0;
  for (size_t i = 0; i < blocks.size(); ++i) {
    const Block& block = blocks[i];
    SCOPED_TRACE("docs/script-language.md:" + std::to_string(block.line));
    if (block.info == "output") {
      // An output belongs to the script just before it.
      EXPECT_TRUE(i > 0 && blocks[i - 1].info == "md2script") << "output without a script";
      continue;
    }
    if (block.info != "md2script") continue;
    ++scripts;
    const bool hasOutput = i + 1 < blocks.size() && blocks[i + 1].info == "output";
    const std::string expected = hasOutput ? blocks[i + 1].text : "";

    ScopedTempDir dir;
    writeFile(dir.file("script.txt"), block.text);
    ProgramResult run = runProgram({"--no-wait", "script.txt"}, dir.path());
    EXPECT_EQ("", run.err);
    if (hasOutput) {
      EXPECT_EQ(withCrLf(expected), run.out);
      EXPECT_EQ(isErrorLine(expected) ? 1 : 0, run.exitStatus);
    } else {
      EXPECT_EQ(0, run.exitStatus) << run.out;
      EXPECT_EQ(0u, run.out.rfind("         ID: IDP2\r\n", 0)) << run.out;
    }
  }
  // An indented fence (inside a list, say) would escape the check.
  int fences = 0;
  for (size_t at = markdown.find("```md2script"); at != std::string::npos;
       at = markdown.find("```md2script", at + 1)) {
    ++fences;
  }
  EXPECT_EQ(fences, scripts);
  // The reference is built round its examples; losing them all means the
  // fences changed, not that there is nothing to check.
  EXPECT_GT(scripts, 20);
}

// `<!-- output of examples/NAME.txt -->` before a block: the block is what
// compiling that example prints; a line "..." stands for lines left out.
TEST(Docs, ReadmeReportsMatchTheExamples) {
  const std::string markdown = readFile(MD2SCRIPT_SOURCE_DIR "/README.md");
  const std::string marker = "<!-- output of ";
  int reports = 0;
  for (const Block& block : fencedBlocks(markdown)) {
    size_t at = block.before.rfind(marker);
    if (at == std::string::npos) continue;
    size_t close = block.before.find(" -->", at);
    ASSERT_NE(std::string::npos, close);
    const std::string example = block.before.substr(at + marker.size(), close - at - marker.size());
    SCOPED_TRACE("README.md:" + std::to_string(block.line) + " " + example);
    ++reports;

    ScopedTempDir dir;
    ProgramResult run = runProgram({"--no-wait", MD2SCRIPT_SOURCE_DIR "/" + example}, dir.path());
    ASSERT_EQ(0, run.exitStatus) << run.err;
    const std::string actual = run.out;
    // Each shown line, in order, is a whole line of the output; without a
    // "..." line nothing may be left out.
    size_t position = 0;
    bool abridged = false;
    size_t start = 0;
    const std::string& shown = block.text;
    while (start < shown.size()) {
      size_t end = shown.find('\n', start);
      const std::string line = shown.substr(start, end - start);
      start = end + 1;
      if (line == "...") {
        abridged = true;
        continue;
      }
      const std::string wanted = line + "\r\n";
      size_t found = actual.find(wanted, position);
      while (found != std::string::npos && found != 0 && actual[found - 1] != '\n') {
        found = actual.find(wanted, found + 1);
      }
      ASSERT_NE(std::string::npos, found) << "not printed: " << line;
      if (!abridged) {
        EXPECT_EQ(position, found) << "lines left out before: " << line;
      }
      position = found + wanted.size();
      abridged = false;
    }
    EXPECT_EQ(actual.size(), position) << "the block stops before the output does";
  }
  EXPECT_GT(reports, 0);
}

}  // namespace
