// One frame record of an MD2 or MDX file, decoded and encoded in one place:
// scale and translate (three floats each), a 16-byte name field, then four
// bytes per vertex (x, y, z on the frame's grid, a normal index).
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "formats/md2_layout.h"
#include "model/model.h"
#include "platform/status.h"

constexpr size_t kFrameNameOffset = 24;  // after scale and translate

// Bytes of the record of a frame of `vertices` vertices.
constexpr uint64_t frameRecordSize(uint64_t vertices) {
  return kMd2FrameHeaderSize + kMd2VertexRecordSize * vertices;
}

// Nearest integer, ties to even, as every integer field of the file is
// rounded; values that no integer field can hold (not finite, or beyond the
// 64-bit range) give 0.
int64_t roundToInteger(long double value);

// A stored coordinate: byte times scale plus translate, in extended
// precision, rounded to a float once.
inline float decodeCoordinate(uint8_t byte, float scale, float translate) {
  return static_cast<float>(static_cast<long double>(byte) * scale + static_cast<long double>(translate));
}

// A coordinate as the byte of the step nearest to it (ties to even) among
// the 256 steps across [boundsMin, boundsMin + extent]; 0 when the extent
// is 0.
uint8_t encodeCoordinate(float p, float boundsMin, float extent);

// encodeCoordinate(p, boundsMin, extent), with `steps` 255 / extent in
// double: the same byte at less cost, as the writer packs a frame's
// hundreds of coordinates. Where |(p - boundsMin) * steps| < 1000 the
// double product lies within 1e-12 of the exact value, and the long double
// one of encodeCoordinate within 1e-15: unless the value lies within 1e-6
// of halfway between two whole numbers, both round to the same one, the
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

// The bytes of a frame's positions on the grid across its box, as
// gridCoordinate gives them, a vertex at a time. A vertex whose lifted
// coordinates all lie within 999 of 1024.5 and within 0.4999 of the middle
// of a step (tighter bounds than gridCoordinate's, so its quick path's
// byte) takes them from the whole numbers at once, on x86-64 two
// coordinates to an instruction; the others gridCoordinate itself. An
// extent of 0 needs no test of its own: its steps of 0 lift every finite
// coordinate to 1024.5, byte 0, and leave any other to gridCoordinate.
class GridPacker {
 public:
  GridPacker(const float boundsMin[3], const float extent[3]) {
    for (int a = 0; a < 3; ++a) {
      min_[a] = boundsMin[a];
      extent_[a] = extent[a];
      low_[a] = static_cast<double>(boundsMin[a]);
      steps_[a] = extent[a] == 0 ? 0 : 255.0 / static_cast<double>(extent[a]);
    }
  }

  void pack(const float p[3], uint8_t out[3]) const {
#if defined(__SSE2__)
    const __m128d xy = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
    const __m128d z = _mm_cvtss_sd(_mm_setzero_pd(), _mm_load_ss(p + 2));
    const __m128d half = _mm_set1_pd(1024.5);
    const __m128d liftedXy = _mm_add_pd(_mm_mul_pd(_mm_sub_pd(xy, _mm_loadu_pd(low_)), _mm_loadu_pd(steps_)), half);
    const __m128d liftedZ = _mm_add_sd(_mm_mul_sd(_mm_sub_sd(z, _mm_load_sd(low_ + 2)), _mm_load_sd(steps_ + 2)), half);
    int32_t whole[4];
    if (quickWhole(liftedXy, whole) == 3 && (quickWhole(liftedZ, whole + 2) & 1)) {
      for (int a = 0; a < 3; ++a) out[a] = static_cast<uint8_t>((whole[a] - 1024) & 0xFF);
      return;
    }
#else
    if (packQuickly(p, out)) return;
#endif
    packSlowly(p, out);
  }

  // The same bytes through the plain C++ quick path, which pack() takes
  // where there is no SSE2 (compiled everywhere, so that it is tested
  // everywhere).
  void packPlainly(const float p[3], uint8_t out[3]) const {
    if (!packQuickly(p, out)) packSlowly(p, out);
  }

 private:
  // The quick path in plain C++: false, leaving `out` unwritten, for a
  // vertex it cannot take.
  bool packQuickly(const float p[3], uint8_t out[3]) const {
    bool quick = true;
    int32_t whole[3];
    for (int a = 0; a < 3; ++a) {
      const double lifted = (static_cast<double>(p[a]) - low_[a]) * steps_[a] + 1024.5;
      const bool inside = std::fabs(lifted - 1024.5) < 999;
      const double kept = inside ? lifted : 1024.5;
      whole[a] = static_cast<int32_t>(kept);
      quick &= inside & (std::fabs(kept - whole[a] - 0.5) < 0.4999);
    }
    if (!quick) return false;
    for (int a = 0; a < 3; ++a) out[a] = static_cast<uint8_t>((whole[a] - 1024) & 0xFF);
    return true;
  }

  void packSlowly(const float p[3], uint8_t out[3]) const {
    for (int a = 0; a < 3; ++a) out[a] = gridCoordinate(p[a], min_[a], extent_[a], steps_[a]);
  }

#if defined(__SSE2__)
  // The whole numbers of two lifted values into whole[0, 2), and a bit per
  // value that may take them (bit 0 the first, bit 1 the second): one off
  // the range, or not a number, is replaced by 1024.5 before converting.
  static int quickWhole(__m128d lifted, int32_t whole[2]) {
    const __m128d half = _mm_set1_pd(1024.5);
    const __m128d sign = _mm_set1_pd(-0.0);
    const __m128d inside = _mm_cmplt_pd(_mm_andnot_pd(sign, _mm_sub_pd(lifted, half)), _mm_set1_pd(999));
    const __m128d kept = _mm_or_pd(_mm_and_pd(inside, lifted), _mm_andnot_pd(inside, half));
    const __m128i whole2 = _mm_cvttpd_epi32(kept);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(whole), whole2);
    const __m128d part = _mm_sub_pd(_mm_sub_pd(kept, _mm_cvtepi32_pd(whole2)), _mm_set1_pd(0.5));
    const __m128d middle = _mm_cmplt_pd(_mm_andnot_pd(sign, part), _mm_set1_pd(0.4999));
    return _mm_movemask_pd(_mm_and_pd(inside, middle));
  }
#endif

  float min_[3], extent_[3];
  double low_[3], steps_[3];
};

// Decodes the record of `vertexCount` vertices at `record` (frameRecordSize
// bytes) into `frame`: its grid (`scale`, `translate`), with `named` its
// name (the field's bytes up to the first zero), each position by
// decodeCoordinate with its normal index as stored, and its box
// (setBounds). A position that is not finite fails with kCorruptFile and
// the reason "decodes vertex 5 to a position that is not finite (corrupt
// scale or translate)", for the caller to prefix with the frame.
Result decodeFrameRecord(const unsigned char* record, size_t vertexCount, bool named, Frame& frame);

// Writes the record of `frame` into out[0, frameRecordSize(vertices)):
// the grid that spans the frame's box (boundsMin, extent) in 255 steps, the
// name cut or padded with zero bytes to its field, each position by
// gridCoordinate (encodeCoordinate's byte) with its normal index. A frame that keeps its bytes
// (gridBytes, three per vertex) is written on its own scale and translate
// with those bytes.
void encodeFrameRecord(const Frame& frame, unsigned char* out);

// How closely a record holds positions: per axis the largest distance
// between the exact positions and those the record decodes to, and the
// record's scale, one step of its grid.
struct RecordErrors {
  double units[3] = {0, 0, 0};
  float step[3] = {0, 0, 0};
};

// The errors of the record at `record` against `exact` (one position per
// vertex of the record).
RecordErrors recordErrors(const std::vector<ModelVertex>& exact, const unsigned char* record);

// The errors of the record encodeFrameRecord makes of `frame`.
RecordErrors recordErrors(const Frame& frame);
