// Test fixtures: small MD2 and MDX files built in memory from their parts,
// and the round trip of a loaded frame through a script and back.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "formats/md2_layout.h"
#include "model/model.h"
#include "platform/status.h"

struct FixtureVertex {
  uint8_t x = 0, y = 0, z = 0, normal = 0;
};

struct FixtureFrame {
  float scale[3] = {1, 1, 1};
  float translate[3] = {0, 0, 0};
  std::string name;  // its first 16 bytes fill the name field
  std::vector<FixtureVertex> vertices;
};

struct FixtureCorner {
  float s = 0, t = 0;
  int32_t vertex = 0;
};

struct FixtureCommand {
  bool fan = true;
  std::vector<FixtureCorner> entries;
};

struct ModelFixture {
  int32_t skinWidth = 256;
  int32_t skinHeight = 128;
  std::vector<std::string> skins;  // each is cut or zero padded to 64 bytes
  std::vector<FixtureFrame> frames;
  std::vector<FixtureCommand> commands;  // stored with the final 0 word
};

uint32_t intWord(int32_t value);

// The GL command list of `fixture` as stored: count, then s t index per
// entry; in MDX form one more word (0xDEADBEEF) after each count; a final 0.
std::vector<uint32_t> glWords(const ModelFixture& fixture, bool mdx);

// An MD2 file: header, skins, frames, GL list, back to back. `edit` may
// change the header after it is laid out, and `glList` (when not null)
// replaces the stored GL words (numGlCmds follows it unless edited).
std::string md2File(const ModelFixture& fixture, const std::function<void(Md2Header&)>& edit = {},
                    const std::vector<uint32_t>* glList = nullptr);

// An MDX file laid out the same way, its list in the MDX form.
std::string mdxFile(const ModelFixture& fixture, const std::function<void(MdxHeader&)>& edit = {},
                    const std::vector<uint32_t>* glList = nullptr);

// One frame with vertices (12.5, -3.25, 0), (1, 2, 3), (-0.5, 16, 255) named
// "stand01", a 256 x 128 skin "skin.pcx" and one fan (0.5, 0.25, 0),
// (0, 1, 1), (2^-9, 0.5, 2).
ModelFixture workedExample();

// Script text from a loaded frame, compiled back into a Model as the
// compiler does it; `report` receives a script error line. Returns the
// compiler's status.
int32_t compileText(const std::string& script, Model& model, std::string& report);

// One frame of a model file's bytes, as readMd2FrameBytes and
// readMdxFrameBytes read it.
using FrameBytesReader = Result (*)(const unsigned char* data, size_t size, int32_t frame, Model& model);

// Expects `read` to refuse frame `frame` of `bytes` with `status` and
// `reason`, leaving the fresh model it reads into as it was.
void expectRefusal(FrameBytesReader read, const std::string& bytes, int32_t frame, int32_t status,
                   const std::string& reason);

// Damaged copies of a model file: every cut of it (from empty to whole),
// then each of its 32-bit header words from `firstWord` to `lastWord` set
// in turn to each value a broken or hostile header may hold (0, -1, 65535,
// 65536, 0x7fffffff, INT32_MIN, offsets at, inside and past the end).
std::vector<std::string> damagedCopies(const std::string& good, size_t firstWord, size_t lastWord);
