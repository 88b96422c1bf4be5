// The shared part of the glTF and OBJ writers.
#include "exchange/export_mesh.h"

#include <cmath>

#include "formats/normal_table.h"
#include "model/gl_commands.h"
#include "preview/picture_files.h"
#include "preview/skin_files.h"
#include "platform/text.h"

// Turns a Model into what both writers need: checked triangles, normals, frame names and a PNG
// skin. Triangles and positions are refused with kCorruptFile when damaged, while a skin that
// cannot be had only sets a warning, so an export can go on without it.
Result exportTriangles(const Model& model, std::vector<ExportCorner>& corners) {
  corners.clear();
  const size_t vertices = model.vertexCount();
  bool outside = false;
  auto add = [&](const ExportCorner& a, const ExportCorner& b, const ExportCorner& c) {
    if (a.vertex >= vertices || b.vertex >= vertices || c.vertex >= vertices) {
      outside = true;
      return;
    }
    // Tested after the range check, so with 5 vertices the corners 9, 9, 1 count as damage and are
    // not quietly dropped.
    if (a.vertex == b.vertex || b.vertex == c.vertex || a.vertex == c.vertex) return;
    // Clockwise in the engine is counter-clockwise here: two corners swap.
    corners.push_back(a);
    corners.push_back(c);
    corners.push_back(b);
  };
  GlCommandWalker walk(model.glCmds);
  for (GlCommand command; walk.next(command);) {
    auto corner = [&](size_t k) {
      return ExportCorner{static_cast<uint32_t>(command.vertex(k)), command.s(k), command.t(k)};
    };
    command.forEachTriangle([&](size_t a, size_t b, size_t c) { add(corner(a), corner(b), corner(c)); });
  }
  // A command list whose triangles all repeat a vertex also falls back to the table. One that
  // named a vertex out of range does not: its failure stands.
  if (corners.empty() && !outside) {
    // A size of zero or less divides by 1, which avoids a division by zero.
    const float width = model.skinWidth > 0 ? float(model.skinWidth) : 1.0f;
    const float height = model.skinHeight > 0 ? float(model.skinHeight) : 1.0f;
    for (const Triangle& triangle : model.triangles) {
      ExportCorner three[3];
      for (int k = 0; k < 3; ++k) {
        const int16_t st = triangle.texCoordIndices[k];
        // A texture index out of range gives a default point and no failure, unlike a vertex
        // index.
        const TexCoord point = st >= 0 && size_t(st) < model.texCoords.size() ? model.texCoords[size_t(st)] : TexCoord{};
        // Going through uint16_t keeps indices above 32767: 40000, held as -25536, reads as 40000
        // again. Widened directly, it would become a huge number and fail the range check.
        three[k] = {static_cast<uint32_t>(static_cast<uint16_t>(triangle.vertexIndices[k])), point.s / width,
                    point.t / height};
      }
      add(three[0], three[1], three[2]);
    }
  }
  if (outside) {
    // Triangles gathered before or after the bad one are dropped, so a failure never hands out
    // part of a mesh.
    corners.clear();
    return failure(kCorruptFile, "a triangle names a vertex past the " +
                                     countText(vertices, "vertex", "vertices") + " of the frames");
  }
  return success();
}

const float* tableNormal(uint8_t index) {
  // Static, because the caller keeps a pointer to it after the return.
  static const float kUp[3] = {0, 0, 1};
  return index < kNumNormals ? kNormalTable[index] : kUp;
}

std::string exportFrameName(const Model& model, size_t index) {
  const std::optional<std::string>& name = model.frames[index].name;
  return name && !name->empty() ? *name : "frame" + std::to_string(index);
}

Result checkFinitePositions(const Model& model) {
  for (size_t f = 0; f < model.frames.size(); ++f) {
    for (const ModelVertex& v : model.frames[f].vertices) {
      if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
        return failure(kCorruptFile, "frame " + std::to_string(f) + " (" + exportFrameName(model, f) +
                                         ") has a position that is not a finite number");
      }
    }
  }
  return success();
}

void exportSkinPng(const std::string& inputName, const Model& model, const std::string& chosen, std::string& png,
                   std::string& skinFile, std::string& warning) {
  png.clear();
  warning.clear();
  std::vector<std::string> names;
  // The kMaxSkins bound holds however large numSkins is; a negative count gives no names.
  for (int i = 0; i < model.numSkins && i < kMaxSkins; ++i) names.push_back(skinNameText(model, i));
  skinFile = chosen.empty() ? findSkinBeside(inputName, names) : chosen;
  if (skinFile.empty()) {
    warning = names.empty() ? "the model names no skin (give one with --skin FILE); the material is plain"
                            : "no skin found beside " + inputName + " (looked for " + names.front() +
                                  (names.size() > 1 ? " and " + std::to_string(names.size() - 1) + " more" : "") +
                                  "); the material is plain";
    return;
  }
  Image image;
  Result made = readSkinImage(skinFile, image);
  // Encoding runs only after a successful read, so `made` holds the first failure for the warning.
  if (made) made = encodePng(image, png);
  if (!made) {
    // Empty `png` is the sign of no skin, so whatever a failed encoding left is removed;
    // `skinFile` still names the file tried.
    png.clear();
    warning = skinFile + ": " + made.message() + "; the material is plain";
  }
}
