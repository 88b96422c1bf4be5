// The OBJ writer: one frame's positions, normals and texture points, and
// its triangles, as text.
#include "exchange/obj_writer.h"

#include <charconv>
#include <cmath>
#include <unordered_map>

#include "exchange/export_mesh.h"
#include "platform/files.h"

namespace {

// The shortest text that reads back as `value`.
void appendFloat(std::string& text, float value) {
  char digits[32];
  // Adding 0.0f turns -0 into 0, so the text never holds "-0". The shortest form of a float is far
  // below 32 characters, so the conversion cannot run out of room.
  const auto written = std::to_chars(digits, digits + sizeof digits, value + 0.0f);
  text.append(digits, written.ptr);
}

void appendLine(std::string& text, const char* keyword, const float* values, int count) {
  text += keyword;
  for (int k = 0; k < count; ++k) {
    text += ' ';
    appendFloat(text, values[k]);
  }
  text += '\n';
}

std::string stemPath(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.rfind('.');
  // A dot counts only after the last slash: out.v2/model stays whole, out.v2/model.obj loses its
  // ".obj".
  return dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot) : path;
}

std::string baseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Every check comes before the first append, so a failure leaves `text` empty.
Result makeObj(const Model& model, size_t frame, const std::string& objectName, const std::string& mtlFile,
               std::string& text) {
  text.clear();
  if (frame >= model.frames.size()) return failure(kFrameOutOfRange);
  if (Result finite = checkFinitePositions(model); !finite) return finite;
  std::vector<ExportCorner> corners;
  if (Result triangles = exportTriangles(model, corners); !triangles) return triangles;
  if (corners.empty()) return failure(kCorruptFile, "the model has no triangle");

  // The texture points in the order the triangles first use them.
  std::unordered_map<uint64_t, size_t> pointIndex;
  std::vector<size_t> cornerPoint(corners.size());
  std::vector<float> points;
  for (size_t i = 0; i < corners.size(); ++i) {
    const float s = corners[i].s + 0.0f, t = corners[i].t + 0.0f;
    if (!std::isfinite(s) || !std::isfinite(t)) return failure(kCorruptFile, "a texture point is not a finite number");
    // Points are merged by their exact bits, s in the high half and t in the low. The + 0.0f above
    // gives 0 and -0 one key; values that differ in the last bit stay two points.
    const uint64_t key = uint64_t(floatBits(s)) << 32 | floatBits(t);
    // Two floats make a point, so half the size is the number the next new point gets. For a known
    // key emplace keeps the number already there.
    auto [at, added] = pointIndex.emplace(key, points.size() / 2);
    if (added) {
      points.push_back(s);
      // OBJ counts v up from the bottom of the image: a t of 0.25 is written as 0.75.
      points.push_back(1.0f - t);
    }
    cornerPoint[i] = at->second;
  }

  const Frame& f = model.frames[frame];
  text.reserve(f.vertices.size() * 80 + corners.size() * 12);
  text += "# frame " + exportFrameName(model, frame) + ", written by md2script\n";
  if (!mtlFile.empty()) text += "mtllib " + mtlFile + "\n";
  text += "o " + objectName + "\n";
  for (const ModelVertex& v : f.vertices) {
    const float p[3] = {v.x, v.y, v.z};
    float out[3];
    exportAxes(p, out);
    appendLine(text, "v", out, 3);
  }
  for (size_t i = 0; i < points.size(); i += 2) appendLine(text, "vt", &points[i], 2);
  // One normal for each vertex, repeats included, so that a vertex's number is its normal's number
  // too.
  for (const ModelVertex& v : f.vertices) {
    float out[3];
    exportAxes(tableNormal(v.normalIndex), out);
    appendLine(text, "vn", out, 3);
  }
  if (!mtlFile.empty()) text += "usemtl skin\n";
  text += "s off\n";
  for (size_t i = 0; i < corners.size(); i += 3) {
    text += 'f';
    for (size_t k = i; k < i + 3; ++k) {
      // OBJ numbers start at 1: vertex 0 with texture point 2 is written 1/3/1.
      const std::string vertex = std::to_string(corners[k].vertex + 1);
      text += ' ' + vertex + '/' + std::to_string(cornerPoint[k] + 1) + '/' + vertex;
    }
    text += '\n';
  }
  return success();
}

std::string makeMtl(const std::string& pngFile) {
  std::string text = "# written by md2script\nnewmtl skin\nKa 0 0 0\nKd 1 1 1\nKs 0 0 0\nd 1\nillum 1\n";
  if (!pngFile.empty()) text += "map_Kd " + pngFile + "\n";
  return text;
}

// The image is written before the material that names it, so a failed image write leaves no new
// .mtl behind. `mtlFile` is set only on success.
Result writeObjMaterial(const std::string& objPath, const ObjExport& options, std::string& mtlFile) {
  const std::string stem = stemPath(objPath);
  const std::string mtlPath = stem + ".mtl";
  std::string pngFile;
  if (!options.skinPng.empty()) {
    const std::string pngPath = stem + ".png";
    pngFile = baseName(pngPath);
    // Where the target is the very file options.skinFile names, it is left untouched and the
    // material just refers to it.
    if (options.skinFile.empty() || !isSameFile(pngPath, options.skinFile)) {
      const Result written = writeFileAtomically(pngPath, options.skinPng);
      if (!written) return failure(written.status, "cannot write " + pngPath + ": " + written.message());
    }
  }
  const Result written = writeFileAtomically(mtlPath, makeMtl(pngFile));
  if (!written) return failure(written.status, "cannot write " + mtlPath + ": " + written.message());
  mtlFile = baseName(mtlPath);
  return success();
}

// The OBJ goes last, after the files it refers to: for a.obj first a.png (if there is a skin),
// then a.mtl. A failure on the way does not remove what was already written.
Result writeObjFile(const std::string& objPath, const Model& model, size_t frame, const ObjExport& options) {
  // The text first: a model it cannot hold writes nothing.
  std::string text, mtlFile = baseName(stemPath(objPath) + ".mtl");
  if (Result made = makeObj(model, frame, options.name, mtlFile, text); !made) return made;
  // The text already holds its mtllib line; the name matches the .mtl written here because both
  // come from stemPath of the same path.
  if (Result material = writeObjMaterial(objPath, options, mtlFile); !material) return material;
  const Result written = writeFileAtomically(objPath, text);
  if (!written) return failure(written.status, "cannot write " + objPath + ": " + written.message());
  return success();
}
