// An imported model's frames packed on their grids before they are
// written: the bytes the MD2 writer would pack them into, worked out in
// double where that is sure to give them and in the writer's long double
// only near a tie. An import writes hundreds of frames at once, and the
// writer's long double division per coordinate is much of its time.
#pragma once
#include <cstdint>

#include "formats/frame_record.h"
#include "model/model.h"

// encodeCoordinate(p, boundsMin, extent), with `steps` 255 / extent in
// double. Where |(p - boundsMin) * steps| < 1000 the double product lies
// within 1e-12 of the exact value, and the long double one of
// encodeCoordinate within 1e-15: unless the value lies within 1e-6 of
// halfway between two whole numbers, both round to the same one, the
// double value's found by truncating it plus 1024.5. Elsewhere (near a
// tie, far off the box) encodeCoordinate itself.
inline uint8_t gridCoordinate(float p, float boundsMin, float extent, double steps) {
  if (extent == 0) return 0;
  const double lifted = (static_cast<double>(p) - static_cast<double>(boundsMin)) * steps + 1024.5;
  if (lifted > 24.5 && lifted < 2024.5) {
    const int32_t whole = static_cast<int32_t>(lifted);
    const double part = lifted - whole;
    if (part > 1e-6 && part < 1 - 1e-6) return static_cast<uint8_t>((whole - 1024) & 0xFF);
  }
  return encodeCoordinate(p, boundsMin, extent);
}

// Gives `frame` (whose box is set, and which keeps no bytes of its own) the
// grid and bytes encodeFrameRecord would write for it: scale extent / 255
// rounded to a float, translate boundsMin, each coordinate's byte by
// gridCoordinate. encodeFrameRecord then writes the same record.
inline void packOnGrid(Frame& frame) {
  const size_t count = frame.vertices.size();
  frame.gridBytes.resize(3 * count);
  for (int a = 0; a < 3; ++a) {
    const float boundsMin = frame.boundsMin[a], extent = frame.extent[a];
    frame.scale[a] = static_cast<float>(static_cast<double>(extent) / 255.0);
    frame.translate[a] = boundsMin;
    uint8_t* out = frame.gridBytes.data() + a;
    if (extent == 0) {
      for (size_t v = 0; v < count; ++v) out[3 * v] = 0;
      continue;
    }
    const double steps = 255.0 / static_cast<double>(extent);
    const ModelVertex* vertex = frame.vertices.data();
    for (size_t v = 0; v < count; ++v) {
      const float p = a == 0 ? vertex[v].x : a == 1 ? vertex[v].y : vertex[v].z;
      out[3 * v] = gridCoordinate(p, boundsMin, extent, steps);
    }
  }
}
