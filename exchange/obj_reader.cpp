// OBJ in through tinyobjloader: the file read as every input is, its
// faces cut into triangles by the library, every index checked here.
#include "exchange/obj_reader.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

#include <tiny_obj_loader.h>

#include "exchange/image_size.h"
#include "exchange/input_bytes.h"
#include "platform/text.h"

namespace {

struct ObjFile {
  tinyobj::attrib_t attrib;
  std::vector<tinyobj::shape_t> shapes;
  std::vector<tinyobj::material_t> materials;
  std::vector<tinyobj::index_t> corners;  // every face's, in order
};

std::string folderOf(const std::string& name) {
  const size_t slash = name.find_last_of("/\\");
  return slash == std::string::npos ? "" : name.substr(0, slash + 1);
}

std::string stemOf(const std::string& name) {
  std::string stem = name.substr(name.find_last_of("/\\") == std::string::npos ? 0 : name.find_last_of("/\\") + 1);
  const size_t dot = stem.rfind('.');
  if (dot != std::string::npos && dot > 0) stem.erase(dot);
  return stem;
}

// The text of an OBJ file as tinyobjloader is given it: every "vw" line
// (a vertex's skin weights, which an MD2 model has no use for) left empty,
// its line end kept so that the library's line numbers stay right. The
// library turns each joint number of such a line into an int without a
// look at its range, which for a number past the range of int is undefined
// behaviour. Lines end as the library ends them: at LF, CR or CR LF; a
// line is one of skin weights where, after spaces and tabs, "vw" and a
// space or tab come first.
std::string withoutSkinWeights(const std::vector<unsigned char>& bytes) {
  const char* const text = reinterpret_cast<const char*>(bytes.data());
  const size_t size = bytes.size();
  std::string kept;
  kept.reserve(size);
  for (size_t start = 0; start < size;) {
    size_t end = start;
    while (end < size && text[end] != '\n' && text[end] != '\r') ++end;
    size_t token = start;
    while (token < end && (text[token] == ' ' || text[token] == '\t')) ++token;
    const bool weights = end - token >= 3 && text[token] == 'v' && text[token + 1] == 'w' &&
                         (text[token + 2] == ' ' || text[token + 2] == '\t');
    // The line end: one byte, or CR LF.
    size_t after = end;
    if (after < size) after += text[after] == '\r' && after + 1 < size && text[after + 1] == '\n' ? 2 : 1;
    kept.append(text + (weights ? end : start), text + after);
    start = after;
  }
  return kept;
}

Result readOne(const std::string& name, ObjFile& file) {
  std::vector<unsigned char> bytes;
  const Result read = readInputBytes(name, bytes);
  if (!read) return read;
  std::istringstream text(withoutSkinWeights(bytes));
  tinyobj::MaterialFileReader materials(folderOf(name));
  std::string warning, error;
  if (!tinyobj::LoadObj(&file.attrib, &file.shapes, &file.materials, &warning, &error, &text, &materials, false, false)) {
    const std::string line = error.substr(0, error.find('\n'));
    return failure(kCorruptFile, line.empty() ? "not an OBJ file" : line);
  }
  const size_t positions = file.attrib.vertices.size() / 3;
  const size_t normals = file.attrib.normals.size() / 3;
  const size_t texCoords = file.attrib.texcoords.size() / 2;
  // Faces of more than three corners are cut as fans from their first
  // corner: the same cut in every file of a sequence, whatever its pose
  // (a cut by shape would differ where a face bends).
  for (const tinyobj::shape_t& shape : file.shapes) {
    size_t at = 0;
    for (size_t f = 0; f < shape.mesh.num_face_vertices.size(); ++f) {
      const size_t n = shape.mesh.num_face_vertices[f];
      if (at + n > shape.mesh.indices.size()) {
        return failure(kCorruptFile, "face " + std::to_string(f + 1) + " of \"" + shape.name + "\" runs past its corners");
      }
      for (size_t k = 0; k < n; ++k) {
        const tinyobj::index_t& i = shape.mesh.indices[at + k];
        if (i.vertex_index < 0 || static_cast<size_t>(i.vertex_index) >= positions) {
          return failure(kCorruptFile, "a face names position " + std::to_string(i.vertex_index + 1) + " of " +
                                           std::to_string(positions));
        }
        if (i.normal_index >= 0 && static_cast<size_t>(i.normal_index) >= normals) {
          return failure(kCorruptFile, "a face names normal " + std::to_string(i.normal_index + 1) + " of " +
                                           std::to_string(normals));
        }
        if (i.texcoord_index >= 0 && static_cast<size_t>(i.texcoord_index) >= texCoords) {
          return failure(kCorruptFile, "a face names texture coordinate " + std::to_string(i.texcoord_index + 1) +
                                           " of " + std::to_string(texCoords));
        }
      }
      for (size_t k = 1; k + 1 < n; ++k) {
        file.corners.push_back(shape.mesh.indices[at]);
        file.corners.push_back(shape.mesh.indices[at + k]);
        file.corners.push_back(shape.mesh.indices[at + k + 1]);
      }
      at += n;
      if (file.corners.size() / 3 > kMaxTriangles) break;
    }
  }
  for (const std::vector<float>* values : {&file.attrib.vertices, &file.attrib.normals, &file.attrib.texcoords}) {
    for (float v : *values) {
      if (!std::isfinite(v)) return failure(kCorruptFile, "a number that is not finite");
    }
  }
  if (file.corners.empty()) return failure(kCorruptFile, "no faces");
  if (file.corners.size() / 3 > kMaxTriangles) {
    return failure(kCorruptFile, std::to_string(file.corners.size() / 3) + " triangles, " +
                                     std::to_string(file.corners.size() / 3 - kMaxTriangles) +
                                     " more than an MD2 file holds (" + std::to_string(kMaxTriangles) + ")");
  }
  return success();
}

// Where `file` departs from the first one's faces; empty when it does not.
std::string topologyDifference(const ObjFile& first, const ObjFile& file, const std::string& firstName) {
  const size_t a = first.corners.size() / 3, b = file.corners.size() / 3;
  if (a != b) return countText(b, "triangle", "triangles") + " where " + firstName + " has " + std::to_string(a);
  for (size_t c = 0; c < first.corners.size(); ++c) {
    const tinyobj::index_t &x = first.corners[c], &y = file.corners[c];
    const std::string corner = "corner " + std::to_string(c % 3 + 1) + " of triangle " + std::to_string(c / 3 + 1);
    const auto differs = [&](const char* what, int mine, int theirs) {
      return corner + " is " + what + " " + std::to_string(mine + 1) + " where " + firstName + " has " +
             std::to_string(theirs + 1);
    };
    if (x.vertex_index != y.vertex_index) return differs("position", y.vertex_index, x.vertex_index);
    if (x.normal_index != y.normal_index) return differs("normal", y.normal_index, x.normal_index);
    if (x.texcoord_index != y.texcoord_index) return differs("texture coordinate", y.texcoord_index, x.texcoord_index);
    if (x.texcoord_index >= 0) {
      const size_t t = static_cast<size_t>(x.texcoord_index);
      if (first.attrib.texcoords[2 * t] != file.attrib.texcoords[2 * t] ||
          first.attrib.texcoords[2 * t + 1] != file.attrib.texcoords[2 * t + 1]) {
        return corner + " has other texture coordinates than in " + firstName;
      }
    }
  }
  return {};
}

}  // namespace

Result readObjFiles(const std::vector<std::string>& fileNames, const ObjImportOptions& options, SourceMesh& mesh,
                    SkinChoice& skin, std::vector<std::string>& warnings) {
  ObjFile first;
  const auto named = [](const std::string& file, const Result& result) {
    return failure(result.status, file + ": " + result.message());
  };
  Result read = readOne(fileNames.front(), first);
  if (!read) return named(fileNames.front(), read);

  // A vertex per pair of position and normal numbers, in order of first use.
  std::map<std::pair<int, int>, uint32_t> vertexOf;
  std::vector<std::pair<int, int>> vertices;
  for (const tinyobj::index_t& i : first.corners) {
    const auto key = std::make_pair(i.vertex_index, i.normal_index);
    const auto found = vertexOf.try_emplace(key, static_cast<uint32_t>(vertices.size()));
    if (found.second) vertices.push_back(key);
    mesh.corners.push_back(found.first->second);
    float u = 0, v = 0;
    if (i.texcoord_index >= 0) {
      u = first.attrib.texcoords[2 * static_cast<size_t>(i.texcoord_index)];
      v = static_cast<float>(1.0 - first.attrib.texcoords[2 * static_cast<size_t>(i.texcoord_index) + 1]);
    }
    mesh.texCoords.push_back(u);
    mesh.texCoords.push_back(v);
  }
  mesh.vertexCount = static_cast<uint32_t>(vertices.size());
  const bool hasNormals = std::all_of(vertices.begin(), vertices.end(), [](const auto& p) { return p.second >= 0; });

  const auto addPose = [&](const ObjFile& file, const std::string& name) {
    SourceMesh::Pose pose;
    pose.name = stemOf(name);
    pose.positions.resize(3 * vertices.size());
    if (hasNormals) pose.normals.resize(3 * vertices.size());
    for (size_t v = 0; v < vertices.size(); ++v) {
      const size_t p = static_cast<size_t>(vertices[v].first);
      float* at = pose.positions.data() + 3 * v;
      at[0] = file.attrib.vertices[3 * p], at[1] = file.attrib.vertices[3 * p + 1], at[2] = file.attrib.vertices[3 * p + 2];
      modelAxes(at[0], at[1], at[2]);
      if (hasNormals) {
        const size_t n = static_cast<size_t>(vertices[v].second);
        float* normal = pose.normals.data() + 3 * v;
        normal[0] = file.attrib.normals[3 * n], normal[1] = file.attrib.normals[3 * n + 1], normal[2] = file.attrib.normals[3 * n + 2];
        modelAxes(normal[0], normal[1], normal[2]);
      }
    }
    mesh.poses.push_back(std::move(pose));
  };
  if (fileNames.size() > kMaxFrames) {
    return failure(kCorruptFile, std::to_string(fileNames.size()) + " files, " +
                                     std::to_string(fileNames.size() - kMaxFrames) + " more frames than an MD2 file holds (" +
                                     std::to_string(kMaxFrames) + ")");
  }
  addPose(first, fileNames.front());
  for (size_t f = 1; f < fileNames.size(); ++f) {
    ObjFile file;
    read = readOne(fileNames[f], file);
    if (!read) return named(fileNames[f], read);
    const std::string difference = topologyDifference(first, file, fileNames.front());
    if (!difference.empty()) return failure(kCorruptFile, fileNames[f] + ": " + difference);
    addPose(file, fileNames[f]);
  }

  // The skin: the first diffuse map, its size from its image.
  skin.width = options.skinWidth;
  skin.height = options.skinHeight;
  skin.name = options.skinName;
  const tinyobj::material_t* material = nullptr;
  for (const tinyobj::material_t& m : first.materials) {
    if (!m.diffuse_texname.empty()) {
      material = &m;
      break;
    }
  }
  // The map's path with either separator (files written on Windows use "\\").
  std::string map = material ? material->diffuse_texname : "";
  std::replace(map.begin(), map.end(), '\\', '/');
  if (material && skin.name.empty()) skin.name = map.substr(map.find_last_of('/') == std::string::npos ? 0 : map.find_last_of('/') + 1);
  if (skin.width != 0 && skin.height != 0) return success();
  if (!material) {
    skin.width = skin.height = 256;
    warnings.push_back(fileNames.front() + ": no diffuse map: skin size 256 x 256 (--skin-size W H to choose)");
    return success();
  }
  const std::string imageName = map.compare(0, 1, "/") == 0 ? map : folderOf(fileNames.front()) + map;
  std::vector<unsigned char> bytes;
  read = readInputBytes(imageName, bytes);
  int width = 0, height = 0;
  if (!read) return failure(read.status, imageName + ": " + read.message() + " (--skin-size W H to go without it)");
  if (!imageSize(bytes.data(), bytes.size(), width, height)) {
    return failure(kCorruptFile, imageName + ": an image whose size cannot be read (--skin-size W H to give it)");
  }
  if (width > 65535 || height > 65535) {
    return failure(kCorruptFile, imageName + ": " + std::to_string(width) + " x " + std::to_string(height) +
                                     " pixels, more than the 65535 an MD2 skin size holds");
  }
  skin.width = static_cast<uint16_t>(width);
  skin.height = static_cast<uint16_t>(height);
  return success();
}
