// The picture commands through the program: files written, skins found or
// warned about, outputs that cannot be written, options that do not fit.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <map>

#include <string>

#include "exchange/exchange.h"
#include "platform/lines.h"
#include "preview/image.h"
#include "preview/picture_files.h"
#include "tests/model_files.h"
#include "tests/test_support.h"

namespace {

// A one-triangle script facing the front view, on a 64 x 32 skin.
const std::vector<std::string> kTriangle = {
    "MetaSkinSize 64 32",
    "MetaSkinFile models/test/skin.pcx",
    "mdlSub tri",
    "{",
    "  glMethod fan",
    "  0 0 0   4 28",
    "  0 0 8   4 4",
    "  0 8 0   60 28",
    "}",
};

struct PngSize {
  bool valid = false;
  uint32_t width = 0, height = 0;
};

// The size in a PNG file's header, read without a PNG library.
PngSize pngSize(const std::string& bytes) {
  PngSize size;
  if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0)
    return size;
  auto word = [&](size_t at) {
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
           uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
  };
  size.valid = true;
  size.width = word(16);
  size.height = word(20);
  return size;
}

// An 8-bit run-length encoded PCX image of one colour, as Quake II skins are.
std::string pcxFile(int width, int height, Rgba colour) {
  std::string header(128, '\0');
  header[0] = 10, header[1] = 5, header[2] = 1, header[3] = 8;
  header[8] = char((width - 1) & 0xff), header[9] = char((width - 1) >> 8);
  header[10] = char((height - 1) & 0xff), header[11] = char((height - 1) >> 8);
  header[65] = 1;
  header[66] = char(width & 0xff), header[67] = char(width >> 8);
  header[68] = 1;
  std::string data;
  for (int y = 0; y < height; ++y) {
    for (int left = width; left > 0; left -= 63) {
      data += char(0xC0 | std::min(left, 63));
      data += char(7);  // palette entry 7 everywhere
    }
  }
  std::string palette(768, '\0');
  palette[21] = char(colour.r), palette[22] = char(colour.g), palette[23] = char(colour.b);
  return header + data + '\x0c' + palette;
}

// An uncompressed 24-bit TGA image of one colour (stored blue, green, red).
std::string tgaFile(int width, int height, Rgba colour) {
  std::string header(18, '\0');
  header[2] = 2;
  header[12] = char(width & 0xff), header[13] = char(width >> 8);
  header[14] = char(height & 0xff), header[15] = char(height >> 8);
  header[16] = 24;
  std::string data;
  for (int i = 0; i < width * height; ++i) data += {char(colour.b), char(colour.g), char(colour.r)};
  return header + data;
}

// An uncompressed 24-bit BMP image of one colour, rows from the bottom.
std::string bmpFile(int width, int height, Rgba colour) {
  auto le = [](uint32_t v, int size) {
    std::string out;
    for (int i = 0; i < size; ++i) out += char((v >> (8 * i)) & 0xff);
    return out;
  };
  const int rowBytes = (width * 3 + 3) / 4 * 4;
  std::string row(size_t(rowBytes), '\0');
  for (int x = 0; x < width; ++x) {
    row[size_t(3 * x)] = char(colour.b), row[size_t(3 * x + 1)] = char(colour.g), row[size_t(3 * x + 2)] = char(colour.r);
  }
  std::string data;
  for (int y = 0; y < height; ++y) data += row;
  return "BM" + le(uint32_t(54 + data.size()), 4) + le(0, 4) + le(54, 4) + le(40, 4) + le(uint32_t(width), 4) +
         le(uint32_t(height), 4) + le(1, 2) + le(24, 2) + le(0, 4) + le(uint32_t(data.size()), 4) + le(2835, 4) +
         le(2835, 4) + le(0, 4) + le(0, 4) + data;
}

class Pictures : public testing::Test {
 protected:
  void SetUp() override {
    if (!pngWritingBuiltIn()) GTEST_SKIP() << "built without libpng: pictures are off";
    writeFile(dir.file("tri.txt"), joinLines(kTriangle));
  }
  ProgramResult run(std::vector<std::string> arguments, bool honourPermissions = false) {
    arguments.insert(arguments.begin(), "--no-wait");
    return runProgram(arguments, dir.path(), 0, honourPermissions);
  }
  ScopedTempDir dir;
};

TEST_F(Pictures, PreviewAndLayoutOfAScriptHaveTheirSizes) {
  const ProgramResult r = run({"--preview", "p.png", "--uv", "uv.png", "--scale", "3", "tri.txt"});
  EXPECT_EQ(0, r.exitStatus) << r.err;
  EXPECT_EQ("", r.out);  // no header: no MD2 file is written
  const PngSize preview = pngSize(readFile(dir.file("p.png")));
  ASSERT_TRUE(preview.valid);
  EXPECT_EQ(1024u, preview.width);
  EXPECT_EQ(768u, preview.height);
  const PngSize layout = pngSize(readFile(dir.file("uv.png")));
  ASSERT_TRUE(layout.valid);
  EXPECT_EQ(64u * 3, layout.width);
  EXPECT_EQ(32u * 3, layout.height);
  EXPECT_EQ("", readFile(dir.file("tris.md2")));
}

TEST_F(Pictures, AMissingOrUnreadableSkinIsOneWarning) {
  // A PCX header that claims 60000 x 60000 pixels, and a GIF the reader
  // would decode, named as a PCX file.
  std::string huge = pcxFile(64, 32, {});
  huge[8] = char(0x5f), huge[9] = char(0xea), huge[10] = char(0x5f), huge[11] = char(0xea);
  struct Case {
    const char* name;
    std::string skinFile;  // skin.pcx's bytes beside the script; empty for none
    std::vector<std::string> extra;
    const char* warning;
  };
  const Case cases[] = {
      {"no skin file", "", {}, "warning: no skin image beside tri.txt for \"models/test/skin.pcx\""},
      {"not an image", "this is not a picture", {}, "warning: cannot read skin skin.pcx: "},
      {"--skin missing", "", {"--skin", "nothere.png"}, "warning: cannot read skin nothere.png: "},
      {"too large", huge, {}, "warning: cannot read skin skin.pcx: its header claims 60000 x 60000 pixels"},
      // Whatever a file holds, it is read only as the type its name says.
      {"another format", "GIF89a", {}, "warning: cannot read skin skin.pcx: not a PCX image"},
      {"an SVG picture", "<svg width=\"30000\" height=\"30000\"/>", {},
       "warning: cannot read skin skin.pcx: not a PCX image"},
      {"another extension", "", {"--skin", "tri.txt"},
       "warning: cannot read skin tri.txt: a skin is a .pcx, .png, .tga or .bmp file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(dir.file("skin.pcx").c_str());
    if (!c.skinFile.empty()) writeFile(dir.file("skin.pcx"), c.skinFile);
    std::vector<std::string> arguments = c.extra;
    for (const char* a : {"--preview", "p.png", "--uv", "uv.png", "tri.txt"}) arguments.push_back(a);
    const ProgramResult r = run(arguments);
    EXPECT_EQ(0, r.exitStatus);
    EXPECT_EQ(0u, r.err.find(std::string("md2script: ") + c.warning)) << r.err;
    EXPECT_EQ(1, std::count(r.err.begin(), r.err.end(), '\n')) << r.err;
    EXPECT_TRUE(pngSize(readFile(dir.file("p.png"))).valid);
    EXPECT_TRUE(pngSize(readFile(dir.file("uv.png"))).valid);
  }
}

TEST_F(Pictures, SkinBesideTheInputTexturesThePictures) {
  if (!skinReadingBuiltIn()) GTEST_SKIP() << "built without an image reader";
  struct Case {
    const char* file;
    std::string bytes;
    Rgba colour;
  };
  const Case cases[] = {
      {"skin.pcx", pcxFile(64, 32, {250, 20, 20, 255}), {250, 20, 20, 255}},
      {"skin.tga", tgaFile(64, 32, {20, 20, 250, 255}), {20, 20, 250, 255}},  // the name's stem, another format
      {"skin.bmp", bmpFile(64, 32, {20, 20, 250, 255}), {20, 20, 250, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    for (const char* old : {"skin.pcx", "skin.tga", "skin.bmp"}) std::remove(dir.file(old).c_str());
    writeFile(dir.file(c.file), c.bytes);
    const ProgramResult r = run({"--preview", "p.png", "--uv", "uv.png", "tri.txt"});
    EXPECT_EQ(0, r.exitStatus);
    EXPECT_EQ("", r.err);
    // Read the pictures back with the skin reader (it reads PNG too).
    Image layout, preview;
    ASSERT_TRUE(decodeSkin(readFile(dir.file("uv.png")), SkinType::kPng, layout));
    EXPECT_EQ(c.colour, layout.at(62, 2));  // outside the triangle: the skin as it is
    ASSERT_TRUE(decodeSkin(readFile(dir.file("p.png")), SkinType::kPng, preview));
    const Rgba lit = preview.at(256, 260);  // inside the triangle in the front view
    const bool redSkin = c.colour.r > c.colour.b;
    EXPECT_GT(redSkin ? lit.r : lit.b, 3 * (redSkin ? lit.b : lit.r) + 20)
        << int(lit.r) << " " << int(lit.g) << " " << int(lit.b);
  }
}

TEST_F(Pictures, TextureCoordinatesOffTheSkinAreCountedAndTheFirstListed) {
  // Fans whose corners leave the 64 x 32 skin: one corner, then eight.
  std::vector<std::string> one = kTriangle;
  one[7] = "  0 8 0   70 28";
  std::vector<std::string> eight = {"MetaSkinSize 64 32", "mdlSub many", "{"};
  for (int k = 0; k < 4; ++k) {
    eight.push_back("  glMethod fan");
    eight.push_back("  0 0 " + std::to_string(k) + "   -" + std::to_string(k + 1) + " 40");
    eight.push_back("  0 8 " + std::to_string(k) + "   4 -3");
    eight.push_back("  0 8 " + std::to_string(k + 8) + "   4 4");
  }
  eight.push_back("}");
  writeFile(dir.file("one.txt"), joinLines(one));
  writeFile(dir.file("eight.txt"), joinLines(eight));
  struct Case {
    const char* input;
    const char* warning;
  };
  const Case cases[] = {
      {"one.txt", "md2script: warning: 1 texture coordinate lies outside the skin (marked in uv.png): "
                  "triangle 0 corner 2 at (70, 28)\n"},
      {"eight.txt", "md2script: warning: 8 texture coordinates lie outside the skin (marked in uv.png): "
                    "triangle 0 corner 0 at (-1, 40), triangle 0 corner 1 at (4, -3), triangle 1 corner 0 at "
                    "(-2, 40), triangle 1 corner 1 at (4, -3), triangle 2 corner 0 at (-3, 40), ...\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const ProgramResult r = run({"--uv", "uv.png", "--scale", "1", c.input});
    EXPECT_EQ(0, r.exitStatus);
    // The warning's line, after the one that says there is no skin.
    const size_t line = r.err.rfind("md2script: ", std::min(r.err.find(" lies outside"), r.err.find(" lie outside")));
    EXPECT_EQ(systemLines(c.warning), r.err.substr(line == std::string::npos ? 0 : line)) << r.err;
  }
}

TEST_F(Pictures, AnOutputThatCannotBeWrittenFailsAndKeepsTheOldFile) {
  ASSERT_TRUE(makeFolder(dir.file("locked")));
  writeFile(dir.file("locked/p.png"), "old picture");
#ifdef _WIN32
  // The read-only attribute of a folder does not stop writes in it; the
  // file's own does.
  ASSERT_TRUE(makeReadOnly(dir.file("locked/p.png")));
  const bool honourPermissions = false;
#else
  ASSERT_EQ(0, chmod(dir.file("locked").c_str(), 0555));
  const bool honourPermissions = true;
#endif
  for (const char* option : {"--preview", "--uv"}) {
    SCOPED_TRACE(option);
    ProgramResult r = run({option, "locked/p.png", "tri.txt"}, honourPermissions);
    if (r.exitStatus == kCannotHonourPermissions) GTEST_SKIP() << "cannot drop root's power over permissions";
    EXPECT_EQ(1, r.exitStatus);
    EXPECT_NE(std::string::npos, r.err.find("md2script: cannot write locked/p.png: ")) << r.err;
    EXPECT_EQ("old picture", readFile(dir.file("locked/p.png")));
    r = run({option, "no/such/dir/p.png", "tri.txt"});
    EXPECT_EQ(1, r.exitStatus);
    EXPECT_NE(std::string::npos, r.err.find("cannot write no/such/dir/p.png")) << r.err;
  }
  // One picture that cannot be written does not stop the other.
  const ProgramResult r = run({"--preview", "no/such/p.png", "--uv", "uv.png", "tri.txt"});
  EXPECT_EQ(1, r.exitStatus);
  EXPECT_TRUE(pngSize(readFile(dir.file("uv.png"))).valid);
}

TEST_F(Pictures, InputsThatCannotBeDrawn) {
  writeFile(dir.file("bad.txt"), joinLines({"MetaSkinSize 64 32", "mdlSub a", "{", "  mxOffset 1 2", "}"}));
  writeFile(dir.file("model.md2.bak"), md2File(workedExample()));
  struct Case {
    std::vector<std::string> arguments;
    int status;
    const char* out;
    const char* err;  // the start of standard error
  };
  const Case cases[] = {
      {{"--preview", "p.png", "bad.txt"}, 1, "LINE 4, \"mxOffset 1 2\"", ""},
      {{"--preview", "p.png", "model.md2.bak"}, 1, "Format unsupported", ""},
      {{"--preview", "p.png", "missing.md2"}, 1, "", "md2script: missing.md2: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    const ProgramResult r = run(c.arguments);
    EXPECT_EQ(c.status, r.exitStatus);
    EXPECT_EQ(0u, r.out.find(c.out)) << r.out;
    EXPECT_EQ(0u, r.err.find(systemLines(c.err))) << r.err;
    EXPECT_EQ("", readFile(dir.file("p.png")));
  }
}

TEST_F(Pictures, FramesAreChosenAsAConversionChoosesThem) {
  ModelFixture fixture = workedExample();  // frame 0 "stand01"
  fixture.frames.push_back(fixture.frames[0]);
  fixture.frames[1].name = "run1";
  writeFile(dir.file("m.md2"), md2File(fixture));
  for (const char* frame : {"1", "run1", "0.5"}) {
    SCOPED_TRACE(frame);
    std::remove(dir.file("p.png").c_str());
    const ProgramResult r = run({"--preview", "p.png", "m.md2", frame});
    EXPECT_EQ(0, r.exitStatus) << r.err;
    EXPECT_TRUE(pngSize(readFile(dir.file("p.png"))).valid);
  }
  for (const char* frame : {"2", "walk"}) {
    SCOPED_TRACE(frame);
    std::remove(dir.file("p.png").c_str());
    const ProgramResult r = run({"--preview", "p.png", "m.md2", frame});
    EXPECT_EQ(1, r.exitStatus);
    EXPECT_NE(std::string::npos, r.err.find("file has 2 frames (0-1)")) << r.err;
    EXPECT_EQ("", readFile(dir.file("p.png")));
  }
}

// A glTF or OBJ model is drawn as the MD2 file it converts to: the layout of
// an OBJ frame is that of the MD2 compiled from it, byte for byte (the
// layout carries no caption), and FRAME picks a glTF frame by number or name.
TEST_F(Pictures, GltfAndObjModelsAreDrawnAsTheirMd2) {
  if (!exchangeBuiltIn()) GTEST_SKIP() << "built without glTF and OBJ";
  ModelFixture fixture = workedExample();  // frame 0 "stand01"
  fixture.frames.push_back(fixture.frames[0]);
  fixture.frames[1].name = "run1";
  fixture.frames[1].vertices[0].x += 20;
  writeFile(dir.file("m.md2"), md2File(fixture));
  ASSERT_EQ(0, run({"-o", "m.obj", "m.md2", "1"}).exitStatus);
  ASSERT_EQ(0, run({"-o", "m.glb", "m.md2"}).exitStatus);
  ASSERT_EQ(0, run({"-o", "back.md2", "m.obj"}).exitStatus);

  const ProgramResult obj = run({"--uv", "obj.png", "--preview", "objp.png", "m.obj"});
  EXPECT_EQ(0, obj.exitStatus) << obj.err;
  ASSERT_EQ(0, run({"--uv", "md2.png", "back.md2"}).exitStatus);
  EXPECT_TRUE(pngSize(readFile(dir.file("obj.png"))).valid);
  EXPECT_EQ(readFile(dir.file("md2.png")), readFile(dir.file("obj.png")));
  EXPECT_TRUE(pngSize(readFile(dir.file("objp.png"))).valid);

  // Frame 1 of the glTF model by number and by its name draw the same
  // picture (the caption names the frame by both), and not frame 0's.
  for (const char* frame : {"1", "run1", "0"}) {
    SCOPED_TRACE(frame);
    const ProgramResult r = run({"--preview", std::string("glb") + frame + ".png", "m.glb", frame});
    EXPECT_EQ(0, r.exitStatus) << r.err;
  }
  EXPECT_TRUE(pngSize(readFile(dir.file("glb1.png"))).valid);
  EXPECT_EQ(readFile(dir.file("glb1.png")), readFile(dir.file("glbrun1.png")));
  EXPECT_NE(readFile(dir.file("glb1.png")), readFile(dir.file("glb0.png")));

  const ProgramResult beyond = run({"--preview", "p.png", "m.glb", "2"});
  EXPECT_EQ(1, beyond.exitStatus);
  EXPECT_NE(std::string::npos,
            beyond.err.find("md2script: m.glb: frame 2 out of range, file has 2 frames (0-1)" +
                            std::string(kSystemLineEnd)))
      << beyond.err;
  EXPECT_EQ("", readFile(dir.file("p.png")));
  writeFile(dir.file("flat.obj"), "v 0 0 0\n");
  const ProgramResult faceless = run({"--preview", "p.png", "flat.obj"});
  EXPECT_EQ(1, faceless.exitStatus);
  EXPECT_EQ("md2script: flat.obj: no faces" + std::string(kSystemLineEnd), faceless.err);
  EXPECT_EQ("", readFile(dir.file("p.png")));
}

// The pictures of a glTF or OBJ model take the options its conversion
// takes (--skin-size, --mesh, --fps), so that they draw the MD2 file the
// same command line would write; for another input those options are a
// usage error.
TEST_F(Pictures, ImportOptionsShapeTheModelDrawn) {
  if (!exchangeBuiltIn()) GTEST_SKIP() << "built without glTF and OBJ";
  writeFile(dir.file("m.md2"), md2File(workedExample()));
  ASSERT_EQ(0, run({"-o", "m.glb", "m.md2"}).exitStatus);
  ASSERT_EQ(0, run({"-o", "m.obj", "m.md2"}).exitStatus);
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string says;  // the start of its line on standard error, where it fails
    uint32_t width = 0, height = 0;  // of uv.png, where written
  };
  const Case cases[] = {
      {{"--uv", "uv.png", "--scale", "1", "--skin-size", "40", "24", "m.glb"}, 0, "", 40, 24},
      {{"--uv", "uv.png", "--scale", "1", "--skin-size", "40", "24", "m.obj"}, 0, "", 40, 24},
      {{"--uv", "uv.png", "--skin-size", "40", "0", "m.glb"}, 2, "md2script: --skin-size takes a width and a height"},
      {{"--preview", "p.png", "--mesh", "nothing", "m.glb"}, 1, "md2script: m.glb: no mesh named \"nothing\""},
      {{"--preview", "p.png", "--mesh", "m", "m.obj"}, 2, "md2script: --mesh picks a mesh of a glTF model"},
      {{"--preview", "p.png", "--fps", "0", "m.glb"}, 2, "md2script: --fps takes a number of frames a second"},
      {{"--preview", "p.png", "--fps", "20", "m.md2"}, 2, "md2script: --fps is for glTF and OBJ inputs"},
      {{"--uv", "uv.png", "--skin-size", "40", "24", "m.md2"}, 2, "md2script: --skin-size is for glTF and OBJ inputs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back() + " " + c.arguments[2]);
    std::remove(dir.file("uv.png").c_str());
    const ProgramResult r = run(c.arguments);
    EXPECT_EQ(c.status, r.exitStatus) << r.err;
    if (!c.says.empty()) {
      EXPECT_EQ(0u, r.err.rfind(c.says, 0)) << r.err;
    }
    if (c.width) {
      const PngSize size = pngSize(readFile(dir.file("uv.png")));
      EXPECT_TRUE(size.valid);
      EXPECT_EQ(c.width, size.width);
      EXPECT_EQ(c.height, size.height);
    }
  }
}

// A glTF file that holds its texture is drawn with it, as --skin with the
// same image draws it; a held image the pictures do not read (a JPEG) is
// one warning, and the pictures are drawn without it.
TEST_F(Pictures, AGltfModelIsDrawnWithTheTextureItHolds) {
  if (!exchangeBuiltIn() || !skinReadingBuiltIn()) GTEST_SKIP() << "built without glTF or an image reader";
  std::string red, blue;
  ASSERT_TRUE(encodePng(Image(64, 32, {250, 20, 20, 255}), red));
  ASSERT_TRUE(encodePng(Image(64, 32, {20, 20, 250, 255}), blue));
  writeFile(dir.file("red.png"), red);
  writeFile(dir.file("blue.png"), blue);
  writeFile(dir.file("m.md2"), md2File(workedExample()));
  ASSERT_EQ(0, run({"-o", "t.glb", "--skin", "red.png", "m.md2"}).exitStatus);

  const ProgramResult held = run({"--preview", "held.png", "--uv", "held-uv.png", "t.glb"});
  EXPECT_EQ(0, held.exitStatus) << held.err;
  EXPECT_EQ(std::string::npos, held.err.find("skin")) << held.err;
  ASSERT_EQ(0, run({"--preview", "red-p.png", "--uv", "red-uv.png", "--skin", "red.png", "t.glb"}).exitStatus);
  ASSERT_EQ(0, run({"--preview", "blue-p.png", "--skin", "blue.png", "t.glb"}).exitStatus);
  EXPECT_TRUE(pngSize(readFile(dir.file("held.png"))).valid);
  EXPECT_EQ(readFile(dir.file("held.png")), readFile(dir.file("red-p.png")));
  EXPECT_EQ(readFile(dir.file("held-uv.png")), readFile(dir.file("red-uv.png")));
  EXPECT_NE(readFile(dir.file("held.png")), readFile(dir.file("blue-p.png")));

  // The held PNG's first bytes made a JPEG's (a 2 x 2 image's header).
  std::string glb = readFile(dir.file("t.glb"));
  const size_t at = glb.find("\x89PNG");
  ASSERT_NE(at, std::string::npos);
  static const unsigned char kJpeg[] = {0xff, 0xd8, 0xff, 0xc0, 0x00, 0x11, 0x08, 0x00, 0x02, 0x00, 0x02, 0x03, 0x01,
                                        0x11, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01};
  glb.replace(at, sizeof kJpeg, reinterpret_cast<const char*>(kJpeg), sizeof kJpeg);
  writeFile(dir.file("jpeg.glb"), glb);
  const ProgramResult jpeg = run({"--preview", "jpeg.png", "jpeg.glb"});
  EXPECT_EQ(0, jpeg.exitStatus) << jpeg.err;
  EXPECT_EQ("md2script: warning: the texture jpeg.glb holds is not a PNG or BMP image (a JPEG is not drawn; "
            "--skin FILE to give one); drawing without a skin" + std::string(kSystemLineEnd),
            jpeg.err);
  EXPECT_TRUE(pngSize(readFile(dir.file("jpeg.png"))).valid);
}

TEST_F(Pictures, APictureNeverReplacesAnInputOrAModel) {
  if (!skinReadingBuiltIn()) GTEST_SKIP() << "built without stb_image";
  std::string png;
  ASSERT_TRUE(encodePng(Image(64, 32, {250, 20, 20, 255}), png));
  writeFile(dir.file("skin.png"), png);  // the skin found for tri.txt, by the stem of its name
  ASSERT_TRUE(makeHardLink(dir.file("skin.png"), dir.file("skin-link.png")));
  writeFile(dir.file("bad.png"), "not a picture");
  writeFile(dir.file("m.md2"), md2File(workedExample()));
  writeFile(dir.file("model.png"), md2File(workedExample()));  // a model by another name
  const std::string kept[] = {"tri.txt", "m.md2", "skin.png", "bad.png", "model.png"};
  std::map<std::string, std::string> before;
  for (const std::string& name : kept) before[name] = readFile(dir.file(name));
  struct Case {
    std::vector<std::string> arguments;
    std::string output, says;  // "cannot write OUTPUT: SAYS"
  };
  const Case cases[] = {
      // The skin read, found beside the input or named, under any name.
      {{"--uv", "./skin.png", "tri.txt"}, "./skin.png", "it is an input of this run (skin.png)"},
      {{"--preview", "skin-link.png", "tri.txt"}, "skin-link.png", "it is an input of this run (skin.png)"},
      {{"--preview", "skin.png", "--skin", "skin-link.png", "m.md2"}, "skin.png",
       "it is an input of this run (skin-link.png)"},
      {{"--uv", "bad.png", "--skin", "bad.png", "m.md2"}, "bad.png", "it is an input of this run (bad.png)"},
      // A model, whatever its name, is never drawn over.
      {{"--preview", "model.png", "tri.txt"}, "model.png", "it is an MD2 or MDX model"},
      {{"--force", "--uv", "model.png", "tri.txt"}, "model.png", "it is an MD2 or MDX model"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    const ProgramResult r = run(c.arguments);
    EXPECT_EQ(1, r.exitStatus);
    EXPECT_NE(std::string::npos, r.err.find("cannot write " + c.output + ": " + c.says)) << r.err;
    EXPECT_EQ(std::string::npos, r.err.find("--force")) << r.err;
    for (const std::string& name : kept) EXPECT_EQ(before[name], readFile(dir.file(name))) << name;
  }
  // A picture that has another name (a hard link) is replaced only with --force.
  writeFile(dir.file("old.png"), "old picture");
  ASSERT_TRUE(makeHardLink(dir.file("old.png"), dir.file("old-link.png")));
  ProgramResult r = run({"--preview", "old.png", "tri.txt"});
  EXPECT_EQ(1, r.exitStatus);
  EXPECT_NE(std::string::npos, r.err.find("cannot write old.png: it has 1 other name (a hard link)")) << r.err;
  EXPECT_EQ("old picture", readFile(dir.file("old.png")));
  r = run({"--force", "--preview", "old.png", "tri.txt"});
  EXPECT_EQ(0, r.exitStatus) << r.err;
  EXPECT_TRUE(pngSize(readFile(dir.file("old.png"))).valid);
  EXPECT_EQ("old picture", readFile(dir.file("old-link.png")));
}

TEST_F(Pictures, OnlyPngNamesAreWritten) {
  const std::string script = readFile(dir.file("tri.txt"));
  for (const char* name : {"p.jpg", "tri.txt", "picture", "p.png.bmp"}) {
    for (const char* option : {"--preview", "--uv"}) {
      SCOPED_TRACE(std::string(option) + " " + name);
      const ProgramResult r = run({option, name, "tri.txt"});
      EXPECT_EQ(2, r.exitStatus);
      EXPECT_EQ(systemLines("md2script: cannot write " + std::string(name) +
                    ": pictures are written as PNG, and only to a name that ends in .png\n"),
                r.err);
      EXPECT_EQ(std::string(name) == "tri.txt" ? script : "", readFile(dir.file(name)));
    }
  }
  const ProgramResult r = run({"--preview", "P.PNG", "tri.txt"});
  EXPECT_EQ(0, r.exitStatus) << r.err;
  EXPECT_TRUE(pngSize(readFile(dir.file("P.PNG"))).valid);
}

TEST_F(Pictures, OptionsThatDoNotFitAreUsageErrors) {
  const std::vector<std::vector<std::string>> cases = {
      {"--wire", "tri.txt"},
      {"--scale", "2", "tri.txt"},
      {"--uv", "uv.png", "--scale", "0", "tri.txt"},
      {"--uv", "uv.png", "--scale", "65", "tri.txt"},
      {"--uv", "uv.png", "--scale", "1.5", "tri.txt"},
      {"--uv", "uv.png", "--scale", "two", "tri.txt"},
      {"--preview", "p.png", "tri.txt", "tri.txt"},
      {"--preview", "p.png", "--uv", "p.png", "tri.txt"},
      {"--preview", "p.png", "--uv", "./p.png", "tri.txt"},  // one file under two names
      {"--preview", "uv.png", "--uv", dir.file("uv.png"), "tri.txt"},
      {"--preview", "p.png", "-o", "x.md2", "tri.txt"},
      {"--preview", "p.png", "--all-frames", "m.md2"},
      {"--preview"},
  };
  for (const std::vector<std::string>& arguments : cases) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    const ProgramResult r = run(arguments);
    EXPECT_EQ(2, r.exitStatus);
    EXPECT_NE(std::string::npos, r.err.find("usage: md2script")) << r.err;
    EXPECT_EQ("", readFile(dir.file("uv.png")));
  }
}

}  // namespace
