// Releasing a Model and reading its GL command words.
#include "model/model.h"


void release(Model& model) {
  std::vector<ModelVertex>().swap(model.vertices);
  std::vector<TexCoord>().swap(model.texCoords);
  std::vector<Triangle>().swap(model.triangles);
  std::vector<uint32_t>().swap(model.glCmds);
  model.outputName.reset();
  model.frameName.reset();
  model.skins = {};
  model.skinWidth = model.skinHeight = 0;
  model.numVertices = model.numSt = model.numTris = model.numGlCmds = model.numSkins = 0;
}

int32_t glInt(const Model& model, size_t index) {
  return index < model.glCmds.size() ? static_cast<int32_t>(model.glCmds[index]) : 0;
}

float glFloat(const Model& model, size_t index) {
  return bitsFloat(index < model.glCmds.size() ? model.glCmds[index] : 0);
}

std::string skinNameText(const Model& model, int index) {
  const SkinName& field = model.skins[index];
  size_t length = 0;
  while (length < field.size() && field[length] != '\0') ++length;
  return std::string(field.data(), length);
}
