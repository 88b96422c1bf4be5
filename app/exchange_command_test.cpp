// The export commands end to end: what each writes and says, the runs the
// command table refuses, and the files an export never replaces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/lines.h"
#include "preview/image.h"
#include "preview/picture_files.h"
#include "tests/model_files.h"
#include "tests/test_support.h"

namespace {

// None of the tests that read these models checks that the folder exists or skips without it, so
// they need the models installed at this path.
const std::string kRealModels = "/usr/share/assimp/models/MD2";

// A one-fan square script whose skin is "skin.png" beside it.
const char* const kSquare =
    "MetaSkinSize 4 4\n"
    "MetaSkinFile skin.png\n"
    "MetaFrameName idle1\n"
    "mdlSub square\n"
    "{\n"
    "glMethod fan\n"
    "0 0 0  0 4\n"
    "0 0 1  0 0\n"
    "0 1 1  4 0\n"
    "0 1 0  4 4\n"
    "}\n";

// Each test gets a temporary directory of its own and the program runs inside it. A bare name in
// the arguments and dir.file() of the same name are therefore one file, and messages show the
// short name.
class Export : public ::testing::Test {
 protected:
  // The arguments are taken by value because --no-wait is put in front of them; the caller's list,
  // which a test may print later, stays as it was.
  ProgramResult run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "--no-wait");
    return runProgram(arguments, dir.path());
  }
  // The 4 by 4 picture matches the MetaSkinSize of kSquare. An ASSERT here leaves only this
  // helper, not the calling test, which would then go on without skin.png.
  void writeSkin() {
    std::string png;
    ASSERT_TRUE(encodePng(Image(4, 4, Rgba{200, 10, 10, 255}), png).ok());
    writeFile(dir.file("skin.png"), png);
  }
  ScopedTempDir dir;
};

TEST_F(Export, GlbOfAModelSaysWhatItWroteAndWarnsOnceWithoutASkin) {
  const ProgramResult r = run({kRealModels + "/faerie.md2", "-o", "faerie.glb"});
  ASSERT_EQ(0, r.exitStatus) << r.err;
  EXPECT_EQ("", r.out);
  // The whole of standard error is compared, so a second warning, or the same one printed twice,
  // fails the test.
  EXPECT_EQ(systemLines("md2script: warning: the model names no skin (give one with --skin FILE); the material is plain\n"
            "md2script: faerie.glb: 198 frames, 16 animations written\n"),
            r.err);
  // A binary glTF file starts with these four bytes.
  EXPECT_EQ("glTF", readFile(dir.file("faerie.glb")).substr(0, 4));
}

TEST_F(Export, ScriptsAreFramesAndTheirSkinIsEmbedded) {
  if (!pngWritingBuiltIn()) GTEST_SKIP() << "built without libpng: no skin to embed";
  writeSkin();
  writeFile(dir.file("a.txt"), kSquare);
  std::string raised = kSquare;
  // Both texts are 10 characters long, with two blanks before the texture position. Only the third
  // corner changes, its last coordinate going from 1 to 2, so the second frame has the same
  // topology in another pose.
  raised.replace(raised.find("0 1 1  4 0"), 10, "0 1 2  4 0");
  // The two frame names differ only in their number, which puts both frames in the one animation
  // "idle" checked below.
  raised.replace(raised.find("idle1"), 5, "idle2");
  writeFile(dir.file("b.txt"), raised);
  const ProgramResult r = run({"a.txt", "b.txt", "-o", "sq.gltf", "--fps", "24"});
  ASSERT_EQ(0, r.exitStatus) << r.err;
  EXPECT_EQ(systemLines("md2script: sq.gltf: 2 frames, 1 animation written\n"), r.err);
  const std::string json = readFile(dir.file("sq.gltf"));
  // The match includes line breaks and indentation, so it pins the layout of the JSON as well as
  // the names and their order.
  EXPECT_NE(std::string::npos, json.find("\"targetNames\": [\n     \"idle1\",\n     \"idle2\"\n    ]")) << json;
  EXPECT_NE(std::string::npos, json.find("\"name\": \"idle\"")) << json;
  EXPECT_NE(std::string::npos, json.find("\"mimeType\": \"image/png\"")) << json;
  // The second key at 1/24 s.
  EXPECT_NE(std::string::npos, json.find("0.0416666679084301")) << json;
  // A .gltf output keeps its buffer in a separate .bin file named after it, where a .glb holds
  // everything in one file.
  EXPECT_FALSE(readFile(dir.file("sq.bin")).empty());
}

// Scripts whose corners part in a later pose: the export says so as the
// animated compile does.
TEST_F(Export, ScriptsSayWhereAVertexSplits) {
  const std::string fans = "MetaSkinSize 4 4\nmdlSub a\n{\nglMethod fan\n0 0 0 0 0\n1 0 0 4 0\n0 1 0 0 4\n"
                           "glMethod fan\nZ 4 4\n0 1 0 0 4\n1 0 0 4 0\n}\n";
  const auto withCorner = [&](const std::string& corner) {
    std::string text = fans;
    text.replace(text.find('Z'), 1, corner);
    return text;
  };
  writeFile(dir.file("a.txt"), withCorner("0 0 0"));
  writeFile(dir.file("b.txt"), withCorner("0 0 1"));
  const ProgramResult r = run({"a.txt", "b.txt", "-o", "split.glb"});
  ASSERT_EQ(0, r.exitStatus) << r.err;
  EXPECT_EQ(systemLines("md2script: b.txt line 9: the corner no longer meets the corner of line 5 as in a.txt, so vertex 0 "
            "splits in two\n"
            "md2script: 1 vertex split: the model has 4 vertices where a.txt alone has 3\n"
            "md2script: warning: the model names no skin (give one with --skin FILE); the material is plain\n"
            "md2script: split.glb: 2 frames, 1 animation written\n"),
            r.err);
}

TEST_F(Export, ObjOfAFrameWithItsMaterialAndSkinBeside) {
  const ProgramResult r =
      run({kRealModels + "/sydney.md2", "run003", "--skin", kRealModels + "/sydney.bmp", "-o", "s.obj"});
  ASSERT_EQ(0, r.exitStatus) << r.err;
  EXPECT_EQ("", r.err);
  const std::string obj = readFile(dir.file("s.obj"));
  // Position 0 means the file begins with this text. The material file is named after the output,
  // s.obj, but the object after the model, sydney.
  EXPECT_EQ(0u, obj.find("# frame run003, written by md2script\nmtllib s.mtl\no sydney\n")) << obj.substr(0, 200);
  const bool pictures = pngWritingBuiltIn();
  // The comparison works in both directions: a build that cannot write PNG must neither name a
  // picture in the material nor leave one behind.
  EXPECT_EQ(pictures, readFile(dir.file("s.mtl")).find("map_Kd s.png\n") != std::string::npos);
  EXPECT_EQ(pictures, fileExists(dir.file("s.png")));
  if (pictures) {
    // The hexadecimal escape ends before the P, which is not a hexadecimal digit, so the literal
    // is the four bytes that open a PNG file.
    EXPECT_EQ("\x89PNG", readFile(dir.file("s.png")).substr(0, 4));
  }
}

TEST_F(Export, EveryFrameAsObjFilesSharingOneMaterial) {
  // The folder is made; the files are named like the frames' scripts.
  ProgramResult r = run({kRealModels + "/faerie.md2", "--all-frames", "--obj", "-o", "out/frames"});
  ASSERT_EQ(0, r.exitStatus) << r.err;
  EXPECT_EQ(systemLines("md2script: warning: the model names no skin (give one with --skin FILE); the material is plain\n"
            "md2script: 198 OBJ files written to out/frames\n"),
            r.err);
  EXPECT_TRUE(fileExists(dir.file("out/frames/000_stand01.obj")));
  // Numbering starts at 0 and is padded to three digits, so the last of the 198 frames is 197.
  EXPECT_TRUE(fileExists(dir.file("out/frames/197_death308.obj")));
  EXPECT_TRUE(fileExists(dir.file("out/frames/faerie.mtl")));
  EXPECT_NE(std::string::npos, readFile(dir.file("out/frames/000_stand01.obj")).find("\nmtllib faerie.mtl\n"));
  // With --obj the frames come out as OBJ files instead of scripts, not in addition to them.
  EXPECT_FALSE(fileExists(dir.file("out/frames/000_stand01.txt")));

  // A folder that holds them already is written again only with --force.
  writeFile(dir.file("out/frames/000_stand01.obj"), "edited");
  r = run({kRealModels + "/faerie.md2", "--all-frames", "--obj", "-o", "out/frames"});
  EXPECT_EQ(1, r.exitStatus);
  EXPECT_NE(std::string::npos, r.err.find("--force")) << r.err;
  // The edited text shows whether the refused run touched the file; the forced run below must then
  // replace that same text.
  EXPECT_EQ("edited", readFile(dir.file("out/frames/000_stand01.obj")));
  ASSERT_EQ(0, run({kRealModels + "/faerie.md2", "--all-frames", "--obj", "--force", "-o", "out/frames"}).exitStatus);
  EXPECT_NE("edited", readFile(dir.file("out/frames/000_stand01.obj")));
}

TEST_F(Export, RunsTheCommandsRefuse) {
  writeFile(dir.file("a.txt"), kSquare);
  const std::string faerie = kRealModels + "/faerie.md2";
  // Each row needs at least three arguments, since the trace below reads the second and third. A
  // rate of 0 and one that is no number share a row's wording, so both must give the same message.
  const struct {
    std::vector<std::string> arguments;
    const char* error;
  } cases[] = {
      {{faerie, "3", "-o", "f.glb"},
       "writing glTF takes no FRAME; usage: md2script [options] MODEL.md2|MODEL.mdx -o OUT.glb|OUT.gltf"},
      {{faerie, "-o", "f.glb", "--fps", "0"},
       "--fps takes a number of frames a second above 0, at most 1000; usage: md2script [options] "
       "MODEL.md2|MODEL.mdx -o OUT.glb|OUT.gltf"},
      {{faerie, "-o", "f.glb", "--fps", "ten"},
       "--fps takes a number of frames a second above 0, at most 1000; usage: md2script [options] "
       "MODEL.md2|MODEL.mdx -o OUT.glb|OUT.gltf"},
      {{faerie, "-o", "f.obj", "--fps", "5"},
       "--fps does nothing when writing OBJ; usage: md2script [options] MODEL.md2|MODEL.mdx [FRAME] -o OUT.obj"},
      {{faerie, "-o", "f.glb", "--report"},
       "--report does nothing when writing glTF; usage: md2script [options] MODEL.md2|MODEL.mdx -o OUT.glb|OUT.gltf"},
      {{faerie, "--obj", "-o", "f.obj"},
       "--obj needs --all-frames; usage: md2script [options] MODEL.md2|MODEL.mdx [FRAME] -o OUT.obj"},
      {{"a.txt", "a.txt", "-o", "f.obj"},
       "an OBJ file holds one frame: one script; usage: md2script [options] SCRIPT.txt -o OUT.obj"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[1] + " " + c.arguments[2]);
    const ProgramResult r = run(c.arguments);
    EXPECT_EQ(2, r.exitStatus);
    // The usage line must be all there is on standard error, with no warning before it.
    EXPECT_EQ("md2script: " + std::string(c.error) + std::string(kSystemLineEnd), r.err);
  }
  // Checked once after all the rows, this covers both output names they use and the material file
  // that would go with f.obj.
  for (const char* name : {"f.glb", "f.obj", "f.mtl"}) EXPECT_FALSE(fileExists(dir.file(name))) << name;
}

TEST_F(Export, NoOutputReplacesAnInputOrAModel) {
  writeSkin();
  // The bytes are kept from before the run, so the comparison shows that the skin was not encoded
  // again over itself.
  const std::string skin = readFile(dir.file("skin.png"));
  writeFile(dir.file("a.txt"), kSquare);
  // The skin read is skin.png, the very file an OBJ "skin.obj" puts its
  // picture in: it is kept, and the material names it.
  ProgramResult r = run({"a.txt", "-o", "skin.obj"});
  ASSERT_EQ(0, r.exitStatus) << r.err;
  EXPECT_EQ(skin, readFile(dir.file("skin.png")));
  if (pngWritingBuiltIn()) {
    EXPECT_NE(std::string::npos, readFile(dir.file("skin.mtl")).find("map_Kd skin.png\n"));
  }

  // The buffer of a .gltf file that is the skin read.
  writeFile(dir.file("m.bin"), "not an image");
  writeFile(dir.file("m.txt"), kSquare);
  // Writing m.gltf would put its buffer in m.bin, the file given as the skin. The clash is in the
  // second file of the output, yet m.gltf must not appear either, so it has to be found before
  // anything is written.
  r = run({"m.txt", "-o", "m.gltf", "--skin", "m.bin"});
  EXPECT_EQ(1, r.exitStatus);
  EXPECT_EQ(systemLines("md2script: cannot write m.bin: it is the input m.bin itself; name another output with -o\n"), r.err);
  EXPECT_FALSE(fileExists(dir.file("m.gltf")));
  EXPECT_EQ("not an image", readFile(dir.file("m.bin")));

  // An MD2 model by another name, replaced only with --force.
  const std::string model = readFile(kRealModels + "/faerie.md2");
  // The name says glTF but the bytes are MD2, so the refusal has to come from the content of the
  // file and not from its extension.
  writeFile(dir.file("old.glb"), model);
  r = run({"a.txt", "-o", "old.glb"});
  EXPECT_EQ(1, r.exitStatus);
  EXPECT_EQ(systemLines("md2script: cannot write old.glb: it is an MD2 or MDX model (or cannot be read to tell); replace it "
            "with --force\n"),
            r.err);
  EXPECT_EQ(model, readFile(dir.file("old.glb")));
  EXPECT_EQ(0, run({"a.txt", "-o", "old.glb", "--force"}).exitStatus);
  EXPECT_EQ("glTF", readFile(dir.file("old.glb")).substr(0, 4));
}

TEST_F(Export, AModelThatCannotBeExportedWritesNothing) {
  // A fan whose every triangle names one vertex twice: no triangle to draw.
  ModelFixture fixture = workedExample();
  for (FixtureCorner& corner : fixture.commands[0].entries) corner.vertex = 0;
  writeFile(dir.file("flat.md2"), md2File(fixture));
  for (const char* out : {"flat.glb", "flat.obj"}) {
    SCOPED_TRACE(out);
    const ProgramResult r = run({"flat.md2", "-o", out});
    EXPECT_EQ(1, r.exitStatus);
    // The skin is looked for before the triangles are found missing, so the warning comes ahead of
    // the error even though no material is written.
    EXPECT_EQ(systemLines("md2script: warning: no skin found beside flat.md2 (looked for skin.pcx); the material is plain\n"
              "md2script: flat.md2: the model has no triangle\n"),
              r.err);
    EXPECT_FALSE(fileExists(dir.file(out)));
    // For the OBJ output the material is a second file, which must not be left behind without its
    // mesh.
    EXPECT_FALSE(fileExists(dir.file("flat.mtl")));
  }
}

}  // namespace
