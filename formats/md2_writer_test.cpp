// The MD2 files the compiler writes, byte for byte, and how the writer
// behaves when the output cannot be written.
#include "formats/md2_writer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "formats/md2_layout.h"
#include "tests/test_support.h"

namespace {

// Little-endian bytes built field by field.
struct Bytes {
  std::string data;
  Bytes& i32(int32_t v) { appendU32(data, static_cast<uint32_t>(v)); return *this; }
  Bytes& i16(int16_t v) { appendU16(data, static_cast<uint16_t>(v)); return *this; }
  Bytes& f32(float v) { appendF32(data, v); return *this; }
  Bytes& u8(uint8_t v) { appendU8(data, v); return *this; }
  Bytes& text(const std::string& s, size_t width) {
    std::string field = s.substr(0, width);
    field.resize(width, '\0');
    data += field;
    return *this;
  }
};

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
  writeFile(dir.file("fan.txt"),
            "MetaSkinSize 256 256\nmdlSub a\n{\nglMethod fan\n0 0 0 0 0\n1 0 0 128 0\n0 1 0 0 64\n}\n");
  ProgramResult result = runProgram({"--no-wait", "fan.txt"}, dir.path());
  ASSERT_EQ(0, result.exitStatus) << result.out << result.err;
  EXPECT_EQ(expectedReport({8, 256, 256, 52, 0, 3, 3, 1, 11, 1, 68, 68, 80, 92, 144, 188}), result.out);

  Bytes expected;
  for (int32_t field : {kMd2Ident, 8, 256, 256, 52, 0, 3, 3, 1, 11, 1, 68, 68, 80, 92, 144, 188}) expected.i32(field);
  expected.i16(0).i16(0).i16(128).i16(0).i16(0).i16(64);
  expected.i16(0).i16(1).i16(2).i16(0).i16(1).i16(2);
  expected.f32(static_cast<float>(1 / 255.0)).f32(static_cast<float>(1 / 255.0)).f32(0);
  expected.f32(0).f32(0).f32(0).text("default", 16);
  expected.u8(0).u8(0).u8(0).u8(84).u8(255).u8(0).u8(0).u8(84).u8(0).u8(255).u8(0).u8(84);
  expected.i32(-3).f32(0).f32(0).i32(0).f32(0.5f).f32(0).i32(1).f32(0).f32(0.25f).i32(2).i32(0);
  EXPECT_EQ(expected.data, readFile(dir.file("tris.md2")));
}

TEST(Md2Output, ReportsTheHeaderOfAStripModel) {
  ScopedTempDir dir;
  writeFile(dir.file("strip.txt"),
            "MetaSkinSize 64 32\nMetaSkinFile skin.pcx\nMetaOutput out/strip.md2\n"
            "mdlSub a\n{\nglMethod strip\n0 0 0 0 0\n1 0 0 64 0\n0 1 0 0 32\n1 1 0 64 32\n}\n");
  mkdir(dir.file("out").c_str(), 0755);
  ProgramResult result = runProgram({"--no-wait", "strip.txt"}, dir.path());
  ASSERT_EQ(0, result.exitStatus) << result.err;
  EXPECT_EQ(expectedReport({8, 64, 32, 56, 1, 4, 4, 2, 14, 1, 68, 132, 148, 172, 228, 284}), result.out);
  std::string file = readFile(dir.file("out/strip.md2"));
  ASSERT_EQ(284u, file.size());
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
  const int32_t ofsSt = r.i32(48), ofsFrames = r.i32(56);
  const int16_t texels[] = {2, 4, 2, 3, -2, -4};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(texels[i], static_cast<int16_t>(r.u32(ofsSt + 2 * i) & 0xFFFF)) << i;
  EXPECT_EQ(static_cast<float>(4 / 255.0), r.f32(ofsFrames));
  EXPECT_EQ(static_cast<float>(4 / 255.0), r.f32(ofsFrames + 4));
  EXPECT_EQ(0.0f, r.f32(ofsFrames + 8));  // flat in z: scale 0
  EXPECT_EQ(2.0f, r.f32(ofsFrames + 20));  // translate z
  EXPECT_EQ("abcdefghijklmnop", file.substr(ofsFrames + 24, 16));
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
  for (int i = 0; i < 400; ++i) big += std::to_string(i) + " " + std::to_string(i % 7) + " 0 0 0\n";
  big += "}\n";
  writeFile(dir.file("big.txt"), big);
  writeFile(dir.file("old.md2"), "old bytes");

  ProgramResult limited = runProgram({"--no-wait", "big.txt"}, dir.path(), 4096);
  EXPECT_EQ(1, limited.exitStatus);
  EXPECT_EQ(0u, limited.out.find("         ID: IDP2\r\n"));
  EXPECT_EQ(0u, limited.err.find("md2script: cannot write old.md2: ")) << limited.err;
  EXPECT_EQ("old bytes", readFile(dir.file("old.md2")));

  ProgramResult full = runProgram({"--no-wait", "big.txt"}, dir.path());
  EXPECT_EQ(0, full.exitStatus) << full.err;
  EXPECT_EQ(0u, readFile(dir.file("old.md2")).find("IDP2"));

  for (const char* output : {"adir", "missing/x.md2", "adir/"}) {
    SCOPED_TRACE(output);
    mkdir(dir.file("adir").c_str(), 0755);
    writeFile(dir.file("o.txt"), "MetaSkinSize 8 8\nMetaOutput " + std::string(output) +
                                     "\nmdlSub a\n{\nglMethod fan\n0 0 0 0 0\n1 0 0 0 0\n0 1 0 0 0\n}\n");
    ProgramResult result = runProgram({"--no-wait", "o.txt"}, dir.path());
    EXPECT_EQ(1, result.exitStatus);
    EXPECT_EQ(0u, result.err.find("md2script: cannot write " + std::string(output) + ": ")) << result.err;
    struct stat info;
    EXPECT_TRUE(stat(dir.file("adir").c_str(), &info) == 0 && S_ISDIR(info.st_mode));
  }
  // No temporary file is left behind.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    EXPECT_NE('.', entry.path().filename().string()[0]) << entry.path();
  }
}

}  // namespace
