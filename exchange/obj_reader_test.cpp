// OBJ files in: the axes, texture coordinates turned to v down, vertices
// of a position and a normal, polygons cut, sequences that must share
// their faces, and damaged files.
#include "exchange/obj_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "tests/test_support.h"

namespace {

void write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A quad in glTF-style axes (Y up), counter-clockwise seen from +Z, with
// one normal and texture coordinates; `lift` moves it up.
std::string quad(float lift = 0, const char* extra = "") {
  const std::string y0 = std::to_string(lift), y1 = std::to_string(lift + 1);
  return std::string(extra) + "v 0 " + y0 + " 0\nv 1 " + y0 + " 0\nv 1 " + y1 + " 0\nv 0 " + y1 +
         " 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\nf 1/1/1 2/2/1 3/3/1 4/4/1\n";
}

struct Read {
  Result result;
  SourceMesh mesh;
  SkinChoice skin;
  std::vector<std::string> warnings;
};

Read readFiles(const std::vector<std::string>& names, ObjImportOptions options = {}) {
  Read r;
  r.result = readObjFiles(names, options, r.mesh, r.skin, r.warnings);
  return r;
}

TEST(ObjReader, OneFileIsOnePoseOnTheModelAxes) {
  ScopedTempDir dir;
  write(dir.file("walk_000001.obj"), quad());
  const Read r = readFiles({dir.file("walk_000001.obj")});
  ASSERT_TRUE(r.result.ok()) << r.result.message();
  ASSERT_EQ(r.mesh.poses.size(), 1u);
  EXPECT_EQ(r.mesh.poses[0].name, "walk_000001");
  EXPECT_EQ(r.mesh.vertexCount, 4u);
  EXPECT_EQ(r.mesh.corners.size(), 6u);  // the quad cut in two
  // OBJ (1, 1, 0) is MD2 (1, 0, 1); its normal +Z is MD2 -Y.
  const SourceMesh::Floats& p = r.mesh.poses[0].positions;
  bool found = false;
  for (size_t v = 0; v < 4; ++v) found = found || (p[3 * v] == 1 && p[3 * v + 1] == 0 && p[3 * v + 2] == 1);
  EXPECT_TRUE(found);
  EXPECT_EQ(std::vector<float>(r.mesh.poses[0].normals.begin(), r.mesh.poses[0].normals.begin() + 3),
            (std::vector<float>{0, -1, 0}));
  // v up in OBJ, down from the top of the image in the mesh.
  EXPECT_EQ(std::vector<float>(r.mesh.texCoords.begin(), r.mesh.texCoords.begin() + 4),
            (std::vector<float>{0, 1, 1, 1}));
  EXPECT_EQ(r.skin.width, 256);
  ASSERT_EQ(r.warnings.size(), 1u);
}

// A vertex's skin weights ("vw" lines, with joint numbers past the range
// of int too) change nothing of the mesh read.
TEST(ObjReader, SkinWeightLinesChangeNothing) {
  ScopedTempDir dir;
  write(dir.file("plain.obj"), quad());
  write(dir.file("weighted.obj"), quad(0, "vw 0 1e38 0.5\r\n\tvw 3 2.2e11 1 4 -0.5\r") + "vw 1 0 1\n");
  const Read plain = readFiles({dir.file("plain.obj")}), weighted = readFiles({dir.file("weighted.obj")});
  ASSERT_TRUE(weighted.result.ok()) << weighted.result.message();
  EXPECT_EQ(weighted.mesh.corners, plain.mesh.corners);
  EXPECT_EQ(weighted.mesh.texCoords, plain.mesh.texCoords);
  ASSERT_EQ(weighted.mesh.poses.size(), 1u);
  EXPECT_TRUE(std::equal(weighted.mesh.poses[0].positions.begin(), weighted.mesh.poses[0].positions.end(),
                         plain.mesh.poses[0].positions.begin(), plain.mesh.poses[0].positions.end()));
}

TEST(ObjReader, ASequenceIsOnePosePerFileInTheOrderGiven) {
  ScopedTempDir dir;
  for (int i = 0; i < 3; ++i) write(dir.file("f" + std::to_string(i) + ".obj"), quad(static_cast<float>(i)));
  const Read r = readFiles({dir.file("f2.obj"), dir.file("f0.obj"), dir.file("f1.obj")});
  ASSERT_TRUE(r.result.ok()) << r.result.message();
  ASSERT_EQ(r.mesh.poses.size(), 3u);
  EXPECT_EQ(r.mesh.poses[0].name, "f2");
  EXPECT_FLOAT_EQ(r.mesh.poses[0].positions[2], 2);  // OBJ y is MD2 z
  EXPECT_FLOAT_EQ(r.mesh.poses[1].positions[2], 0);
}

TEST(ObjReader, ASequenceThatDoesNotShareItsFacesIsRefusedNamingTheFile) {
  ScopedTempDir dir;
  write(dir.file("a.obj"), quad());
  struct Case {
    const char* what;
    std::string text;
    std::string reason;  // after "<file>: "
  } cases[] = {
      {"fewer faces", "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n", "1 triangle where " + dir.file("a.obj") + " has 2"},
      {"another position",
       "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\nf 2/1/1 1/2/1 3/3/1 4/4/1\n",
       "corner 1 of triangle 1 is position 2 where " + dir.file("a.obj") + " has 1"},
      {"other pixels",
       "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 0.5\nvt 0 1\nvn 0 0 1\nf 1/1/1 2/2/1 3/3/1 4/4/1\n",
       "has other texture coordinates than in " + dir.file("a.obj")},
  };
  for (const Case& c : cases) {
    write(dir.file("b.obj"), c.text);
    const Read r = readFiles({dir.file("a.obj"), dir.file("b.obj")});
    EXPECT_FALSE(r.result.ok()) << c.what;
    EXPECT_EQ(r.result.reason.rfind(dir.file("b.obj") + ": ", 0), 0u) << c.what;
    EXPECT_NE(r.result.reason.find(c.reason), std::string::npos) << c.what << ": " << r.result.reason;
  }
}

TEST(ObjReader, DamagedFilesAreRefusedWithOneLine) {
  ScopedTempDir dir;
  struct Case {
    const char* what;
    std::string text;
    const char* reason;
  } cases[] = {
      {"no faces", "v 0 0 0\nv 1 0 0\n", "no faces"},
      {"index past the positions", "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 9\n", "a face names position 9 of 3"},
      {"normal past the normals", "v 0 0 0\nv 1 0 0\nv 1 1 0\nvn 0 0 1\nf 1//1 2//1 3//4\n",
       "a face names normal 4 of 1"},
      {"not finite", "v 0 0 0\nv 1 0 0\nv 1e39 1 0\nf 1 2 3\n", "a number that is not finite"},
      // Skin weights are left out; the library still counts their lines
      // (ended by CR LF, CR and LF here).
      {"zero index after skin weights", "v 0 0 0\r\nvw 0 1e38 0.5\rv 1 0 0\n  vw\t1 2.2e11 1\nv 0 1 0\nvw 2 0 1\nf 1 0 3\n",
       "zero value for face index. line 7."},
      {"missing image", "mtllib m.mtl\nusemtl skin\n" + quad(),
       "gone.png: no such file, or not a regular file (--skin-size W H to go without it)"},
  };
  write(dir.file("m.mtl"), "newmtl skin\nmap_Kd gone.png\n");
  for (const Case& c : cases) {
    write(dir.file("x.obj"), c.text);
    const Read r = readFiles({dir.file("x.obj")});
    EXPECT_FALSE(r.result.ok()) << c.what;
    EXPECT_NE(r.result.reason.find(c.reason), std::string::npos) << c.what << ": " << r.result.reason;
    EXPECT_EQ(r.result.reason.find('\n'), std::string::npos) << c.what;
  }
  const Read missing = readFiles({dir.file("none.obj")});
  EXPECT_EQ(missing.result.reason.rfind(dir.file("none.obj") + ": ", 0), 0u);
}

TEST(ObjReader, TheSkinIsTheDiffuseMapWithItsImagesSize) {
  static const unsigned char kPng5x3[] = {
      0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
      0x00, 0x05, 0x00, 0x00, 0x00, 0x03, 0x08, 0x02, 0x00, 0x00, 0x00, 0xd4, 0x54, 0x52, 0xaf, 0x00, 0x00, 0x00,
      0x0c, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x60, 0x20, 0x0d, 0x00, 0x00, 0x00, 0x30, 0x00, 0x01, 0x16,
      0x89, 0x9a, 0xd1, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
  ScopedTempDir dir;
  write(dir.file("skin.png"), std::string(reinterpret_cast<const char*>(kPng5x3), sizeof kPng5x3));
  // A map written on Windows, with a backslash.
  write(dir.file("m.mtl"), "newmtl body\nmap_Kd .\\skin.png\n");
  write(dir.file("x.obj"), quad(0, "mtllib m.mtl\nusemtl body\n"));
  Read r = readFiles({dir.file("x.obj")});
  ASSERT_TRUE(r.result.ok()) << r.result.message();
  EXPECT_EQ(r.skin.width, 5);
  EXPECT_EQ(r.skin.height, 3);
  EXPECT_EQ(r.skin.name, "skin.png");
  EXPECT_TRUE(r.warnings.empty());
}

}  // namespace
