// The MD2 frame reader: what a frame loads, the status of every kind of bad
// header or list, and reading through a file.
#include "formats/readers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/gl_commands.h"
#include "platform/status.h"
#include "tests/check_models.h"
#include "tests/model_files.h"
#include "tests/test_support.h"

namespace {

int32_t readBytes(const std::string& bytes, int32_t frame, Model& model, std::string* reason = nullptr) {
  const Result read = readMd2FrameBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), frame, model);
  if (reason) *reason = read.reason;
  return read.status;
}

TEST(Md2Reader, LoadsTheFrame) {
  ModelFixture f = workedExample();
  f.skins.push_back(std::string(64, 'q'));  // a full field has no zero byte
  const uint8_t normals[3] = {5, 161, 200};    // the last one past the table
  for (int i = 0; i < 3; ++i) f.frames[0].vertices[i].normal = normals[i];
  Model m;
  ASSERT_EQ(kOk, readBytes(md2File(f), 0, m));
  EXPECT_EQ(256, m.skinWidth);
  EXPECT_EQ(128, m.skinHeight);
  ASSERT_EQ(2, m.numSkins);
  EXPECT_EQ("skin.pcx", skinNameText(m, 0));
  EXPECT_EQ(std::string(64, 'q'), skinNameText(m, 1));
  EXPECT_EQ("stand01", *m.frames[0].name);
  ASSERT_EQ(3, m.vertexCount());
  const float expected[3][3] = {{12.5f, -3.25f, 0}, {1, 2, 3}, {-0.5f, 16, 255}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(expected[i][0], m.frames[0].vertices[i].x);
    EXPECT_EQ(expected[i][1], m.frames[0].vertices[i].y);
    EXPECT_EQ(expected[i][2], m.frames[0].vertices[i].z);
    EXPECT_EQ(normals[i], m.frames[0].vertices[i].normalIndex);  // as stored, in the table or not
  }
  // The list as stored, its final 0 counted.
  EXPECT_EQ(glWords(f, false), m.glCmds);
  EXPECT_EQ(11, m.glCmds.size());
  EXPECT_EQ(0, m.texCoords.size());
  EXPECT_EQ(0, m.triangles.size());
  EXPECT_FALSE(m.outputName);
}

TEST(Md2Reader, DecodesBytesTimesScalePlusTranslate) {
  ModelFixture f = workedExample();
  FixtureFrame& frame = f.frames[0];
  frame.scale[0] = frame.scale[1] = frame.scale[2] = 1;
  frame.translate[0] = -128;
  frame.translate[1] = frame.translate[2] = 0;
  frame.vertices[0] = {0, 255, 7, 99};
  // Extended precision, one rounding: 3 * 0.1f + 0.7f as the nearest float.
  frame.vertices[1] = {3, 3, 3, 0};
  frame.scale[2] = 0.1f;
  frame.translate[2] = 0.7f;
  Model m;
  ASSERT_EQ(kOk, readBytes(md2File(f), 0, m));
  EXPECT_EQ(-128, m.frames[0].vertices[0].x);
  EXPECT_EQ(255, m.frames[0].vertices[0].y);
  EXPECT_EQ(static_cast<float>(7 * static_cast<long double>(0.1f) + static_cast<long double>(0.7f)),
            m.frames[0].vertices[0].z);
  EXPECT_EQ(static_cast<float>(3 * static_cast<long double>(0.1f) + static_cast<long double>(0.7f)),
            m.frames[0].vertices[1].z);
}

TEST(Md2Reader, ReadsTheChosenFrameAndItsName) {
  ModelFixture f = workedExample();
  const char* names[] = {"first", "sixteen_chars_xy", "longer_than_sixteen", ""};
  f.frames.resize(4, f.frames[0]);
  for (int i = 0; i < 4; ++i) {
    f.frames[i].name = names[i];
    f.frames[i].translate[2] = static_cast<float>(10 * i);
  }
  const std::string bytes = md2File(f);
  const char* expected[] = {"first", "sixteen_chars_xy", "longer_than_sixt", ""};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    Model m;
    ASSERT_EQ(kOk, readBytes(bytes, i, m));
    EXPECT_EQ(expected[i], *m.frames[0].name);
    EXPECT_EQ(10.0f * i + 3, m.frames[0].vertices[1].z);
  }
}

// A file cut short reads as if padded with zero bytes.
TEST(Md2Reader, ReadsMissingBytesAsZero) {
  const ModelFixture f = workedExample();
  const std::string whole = md2File(f);
  const size_t frameStart = 68 + 64;
  {
    // Cut inside the second vertex record, after its x and y: its z and
    // all of vertex 2 sit at the translate; the list is gone, so it reads
    // as a 0 word, which ends it.
    Model m;
    ASSERT_EQ(kOk, readBytes(whole.substr(0, frameStart + 40 + 4 + 2), 0, m));
    EXPECT_EQ(12.5f, m.frames[0].vertices[0].x);
    EXPECT_EQ(2, m.frames[0].vertices[1].y);
    EXPECT_EQ(0, m.frames[0].vertices[1].z);
    EXPECT_EQ(-0.5f, m.frames[0].vertices[2].x);
    EXPECT_EQ(-3.25f, m.frames[0].vertices[2].y);
    EXPECT_EQ(0, m.frames[0].vertices[2].z);
    EXPECT_EQ(std::vector<uint32_t>{0}, m.glCmds);
  }
}

// One row per way a header or list can be wrong; each row changes one
// thing in an otherwise good file.
TEST(Md2Reader, RefusesBadFilesWithTheirStatus) {
  const ModelFixture f = workedExample();
  const std::string good = md2File(f);
  std::vector<uint32_t> list = glWords(f, false);
  auto withList = [&](std::function<void(std::vector<uint32_t>&)> change) {
    std::vector<uint32_t> words = list;
    change(words);
    return md2File(f, {}, &words);
  };
  // Where the checker finds what a row plants: the frame and the GL list
  // of the worked example, after its header and one skin.
  constexpr int64_t kList = 68 + 64 + 40 + 4 * 3;

  // The rows every format shares are in the readers' common table; these
  // concern the MD2 header and list alone.
  const Refusal cases[] = {
      {"MDX file", "IDPX" + good.substr(4), 0, kNotMd2, "not an MD2 file",
       {"ident", 0}},
      // numFrames is word 10 here (word 9 in MDX).
      {"header cut before numFrames", good.substr(0, 40), 0, kFrameOutOfRange,
       "frame 0 out of range, file has no frames",
       {"header", 40}},
      {"second command runs past",
       withList([](std::vector<uint32_t>& w) { w.insert(w.end() - 1, {intWord(3), 0, 0, 0}); }), 0,
       kCorruptFile, "GL command 2 at word 10 (count 3) runs past the end of the list of 15 words",
       {"gl-count", kList + 4 * 10}},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    expectRefusal(readMd2FrameBytes, c.bytes, c.frame, c.status, c.reason);
    EXPECT_EQ("", plantedFaultProblem(c.bytes, good, c.fault, "quake2"));
  }
}

// Lists that end without their 0 word, or hold words after it, load in the
// one form every producer leaves: the commands, then one 0 word.
TEST(Md2Reader, AcceptsOddButHarmlessLists) {
  const ModelFixture f = workedExample();
  std::vector<uint32_t> noEnd = glWords(f, false);
  noEnd.pop_back();  // no 0 word: the list ends with its words
  std::vector<uint32_t> trailing = glWords(f, false);
  trailing.insert(trailing.end(), {intWord(99), 1, 2});  // after the 0: never walked
  for (const std::vector<uint32_t>* list : {&noEnd, &trailing}) {
    Model m;
    EXPECT_EQ(kOk, readBytes(md2File(f, {}, list), 0, m));
    EXPECT_EQ(glWords(f, false), m.glCmds);
  }
  Model empty;
  std::vector<uint32_t> none;
  EXPECT_EQ(kOk, readBytes(md2File(f, {}, &none), 0, empty));
  EXPECT_EQ(std::vector<uint32_t>{0}, empty.glCmds);
}

TEST(Md2Reader, ReadsThroughAFile) {
  ScopedTempDir dir;
  const ModelFixture f = workedExample();
  writeFile(dir.file("model.md2"), md2File(f));
  ASSERT_TRUE(makeReadOnly(dir.file("model.md2")));
  ASSERT_TRUE(makeFolder(dir.file("dir.md2")));
  Model m;
  ASSERT_EQ(kOk, readMd2Frame(dir.file("model.md2"), 0, m).status);
  EXPECT_EQ("stand01", *m.frames[0].name);
  EXPECT_EQ(glWords(f, false), m.glCmds);
  EXPECT_EQ(255, m.frames[0].vertices[2].z);

  struct Case {
    std::string name;
    int32_t status;
  };
  const Case cases[] = {{"", kEmptyName}, {dir.file("missing.md2"), kNotFound}, {dir.file("dir.md2"), kNotFound}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model fresh;
    const Result read = readMd2Frame(c.name, 0, fresh);
    EXPECT_EQ(c.status, read.status);
    EXPECT_FALSE(read.reason.empty());
  }
}

// A short file read through the file wrapper pads with zeros as the bytes
// reader does; a frame far beyond the end reads as zeros without reading
// the file whole.
TEST(Md2Reader, FileWrapperPadsLikeTheBytesReader) {
  ScopedTempDir dir;
  ModelFixture f = workedExample();
  // Frame 65534 lies about 2^47 bytes into the file.
  const std::string whole = md2File(f, [](Md2Header& h) {
    h.numFrames = 65535;
    h.frameSize = 0x7fff0000;
  });
  for (size_t cut : {size_t{70}, size_t{68 + 64 + 45}, whole.size() - 3, whole.size()}) {
    SCOPED_TRACE(cut);
    writeFile(dir.file("cut.md2"), whole.substr(0, cut));
    for (int32_t frame : {0, 65534}) {
      Model fromFile, fromBytes;
      const Result read = readMd2Frame(dir.file("cut.md2"), frame, fromFile);
      ASSERT_EQ(kOk, read.status) << read.reason;
      ASSERT_EQ(kOk, readBytes(whole.substr(0, cut), frame, fromBytes));
      EXPECT_EQ(fromBytes.glCmds, fromFile.glCmds);
      EXPECT_EQ(*fromBytes.frames[0].name, *fromFile.frames[0].name);
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(fromBytes.frames[0].vertices[i].x, fromFile.frames[0].vertices[i].x);
        EXPECT_EQ(fromBytes.frames[0].vertices[i].z, fromFile.frames[0].vertices[i].z);
      }
    }
  }
}

}  // namespace

namespace {

// Every cut of a small file, and every header field set to each hostile
// value, either loads or is refused with a reason; what loads never holds
// a number the script cannot write.
TEST(Md2Reader, SurvivesDamagedFiles) {
  ModelFixture f = workedExample();
  f.frames.push_back(f.frames[0]);
  const std::string good = md2File(f);
  std::vector<std::string> files;
  for (size_t cut = 0; cut <= good.size(); ++cut) files.push_back(good.substr(0, cut));
  const int32_t hostile[] = {0, -1, 1, 3, 40, 68, 65535, 65536, 0x7fffffff, INT32_MIN,
                             static_cast<int32_t>(good.size()), static_cast<int32_t>(good.size()) - 4};
  for (size_t field = 2; field < 17; ++field) {
    for (int32_t value : hostile) {
      std::string bytes = good;
      for (int b = 0; b < 4; ++b) bytes[4 * field + b] = static_cast<char>(static_cast<uint32_t>(value) >> (8 * b));
      files.push_back(bytes);
    }
  }
  size_t loaded = 0;
  for (const std::string& bytes : files) {
    for (int32_t frame : {0, 1}) {
      Model m;
      std::string reason;
      const int32_t status = readBytes(bytes, frame, m, &reason);
      if (status != kOk) {
        EXPECT_LT(status, 0);
        EXPECT_FALSE(reason.empty());
        continue;
      }
      ++loaded;
      ASSERT_EQ(1u, m.frames.size());
      for (const ModelVertex& v : m.frames[0].vertices) {
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
      }
      // Every command inside the list, every index in the table, the one
      // 0 word last.
      GlCommandWalker walk(m.glCmds);
      for (GlCommand c; walk.next(c);) {
        for (size_t e = 0; e < c.corners; ++e) EXPECT_LT(static_cast<size_t>(c.vertex(e)), m.vertexCount());
      }
      EXPECT_EQ(GlListEnd::kZero, walk.end());
      EXPECT_EQ(m.glCmds.size(), walk.position() + 1);
    }
  }
  EXPECT_GT(loaded, 100u);
}

}  // namespace

namespace {

// Every frame in one read: each as reading it alone gives it, with its name,
// grid and box.
TEST(Md2Reader, ReadsEveryFrame) {
  ModelFixture f = workedExample();
  f.frames.resize(3, f.frames[0]);
  const char* names[] = {"stand01", "run1", "run2"};
  for (int i = 0; i < 3; ++i) {
    f.frames[i].name = names[i];
    f.frames[i].translate[2] = static_cast<float>(100 * i);
    f.frames[i].scale[0] = static_cast<float>(i + 1);
  }
  const std::string bytes = md2File(f);
  Model all;
  const Result read = readMd2FramesBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), all);
  ASSERT_EQ(kOk, read.status) << read.reason;
  ASSERT_EQ(3u, all.frames.size());
  EXPECT_EQ(glWords(f, false), all.glCmds);
  EXPECT_EQ("skin.pcx", skinNameText(all, 0));
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    Model alone;
    ASSERT_EQ(kOk, readBytes(bytes, i, alone));
    const Frame& a = all.frames[i];
    const Frame& b = alone.frames[0];
    EXPECT_EQ(names[i], *a.name);
    EXPECT_EQ(*b.name, *a.name);
    ASSERT_EQ(3u, a.vertices.size());
    for (int v = 0; v < 3; ++v) {
      EXPECT_EQ(b.vertices[v].x, a.vertices[v].x);
      EXPECT_EQ(b.vertices[v].z, a.vertices[v].z);
    }
    EXPECT_EQ(static_cast<float>(i + 1), a.scale[0]);
    EXPECT_EQ(static_cast<float>(100 * i), a.translate[2]);
    // The box of the positions: z runs from the translate to 255 above it.
    EXPECT_EQ(static_cast<float>(100 * i), a.boundsMin[2]);
    EXPECT_EQ(static_cast<float>(100 * i + 255), a.boundsMax[2]);
    EXPECT_EQ(255.0f, a.extent[2]);
  }
}

// Reading every frame refuses what reading one frame tolerates where it
// would let a small file claim a large model, and a file without frames.
TEST(Md2Reader, RefusesEveryFrameOfFilesWithoutRoomForThem) {
  ModelFixture f = workedExample();
  f.frames.push_back(f.frames[0]);
  const std::string good = md2File(f);
  struct Case {
    const char* what;
    std::string bytes;
    int32_t status;
    std::string reason;
  };
  const Case cases[] = {
      {"no frames", md2File(f, [](Md2Header& h) { h.numFrames = 0; }), kFrameOutOfRange, "file has no frames"},
      {"frames that overlap", md2File(f, [](Md2Header& h) { h.frameSize = 0; }), kCorruptFile,
       "frame size 0 is less than the 52 bytes a frame of 3 vertices holds"},
      {"the last frame cut short", good.substr(0, 68 + 64 + 52 + 51), kCorruptFile,
       "frames end at byte 236, past the end of the file"},
      {"many frames claimed", md2File(f, [](Md2Header& h) { h.numFrames = 65535; }), kCorruptFile,
       "frames end at byte 3407952, past the end of the file"},
      {"the whole file", good, kOk, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Model m;
    const Result read = readMd2FramesBytes(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size(), m);
    EXPECT_EQ(c.status, read.status);
    EXPECT_EQ(c.reason, read.reason);
    EXPECT_EQ(c.status == kOk ? 2u : 0u, m.frames.size());
  }
  // One bad frame refuses the whole read, naming the frame.
  ModelFixture bad = f;
  bad.frames[1].scale[1] = std::numeric_limits<float>::infinity();
  const std::string bytes = md2File(bad);
  Model m;
  const Result read = readMd2FramesBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), m);
  EXPECT_EQ(kCorruptFile, read.status);
  EXPECT_EQ("frame 1 decodes vertex 0 to a position that is not finite (corrupt scale or translate)", read.reason);
  EXPECT_TRUE(m.frames.empty());
}

TEST(Md2Reader, ReadsEveryFrameThroughAFile) {
  ScopedTempDir dir;
  ModelFixture f = workedExample();
  f.frames.push_back(f.frames[0]);
  f.frames[1].name = "second";
  writeFile(dir.file("two.md2"), md2File(f));
  Model m;
  ASSERT_EQ(kOk, readMd2Frames(dir.file("two.md2"), m).status);
  ASSERT_EQ(2u, m.frames.size());
  EXPECT_EQ("second", *m.frames[1].name);
  Model missing;
  EXPECT_EQ(kNotFound, readMd2Frames(dir.file("none.md2"), missing).status);
}

}  // namespace
