// The one entry point of the glTF and OBJ readers.
#include "exchange/model_import.h"

#include "exchange/gltf_reader.h"
#include "exchange/obj_reader.h"
#include "exchange/source_mesh.h"

// The first input's extension picks the reader: obj goes to readObjFiles, anything else, even a
// name without an extension, to readGltfFile. Either one fills the same mesh and skin, from which
// buildModel makes the model.
Result importModel(const std::vector<std::string>& inputs, const ImportOptions& options, Model& model,
                   std::vector<std::string>& warnings) {
  if (inputs.empty()) return failure(kEmptyName, "no input");
  SourceMesh mesh;
  SkinChoice skin;
  const std::string& first = inputs.front();
  if (importExtension(first) == "obj") {
    for (const std::string& input : inputs) {
      // Every name is checked before any file is opened: a.obj followed by b.glb fails here
      // without a read.
      if (importExtension(input) != "obj") return failure(kCorruptFile, input + ": not an OBJ file, as " + first + " is");
    }
    ObjImportOptions objOptions;
    objOptions.skinWidth = options.skinWidth;
    objOptions.skinHeight = options.skinHeight;
    objOptions.skinName = options.skinName;
    const Result read = readObjFiles(inputs, objOptions, mesh, skin, warnings);
    if (!read) return read;  // names its file
  } else {
    if (inputs.size() > 1) return failure(kCorruptFile, "one glTF file at a time: " + inputs[1] + " is one more");
    GltfImportOptions gltfOptions;
    gltfOptions.meshName = options.meshName;
    gltfOptions.fps = options.fps;
    gltfOptions.skinWidth = options.skinWidth;
    gltfOptions.skinHeight = options.skinHeight;
    gltfOptions.skinName = options.skinName;
    gltfOptions.spread = options.spread;
    gltfOptions.keepTexture = options.heldTexture != nullptr;
    std::vector<std::string> found;
    const Result read = readGltfFile(first, gltfOptions, mesh, skin, found);
    // Passed on before the status is looked at, so a failed read still delivers the lines it
    // found. readObjFiles puts the file name into its own.
    for (const std::string& line : found) warnings.push_back(first + ": " + line);
    if (!read) return failure(read.status, first + ": " + read.message());
    if (options.heldTexture) *options.heldTexture = std::move(skin.image);
  }
  const Result built = buildModel(mesh, skin, options.sharedBox, model, options.spread);
  // A fault of the build is reported under the first input's name, even where several OBJ files
  // gave the frames.
  if (!built) return failure(built.status, first + ": " + built.message());
  return success();
}
