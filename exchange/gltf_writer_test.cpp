// The glTF writer, read back through tinygltf: the mesh, the morph
// targets, the animations and the material of small models whose every
// number is known.
#include "exchange/gltf_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "exchange/export_mesh.h"
#include "exchange/gltf_library.h"
#include "tests/test_support.h"

namespace {

// Appends one GL command in Model's packed 32-bit form: a signed count, negative for a fan and
// positive for a strip, then three words a corner. `corners` holds {s, t, vertex}; s and t go in
// as the bits of their floats, but the vertex number is converted to an integer. A fan of four
// corners thus takes 1 + 4 * 3 = 13 words.
void addCommand(Model& model, bool fan, const std::vector<std::array<float, 3>>& corners) {
  model.glCmds.push_back(uint32_t(fan ? -int32_t(corners.size()) : int32_t(corners.size())));
  for (const auto& c : corners) {
    model.glCmds.push_back(floatBits(c[0]));
    model.glCmds.push_back(floatBits(c[1]));
    model.glCmds.push_back(uint32_t(c[2]));
  }
}

// Four vertices; a fan over 0 1 2 3, then a strip 0 3 1 whose vertex 0 has
// another texture point (so it becomes a second glTF vertex). Frame f
// moves vertex 2 up by f and names itself `names[f]`.
Model squareModel(const std::vector<std::string>& names) {
  Model model;
  model.skinWidth = 64;
  model.skinHeight = 32;
  // These corners fix the word positions that the refusal test damages: word 0 is the count -4,
  // words 1 and 2 are s and t of the first corner, and word 3 is its vertex. Changing the order or
  // the first command means changing the indices used there.
  addCommand(model, true, {{0, 0, 0}, {0.5f, 0, 1}, {0.5f, 0.5f, 2}, {0, 0.5f, 3}});
  addCommand(model, false, {{0.75f, 1, 0}, {0, 0.5f, 3}, {0.5f, 0, 1}});
  // A count of 0 ends the command list.
  model.glCmds.push_back(0);
  for (size_t f = 0; f < names.size(); ++f) {
    Frame frame;
    frame.name = names[f];
    // The fourth number is the normal index, the same in each frame, so normals never differ
    // between frames. Only z of vertex 2 depends on `f`, and in frame 0 it is 0 as well, which
    // leaves the base shape a flat square.
    frame.vertices = {{0, 0, 0, 52}, {1, 0, 0, 52}, {1, 1, float(f), 52}, {0, 1, 0, 52}};
    model.frames.push_back(frame);
  }
  return model;
}

// Parses GLB bytes with tinygltf. A failed load is reported by EXPECT, since ASSERT cannot be used
// in a function that returns a value; the caller then goes on with whatever was parsed.
tinygltf::Model readGlb(const std::string& bytes) {
  tinygltf::TinyGLTF loader;
  // Stands in for tinygltf's image decoding and accepts any bytes, because the skin test embeds
  // data that is not a complete PNG. The image's buffer view can still be inspected afterwards.
  loader.SetImageLoader([](tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*,
                           int, void*) { return true; },
                        nullptr);
  tinygltf::Model gltf;
  std::string error, warning;
  EXPECT_TRUE(loader.LoadBinaryFromMemory(&gltf, &error, &warning,
                                          reinterpret_cast<const unsigned char*>(bytes.data()),
                                          unsigned(bytes.size())))
      << error;
  return gltf;
}

// The floats of a dense float accessor.
std::vector<float> floatsOf(const tinygltf::Model& gltf, int index) {
  // The accessor needs a buffer view of its own, so this does not suit the sparse weight outputs,
  // whose bufferView is -1. Types other than VEC3 and VEC2 are read as one float per element.
  const tinygltf::Accessor& a = gltf.accessors[size_t(index)];
  const tinygltf::BufferView& view = gltf.bufferViews[size_t(a.bufferView)];
  const size_t width = a.type == TINYGLTF_TYPE_VEC3 ? 3 : a.type == TINYGLTF_TYPE_VEC2 ? 2 : 1;
  // A byteStride of 0 means tightly packed elements, so the step is then the element's own size,
  // 12 bytes for a VEC3. With a stride set, the copy below skips the bytes between elements.
  const size_t stride = view.byteStride ? view.byteStride : width * 4;
  std::vector<float> values(a.count * width);
  const unsigned char* base = gltf.buffers[0].data.data() + view.byteOffset + a.byteOffset;
  for (size_t i = 0; i < a.count; ++i) std::memcpy(&values[i * width], base + i * stride, width * 4);
  return values;
}

// Widens an index accessor to 32 bits, so that expectations need not depend on the stored width.
// Anything but unsigned short is read as four-byte values, and the indices are taken to be tightly
// packed.
std::vector<uint32_t> indicesOf(const tinygltf::Model& gltf, int index) {
  const tinygltf::Accessor& a = gltf.accessors[size_t(index)];
  const tinygltf::BufferView& view = gltf.bufferViews[size_t(a.bufferView)];
  const unsigned char* base = gltf.buffers[0].data.data() + view.byteOffset + a.byteOffset;
  std::vector<uint32_t> values(a.count);
  for (size_t i = 0; i < a.count; ++i) {
    if (a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
      uint16_t v;
      std::memcpy(&v, base + 2 * i, 2);
      values[i] = v;
    } else {
      std::memcpy(&values[i], base + 4 * i, 4);
    }
  }
  return values;
}

// Makes the GLB form by passing an empty `binUri`, and checks on the way that `bin` stays empty,
// as the buffer then lies inside the file.
std::string glbOf(const Model& model, const GltfExport& options = {}) {
  std::string file, bin;
  const Result made = makeGltf(model, options, "", file, bin);
  EXPECT_TRUE(made.ok()) << made.message();
  EXPECT_EQ("", bin);
  return file;
}

TEST(GltfWriter, MeshSplitsVerticesByTexturePointAndWindsCounterClockwise) {
  const tinygltf::Model gltf = readGlb(glbOf(squareModel({"stand"})));
  ASSERT_EQ(1u, gltf.meshes.size());
  ASSERT_EQ(1u, gltf.meshes[0].primitives.size());
  const tinygltf::Primitive& p = gltf.meshes[0].primitives[0];
  EXPECT_EQ(TINYGLTF_MODE_TRIANGLES, p.mode);
  // In the order the turned triangles first use them: vertices 0 2 1 3 of
  // the fan, then vertex 0 again at (0.75, 1).
  const std::vector<float> positions = floatsOf(gltf, p.attributes.at("POSITION"));
  // Texture points pass through unchanged, with no flip of t. Vertex 0 appears twice in these
  // lists because its two corners have different points, (0, 0) and (0.75, 1).
  const std::vector<float> uv = floatsOf(gltf, p.attributes.at("TEXCOORD_0"));
  // On glTF's axes: (x, z, -y).
  EXPECT_EQ((std::vector<float>{0, 0, -0.0f, 1, 0, -1, 1, 0, -0.0f, 0, 0, -1, 0, 0, -0.0f}), positions);
  EXPECT_EQ((std::vector<float>{0, 0, 0.5f, 0.5f, 0.5f, 0, 0, 0.5f, 0.75f, 1}), uv);
  // The fan's triangles 0 1 2 and 0 2 3, the strip's 0' 3 1, each with its
  // last two corners swapped, in glTF's numbers.
  EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 0, 3, 1, 4, 2, 3}), indicesOf(gltf, p.indices));
  // Five vertices fit 16-bit indices, so the narrower type is expected.
  EXPECT_EQ(TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, gltf.accessors[size_t(p.indices)].componentType);
  // Normal index 52 is +x, which stays +x.
  const std::vector<float> normals = floatsOf(gltf, p.attributes.at("NORMAL"));
  for (size_t i = 0; i < normals.size(); i += 3) {
    EXPECT_EQ(1.0f, normals[i]);
    EXPECT_EQ(0.0f, normals[i + 1]);
    EXPECT_EQ(0.0f, normals[i + 2]);
  }
  // The bounds the validator wants, exactly those of the positions.
  const tinygltf::Accessor& a = gltf.accessors[size_t(p.attributes.at("POSITION"))];
  // Of the turned positions x runs from 0 to 1, y is 0 throughout, and z runs from -1 to 0 because
  // it is the negated Model y.
  EXPECT_EQ((std::vector<double>{0, 0, -1}), a.minValues);
  EXPECT_EQ((std::vector<double>{1, 0, 0}), a.maxValues);
}

TEST(GltfWriter, EveryFrameIsAMorphTargetOfItsDifferencesFromFrameZero) {
  const tinygltf::Model gltf = readGlb(glbOf(squareModel({"walk1", "walk2", "walk3"})));
  const tinygltf::Mesh& mesh = gltf.meshes[0];
  const tinygltf::Primitive& p = mesh.primitives[0];
  // Frame 0 has a target too, with differences of zero, so target numbers equal frame numbers and
  // the animations can address a frame directly.
  ASSERT_EQ(3u, p.targets.size());
  // With all weights at 0 the mesh at rest is its base shape, frame 0.
  EXPECT_EQ((std::vector<double>{0, 0, 0}), mesh.weights);
  const tinygltf::Value& names = mesh.extras.Get("targetNames");
  ASSERT_TRUE(names.IsArray());
  ASSERT_EQ(3u, names.ArrayLen());
  EXPECT_EQ("walk1", names.Get(0).Get<std::string>());
  EXPECT_EQ("walk3", names.Get(2).Get<std::string>());
  for (size_t f = 0; f < 3; ++f) {
    SCOPED_TRACE(f);
    const std::vector<float> delta = floatsOf(gltf, p.targets[f].at("POSITION"));
    // Five glTF vertices of three floats each. Entry 4 is vertex 1's y: 1 * 3 + 1.
    ASSERT_EQ(15u, delta.size());
    for (size_t i = 0; i < delta.size(); ++i) {
      // Only vertex 2 (glTF vertex 1) moves, up (+y on glTF's axes) by f;
      // every other difference is exactly +0.
      const float expected = i == 4 ? float(f) : 0.0f;
      EXPECT_EQ(expected, delta[i]) << i;
      // -0 compares equal to 0, so the check above cannot tell them apart; the sign bit is tested
      // separately. Negating a zero difference while turning the axes would give -0.
      EXPECT_FALSE(std::signbit(delta[i])) << i;
    }
    const tinygltf::Accessor& a = gltf.accessors[size_t(p.targets[f].at("POSITION"))];
    EXPECT_EQ((std::vector<double>{0, 0, 0}), a.minValues);
    EXPECT_EQ((std::vector<double>{0, double(f), 0}), a.maxValues);
    for (float n : floatsOf(gltf, p.targets[f].at("NORMAL"))) EXPECT_EQ(0.0f, n);
  }
}

TEST(GltfWriter, OneAnimationPerFrameGroupWithOneFullWeightPerKey) {
  GltfExport options;
  // A rate of 4 puts the keys at 0, 0.25 and 0.5, which floats hold exactly, so the times can be
  // compared for equality.
  options.framesPerSecond = 4;
  const tinygltf::Model gltf = readGlb(glbOf(squareModel({"stand01", "stand02", "run1", "run2", "run3"}), options));
  ASSERT_EQ(2u, gltf.animations.size());
  // One weight per frame of the whole model, not of the group: each key sets all five, so that the
  // other group's frames are held at 0.
  const size_t targets = 5;
  const struct {
    const char* name;
    size_t first, count;
  } expected[] = {{"stand", 0, 2}, {"run", 2, 3}};
  for (size_t g = 0; g < 2; ++g) {
    SCOPED_TRACE(expected[g].name);
    const tinygltf::Animation& animation = gltf.animations[g];
    EXPECT_EQ(expected[g].name, animation.name);
    ASSERT_EQ(1u, animation.channels.size());
    EXPECT_EQ("weights", animation.channels[0].target_path);
    EXPECT_EQ(0, animation.channels[0].target_node);
    const tinygltf::AnimationSampler& sampler = animation.samplers[0];
    EXPECT_EQ("LINEAR", sampler.interpolation);
    const std::vector<float> times = floatsOf(gltf, sampler.input);
    ASSERT_EQ(expected[g].count, times.size());
    // Key times start again at 0 in each animation, whatever the group's first frame is.
    for (size_t k = 0; k < times.size(); ++k) EXPECT_EQ(float(k) / 4, times[k]);
    EXPECT_EQ(std::vector<double>{0}, gltf.accessors[size_t(sampler.input)].minValues);
    EXPECT_EQ(std::vector<double>{double(times.back())}, gltf.accessors[size_t(sampler.input)].maxValues);

    // The weights: zeros, with one 1 per key at that key's frame.
    const tinygltf::Accessor& weights = gltf.accessors[size_t(sampler.output)];
    ASSERT_TRUE(weights.sparse.isSparse);
    // Without a buffer view the accessor's base values are zeros by glTF's rules, so only the ones
    // have to be stored.
    EXPECT_EQ(-1, weights.bufferView);
    EXPECT_EQ(expected[g].count * targets, weights.count);
    ASSERT_EQ(int(expected[g].count), weights.sparse.count);
    const tinygltf::BufferView& indexView = gltf.bufferViews[size_t(weights.sparse.indices.bufferView)];
    const tinygltf::BufferView& valueView = gltf.bufferViews[size_t(weights.sparse.values.bufferView)];
    for (size_t k = 0; k < expected[g].count; ++k) {
      uint32_t index;
      float value;
      std::memcpy(&index, gltf.buffers[0].data.data() + indexView.byteOffset + 4 * k, 4);
      std::memcpy(&value, gltf.buffers[0].data.data() + valueView.byteOffset + 4 * k, 4);
      // Key k's weights begin at k * 5, and its frame is first + k. For "run", which starts at
      // frame 2, the ones lie at 2, 8 and 14 of its 15 weights; for "stand" at 0 and 6 of 10.
      EXPECT_EQ(k * targets + expected[g].first + k, index);
      EXPECT_EQ(1.0f, value);
    }
  }
}

TEST(GltfWriter, FrameGroupsShareANameApartFromTrailingDigits) {
  // In the fourth case "a_2" loses its digit and becomes the group "a_", while the returning "a"
  // is already called "a_2" and then "a_3". The last two cases differ: digits alone give "frames",
  // a missing name gives "frame".
  const struct {
    std::vector<std::string> frames;
    std::vector<std::pair<std::string, size_t>> groups;
  } cases[] = {
      {{"stand01", "stand02", "crpain1", "crpain2", "crpain3"}, {{"stand", 2}, {"crpain", 3}}},
      {{"walk", "walk1", "walk10"}, {{"walk", 3}}},
      // A name that comes back later is another animation of its own name.
      {{"stand1", "run1", "stand2"}, {{"stand", 1}, {"run", 1}, {"stand_2", 1}}},
      {{"a1", "b1", "a1", "a_2", "a1"}, {{"a", 1}, {"b", 1}, {"a_2", 1}, {"a_", 1}, {"a_3", 1}}},
      // Names of digits alone, and frames without names (MDX).
      {{"001", "002"}, {{"frames", 2}}},
      {{"", ""}, {{"frame", 2}}},
  };
  for (const auto& c : cases) {
    Model model;
    for (const std::string& name : c.frames) {
      Frame frame;
      // An empty string in the table leaves the name unset, which is not the same as a name that
      // is empty.
      if (!name.empty()) frame.name = name;
      model.frames.push_back(frame);
    }
    const std::vector<FrameGroup> groups = frameGroups(model);
    ASSERT_EQ(c.groups.size(), groups.size()) << c.frames.front();
    // The running sum of counts is where the next group must start, so groups may neither overlap
    // nor leave a gap.
    size_t first = 0;
    for (size_t g = 0; g < groups.size(); ++g) {
      EXPECT_EQ(c.groups[g].first, groups[g].name);
      EXPECT_EQ(first, groups[g].first);
      EXPECT_EQ(c.groups[g].second, groups[g].count);
      first += groups[g].count;
    }
  }
}

TEST(GltfWriter, SkinIsANearestFilteredBaseColourTextureAndNoSkinAPlainMaterial) {
  GltfExport options;
  // Only the signature is genuine; the rest shows that the writer embeds the bytes as given. The
  // explicit length keeps the signature at eight bytes.
  options.skinPng = std::string("\x89PNG\r\n\x1a\n", 8) + "not decoded by the writer";
  tinygltf::Model gltf = readGlb(glbOf(squareModel({"a"}), options));
  ASSERT_EQ(1u, gltf.materials.size());
  const tinygltf::Material& material = gltf.materials[0];
  EXPECT_EQ(0, material.pbrMetallicRoughness.baseColorTexture.index);
  // glTF's default metallic factor is 1, so 0 has to be written for the skin to look non-metallic.
  EXPECT_EQ(0.0, material.pbrMetallicRoughness.metallicFactor);
  ASSERT_EQ(1u, gltf.textures.size());
  ASSERT_EQ(1u, gltf.samplers.size());
  EXPECT_EQ(TINYGLTF_TEXTURE_FILTER_NEAREST, gltf.samplers[0].magFilter);
  EXPECT_EQ(TINYGLTF_TEXTURE_FILTER_NEAREST, gltf.samplers[0].minFilter);
  ASSERT_EQ(1u, gltf.images.size());
  EXPECT_EQ("image/png", gltf.images[0].mimeType);
  const tinygltf::BufferView& view = gltf.bufferViews[size_t(gltf.images[0].bufferView)];
  // Comparing the whole view also pins its byteLength to the PNG's size, without any padding.
  EXPECT_EQ(options.skinPng,
            std::string(reinterpret_cast<const char*>(gltf.buffers[0].data.data()) + view.byteOffset, view.byteLength));

  gltf = readGlb(glbOf(squareModel({"a"})));
  ASSERT_EQ(1u, gltf.materials.size());
  // tinygltf gives -1 for a texture that is absent.
  EXPECT_EQ(-1, gltf.materials[0].pbrMetallicRoughness.baseColorTexture.index);
  EXPECT_TRUE(gltf.images.empty());
  EXPECT_TRUE(gltf.textures.empty());
}

TEST(GltfWriter, GltfFileNamesItsBufferFile) {
  std::string file, bin;
  // The URI is already percent-encoded here. The comparison with "my model.gltf" below shows that
  // writeGltfFile encodes the space itself, while the file on disk keeps it.
  ASSERT_TRUE(makeGltf(squareModel({"a", "b"}), {}, "my%20model.bin", file, bin).ok());
  EXPECT_NE(std::string::npos, file.find("\"uri\": \"my%20model.bin\"")) << file.substr(0, 400);
  EXPECT_NE(std::string::npos, file.find("\"byteLength\": " + std::to_string(bin.size())));
  EXPECT_EQ(std::string::npos, file.find("base64"));
  // The same buffer as the GLB holds.
  const tinygltf::Model glb = readGlb(glbOf(squareModel({"a", "b"})));
  EXPECT_EQ(std::string(glb.buffers[0].data.begin(), glb.buffers[0].data.end()), bin);

  ScopedTempDir dir;
  ASSERT_TRUE(writeGltfFile(dir.file("my model.gltf"), squareModel({"a", "b"}), {}).ok());
  EXPECT_EQ(file, readFile(dir.file("my model.gltf")));
  EXPECT_EQ(bin, readFile(dir.file("my model.bin")));
  // The extension matches in any case, and the dot in the directory "x.y" must not be taken for
  // the start of one. A name without ".gltf" simply gets ".bin" added.
  EXPECT_EQ(dir.file("x.y/name.bin"), gltfBinPath(dir.file("x.y/name.GLTF")));
  EXPECT_EQ(dir.file("x.y/name.bin"), gltfBinPath(dir.file("x.y/name")));
}

TEST(GltfWriter, RefusesWhatAGltfFileCannotHold) {
  const float inf = INFINITY, nan = NAN;
  // Each case damages a sound two-frame model in one place, and `reason` is compared whole, so a
  // change of wording in the writer must be made here too.
  const struct {
    const char* what;
    std::function<void(Model&)> damage;
    const char* reason;
  } cases[] = {
      {"no frame", [](Model& m) { m.frames.clear(); }, "the model has no frame"},
      {"no triangle", [](Model& m) { m.glCmds = {0}; }, "the model has no triangle"},
      {"a vertex past the frames", [](Model& m) { m.glCmds[3] = 9; },
       "a triangle names a vertex past the 4 vertices of the frames"},
      {"an infinite position", [&](Model& m) { m.frames[1].vertices[3].y = inf; },
       "frame 1 (b) has a position that is not a finite number"},
      {"a texture point not a number", [&](Model& m) { m.glCmds[2] = floatBits(nan); },
       "a texture point is not a finite number"},
      {"a difference beyond a float", [](Model& m) {
         // Both heights are finite floats, but their difference of 6e38 exceeds the largest float,
         // about 3.4e38. Checking the positions alone would not catch it.
         m.frames[0].vertices[2].z = -3e38f;
         m.frames[1].vertices[2].z = 3e38f;
       },
       "frame 1 (b) lies too far from frame 0 for a 32-bit float difference"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Model model = squareModel({"a", "b"});
    c.damage(model);
    // Filled beforehand so that the check for an empty `file` shows that a failure clears it.
    std::string file = "old", bin = "old";
    const Result made = makeGltf(model, {}, "", file, bin);
    EXPECT_EQ(kCorruptFile, made.status);
    EXPECT_EQ(c.reason, made.reason);
    EXPECT_EQ("", file);
    ScopedTempDir dir;
    // The buffer file is written before the .gltf, so the model has to be refused before either
    // write for both to read back empty.
    EXPECT_FALSE(writeGltfFile(dir.file("m.gltf"), model, {}).ok());
    EXPECT_EQ("", readFile(dir.file("m.gltf")));
    EXPECT_EQ("", readFile(dir.file("m.bin")));
  }
}

TEST(ExportTriangles, ComeFromTheTriangleTableWhereTheGlListHasNone) {
  Model model = squareModel({"a"});
  // Only the end mark remains, so the list yields no triangle and the table is used instead.
  model.glCmds = {0};
  Triangle t;
  t.vertexIndices[0] = 0, t.vertexIndices[1] = 1, t.vertexIndices[2] = 2;
  t.texCoordIndices[0] = 0, t.texCoordIndices[1] = 1, t.texCoordIndices[2] = 0;
  model.triangles = {t};
  // A triangle that names a vertex twice draws nothing: left out.
  t.vertexIndices[2] = 1;
  // The first push stored a copy, so changing `t` affects this second triangle alone, now 0 1 1.
  model.triangles.push_back(t);
  // In skin pixels, divided by the 64 by 32 skin size: (16, 8) becomes (0.25, 0.25) and (32, 32)
  // becomes (0.5, 1).
  model.texCoords = {{16, 8}, {32, 32}};
  std::vector<ExportCorner> corners;
  ASSERT_TRUE(exportTriangles(model, corners).ok());
  // Three corners for the one triangle kept. Its last two are swapped as in the GL list's case,
  // giving vertices 0 2 1, and each texture point moves with its vertex: corner 2 is vertex 1 with
  // point 1.
  ASSERT_EQ(3u, corners.size());
  EXPECT_EQ(0u, corners[0].vertex);
  EXPECT_EQ(2u, corners[1].vertex);
  EXPECT_EQ(1u, corners[2].vertex);
  EXPECT_EQ(0.25f, corners[0].s);
  EXPECT_EQ(0.25f, corners[0].t);
  EXPECT_EQ(0.5f, corners[2].s);
  EXPECT_EQ(1.0f, corners[2].t);
}

}  // namespace
