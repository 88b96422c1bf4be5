// From an imported mesh to the Model: winding, normals, skin pixels,
// frames, names, and the limits of an MD2 file said in figures.
#include "exchange/source_mesh.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "compiler/frame_assembly.h"
#include "compiler/nearest_normal.h"
#include "exchange/strips.h"
#include "model/gl_commands.h"

namespace {

// One triangle counter-clockwise seen from +Z (on the MD2 axes), its
// texture coordinates and `poses` poses, pose p moved p units up.
SourceMesh triangle(size_t poses = 1) {
  SourceMesh mesh;
  mesh.vertexCount = 3;
  mesh.corners = {0, 1, 2};
  mesh.texCoords = {0, 0, 0.5f, 0.25f, 1, 1};
  for (size_t p = 0; p < poses; ++p) {
    const float z = static_cast<float>(p);
    mesh.poses.push_back({"pose", {0, 0, z, 4, 0, z, 0, 4, z}, {}});
  }
  return mesh;
}

// buildModel of a mesh made for the call.
Result build(SourceMesh mesh, const SkinChoice& skin, bool sharedBox, Model& model) {
  return buildModel(mesh, skin, sharedBox, model);
}

int tableIndex(float x, float y, float z) {
  const float n[3] = {x, y, z};
  return nearestNormalIndex(n);
}

TEST(ImportedModel, FrontFacesKeepTheirSideAndPixelsTheirPlace) {
  Model model;
  ASSERT_TRUE(build(triangle(), {64, 32, "skin.pcx", {}, {}}, false, model).ok());
  ASSERT_EQ(model.frames.size(), 1u);
  EXPECT_EQ(model.skinWidth, 64);
  EXPECT_EQ(skinNameText(model, 0), "skin.pcx");
  // The compiler's normals of a front face point out of its front: +Z.
  for (const ModelVertex& v : model.frames[0].vertices) EXPECT_EQ(v.normalIndex, tableIndex(0, 0, 1));
  ASSERT_EQ(model.texCoords.size(), 3u);
  const auto has = [&](float s, float t) {
    return std::any_of(model.texCoords.begin(), model.texCoords.end(),
                       [&](const TexCoord& c) { return c.s == s && c.t == t; });
  };
  EXPECT_TRUE(has(0, 0) && has(32, 8) && has(64, 32));
  // The one GL command draws the triangle clockwise from the front.
  GlCommandWalker walk(model.glCmds);
  GlCommand c;
  ASSERT_TRUE(walk.next(c));
  std::vector<std::array<float, 2>> drawn;
  c.forEachTriangle([&](size_t a, size_t b, size_t d) {
    for (size_t k : {a, b, d}) {
      const ModelVertex& v = model.frames[0].vertices[static_cast<size_t>(c.vertex(k))];
      drawn.push_back({v.x, v.y});
    }
  });
  const std::vector<std::array<float, 2>> clockwise = {{0, 0}, {0, 4}, {4, 0}};
  EXPECT_EQ(drawn, clockwise);
  EXPECT_FALSE(walk.next(c));
}

TEST(ImportedModel, SourceNormalsWinOverComputedOnes) {
  SourceMesh mesh = triangle();
  mesh.poses[0].normals = {1, 0, 0, 1, 0, 0, 0, 1, 0};
  Model model;
  ASSERT_TRUE(buildModel(mesh, {64, 64, "", {}, {}}, false, model).ok());
  EXPECT_EQ(model.numSkins, 0);
  for (const ModelVertex& v : model.frames[0].vertices) {
    EXPECT_EQ(v.normalIndex, v.y == 4 ? tableIndex(0, 1, 0) : tableIndex(1, 0, 0)) << v.x << " " << v.y;
  }
  // A vertex whose source normal has no direction takes the compiler's.
  mesh = triangle();
  mesh.poses[0].normals = {1, 0, 0, 0, 0, 0, 1, 0, 0};
  ASSERT_TRUE(buildModel(mesh, {64, 64, "", {}, {}}, false, model).ok());
  for (const ModelVertex& v : model.frames[0].vertices) {
    EXPECT_EQ(v.normalIndex, v.x == 4 ? tableIndex(0, 0, 1) : tableIndex(1, 0, 0)) << v.x << " " << v.y;
  }
}

TEST(ImportedModel, PosesBecomeFramesOnTheirOwnOrOneSharedBox) {
  Model own, shared;
  ASSERT_TRUE(build(triangle(3), {8, 8, "", {}, {}}, false, own).ok());
  ASSERT_TRUE(build(triangle(3), {8, 8, "", {}, {}}, true, shared).ok());
  ASSERT_EQ(own.frames.size(), 3u);
  EXPECT_FLOAT_EQ(own.frames[2].boundsMin[2], 2);
  EXPECT_FLOAT_EQ(own.frames[2].extent[2], 0);
  EXPECT_FLOAT_EQ(shared.frames[0].boundsMin[2], 0);
  EXPECT_FLOAT_EQ(shared.frames[0].extent[2], 2);
  EXPECT_FLOAT_EQ(shared.frames[2].extent[2], 2);
  EXPECT_EQ(own.vertexCount(), 3u);
}

// The model pose assembly makes of `mesh`'s poses over the fans and
// strips of `built` (a model built from `mesh`), each corner standing for
// the source vertex its skin pixels name (every source vertex of the meshes
// below has pixels of its own).
Model assembledAlike(const SourceMesh& mesh, const Model& built, bool sharedBox) {
  const auto sourceOf = [&](float s, float t) {
    for (uint32_t v = 0; v < mesh.vertexCount; ++v) {
      for (size_t i = 0; i < mesh.corners.size(); ++i) {
        if (mesh.corners[i] == v && mesh.texCoords[2 * i] * built.skinWidth == s &&
            mesh.texCoords[2 * i + 1] * built.skinHeight == t) {
          return v;
        }
      }
    }
    ADD_FAILURE() << "no source vertex at pixels " << s << " " << t;
    return 0u;
  };
  PoseAssembler assembler;
  for (const SourceMesh::Pose& source : mesh.poses) {
    ScriptPose pose;
    pose.meta.skinWidth = built.skinWidth;
    pose.meta.skinHeight = built.skinHeight;
    firstFrame(pose.meta).name = source.name;
    GlCommandWalker walk(built.glCmds);
    for (GlCommand c; walk.next(c);) {
      pose.commands.push_back(static_cast<uint32_t>(c.count));
      for (size_t k = 0; k < c.corners; ++k) {
        const float s = c.s(k) * built.skinWidth, t = c.t(k) * built.skinHeight;
        const float* at = source.positions.data() + 3 * size_t{sourceOf(s, t)};
        pose.commands.insert(pose.commands.end(), {floatBits(at[0]), floatBits(at[1]), floatBits(at[2]),
                                                   floatBits(1.0f), floatBits(s), floatBits(t)});
      }
    }
    assembler.add(pose);
  }
  Model model;
  EXPECT_TRUE(assembler.finish(sharedBox, model).ok());
  return model;
}

TEST(ImportedModel, VerticesAndFramesAreThoseOfPoseAssembly) {
  // A square of two triangles, (0 1 2) and (3 4 5): 3 stands where 0 does
  // and 4 where 2 does, each with pixels of its own, as a model split at
  // its texture seams is; `move` changes pose p's positions.
  struct Case {
    const char* what;
    void (*move)(size_t pose, std::vector<float>& positions);
  } cases[] = {
      {"seams shared in every pose", [](size_t, std::vector<float>&) {}},
      {"a seam that opens in the last pose", [](size_t p, std::vector<float>& at) { if (p == 2) at[3 * 3] = -1; }},
      {"three at one place that part one pose at a time",
       [](size_t p, std::vector<float>& at) {
         at[3 * 4] = at[3 * 0], at[3 * 4 + 1] = at[3 * 0 + 1];  // 0, 3 and 4 together in pose 0
         if (p >= 1) at[3 * 4 + 2] = 1;
         if (p >= 2) at[3 * 3 + 2] = -2;
       }},
      {"a seam at 0 and -0, the sign of its first corner kept",
       [](size_t, std::vector<float>& at) { at[3 * 3] = -0.0f, at[3 * 3 + 1] = -0.0f; }},
      {"a pose far off and flat", [](size_t p, std::vector<float>& at) {
         for (size_t i = 0; i < at.size(); i += 3) at[i + 2] = p == 1 ? 1e30f : at[i + 2];
       }},
  };
  for (const Case& c : cases) {
    SourceMesh mesh;
    mesh.vertexCount = 6;
    mesh.corners = {0, 1, 2, 3, 4, 5};
    mesh.texCoords = {0, 0, 0.5f, 0, 0.5f, 0.5f, 0, 0.25f, 0.25f, 0.75f, 0, 1};
    for (size_t p = 0; p < 3; ++p) {
      std::vector<float> at = {0, 0, 0, 4, 0, 0, 4, 4, 0, 0, 0, 0, 4, 4, 0, 0, 4, 0};
      // Each pose lifts the square into a slope of its own.
      for (size_t i = 0; i < at.size(); i += 3) at[i + 2] = static_cast<float>(p) * (0.25f * at[i] + 0.5f * at[i + 1]);
      c.move(p, at);
      mesh.poses.push_back({"pose" + std::to_string(p), SourceMesh::Floats(at.begin(), at.end()), {}});
    }
    for (bool sharedBox : {false, true}) {
      SourceMesh copy = mesh;
      Model built;
      ASSERT_TRUE(buildModel(copy, {16, 16, "", {}, {}}, sharedBox, built).ok()) << c.what;
      const Model want = assembledAlike(mesh, built, sharedBox);
      SCOPED_TRACE(std::string(c.what) + (sharedBox ? ", one box" : ""));
      EXPECT_EQ(built.glCmds, want.glCmds);
      ASSERT_EQ(built.texCoords.size(), want.texCoords.size());
      for (size_t i = 0; i < want.texCoords.size(); ++i) {
        EXPECT_EQ(floatBits(built.texCoords[i].s), floatBits(want.texCoords[i].s));
        EXPECT_EQ(floatBits(built.texCoords[i].t), floatBits(want.texCoords[i].t));
      }
      ASSERT_EQ(built.triangles.size(), want.triangles.size());
      for (size_t i = 0; i < want.triangles.size(); ++i) {
        for (int k = 0; k < 3; ++k) {
          EXPECT_EQ(built.triangles[i].vertexIndices[k], want.triangles[i].vertexIndices[k]);
          EXPECT_EQ(built.triangles[i].texCoordIndices[k], want.triangles[i].texCoordIndices[k]);
        }
      }
      ASSERT_EQ(built.frames.size(), want.frames.size());
      for (size_t f = 0; f < want.frames.size(); ++f) {
        const Frame &a = built.frames[f], &b = want.frames[f];
        EXPECT_EQ(a.name, b.name);
        ASSERT_EQ(a.vertices.size(), b.vertices.size());
        for (size_t v = 0; v < b.vertices.size(); ++v) {
          EXPECT_EQ(floatBits(a.vertices[v].x), floatBits(b.vertices[v].x)) << "frame " << f << " vertex " << v;
          EXPECT_EQ(floatBits(a.vertices[v].y), floatBits(b.vertices[v].y)) << "frame " << f << " vertex " << v;
          EXPECT_EQ(floatBits(a.vertices[v].z), floatBits(b.vertices[v].z)) << "frame " << f << " vertex " << v;
          EXPECT_EQ(a.vertices[v].normalIndex, b.vertices[v].normalIndex) << "frame " << f << " vertex " << v;
        }
        for (int k = 0; k < 3; ++k) {
          EXPECT_EQ(floatBits(a.boundsMin[k]), floatBits(b.boundsMin[k]));
          EXPECT_EQ(floatBits(a.extent[k]), floatBits(b.extent[k]));
        }
      }
    }
  }
}

// n triangles of distinct corners in a row.
SourceMesh strip(size_t n, size_t poses = 1) {
  SourceMesh mesh;
  mesh.vertexCount = static_cast<uint32_t>(3 * n);
  SourceMesh::Pose pose{"p", {}, {}};
  for (uint32_t i = 0; i < 3 * n; ++i) {
    mesh.corners.push_back(i);
    mesh.texCoords.insert(mesh.texCoords.end(), {0, 0});
    pose.positions.insert(pose.positions.end(), {static_cast<float>(i), static_cast<float>(i % 3), 0});
  }
  mesh.poses.assign(poses, pose);
  return mesh;
}

TEST(ImportedModel, BeyondWhatAnMd2HoldsIsRefusedWithItsFigures) {
  struct Case {
    const char* what;
    SourceMesh mesh;
    SkinChoice skin;
    const char* reason;
  } cases[] = {
      {"triangles", strip(70000), {8, 8, "", {}, {}}, "70000 triangles, 4465 more than an MD2 file holds (65535)"},
      {"GL words", strip(6554), {8, 8, "", {}, {}}, "65541 GL command words, 6 more than an MD2 file holds (65535)"},
      {"frames", strip(1, 65536), {8, 8, "", {}, {}}, "65536 frames, 1 more than an MD2 file holds (65535)"},
      {"pixels", triangle(), {40000, 8, "", {}, {}},
       "1 texture coordinate outside the 16-bit range of skin pixels, the farthest at 40000 (7233 beyond)"},
      {"nothing", SourceMesh{}, {8, 8, "", {}, {}}, "no triangles"},
  };
  for (Case& c : cases) {
    Model model;
    const Result r = buildModel(c.mesh, c.skin, false, model);
    EXPECT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.reason, c.reason) << c.what;
  }
  // Just inside: 6553 triangles of their own, ten words each, fit.
  Model model;
  EXPECT_TRUE(build(strip(6553), {8, 8, "", {}, {}}, false, model).ok());
}

TEST(ImportedModel, FrameNamesAreCutAndMadeUnique) {
  const std::vector<std::string> given = {"walk",      "walk", "walk",   "", "",
                                          "averyveryverylongname", "averyveryverylongname", std::string("a\0b", 3)};
  const std::vector<std::string> want = {"walk",  "walk2", "walk3", "frame", "frame2",
                                         "averyveryverylo", "averyveryveryl2", "a"};
  EXPECT_EQ(frameNamesOf(given), want);
}

TEST(Strips, EachTriangleIsDrawnOnceInItsWinding) {
  const std::vector<uint32_t> corners = {0, 1, 2, 2, 1, 3, 4, 4, 5};
  const std::vector<int32_t> commands = stripCommands(corners);
  EXPECT_TRUE(commandsDrawTriangles(commands, corners));
  // The check itself: a triangle turned the other way, one left out, one
  // twice, and a command running past the list are each found.
  const std::vector<std::vector<int32_t>> wrong = {
      {3, 0, 2, 1, 3, 2, 1, 3, 3, 4, 4, 5},
      {3, 0, 1, 2, 3, 2, 1, 3},
      {3, 0, 1, 2, 3, 0, 1, 2, 3, 2, 1, 3, 3, 4, 4, 5},
      {3, 0, 1, 2, 3, 2, 1, 3, 9, 4, 4, 5},
  };
  for (const std::vector<int32_t>& w : wrong) EXPECT_FALSE(commandsDrawTriangles(w, corners));
  // A strip of four corners draws its second triangle turned back.
  EXPECT_TRUE(commandsDrawTriangles({4, 0, 1, 2, 3}, {0, 1, 2, 2, 1, 3}));
}

// A grid of n x n quads, two triangles each, counter-clockwise.
std::vector<uint32_t> grid(uint32_t n) {
  std::vector<uint32_t> corners;
  for (uint32_t y = 0; y < n; ++y) {
    for (uint32_t x = 0; x < n; ++x) {
      const uint32_t a = y * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
      corners.insert(corners.end(), {a, b, d, a, d, c});
    }
  }
  return corners;
}

TEST(Strips, SharedEdgesJoinIntoLongStripsAndFans) {
  // A disc: eight triangles around corner 0, one fan.
  std::vector<uint32_t> disc;
  for (uint32_t k = 1; k <= 8; ++k) disc.insert(disc.end(), {0, k, k % 8 + 1});
  struct Case {
    const char* what;
    std::vector<uint32_t> corners;
    size_t mostCommands;
  } cases[] = {
      {"grid", grid(20), 40},
      {"disc", disc, 1},
      {"one triangle", {0, 1, 2}, 1},
      {"a corner twice, and a triangle twice", {0, 1, 1, 0, 1, 2, 0, 1, 2, 2, 1, 3}, 3},
  };
  for (const Case& c : cases) {
    const std::vector<int32_t> commands = stripCommands(c.corners);
    EXPECT_TRUE(commandsDrawTriangles(commands, c.corners)) << c.what;
    size_t count = 0;
    for (size_t p = 0; p < commands.size(); p += 1 + static_cast<size_t>(std::abs(commands[p]))) ++count;
    EXPECT_LE(count, c.mostCommands) << c.what;
  }
  EXPECT_EQ(stripCommands(disc).front(), -10);
}

}  // namespace
