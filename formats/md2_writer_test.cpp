// The MD2 files the compiler writes, byte for byte, and how the writer
// behaves when the output cannot be written.
#include "formats/md2_writer.h"

#include <gtest/gtest.h>


#include <filesystem>

#include "formats/md2_layout.h"
#include "formats/readers.h"
#include "tests/model_files.h"
#include "tests/test_support.h"

namespace {

// Little-endian bytes built field by field.
struct Bytes {
  // Grows as fields are chained: each call appends at the end, so the order of the calls is the
  // order of the bytes in the expected file.
  std::string data;
  Bytes& i32(int32_t v) { return with([v](ByteWriter& w) { w.i32(v); }); }
  Bytes& i16(int16_t v) { return with([v](ByteWriter& w) { w.i16(v); }); }
  Bytes& f32(float v) { return with([v](ByteWriter& w) { w.f32(v); }); }
  Bytes& u8(uint8_t v) { return with([v](ByteWriter& w) { w.u8(v); }); }
  // Capturing by reference is enough here, because `with` runs the lambda before it returns, while
  // `s` and `width` are still alive.
  Bytes& text(const std::string& s, size_t width) { return with([&](ByteWriter& w) { w.padded(s, width); }); }
  // Runs `write` on a ByteWriter bound to `data` and returns the same object, which is what lets
  // the field calls chain.
  template <typename Write>
  Bytes& with(Write write) {
    ByteWriter w(data);
    write(w);
    return *this;
  }
};

// Takes the sixteen header words after the ident, in file order. An empty label stands for a blank
// line and uses up no value, so a list shorter than sixteen would be read past its end.
std::string expectedReport(std::initializer_list<int32_t> v) {
  const char* labels[] = {"    version:", "  skinWidth:", " skinHeight:", "  frameSize:", "",
                          "   numSkins:", "numVertices:", "      numSt:", "    numTris:", "  numGlCmds:",
                          "  numFrames:", "", "   ofsSkins:", "      ofsSt:", "    ofsTris:",
                          "  ofsFrames:", "  ofsGlCmds:", "     ofsEnd:"};
  std::string out = "         ID: IDP2\r\n";
  const int32_t* value = v.begin();
  for (const char* label : labels) {
    if (*label == '\0') {
      out += "\r\n";
    } else {
      out += std::string(label) + " " + std::to_string(*value++) + "\r\n";
    }
  }
  return out;
}

TEST(Md2Output, SingleFanFileByteForByte) {
  ScopedTempDir dir;
  // Each vertex line is x y z followed by s t in skin pixels.
  writeFile(dir.file("fan.txt"),
            "MetaSkinSize 256 256\nmdlSub a\n{\nglMethod fan\n0 0 0 0 0\n1 0 0 128 0\n0 1 0 0 64\n}\n");
  ProgramResult result = runProgram({"--no-wait", "fan.txt"}, dir.path());
  ASSERT_EQ(0, result.exitStatus) << result.out << result.err;
  // The sizes follow from the counts: a frame is 40 + 4 * 3 = 52 bytes. With no skins ofsSt equals
  // ofsSkins, 68; then 68 + 3 * 4 = 80, 80 + 12 = 92, 92 + 52 = 144, and 11 GL words end the file
  // at 144 + 44 = 188.
  EXPECT_EQ(expectedReport({8, 256, 256, 52, 0, 3, 3, 1, 11, 1, 68, 68, 80, 92, 144, 188}), result.out);

  Bytes expected;
  for (int32_t field : {kMd2Ident, 8, 256, 256, 52, 0, 3, 3, 1, 11, 1, 68, 68, 80, 92, 144, 188}) expected.i32(field);
  // The st section keeps whole pixels, while the GL list further down keeps fractions of the skin.
  expected.i16(0).i16(0).i16(128).i16(0).i16(0).i16(64);
  expected.i16(0).i16(1).i16(2).i16(0).i16(1).i16(2);
  // The scale is the box's extent over 255: 1 in x and y, 0 in the flat z.
  expected.f32(static_cast<float>(1 / 255.0)).f32(static_cast<float>(1 / 255.0)).f32(0);
  expected.f32(0).f32(0).f32(0).text("default", 16);
  // Three packed coordinates and a fourth byte per vertex; 255 is the far side of the box, so the
  // second vertex has it in x and the third in y.
  expected.u8(0).u8(0).u8(0).u8(84).u8(255).u8(0).u8(0).u8(84).u8(0).u8(255).u8(0).u8(84);
  // A negative count marks a fan, here of 3 vertices. Each entry is s, t and a vertex index, with
  // 128 / 256 = 0.5 and 64 / 256 = 0.25. The final 0 ends the list.
  expected.i32(-3).f32(0).f32(0).i32(0).f32(0.5f).f32(0).i32(1).f32(0).f32(0.25f).i32(2).i32(0);
  EXPECT_EQ(expected.data, readFile(dir.file("tris.md2")));
}

TEST(Md2Output, ReportsTheHeaderOfAStripModel) {
  ScopedTempDir dir;
  writeFile(dir.file("strip.txt"),
            "MetaSkinSize 64 32\nMetaSkinFile skin.pcx\nMetaOutput out/strip.md2\n"
            "mdlSub a\n{\nglMethod strip\n0 0 0 0 0\n1 0 0 64 0\n0 1 0 0 32\n1 1 0 64 32\n}\n");
  // The output folder has to exist before the run; a missing one makes the write fail, as
  // AFailedWriteKeepsTheOldFile shows.
  ASSERT_TRUE(makeFolder(dir.file("out")));
  ProgramResult result = runProgram({"--no-wait", "strip.txt"}, dir.path());
  ASSERT_EQ(0, result.exitStatus) << result.err;
  // One skin record moves the st section from 68 to 132. The GL list has 1 + 4 * 3 + 1 = 14 words,
  // so the file ends at 228 + 56 = 284.
  EXPECT_EQ(expectedReport({8, 64, 32, 56, 1, 4, 4, 2, 14, 1, 68, 132, 148, 172, 228, 284}), result.out);
  std::string file = readFile(dir.file("out/strip.md2"));
  ASSERT_EQ(284u, file.size());
  // A skin name fills a fixed 64-byte record: 8 characters, then 56 zero bytes.
  EXPECT_EQ(std::string("skin.pcx") + std::string(56, '\0'), file.substr(68, 64));
  EXPECT_EQ(std::string(4, '\0'), file.substr(280));
}

TEST(Md2Output, RoundsTexelsTiesToEvenAndFlattensAFlatAxis) {
  ScopedTempDir dir;
  writeFile(dir.file("t.txt"),
            "MetaSkinSize 16 16\nMetaFrameName abcdefghijklmnopqrst\nmdlSub a\n{\nglMethod fan\n"
            "0 5 2 2.5 3.5\n4 5 2 2.4 2.6\n0 9 2 -2.5 -3.5\n}\n");
  ASSERT_EQ(0, runProgram({"--no-wait", "t.txt"}, dir.path()).exitStatus);
  std::string file = readFile(dir.file("tris.md2"));
  ByteReader r(reinterpret_cast<const unsigned char*>(file.data()), file.size());
  const Md2Header header = readMd2Header(r);
  const int32_t ofsSt = header.ofsSt, ofsFrames = header.ofsFrames;
  // Ties go to the even pixel on both sides of zero: 2.5 gives 2 but 3.5 gives 4, and -2.5 gives
  // -2 but -3.5 gives -4.
  const int16_t texels[] = {2, 4, 2, 3, -2, -4};
  // Reads four bytes and keeps the low two. The last read reaches into the triangle section, which
  // follows directly.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(texels[i], static_cast<int16_t>(r.u32(ofsSt + 2 * i) & 0xFFFF)) << i;
  EXPECT_EQ(static_cast<float>(4 / 255.0), r.f32(ofsFrames));
  EXPECT_EQ(static_cast<float>(4 / 255.0), r.f32(ofsFrames + 4));
  EXPECT_EQ(0.0f, r.f32(ofsFrames + 8));  // flat in z: scale 0
  EXPECT_EQ(2.0f, r.f32(ofsFrames + 20));  // translate z
  // The 20-character name is cut to the field's 16, leaving no room for a terminating zero.
  EXPECT_EQ("abcdefghijklmnop", file.substr(ofsFrames + 24, 16));
  // On the flat z axis every vertex packs to 0, and the translate of 2 alone restores its height.
  const uint8_t bytes[3][3] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}};
  for (int v = 0; v < 3; ++v) {
    for (int a = 0; a < 3; ++a) EXPECT_EQ(bytes[v][a], r.u8(ofsFrames + 40 + 4 * v + a)) << v << a;
  }
}

// The report comes first; a failed write leaves the old file as it was and
// fails the run with one line on standard error.
TEST(Md2Output, AFailedWriteKeepsTheOldFile) {
  ScopedTempDir dir;
  std::string big = "MetaSkinSize 64 64\nMetaOutput old.md2\nmdlSub a\n{\nglMethod strip\n";
  // 400 vertices make a GL list of 1202 words, 4808 bytes, so that section by itself exceeds the
  // 4096-byte limit used below.
  for (int i = 0; i < 400; ++i) big += std::to_string(i) + " " + std::to_string(i % 7) + " 0 0 0\n";
  big += "}\n";
  writeFile(dir.file("big.txt"), big);
  writeFile(dir.file("old.md2"), "old bytes");

  // A write cut short by a file-size limit (Windows has none; the run is
  // not made there).
  ProgramResult limited = runProgram({"--no-wait", "big.txt"}, dir.path(), 4096);
  if (limited.exitStatus != kCannotHonourPermissions) {
    EXPECT_EQ(1, limited.exitStatus);
    EXPECT_EQ(0u, limited.out.find("         ID: IDP2\r\n"));
    EXPECT_EQ(0u, limited.err.find("md2script: cannot write old.md2: ")) << limited.err;
    EXPECT_EQ("old bytes", readFile(dir.file("old.md2")));
  }

  // The same script without the limit succeeds and replaces the old file, which shows that the
  // limit caused the failure above.
  ProgramResult full = runProgram({"--no-wait", "big.txt"}, dir.path());
  EXPECT_EQ(0, full.exitStatus) << full.err;
  EXPECT_EQ(0u, readFile(dir.file("old.md2")).find("IDP2"));

  // An existing folder, a file in a folder that does not exist, and a folder name with a trailing
  // slash.
  for (const char* output : {"adir", "missing/x.md2", "adir/"}) {
    SCOPED_TRACE(output);
    makeFolder(dir.file("adir"));
    writeFile(dir.file("o.txt"), "MetaSkinSize 8 8\nMetaOutput " + std::string(output) +
                                     "\nmdlSub a\n{\nglMethod fan\n0 0 0 0 0\n1 0 0 0 0\n0 1 0 0 0\n}\n");
    ProgramResult result = runProgram({"--no-wait", "--output-anywhere", "o.txt"}, dir.path());
    EXPECT_EQ(1, result.exitStatus);
    EXPECT_EQ(0u, result.err.find("md2script: cannot write " + std::string(output) + ": ")) << result.err;
    EXPECT_TRUE(isFolder(dir.file("adir")));
  }
  // No temporary file is left behind.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    // A leading dot is what this check takes as the mark of a temporary file; the recursive walk
    // covers `adir` as well.
    EXPECT_NE('.', entry.path().filename().string()[0]) << entry.path();
  }
}

}  // namespace

namespace {

// A model of three frames written and read back: one record per frame
// between the triangles and the GL list, each frame packed on its own box.
TEST(Md2Output, WritesEveryFrame) {
  ModelFixture f = workedExample();
  f.frames.resize(3, f.frames[0]);
  // Gives each copy its own name, y translate (0, -50, -100) and z scale (1, 2, 3), so that mixing
  // up records or sharing one box between frames would show.
  for (int i = 0; i < 3; ++i) {
    f.frames[i].name = "pose" + std::to_string(i);
    f.frames[i].translate[1] = static_cast<float>(-50 * i);
    f.frames[i].scale[2] = static_cast<float>(i + 1);
  }
  const std::string original = md2File(f);
  Model model;
  // Reading the fixture also sets each frame's box, which encodeMd2 needs for packing.
  ASSERT_EQ(kOk, readMd2FramesBytes(reinterpret_cast<const unsigned char*>(original.data()), original.size(), model).status);
  ASSERT_EQ("", checkMd2Size(model).reason);
  const Md2Header h = makeMd2Header(model);
  EXPECT_EQ(3, h.numFrames);
  EXPECT_EQ(52, h.frameSize);
  EXPECT_EQ(h.ofsFrames + 3 * 52, h.ofsGlCmds);
  EXPECT_EQ(h.ofsGlCmds + 4 * 11, h.ofsEnd);
  const std::string bytes = encodeMd2(model, h);
  ASSERT_EQ(static_cast<size_t>(h.ofsEnd), bytes.size());

  Model back;
  ASSERT_EQ(0, readMd2FramesBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), back).status);
  ASSERT_EQ(3u, back.frames.size());
  EXPECT_EQ(model.glCmds, back.glCmds);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const Frame& a = model.frames[i];
    const Frame& b = back.frames[i];
    EXPECT_EQ("pose" + std::to_string(i), *b.name);
    for (int a3 = 0; a3 < 3; ++a3) {
      // The box's corner is stored unpacked, so it must come back exactly; the scale is divided in
      // double and then narrowed, and must match to the bit.
      EXPECT_EQ(a.boundsMin[a3], b.translate[a3]);
      EXPECT_EQ(static_cast<float>(static_cast<double>(a.extent[a3]) / 255.0), b.scale[a3]);
    }
    for (size_t v = 0; v < 3; ++v) {
      const float p[3] = {a.vertices[v].x, a.vertices[v].y, a.vertices[v].z};
      const float q[3] = {b.vertices[v].x, b.vertices[v].y, b.vertices[v].z};
      // Packing picks one of 256 steps per axis, so a coordinate may move by up to half a step,
      // plus a little float rounding. An extent of 255 has a step of 1 and may be off by 0.5.
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], q[k], 0.5 * b.scale[k] + 1e-4);
    }
  }
}

TEST(Md2Output, RefusesModelsTheFileCannotHold) {
  // Boxes stay unset, since checkMd2Size looks only at counts and sizes and encodes nothing.
  auto withFrames = [](size_t frames, size_t vertices) {
    Model m;
    m.frames.resize(frames);
    for (Frame& frame : m.frames) frame.vertices.resize(vertices);
    m.glCmds = {0};
    return m;
  };
  Model uneven = withFrames(2, 3);
  uneven.frames[1].vertices.resize(4);
  Model manySt = withFrames(1, 3);
  // One entry past the limit. Triangles hold signed 16-bit indices, so 32767 is the last entry
  // they can name.
  manySt.texCoords.resize(kMaxTexCoords + 1);
  struct Case {
    const char* what;
    Model model;
    // Empty when the model is accepted, as a success carries no reason.
    std::string problem;
  };
  // Every refused row breaks a single rule, because checkMd2Size reports just the first problem it
  // meets. The 65536 frames have no vertices, which keeps that model small.
  const Case cases[] = {
      {"one frame", withFrames(1, 3), ""},
      {"frames of different sizes", uneven, "frames with different numbers of vertices"},
      {"too many vertices", withFrames(1, kMaxVertices + 1), "32769 vertices, more than the 32768 an MD2 file holds"},
      {"too many texture coordinates", manySt, "32769 texture coordinates, more than the 32768 an MD2 file holds"},
      {"too many frames", withFrames(kMaxFrames + 1, 0), "65536 frames, more than the 65535 an MD2 file holds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.problem, checkMd2Size(c.model).reason);
  }
}

}  // namespace
