// The nearest normal: the full scan's distances for a few candidates chosen
// by a cube map over the sphere, with the full scan where the candidates do
// not settle it.
#include "compiler/nearest_normal.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "formats/normal_table.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The table by columns, in double, for the loop below.
struct NormalColumns {
  double x[kNumNormals], y[kNumNormals], z[kNumNormals];
};

const NormalColumns& normalColumns() {
  static const NormalColumns columns = [] {
    NormalColumns c{};
    for (int k = 0; k < kNumNormals; ++k) {
      c.x[k] = kNormalTable[k][0];
      c.y[k] = kNormalTable[k][1];
      c.z[k] = kNormalTable[k][2];
    }
    return c;
  }();
  return columns;
}

// True when a - b is exact in double for every nonzero table component b:
// those lie between 2^-3 and 1, so a float a of zero or of magnitude from
// 2^-29 up to 2^26 leaves a difference of at most 53 significant bits.
// Subtracting in double then gives the scan's difference bit for bit.
bool differencesExactInDouble(float a) {
  // Read from the bits: a zero, or a biased exponent from 127 - 29 up to
  // 127 + 25 (no subnormal, infinity or NaN has one).
  uint32_t bits;
  std::memcpy(&bits, &a, sizeof bits);
  const uint32_t exponent = (bits >> 23) & 0xFF;
  return (bits << 1) == 0 || exponent - (127 - 29) < 29 + 26;
}

float scanDistance(double sum) { return static_cast<float>(std::sqrt(static_cast<long double>(sum))); }

// The full scan's choice among entries index[0, count), in any order,
// whose squared distances are sums[0, count), with `minimum` the smallest
// of them: the lowest index whose distance (the root rounded to float) is
// the smallest, or entry 0 when none is below the scan's starting distance
// of 32767. That is where the scan in table order ends, since only a
// strictly smaller distance replaces the best so far.
int scanChoice(const double* sums, const uint8_t* index, int count, double minimum) {
  const float nearest = scanDistance(minimum);
  if (!(nearest < 32767.0f)) return 0;
  // The root never decreases as the sum grows, and above 2^-200 a sum more
  // than 2^-20 (relative) over the minimum has a root more than two float
  // steps above the minimum's: only sums within that margin need their
  // root. Below, float steps are coarse and every root is taken.
  const bool tiny = minimum < 0x1p-200;
  const double margin = minimum * (1 + 0x1p-20);
  int chosen = kNumNormals;
  for (int k = 0; k < count; ++k) {
    if ((tiny || sums[k] <= margin) && index[k] < chosen && scanDistance(sums[k]) == nearest) chosen = index[k];
  }
  return chosen;
}

struct AllEntries {
  uint8_t index[kNumNormals];
};
const AllEntries kAllEntries = [] {
  AllEntries all{};
  for (int k = 0; k < kNumNormals; ++k) all.index[k] = static_cast<uint8_t>(k);
  return all;
}();

// All 162 squared distances from `n`, two entries at a time where SSE2 is
// there (the same double operations in the same order either way), and
// their minimum.
double squaredDistances(const double n[3], double sums[kNumNormals]) {
  const NormalColumns& table = normalColumns();
  double minimum;
#if defined(__SSE2__)
  const __m128d vx = _mm_set1_pd(n[0]), vy = _mm_set1_pd(n[1]), vz = _mm_set1_pd(n[2]);
  __m128d low = _mm_set1_pd(HUGE_VAL);
  for (int k = 0; k < kNumNormals; k += 2) {
    const __m128d dx = _mm_sub_pd(vx, _mm_loadu_pd(table.x + k));
    const __m128d dy = _mm_sub_pd(vy, _mm_loadu_pd(table.y + k));
    const __m128d dz = _mm_sub_pd(vz, _mm_loadu_pd(table.z + k));
    const __m128d sum =
        _mm_add_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy)), _mm_mul_pd(dz, dz));
    _mm_storeu_pd(sums + k, sum);
    low = _mm_min_pd(low, sum);
  }
  minimum = std::min(_mm_cvtsd_f64(low), _mm_cvtsd_f64(_mm_unpackhi_pd(low, low)));
#else
  minimum = HUGE_VAL;
  for (int k = 0; k < kNumNormals; ++k) {
    const double dx = n[0] - table.x[k], dy = n[1] - table.y[k], dz = n[2] - table.z[k];
    sums[k] = dx * dx + dy * dy + dz * dz;
    minimum = std::min(minimum, sums[k]);
  }
#endif
  return minimum;
}

int fullScan(const double n[3]) {
  double sums[kNumNormals];
  const double minimum = squaredDistances(n, sums);
  return scanChoice(sums, kAllEntries.index, kNumNormals, minimum);
}

// The cube map: each face of the cube around the sphere cut into
// kGrid x kGrid cells. A cell keeps a centre c on the sphere, a radius r
// and every entry whose distance from c is within 2r (and a little more,
// for rounding) of the nearest entry's. For any direction n within r of c,
// an entry left out is then farther from n than the nearest candidate by
// more than that little, so it can be neither nearer nor as near, even
// after the distances are rounded to float: the candidates' choice is the
// full scan's.
constexpr int kGrid = 3;
constexpr int kCells = 6 * kGrid * kGrid;
constexpr double kSlack = 1e-6;  // many float steps of a distance of up to 2

// A cell's candidates are kept nearest to its centre first, with their
// table components and their distances from the centre.
struct Cell {
  std::atomic<bool> ready{false};  // set, with release order, once the rest is filled in
  uint8_t count;
  double center[3];
  double radiusSquared;
  uint8_t candidates[kNumNormals];
  double* x;  // count values each, in the lookup's storage
  double* y;
  double* z;
  double* fromCenter;
};

// The cells, each prepared when first asked for, by one thread at a time,
// and then only read. One map serves every thread: a map per thread would
// be a thread_local object with a destructor, which some C++ runtimes
// (MinGW's) destroy after the thread's own storage has gone.
struct CubeMap {
  Cell cells[kCells];
  std::mutex preparing;
  std::vector<std::unique_ptr<double[]>> storage;  // written under `preparing`
};

CubeMap& cubeMap() {
  static CubeMap map;
  return map;
}

// The point of face `face` (axis face / 2, negative when odd) at cell
// coordinates (u, v) in -1..1, on the sphere.
void facePoint(int face, double u, double v, double out[3]) {
  const int axis = face / 2;
  const double p[3] = {face % 2 ? -1.0 : 1.0, u, v};
  out[axis] = p[0];
  out[(axis + 1) % 3] = p[1];
  out[(axis + 2) % 3] = p[2];
  const double length = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
  for (int i = 0; i < 3; ++i) out[i] /= length;
}

double distanceBetween(const double a[3], const double b[3]) {
  const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void prepareCell(Cell& cell, int index, CubeMap& map) {
  std::lock_guard<std::mutex> hold(map.preparing);
  if (cell.ready.load(std::memory_order_relaxed)) return;  // another thread was first
  std::vector<std::unique_ptr<double[]>>& storage = map.storage;
  const int face = index / (kGrid * kGrid), iu = index / kGrid % kGrid, iv = index % kGrid;
  const double step = 2.0 / kGrid;
  const double u0 = -1 + iu * step, v0 = -1 + iv * step;
  facePoint(face, u0 + step / 2, v0 + step / 2, cell.center);
  // The corners lie farthest from the centre; a direction a little farther
  // out only misses the cell's test and takes the full scan.
  double radius = 0;
  for (int corner = 0; corner < 4; ++corner) {
    double p[3];
    facePoint(face, u0 + (corner & 1) * step, v0 + (corner >> 1) * step, p);
    radius = std::max(radius, distanceBetween(p, cell.center));
  }
  radius = radius * (1 + 1e-9) + kSlack;
  cell.radiusSquared = radius * radius;
  // Compared as squares, which keeps the order of the distances; the bound
  // is widened by the slack once more for the rounding of the squares.
  double squares[kNumNormals];
  const double nearest = squaredDistances(cell.center, squares);
  const double bound = std::sqrt(nearest) + 2 * radius + 2 * kSlack;
  const double boundSquared = bound * bound;
  int count = 0;
  for (int k = 0; k < kNumNormals; ++k) {
    if (squares[k] <= boundSquared) cell.candidates[count++] = static_cast<uint8_t>(k);
  }
  std::stable_sort(cell.candidates, cell.candidates + count,
                   [&](uint8_t a, uint8_t b) { return squares[a] < squares[b]; });
  cell.count = static_cast<uint8_t>(count);
  const NormalColumns& table = normalColumns();
  storage.emplace_back(new double[4 * static_cast<size_t>(count)]);
  cell.x = storage.back().get();
  cell.y = cell.x + count;
  cell.z = cell.y + count;
  cell.fromCenter = cell.z + count;
  for (int i = 0; i < count; ++i) {
    const int k = cell.candidates[i];
    cell.x[i] = table.x[k];
    cell.y[i] = table.y[k];
    cell.z[i] = table.z[k];
    cell.fromCenter[i] = std::sqrt(squares[k]);
  }
  cell.ready.store(true, std::memory_order_release);
}

// The cell whose face the direction crosses, and where; -1 for a zero or
// non-finite direction.
int cellOf(const double n[3]) {
  const double a[3] = {std::fabs(n[0]), std::fabs(n[1]), std::fabs(n[2])};
  const int axis = a[0] >= a[1] && a[0] >= a[2] ? 0 : (a[1] >= a[2] ? 1 : 2);
  const double major = a[axis];
  if (!(major > 0) || !std::isfinite(major)) return -1;
  const int face = 2 * axis + (n[axis] < 0 ? 1 : 0);
  auto slot = [&](double coordinate) {
    const int s = static_cast<int>((coordinate / major + 1) * (kGrid / 2.0));
    return std::clamp(s, 0, kGrid - 1);
  };
  return (face * kGrid + slot(n[(axis + 1) % 3])) * kGrid + slot(n[(axis + 2) % 3]);
}

}  // namespace

int nearestNormalIndexByScan(const float normal[3]) {
  float best = 32767.0f;
  int index = 0;
  for (int k = 0; k < kNumNormals; ++k) {
    double sum = 0;
    for (int i = 0; i < 3; ++i) {
      const double d = static_cast<double>(static_cast<long double>(normal[i]) - kNormalTable[k][i]);
      sum += d * d;
    }
    const float distance = static_cast<float>(std::sqrt(static_cast<long double>(sum)));
    if (distance < best) {
      best = distance;
      index = k;
    }
  }
  return index;
}

int nearestNormalIndex(const float normal[3]) {
  if (!differencesExactInDouble(normal[0]) || !differencesExactInDouble(normal[1]) ||
      !differencesExactInDouble(normal[2])) {
    return nearestNormalIndexByScan(normal);
  }
  const double n[3] = {normal[0], normal[1], normal[2]};
  const int cellIndex = cellOf(n);
  if (cellIndex < 0) return fullScan(n);
  CubeMap& map = cubeMap();
  Cell& cell = map.cells[cellIndex];
  if (!cell.ready.load(std::memory_order_acquire)) prepareCell(cell, cellIndex, map);
  const double dx = n[0] - cell.center[0], dy = n[1] - cell.center[1], dz = n[2] - cell.center[2];
  const double offCenterSquared = dx * dx + dy * dy + dz * dz;
  if (!(offCenterSquared <= cell.radiusSquared)) return fullScan(n);

  // The candidate nearest to the centre is at d from n, and n is e from the
  // centre; a candidate more than d + e from the centre is more than d from
  // n, so it is passed over, and so are all after it. The slack keeps the
  // entries passed over farther than the rounding of any distance.
  auto squaredDistance = [&](int i) {
    const double ex = n[0] - cell.x[i], ey = n[1] - cell.y[i], ez = n[2] - cell.z[i];
    return ex * ex + ey * ey + ez * ez;
  };
  double sums[kNumNormals];
  sums[0] = squaredDistance(0);
  double minimum = sums[0];
  const double reach = std::sqrt(sums[0]) + std::sqrt(offCenterSquared) + kSlack;
  int count = 1;
  for (; count < cell.count && cell.fromCenter[count] <= reach; ++count) {
    sums[count] = squaredDistance(count);
    minimum = std::min(minimum, sums[count]);
  }
  return scanChoice(sums, cell.candidates, count, minimum);
}
