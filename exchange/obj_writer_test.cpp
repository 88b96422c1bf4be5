// The OBJ writer: the text of a small model, its material files beside it,
// and the skin file that is never replaced.
#include "exchange/obj_writer.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "tests/test_support.h"

namespace {

Model triangleModel() {
  Model model;
  model.skinWidth = 4;
  model.skinHeight = 4;
  // One fan of four corners over three vertices: the fourth corner is
  // vertex 0 again with another texture point.
  const float corners[4][3] = {{0, 0, 0}, {0.25f, 1, 1}, {1, 0.5f, 2}, {0.1f, 0.3f, 0}};
  model.glCmds.push_back(uint32_t(-4));
  for (const auto& c : corners) {
    model.glCmds.push_back(floatBits(c[0]));
    model.glCmds.push_back(floatBits(c[1]));
    model.glCmds.push_back(uint32_t(c[2]));
  }
  model.glCmds.push_back(0);
  for (float lift : {0.0f, 2.5f}) {
    Frame frame;
    frame.name = lift == 0 ? "idle1" : "idle2";
    // Normal index 5 is (0, 0, 1), straight up.
    frame.vertices = {{1.5f, -2, 0.1f, 5}, {3, 0, lift, 5}, {0, 1e-7f, -12, 5}};
    model.frames.push_back(frame);
  }
  return model;
}

TEST(ObjWriter, FrameAsTextOnObjAxesWithTexturePointsFromTheBottom) {
  std::string text;
  ASSERT_TRUE(makeObj(triangleModel(), 1, "thing", "thing.mtl", text).ok());
  // Positions (x, z, -y) in the fewest digits that read back the same (a
  // zero without its sign),
  // texture points (s, 1 - t) in the order the triangles use them, one
  // normal per vertex, and the fan's triangles 0 1 2 and 0 2 0' turned
  // counter-clockwise; the second names vertex 0 twice and is left out.
  EXPECT_EQ("# frame idle2, written by md2script\n"
            "mtllib thing.mtl\n"
            "o thing\n"
            "v 1.5 0.1 2\n"
            "v 3 2.5 0\n"
            "v 0 -12 -1e-07\n"
            "vt 0 1\n"
            "vt 1 0.5\n"
            "vt 0.25 0\n"
            "vn 0 1 0\n"
            "vn 0 1 0\n"
            "vn 0 1 0\n"
            "usemtl skin\n"
            "s off\n"
            "f 1/1/1 3/2/3 2/3/2\n",
            text);
  ASSERT_TRUE(makeObj(triangleModel(), 0, "thing", "", text).ok());
  EXPECT_EQ(std::string::npos, text.find("mtllib"));
  EXPECT_EQ(std::string::npos, text.find("usemtl"));
  EXPECT_NE(std::string::npos, text.find("v 3 0 0\n"));
  EXPECT_EQ(kFrameOutOfRange, makeObj(triangleModel(), 2, "thing", "", text).status);
}

TEST(ObjWriter, WritesTheMaterialAndSkinBesideAndKeepsASkinThatIsThatFile) {
  ScopedTempDir dir;
  ObjExport options;
  options.name = "thing";
  options.skinPng = "png bytes";
  ASSERT_TRUE(writeObjFile(dir.file("out.obj"), triangleModel(), 0, options).ok());
  EXPECT_EQ(makeMtl("out.png"), readFile(dir.file("out.mtl")));
  EXPECT_NE(std::string::npos, makeMtl("out.png").find("\nmap_Kd out.png\n"));
  EXPECT_EQ("png bytes", readFile(dir.file("out.png")));
  EXPECT_NE(std::string::npos, readFile(dir.file("out.obj")).find("\nmtllib out.mtl\n"));

  // The skin read is out.png itself: it stays as it was.
  writeFile(dir.file("out.png"), "the original skin");
  options.skinFile = dir.file("out.png");
  ASSERT_TRUE(writeObjFile(dir.file("out.obj"), triangleModel(), 0, options).ok());
  EXPECT_EQ("the original skin", readFile(dir.file("out.png")));
  EXPECT_EQ(makeMtl("out.png"), readFile(dir.file("out.mtl")));

  // Without a skin, a plain material and no picture.
  options.skinPng.clear();
  ASSERT_TRUE(writeObjFile(dir.file("plain.obj"), triangleModel(), 0, options).ok());
  EXPECT_EQ(makeMtl(""), readFile(dir.file("plain.mtl")));
  EXPECT_EQ(std::string::npos, makeMtl("").find("map_Kd"));
  EXPECT_FALSE(fileExists(dir.file("plain.png")));
}

TEST(ObjWriter, AModelItCannotHoldWritesNothing) {
  ScopedTempDir dir;
  Model model = triangleModel();
  model.glCmds[3] = 7;  // a vertex past the frames
  ObjExport options;
  options.skinPng = "png";
  const Result written = writeObjFile(dir.file("out.obj"), model, 0, options);
  EXPECT_EQ(kCorruptFile, written.status);
  EXPECT_EQ("a triangle names a vertex past the 3 vertices of the frames", written.reason);
  for (const char* name : {"out.obj", "out.mtl", "out.png"}) EXPECT_FALSE(fileExists(dir.file(name))) << name;
}

}  // namespace
