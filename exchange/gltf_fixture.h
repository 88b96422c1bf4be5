// Small glTF models made in a test: a JSON document and one binary chunk,
// packed as a GLB file.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

struct GltfFixture {
  nlohmann::json doc = {{"asset", {{"version", "2.0"}}}};
  std::string bin;

  // A buffer view of `bytes` at the end of the binary chunk (4-aligned).
  int view(const void* bytes, size_t size) {
    while (bin.size() % 4) bin.push_back('\0');
    doc["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", bin.size()}, {"byteLength", size}});
    bin.append(static_cast<const char*>(bytes), size);
    return static_cast<int>(doc["bufferViews"].size()) - 1;
  }
  // A FLOAT accessor of `type` ("SCALAR", "VEC3", "MAT4"...) over `values`.
  int floats(const std::vector<float>& values, const char* type) {
    static const std::pair<const char*, size_t> kWidths[] = {{"SCALAR", 1}, {"VEC2", 2}, {"VEC3", 3}, {"VEC4", 4}, {"MAT4", 16}};
    size_t width = 1;
    for (const auto& w : kWidths) {
      if (std::strcmp(w.first, type) == 0) width = w.second;
    }
    const int v = view(values.data(), values.size() * sizeof(float));
    doc["accessors"].push_back({{"bufferView", v}, {"componentType", 5126}, {"count", values.size() / width}, {"type", type}});
    return static_cast<int>(doc["accessors"].size()) - 1;
  }
  // A sparse FLOAT SCALAR accessor of `count` elements without a buffer
  // view: zeros but for `values` at `indices` (32-bit).
  int sparseFloats(size_t count, const std::vector<uint32_t>& indices, const std::vector<float>& values) {
    const int i = view(indices.data(), indices.size() * sizeof(uint32_t));
    const int v = view(values.data(), values.size() * sizeof(float));
    doc["accessors"].push_back({{"componentType", 5126}, {"count", count}, {"type", "SCALAR"},
                                {"sparse", {{"count", indices.size()},
                                            {"indices", {{"bufferView", i}, {"componentType", 5125}}},
                                            {"values", {{"bufferView", v}}}}}});
    return static_cast<int>(doc["accessors"].size()) - 1;
  }
  // An accessor of 16-bit unsigned integers (indices, joints).
  int shorts(const std::vector<uint16_t>& values, const char* type = "SCALAR") {
    const size_t width = std::strcmp(type, "VEC4") == 0 ? 4 : 1;
    const int v = view(values.data(), values.size() * sizeof(uint16_t));
    doc["accessors"].push_back({{"bufferView", v}, {"componentType", 5123}, {"count", values.size() / width}, {"type", type}});
    return static_cast<int>(doc["accessors"].size()) - 1;
  }
  // A mesh of one primitive and a node that shows it, added to the scene.
  int meshNode(nlohmann::json primitive, nlohmann::json node = nlohmann::json::object(), const char* name = "mesh") {
    doc["meshes"].push_back({{"name", name}, {"primitives", nlohmann::json::array({primitive})}});
    node["mesh"] = doc["meshes"].size() - 1;
    return addNode(node, true);
  }
  int addNode(nlohmann::json node, bool root) {
    doc["nodes"].push_back(node);
    const int index = static_cast<int>(doc["nodes"].size()) - 1;
    if (root) doc["scenes"][0]["nodes"].push_back(index);
    doc["scene"] = 0;
    return index;
  }
  // One sampler and channel added to animation `name` (made when new).
  void channel(const std::string& name, int node, const char* path, const std::vector<float>& times,
               const std::vector<float>& values, const char* type, const char* interpolation = "LINEAR") {
    nlohmann::json* animation = nullptr;
    for (auto& a : doc["animations"]) {
      if (a["name"] == name) animation = &a;
    }
    if (!animation) {
      doc["animations"].push_back({{"name", name}, {"channels", nlohmann::json::array()}, {"samplers", nlohmann::json::array()}});
      animation = &doc["animations"].back();
    }
    const int input = floats(times, "SCALAR");
    const int output = floats(values, type);
    (*animation)["samplers"].push_back({{"input", input}, {"output", output}, {"interpolation", interpolation}});
    (*animation)["channels"].push_back(
        {{"sampler", (*animation)["samplers"].size() - 1}, {"target", {{"node", node}, {"path", path}}}});
  }

  // The GLB file: header, JSON chunk padded with blanks, binary chunk
  // padded with zeros.
  std::string glb() const {
    nlohmann::json d = doc;
    if (!bin.empty()) d["buffers"] = nlohmann::json::array({{{"byteLength", bin.size()}}});
    std::string json = d.dump();
    while (json.size() % 4) json.push_back(' ');
    std::string data = bin;
    while (data.size() % 4) data.push_back('\0');
    std::string out;
    const auto word = [&](uint32_t w) { out.append(reinterpret_cast<const char*>(&w), 4); };
    const uint32_t total = 12 + 8 + static_cast<uint32_t>(json.size()) + (data.empty() ? 0 : 8 + static_cast<uint32_t>(data.size()));
    out = "glTF";
    word(2), word(total);
    word(static_cast<uint32_t>(json.size())), out += "JSON", out += json;
    if (!data.empty()) word(static_cast<uint32_t>(data.size())), out += std::string("BIN\0", 4), out += data;
    return out;
  }
};

// One triangle, counter-clockwise seen from +Z in glTF's axes, and a node
// for it: the smallest sound model.
inline int addTriangle(GltfFixture& f, nlohmann::json node = nlohmann::json::object(), const char* name = "mesh") {
  const int positions = f.floats({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3");
  return f.meshNode({{"attributes", {{"POSITION", positions}}}}, node, name);
}
