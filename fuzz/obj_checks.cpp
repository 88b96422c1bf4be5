// The OBJ reading's checks, for the fuzzer and the replay test.
#include "fuzz/obj_checks.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string_view>
#include <utility>

#include "exchange/obj_reader.h"
#include "exchange/source_mesh.h"
#include "formats/md2_writer.h"
#include "formats/readers.h"

namespace {

std::string oneLine(const Result& result, const char* what) {
  if (result.reason.empty()) return std::string(what) + ": a refusal without a reason";
  if (result.reason.find('\n') != std::string::npos) return std::string(what) + ": a reason of several lines";
  return "";
}

// A folder of this process's own, made at the first input and removed
// with what is in it when the process ends.
class InputFolder {
 public:
  InputFolder() {
    std::random_device random;
    // A name taken is tried again; a folder that cannot be made shows
    // when the input's file cannot be written into it.
    std::error_code error;
    do {
      path_ = std::filesystem::temp_directory_path(error) / ("md2script-obj-" + std::to_string(random()));
    } while (!error && !std::filesystem::create_directory(path_, error) && !error);
  }
  ~InputFolder() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

const std::filesystem::path& inputFolder() {
  static const InputFolder folder;
  return folder.path();
}

}  // namespace

std::string checkObjInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t cut = input.find("\n#mtl\n");
  const std::string_view obj = input.substr(0, cut), mtl = cut == input.npos ? "" : input.substr(cut + 6);
  const std::string name = (inputFolder() / "input.obj").string();
  for (const auto& [file, text] : {std::make_pair(name, obj), std::make_pair((inputFolder() / "input.mtl").string(), mtl)}) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out) return "the input could not be written to " + file;
  }
  SourceMesh mesh;
  SkinChoice skin;
  std::vector<std::string> warnings;
  const Result read = readObjFiles({name}, {}, mesh, skin, warnings);
  if (!read) return oneLine(read, "reading");
  if (mesh.corners.empty() || mesh.corners.size() % 3 != 0) return "a mesh read without whole triangles";
  if (mesh.texCoords.size() != 2 * mesh.corners.size()) return "texture coordinates not one pair a corner";
  for (uint32_t v : mesh.corners) {
    if (v >= mesh.vertexCount) return "a corner past the vertices";
  }
  if (mesh.poses.size() != 1) return "one file read as other than one pose";
  const SourceMesh::Pose& pose = mesh.poses.front();
  if (pose.positions.size() != 3 * size_t{mesh.vertexCount}) return "a pose without a position per vertex";
  if (!pose.normals.empty() && pose.normals.size() != pose.positions.size()) return "a pose with a normal short";
  for (float p : pose.positions) {
    if (!std::isfinite(p)) return "a position that is not finite";
  }
  if (skin.width == 0 || skin.height == 0) return "a skin size of 0";

  Model model;
  const Result built = buildModel(mesh, skin, false, model);
  if (!built) return oneLine(built, "building");
  if (!checkMd2Size(model)) return "a model built that does not fit an MD2 file";
  if (model.frames.size() != 1) return "the frame lost in the building";
  const std::string bytes = encodeMd2(model, makeMd2Header(model));
  Model back;
  if (!readMd2FramesBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), back)) {
    return "the MD2 file written cannot be read back";
  }
  if (back.frames.size() != 1) return "the file read back has other frames";
  return "";
}
