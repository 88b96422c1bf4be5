// The frame record's packing of positions: the writer's fast byte against
// the long double rule it stands for.
#include "formats/frame_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

uint8_t viaGrid(float p, float boundsMin, float extent) {
  return gridCoordinate(p, boundsMin, extent, extent == 0 ? 0 : 255.0 / static_cast<double>(extent));
}

// The byte GridPacker gives `p` on one axis of the box (the same box on
// every axis), the other two coordinates at `other`, which the packer must
// pack alike, checked here too, as is its plain path against it.
uint8_t viaPacker(float p, float boundsMin, float extent, int axis, float other) {
  const float mins[3] = {boundsMin, boundsMin, boundsMin}, extents[3] = {extent, extent, extent};
  float position[3] = {other, other, other};
  position[axis] = p;
  const GridPacker packer(mins, extents);
  uint8_t out[3], plain[3];
  packer.pack(position, out);
  packer.packPlainly(position, plain);
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(plain[a], out[a]) << "the plain path, axis " << a << ": " << p << " beside " << other;
    if (a != axis) {
      EXPECT_EQ(out[a], encodeCoordinate(other, boundsMin, extent)) << other << " beside " << p;
    }
  }
  return out[axis];
}

// Every quick byte against encodeCoordinate's, that of gridCoordinate and
// that of GridPacker on each axis beside a coordinate of the quick path
// and one of the slow path.
void expectEncodeCoordinates(float p, float boundsMin, float extent, const char* what) {
  const uint8_t exact = encodeCoordinate(p, boundsMin, extent);
  ASSERT_EQ(viaGrid(p, boundsMin, extent), exact) << what << ": " << p << " on " << boundsMin << " + " << extent;
  const float quick = boundsMin + extent / 3, slow = std::nanf("");
  for (int axis = 0; axis < 3; ++axis) {
    for (float other : {quick, slow}) {
      ASSERT_EQ(viaPacker(p, boundsMin, extent, axis, other), exact)
          << what << ": " << p << " on " << boundsMin << " + " << extent << ", axis " << axis << " beside " << other;
    }
  }
}

TEST(FrameRecord, TheFastByteOfEachCoordinateIsEncodeCoordinates) {
  struct Case {
    const char* what;
    float p, boundsMin, extent;
  } cases[] = {
      {"the box's ends", 10, 10, 255}, {"the far end", 265, 10, 255}, {"a flat box", 3, 3, 0},
      // (j + 0.5) steps exactly: ties, to the even byte.
      {"tie to even, down", 0.5f, 0, 255}, {"tie to even, up", 1.5f, 0, 255}, {"tie near the top", 254.5f, 0, 255},
      {"tie on a fine grid", 0.375f, 0.25f, 31.875f},  // 0.125 per step, half a step above step 0
      {"just past a tie", std::nextafter(0.5f, 1.0f), 0, 255}, {"just short of a tie", std::nextafter(2.5f, 0.0f), 0, 255},
      {"beyond the box", 300, 0, 255}, {"below the box", -40, 0, 255}, {"far off", 1e30f, -1, 2},
      {"steps beyond the box", 2000, 0, 255}, {"steps below the box", -2000, 0, 255},
      {"a tiny box", 1e-44f, 0, 1e-43f}, {"a huge box", 3e38f, -3e38f, 3.4e38f},
      {"not a number", std::nanf(""), 0, 255}, {"infinite", INFINITY, 0, 255}, {"below, infinite", -INFINITY, 0, 255},
      {"not a number in a flat box", std::nanf(""), 1, 0}, {"-0 in a flat box at 0", -0.0f, 0, 0},
      {"a box to the float's end", 3.4e38f, -3.4e38f, INFINITY},
  };
  for (const Case& c : cases) expectEncodeCoordinates(c.p, c.boundsMin, c.extent, c.what);
  // Boxes of every size, their positions inside, at their edges and just
  // past them, and positions next to each tie of the box.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> unit(0, 1);
  for (int scale = -30; scale <= 30; ++scale) {
    for (int box = 0; box < 200; ++box) {
      const float extent = std::ldexp(0.5f + unit(random), scale);
      const float boundsMin = (unit(random) - 0.5f) * std::ldexp(1.0f, scale + 2);
      for (int k = 0; k < 40; ++k) {
        const float p = boundsMin + unit(random) * extent;
        const float tie = static_cast<float>(boundsMin + (std::floor(unit(random) * 255) + 0.5) * extent / 255);
        for (float q : {p, tie, std::nextafter(tie, -INFINITY), std::nextafter(tie, INFINITY), boundsMin + extent,
                        std::nextafter(boundsMin + extent, INFINITY)}) {
          expectEncodeCoordinates(q, boundsMin, extent, "a box of every size");
        }
      }
    }
  }
}

TEST(FrameRecord, AFrameIsWrittenOnItsBoxByEncodeCoordinate) {
  Frame frame;
  frame.name = "stand01";
  frame.vertices = {{-1.5f, 2, 0.25f, 7}, {4, -3, 0.25f, 161}, {0.5f, 0, 0.25f, 0}, {1e-3f, 1.75f, 0.25f, 3}};
  setBounds(frame);
  std::vector<unsigned char> record(frameRecordSize(frame.vertices.size()));
  encodeFrameRecord(frame, record.data());
  const unsigned char* packed = record.data() + kMd2FrameHeaderSize;
  for (const ModelVertex& v : frame.vertices) {
    const float p[3] = {v.x, v.y, v.z};
    for (int a = 0; a < 3; ++a) EXPECT_EQ(encodeCoordinate(p[a], frame.boundsMin[a], frame.extent[a]), packed[a]);
    EXPECT_EQ(v.normalIndex, packed[3]);
    packed += kMd2VertexRecordSize;
  }
}

}  // namespace
