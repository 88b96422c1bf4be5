// The OBJ reading's checks, for the fuzzer and the replay test.
#include "fuzz/obj_checks.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <string_view>
#include <utility>

#include "exchange/obj_reader.h"
#include "fuzz/source_mesh_checks.h"

namespace {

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
  if (!read) return refusalCheck(read, "reading");
  if (mesh.poses.size() != 1) return "one file read as other than one pose";
  return checkReadMesh(mesh, skin);
}
