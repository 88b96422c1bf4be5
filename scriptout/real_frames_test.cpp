// Every frame of the real test models, read in one go, written as a script
// and compiled back: the bytes of each script, each recompiled file and its
// header report are those of the released program (tests/data holds their
// hashes), and reading the frame alone, or writing every frame with
// FrameScripts, writes the same script.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "formats/md2_writer.h"
#include "formats/readers.h"
#include "platform/status.h"
#include "scriptout/script_writer.h"
#include "tests/model_files.h"
#include "tests/test_support.h"

namespace {


uint64_t fnv1a(const std::string& bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return h;
}

// A hash and a size, as the table holds them.
std::string digest(const std::string& bytes) {
  std::ostringstream out;
  out << std::hex;
  out.width(16);
  out.fill('0');
  out << fnv1a(bytes) << std::dec << " " << bytes.size();
  return out.str();
}

struct Expected {
  std::string script, md2, report;
};

// model name -> the expected digests of its frames, in frame order.
std::map<std::string, std::vector<Expected>> referenceTable() {
  std::map<std::string, std::vector<Expected>> table;
  std::ifstream in(std::string(MD2SCRIPT_SOURCE_DIR) + "/tests/data/real_model_frames.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string model, hash[3], size[3];
    size_t frame = 0;
    fields >> model >> frame >> hash[0] >> size[0] >> hash[1] >> size[1] >> hash[2] >> size[2];
    std::vector<Expected>& frames = table[model];
    EXPECT_EQ(frames.size(), frame) << line;
    frames.push_back({hash[0] + " " + size[0], hash[1] + " " + size[1], hash[2] + " " + size[2]});
  }
  return table;
}

TEST(RealFrames, EveryFrameConvertsAndCompilesBackAsTheReleaseDid) {
  const std::map<std::string, std::vector<Expected>> table = referenceTable();
  ASSERT_EQ(2u, table.size());
  for (const auto& [name, expected] : table) {
    SCOPED_TRACE(name);
    const std::string path = realModelPath(name);
    const std::string bytes = readFile(path);
    if (bytes.empty()) GTEST_SKIP() << "no " << path << " (install assimp-testmodels)";
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    Model model;
    const Result read = readMd2FramesBytes(data, bytes.size(), model);
    ASSERT_EQ(kOk, read.status) << read.reason;
    ASSERT_EQ(expected.size(), model.frames.size());
    size_t wrong = 0;
    const FrameScripts scripts(model);
    std::string buffer;
    for (size_t f = 0; f < model.frames.size(); ++f) {
      SCOPED_TRACE("frame " + std::to_string(f));
      std::vector<std::string> warnings;
      const std::string script = scriptText(model, &warnings, f);
      EXPECT_TRUE(warnings.empty());
      EXPECT_EQ(script, scripts.text(f, buffer, &warnings));  // as --all-frames writes it
      EXPECT_TRUE(warnings.empty());
      Model alone;
      ASSERT_EQ(kOk, readMd2FrameBytes(data, bytes.size(), static_cast<int32_t>(f), alone).status);
      EXPECT_EQ(script, scriptText(alone));

      Model compiled;
      std::string error;
      ASSERT_EQ(kOk, compileText(script, compiled, error)) << error;
      const Md2Header header = makeMd2Header(compiled);
      const Expected got{digest(script), digest(encodeMd2(compiled, header)), digest(formatHeaderReport(header))};
      const Expected& want = expected[f];
      if ((got.script != want.script || got.md2 != want.md2 || got.report != want.report) && ++wrong <= 3) {
        ADD_FAILURE() << "script " << got.script << " (want " << want.script << "), md2 " << got.md2
                      << " (want " << want.md2 << "), report " << got.report << " (want " << want.report << ")";
      }
    }
    EXPECT_EQ(0u, wrong);
  }
}

}  // namespace
