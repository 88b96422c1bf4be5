// The Model's frames, boxes and skin names.
#include "model/model.h"

// Creates, measures and empties a model's data in place, and reads its skin names. The reference
// from firstFrame is left dangling when the frames vector reallocates or release() runs. The box
// is stored, so setBounds must run again after positions change.
Frame& firstFrame(Model& model) {
  if (model.frames.empty()) model.frames.emplace_back();
  return model.frames[0];
}

void setBounds(Frame& frame) {
  for (int a = 0; a < 3; ++a) frame.boundsMin[a] = frame.boundsMax[a] = frame.extent[a] = 0;
  if (frame.vertices.empty()) return;
  const ModelVertex& first = frame.vertices[0];
  const float start[3] = {first.x, first.y, first.z};
  // Starting from a real position keeps 0 out of the box: x values 5 and 9 give 5 to 9, not 0 to
  // 9.
  for (int a = 0; a < 3; ++a) frame.boundsMin[a] = frame.boundsMax[a] = start[a];
  for (const ModelVertex& vertex : frame.vertices) {
    const float p[3] = {vertex.x, vertex.y, vertex.z};
    for (int a = 0; a < 3; ++a) {
      if (p[a] < frame.boundsMin[a]) frame.boundsMin[a] = p[a];
      if (p[a] > frame.boundsMax[a]) frame.boundsMax[a] = p[a];
    }
  }
  for (int a = 0; a < 3; ++a) {
    frame.extent[a] = static_cast<float>(static_cast<long double>(frame.boundsMax[a]) - frame.boundsMin[a]);
  }
}

void release(Model& model) {
  // Swapping with an empty temporary gives the memory back, which clear() need not do.
  std::vector<TexCoord>().swap(model.texCoords);
  std::vector<Triangle>().swap(model.triangles);
  std::vector<uint32_t>().swap(model.glCmds);
  std::vector<Frame>().swap(model.frames);
  model.outputName.reset();
  model.skins = {};
  model.skinWidth = model.skinHeight = 0;
  model.numSkins = 0;
}

std::string skinNameText(const Model& model, int index) {
  const SkinName& field = model.skins[index];
  size_t length = 0;
  while (length < field.size() && field[length] != '\0') ++length;
  return std::string(field.data(), length);
}
