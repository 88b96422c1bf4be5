// The glTF export and the glTF import on several worker threads: on the
// real models and on inputs that fail at two frames, the files, standard
// output, standard error and exit status of a one-thread run.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "exchange/gltf_fixture.h"
#include "tests/test_support.h"
#include "tests/threaded_runs.h"

namespace {

uint32_t wordAt(const std::string& bytes, size_t at) {
  uint32_t value;
  std::memcpy(&value, &bytes[at], 4);
  return value;
}

void putFloat(std::string& bytes, size_t at, float value) { std::memcpy(&bytes[at], &value, 4); }

// A triangle whose node grows, by steps, to `scale` at 0.9 s and at 1.7 s
// alone (the poses 9 and 17 of 26, made in different blocks of poses):
// both poses fail, and the first must be the one told.
std::string growingAtTwoPoses(const std::vector<float>& corners, float scale) {
  GltfFixture f;
  const int node = f.meshNode({{"attributes", {{"POSITION", f.floats(corners, "VEC3")}}}});
  std::vector<float> values;
  for (float s : {1.0f, scale, 1.0f, scale, 1.0f, 1.0f}) values.insert(values.end(), {s, s, s});
  f.channel("grow", node, "scale", {0, 0.9f, 1.0f, 1.7f, 1.8f, 2.5f}, values, "VEC3", "STEP");
  return f.glb();
}

TEST(ThreadedExchange, ExportsAndImportsWriteWhatOneThreadWrites) {
  const std::string faerie = readFile(realModelPath("faerie.md2"));
  if (faerie.empty()) GTEST_SKIP() << "no faerie.md2 (install assimp-testmodels)";
  ScopedTempDir inputs;
  writeFile(inputs.file("faerie.md2"), faerie);
  writeFile(inputs.file("sydney.md2"), readFile(realModelPath("sydney.md2")));
  {
    // Frames 40 and 100 with a scale that is not a number: decoded on the
    // workers, frame 40 must be the one told.
    std::string damaged = faerie;
    for (size_t frame : {40, 100}) {
      putFloat(damaged, wordAt(faerie, 56) + frame * wordAt(faerie, 16), std::numeric_limits<float>::quiet_NaN());
    }
    writeFile(inputs.file("decoded_damaged.md2"), damaged);
    // Frames 40 and 100 moved to the far end of the float range from
    // frame 0, which lies at the other end: each a difference a 32-bit
    // float cannot hold, made on the workers.
    std::string far = faerie;
    const size_t translateX = 12;
    putFloat(far, wordAt(faerie, 56) + translateX, -3e38f);
    for (size_t frame : {40, 100}) putFloat(far, wordAt(faerie, 56) + frame * wordAt(faerie, 16) + translateX, 3e38f);
    writeFile(inputs.file("far.md2"), far);
  }
  {
    // The GLB of faerie, as one thread writes it.
    const ThreadedRun made = runWithJobs("1", {"faerie.md2", "-o", "faerie.glb"}, inputs.path());
    ASSERT_EQ(0, made.result.exitStatus) << made.result.err;
    writeFile(inputs.file("faerie.glb"), made.files.at("faerie.glb"));
  }
  // faerie's frames as scripts, as one thread writes them.
  std::vector<std::string> scriptArguments = {"-o", "scripts.glb"};
  {
    const ThreadedRun made = runWithJobs("1", {"--all-frames", "faerie.md2", "-o", "out"}, inputs.path());
    ASSERT_EQ(0, made.result.exitStatus) << made.result.err;
    for (const auto& [name, bytes] : made.files) {
      if (name.compare(0, 4, "out/") != 0) continue;
      writeFile(inputs.file(name.substr(4)), bytes);
      scriptArguments.push_back(name.substr(4));
    }
    ASSERT_EQ(200u, scriptArguments.size());
  }
  // Placed beyond a float at both poses; a box wider than a float spans at
  // both, without normals (so the compiler's are made) and with them.
  writeFile(inputs.file("beyond.glb"), growingAtTwoPoses({0, 0, 0, 10, 0, 0, 0, 10, 0}, 3e38f));
  writeFile(inputs.file("wide.glb"), growingAtTwoPoses({-1, 0, 0, 1, 0, 0, 0, 1, 0}, 3e38f));

  // 24 OBJ poses of two triangles whose corners 2 and 4 lie together but
  // in pose 13, and corners 3 and 5 but in pose 19: the vertices they
  // would share are split by those poses alone.
  std::vector<std::string> poses;
  for (int p = 0; p < 24; ++p) {
    const std::string name = "pose" + std::to_string(100 + p).substr(1) + ".obj";
    const std::string apart2 = p == 13 ? "0.5" : "0", apart3 = p == 19 ? "0.25" : "0";
    writeFile(inputs.file(name), "v 0 0 " + std::to_string(p) + "\nv 1 0 0\nv 0 1 0\nv 1 " + apart2 + " 0\nv 0 1 " +
                                     apart3 + "\nv 1 1 0\nf 1 2 3\nf 4 6 5\n");
    poses.push_back(name);
  }
  std::vector<std::string> objArguments = {"-o", "back.md2"};
  objArguments.insert(objArguments.end(), poses.begin(), poses.end());

  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    const char* told;  // in standard error of every run, where given
  };
  const Case cases[] = {
      {"faerie to GLB", {"faerie.md2", "-o", "out.glb"}, nullptr},
      {"sydney to .gltf and .bin", {"sydney.md2", "-o", "out.gltf", "--fps", "15"}, nullptr},
      {"frames that cannot be decoded", {"decoded_damaged.md2", "-o", "out.glb"}, "decoded_damaged.md2: frame 40 "},
      {"frames too far from frame 0", {"far.md2", "-o", "out.glb"}, "frame 40 ("},
      {"a GLB to MD2", {"faerie.glb", "-o", "back.md2"}, nullptr},
      {"a GLB to MD2 on one box", {"faerie.glb", "-o", "back.md2", "--shared-box"}, nullptr},
      {"a GLB's frame as a script", {"faerie.glb", "17", "-o", "frame.txt"}, nullptr},
      {"a GLB's frames as scripts", {"--all-frames", "faerie.glb", "-o", "out"}, nullptr},
      {"poses beyond a float", {"beyond.glb", "-o", "back.md2"}, "beyond the range of a float at 0.9"},
      {"frames wider than a float", {"wide.glb", "-o", "back.md2"}, "Final model too large"},
      {"OBJ poses whose shared vertices part", objArguments, nullptr},
      {"faerie's scripts to GLB", scriptArguments, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ThreadedRun one = runWithJobs("1", c.arguments, inputs.path());
    ASSERT_NE(-1, one.result.exitStatus);
    if (c.told) {
      EXPECT_EQ(1, one.result.exitStatus);
      EXPECT_NE(std::string::npos, one.result.err.find(c.told)) << one.result.err;
    } else {
      EXPECT_EQ(0, one.result.exitStatus) << one.result.err;
    }
    for (const std::string& jobs : comparedJobCounts()) {
      SCOPED_TRACE("-j " + jobs);
      expectSameRun(one, runWithJobs(jobs, c.arguments, inputs.path()));
    }
  }
}

}  // namespace
