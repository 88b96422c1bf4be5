// Writes model scripts of a chosen size for the benchmarks: a torus of long
// strips, many small sub-models with a few recalls, and a recall chain under
// deep scopes. The text is the same on every run for the same arguments.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Out {
  std::FILE* file;
  void line(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

void Out::line(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(file, format, args);
  va_end(args);
  std::fputs("\r\n", file);
}

void header(Out& out, const char* name) {
  out.line("// %s: written by md2script_benchgen", name);
  out.line("MetaSkinSize 256 256");
  out.line("MetaSkinFile models/bench/skin.pcx");
  out.line("MetaOutput %s.md2", name);
  out.line("MetaFrameName %s", name);
  out.line("%s", "");
}

// A torus of `rings` x `points` distinct positions, written as one strip per
// band between neighbouring rings. Both directions wrap, so the model has
// rings * points vertices and 2 * rings * points triangles; the seam repeats
// positions with new pixel coordinates.
void torus(Out& out, int rings, int points) {
  header(out, "torus");
  out.line("mdlSub torus");
  out.line("{");
  auto vertex = [&](int ring, int point) {
    const double theta = 2 * kPi * (ring % rings) / rings;
    const double phi = 2 * kPi * (point % points) / points;
    const double radius = 64 + 24 * std::cos(phi);
    const int u = static_cast<int>(std::lround(255.0 * point / points));
    const int v = static_cast<int>(std::lround(255.0 * ring / rings));
    out.line("  %11.5f %11.5f %11.5f    %3d %3d", radius * std::cos(theta), radius * std::sin(theta),
             24 * std::sin(phi), u, v);
  };
  for (int ring = 0; ring < rings; ++ring) {
    if (ring != 0) out.line("%s", "");
    out.line("  glMethod strip");
    for (int point = 0; point <= points; ++point) {
      vertex(ring, point);
      vertex(ring + 1, point);
    }
  }
  out.line("}");
}

// `count` sub-models of one small fan each; the last one recalls a few of
// them, spread over the list, through a transform each.
void manySubModels(Out& out, int count) {
  header(out, "parts");
  for (int i = 0; i + 1 < count; ++i) {
    const double x = i % 100, y = i / 100 % 100, z = i / 10000;
    out.line("mdlSub part%05d", i);
    out.line("{");
    out.line("  glMethod fan");
    out.line("  %11.5f %11.5f %11.5f    %3d %3d", x, y, z, 0, 0);
    out.line("  %11.5f %11.5f %11.5f    %3d %3d", x + 0.5, y, z, 128, 0);
    out.line("  %11.5f %11.5f %11.5f    %3d %3d", x, y + 0.5, z, 0, 128);
    out.line("}");
  }
  out.line("mdlSub main");
  out.line("{");
  for (int k = 0; k < 8 && count > 1; ++k) {
    out.line("  {");
    out.line("    mxRotate z %d", 45 * k);
    out.line("    mxOffset %d 0 0", 16 * k);
    out.line("    mdlRecall part%05d", static_cast<int>(static_cast<long>(count - 2) * k / 7));
    out.line("  }");
  }
  out.line("}");
}

// `length` sub-models, each recalling the one before and adding a strip;
// the last recalls its predecessor inside `length` nested scopes, one
// transform per scope.
void recallChain(Out& out, int length) {
  header(out, "chain");
  for (int i = 0; i < length; ++i) {
    out.line("mdlSub link%d", i);
    out.line("{");
    if (i > 0) {
      const bool last = i + 1 == length;
      const int depth = last ? length : 1;
      for (int d = 1; d < depth; ++d) {
        out.line("%*s{", d, "");
        out.line("%*smxRotate %c %d", d + 1, "", "xyz"[d % 3], 7 * d);
        out.line("%*smxOffset 0.5 0.25 0", d + 1, "");
      }
      out.line("%*smdlRecall link%d", depth, "", i - 1);
      for (int d = depth - 1; d >= 1; --d) out.line("%*s}", d, "");
    }
    out.line("  glMethod strip");
    for (int k = 0; k < 8; ++k) {
      out.line("  %11.5f %11.5f %11.5f    %3d %3d", 4.0 * (k / 2), 4.0 * (k % 2), 2.0 * i,
               32 * (k / 2), 32 * (k % 2));
    }
    out.line("}");
  }
}

int usage() {
  std::fputs(
      "usage: md2script_benchgen torus SCALE FILE   strips at SCALE x (2000 vertices, 4000 triangles)\n"
      "       md2script_benchgen parts COUNT FILE   COUNT small sub-models, the last recalling a few\n"
      "       md2script_benchgen chain LENGTH FILE  a recall chain, the last link LENGTH scopes deep\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return usage();
  const std::string kind = argv[1];
  const double amount = std::atof(argv[2]);
  if (!(amount > 0)) return usage();
  std::FILE* file = std::fopen(argv[3], "wb");
  if (!file) {
    std::perror(argv[3]);
    return 1;
  }
  Out out{file};
  if (kind == "torus") {
    // Rings and points grow with the square root, so vertices and triangles
    // grow with the scale: 50 x 40 at scale 1.
    const double root = std::sqrt(amount);
    torus(out, std::max(3, static_cast<int>(std::lround(50 * root))),
          std::max(3, static_cast<int>(std::lround(40 * root))));
  } else if (kind == "parts") {
    manySubModels(out, static_cast<int>(amount));
  } else if (kind == "chain") {
    recallChain(out, std::min(31, static_cast<int>(amount)));
  } else {
    std::fclose(file);
    return usage();
  }
  if (std::fclose(file) != 0) {
    std::perror(argv[3]);
    return 1;
  }
  return 0;
}
