// The checks the glTF and OBJ harnesses share.
#include "fuzz/source_mesh_checks.h"

#include <cmath>

#include "formats/md2_writer.h"
#include "formats/readers.h"

// Called only once a result is known to be a refusal; "" means the refusal itself is well formed,
// and the harness then passes.
std::string refusalCheck(const Result& result, const char* what) {
  if (result.reason.empty()) return std::string(what) + ": a refusal without a reason";
  if (result.reason.find('\n') != std::string::npos) return std::string(what) + ": a reason of several lines";
  return "";
}

std::string checkReadMesh(SourceMesh& mesh, const SkinChoice& skin) {
  if (mesh.corners.empty() || mesh.corners.size() % 3 != 0) return "a mesh read without whole triangles";
  if (mesh.texCoords.size() != 2 * mesh.corners.size()) return "texture coordinates not one pair a corner";
  // Corners are tested before the build, which gets the mesh only when its indices are known to be
  // in range.
  for (uint32_t v : mesh.corners) {
    if (v >= mesh.vertexCount) return "a corner past the vertices";
  }
  if (mesh.poses.empty()) return "a mesh read without poses";
  for (const SourceMesh::Pose& pose : mesh.poses) {
    // The count is widened to size_t before the multiplication, so a large vertexCount does not
    // wrap in 32 bits where size_t is wider.
    if (pose.positions.size() != 3 * size_t{mesh.vertexCount}) return "a pose without a position per vertex";
    // No normals at all is accepted; a partial list is not.
    if (!pose.normals.empty() && pose.normals.size() != pose.positions.size()) return "a pose with a normal short";
    for (float p : pose.positions) {
      if (!std::isfinite(p)) return "a position that is not finite";
    }
  }
  if (skin.width == 0 || skin.height == 0) return "a skin size of 0";

  // All tests of positions stand above this point because buildModel takes them out of the mesh.
  // The number of poses is still read afterwards, to compare with the frames built.
  Model model;
  const Result built = buildModel(mesh, skin, false, model);
  if (!built) return refusalCheck(built, "building");
  // Tested before encoding, so the writer is only given a model that fits.
  if (!checkMd2Size(model)) return "a model built that does not fit an MD2 file";
  if (model.frames.size() != mesh.poses.size()) return "frames lost in the building";
  const std::string bytes = encodeMd2(model, makeMd2Header(model));
  Model back;
  if (!readMd2FramesBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), back)) {
    return "the MD2 file written cannot be read back";
  }
  if (back.frames.size() != model.frames.size()) return "the file read back has other frames";
  return "";
}
