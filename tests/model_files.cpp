// Building MD2 and MDX fixtures and compiling script text.
#include "tests/model_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "compiler/interpreter.h"

// Builds model files byte by byte from small descriptions and offers helpers for feeding them to
// readers and the compiler. md2File and mdxFile share one path: the GL words are made first
// because their count enters the header, fillShared computes the offsets, and layOut applies the
// caller's edit and writes everything in the order those offsets assume. damagedCopies then
// derives broken variants from a finished file, and expectRefusal checks how a reader turns one
// down.
uint32_t intWord(int32_t value) { return static_cast<uint32_t>(value); }

std::vector<uint32_t> glWords(const ModelFixture& fixture, bool mdx) {
  std::vector<uint32_t> words;
  for (const FixtureCommand& c : fixture.commands) {
    const int32_t n = static_cast<int32_t>(c.entries.size());
    // The sign carries the kind: a fan of 4 entries stores -4, a strip of 4 stores 4.
    words.push_back(intWord(c.fan ? -n : n));
    if (mdx) words.push_back(0xDEADBEEF);
    for (const FixtureCorner& e : c.entries) {
      words.push_back(floatBits(e.s));
      words.push_back(floatBits(e.t));
      words.push_back(intWord(e.vertex));
    }
  }
  // The terminator counts as a word too: one fan of 3 takes 1 + 9 + 1 = 11 words in MD2 form and
  // 12 in MDX form.
  words.push_back(0);
  return words;
}

namespace {

// The first frame speaks for them all, since the header has one frameSize; frames of differing
// lengths would shift the blocks behind them.
size_t vertexCount(const ModelFixture& f) { return f.frames.empty() ? 0 : f.frames[0].vertices.size(); }

void appendSkins(ByteWriter& out, const ModelFixture& f) {
  for (const std::string& skin : f.skins) out.padded(skin, kSkinNameSize);
}

void appendFrames(ByteWriter& out, const ModelFixture& f) {
  for (const FixtureFrame& frame : f.frames) {
    for (float v : frame.scale) out.f32(v);
    for (float v : frame.translate) out.f32(v);
    out.padded(frame.name, kFrameNameSize);
    for (const FixtureVertex& v : frame.vertices) {
      for (uint8_t b : {v.x, v.y, v.z, v.normal}) out.u8(b);
    }
  }
}

// The fields both headers share, for skins, frames and the list back to
// back after a header of `headerSize` bytes; returns where the list ends.
template <typename Header>
int32_t fillShared(Header& h, const ModelFixture& f, const std::vector<uint32_t>& words, int32_t headerSize) {
  h.skinWidth = f.skinWidth;
  h.skinHeight = f.skinHeight;
  h.numVertices = static_cast<int32_t>(vertexCount(f));
  // Must be set before ofsGlCmds, which multiplies it. For the worked example as MD2: 40 + 4 * 3 =
  // 52 bytes a frame, frames at 68 + 64 = 132, the list at 184 and its end at 184 + 44 = 228.
  h.frameSize = kMd2FrameHeaderSize + kMd2VertexRecordSize * h.numVertices;
  h.numSkins = static_cast<int32_t>(f.skins.size());
  h.numGlCmds = static_cast<int32_t>(words.size());
  h.numFrames = static_cast<int32_t>(f.frames.size());
  h.ofsSkins = headerSize;
  h.ofsFrames = h.ofsSkins + kMd2SkinRecordSize * h.numSkins;
  h.ofsGlCmds = h.ofsFrames + h.frameSize * h.numFrames;
  return h.ofsGlCmds + 4 * h.numGlCmds;
}

template <typename Header>
std::string layOut(Header& h, const ModelFixture& f, const std::vector<uint32_t>& words,
                   const std::function<void(Header&)>& edit) {
  // The edit touches the header alone. The blocks are still written from the fixture, so a changed
  // count or offset disagrees with the bytes that follow.
  if (edit) edit(h);
  std::string out;
  ByteWriter w(out);
  writeHeader(w, h);
  appendSkins(w, f);
  appendFrames(w, f);
  for (uint32_t word : words) w.u32(word);
  return out;
}

}  // namespace

std::string md2File(const ModelFixture& f, const std::function<void(Md2Header&)>& edit,
                    const std::vector<uint32_t>* glList) {
  const std::vector<uint32_t> words = glList ? *glList : glWords(f, false);
  Md2Header h;
  h.ident = kMd2Ident;
  h.version = kMd2Version;
  h.ofsEnd = fillShared(h, f, words, kMd2HeaderSize);
  // Needs ofsFrames, so it has to follow fillShared.
  h.ofsSt = h.ofsTris = h.ofsFrames;  // no st records, no triangles
  return layOut(h, f, words, edit);
}

std::string mdxFile(const ModelFixture& f, const std::function<void(MdxHeader&)>& edit,
                    const std::vector<uint32_t>* glList) {
  const std::vector<uint32_t> words = glList ? *glList : glWords(f, true);
  MdxHeader h;
  h.ident = kMdxIdent;
  h.version = kMdxVersion;
  h.ofsDummyEnd = fillShared(h, f, words, kMdxHeaderSize);  // the end, as a writer would fill it
  return layOut(h, f, words, edit);
}

ModelFixture workedExample() {
  ModelFixture f;
  f.skins = {"skin.pcx"};
  FixtureFrame frame;
  // x: -0.5 + 0.5 * byte, y: -3.25 + 0.25 * byte, z: byte.
  frame.scale[0] = 0.5f;
  // Byte 21 gives -3.25 + 5.25 = 2 and byte 77 gives 16. The z axis keeps the default scale 1 and
  // translation 0.
  frame.scale[1] = 0.25f;
  frame.translate[0] = -0.5f;
  frame.translate[1] = -3.25f;
  frame.name = "stand01";
  frame.vertices = {{26, 0, 0, 0}, {3, 21, 3, 0}, {0, 77, 255, 0}};
  f.frames = {frame};
  f.commands = {{true, {{0.5f, 0.25f, 0}, {0, 1, 1}, {1.0f / 512, 0.5f, 2}}}};
  return f;
}

int32_t compileText(const std::string& script, Model& model, std::string& report) {
  MemoryScriptSource source(script);
  ScriptError error;
  const int32_t status = compileScriptSource(source, model, error).status;
  // Without an error, report keeps whatever the caller had in it.
  if (error) report = scriptErrorReport(error, source);
  return status;
}

void expectRefusal(FrameBytesReader read, const std::string& bytes, int32_t frame, int32_t status,
                   const std::string& reason) {
  Model m;
  const Result got = read(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), frame, m);
  EXPECT_EQ(status, got.status);
  EXPECT_EQ(reason, got.reason);
  EXPECT_TRUE(m.frames.empty());
  EXPECT_TRUE(m.glCmds.empty());
  EXPECT_EQ(0, m.skinWidth);
  EXPECT_EQ(0, m.numSkins);
}

std::vector<std::string> damagedCopies(const std::string& good, size_t firstWord, size_t lastWord) {
  std::vector<std::string> files;
  // The bound is inclusive, so the last copy is the undamaged file; callers cannot expect every
  // copy to be refused.
  for (size_t cut = 0; cut <= good.size(); ++cut) files.push_back(good.substr(0, cut));
  const int32_t size = static_cast<int32_t>(good.size());
  const int32_t hostile[] = {0, -1, 1, 3, 40, 68, 92, 65535, 65536, 0x7fffffff, INT32_MIN, -4, size - 4, size, size + 4};
  // Both ends are included, so the file must hold at least 4 * (lastWord + 1) bytes.
  for (size_t word = firstWord; word <= lastWord; ++word) {
    for (int32_t value : hostile) {
      std::string bytes = good;
      // Writes the value low byte first. The unsigned cast makes negative values shift as plain
      // bits: -4 becomes FC FF FF FF.
      for (size_t b = 0; b < 4; ++b) bytes[4 * word + b] = static_cast<char>(static_cast<uint32_t>(value) >> (8 * b));
      files.push_back(bytes);
    }
  }
  return files;
}
