// The glTF reading's checks, for the fuzzer and the replay test.
#include "fuzz/gltf_checks.h"

#include "exchange/gltf_reader.h"
#include "fuzz/source_mesh_checks.h"

std::string checkGltfInput(const uint8_t* data, size_t size) {
  SourceMesh mesh;
  SkinChoice skin;
  std::vector<std::string> warnings;
  const Result read = readGltfBytes(std::string(reinterpret_cast<const char*>(data), size), "", false, {}, mesh,
                                    skin, warnings);
  if (!read) return refusalCheck(read, "reading");
  return checkReadMesh(mesh, skin);
}
