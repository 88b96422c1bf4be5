// The harness bodies: conversions run in memory, with checks of what they
// produce beyond "it did not crash".
#include "fuzz/fuzz_checks.h"

#include <cmath>
#include <cstdio>

#include "compiler/interpreter.h"
#include "compiler/normal_table.h"
#include "formats/md2_layout.h"
#include "formats/md2_writer.h"

namespace {

std::string at(const char* what, size_t index) { return std::string(what) + " " + std::to_string(index); }

// An open stream over `size` bytes that reads nothing from the disk.
std::FILE* openBytes(const uint8_t* data, size_t size) {
  // fmemopen refuses an empty buffer on some C libraries; /dev/null reads
  // as an empty stream everywhere.
  if (size == 0) return std::fopen("/dev/null", "rb");
  return fmemopen(const_cast<uint8_t*>(data), size, "rb");
}

// The MD2 file `bytes` against the model it was made from: header fields
// in step with the counts, sections where the header says, every table as
// the model holds it, and every vertex decoding to within half a step of
// the compression grid of its position.
std::string checkEncodedFile(const Model& model, const std::string& bytes) {
  ByteReader r(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  Md2Header h;
  int32_t* fields = &h.ident;
  for (size_t i = 0; i < 17; ++i) fields[i] = r.i32(4 * i);
  if (h.ident != kMd2Ident || h.version != kMd2Version || h.numFrames != 1) return "header ID, version or frame count";
  if (h.ofsEnd < 0 || static_cast<size_t>(h.ofsEnd) != bytes.size()) return "file length is not ofsEnd";
  if (h.numVertices != model.numVertices || h.numSt != model.numSt || h.numTris != model.numTris ||
      h.numGlCmds != model.numGlCmds || h.numSkins != model.numSkins) {
    return "header counts differ from the model";
  }
  if (h.frameSize != kMd2FrameHeaderSize + kMd2VertexRecordSize * h.numVertices) return "frameSize";
  if (h.ofsSkins != kMd2HeaderSize || h.ofsSt != h.ofsSkins + 64 * h.numSkins ||
      h.ofsTris != h.ofsSt + 4 * h.numSt || h.ofsFrames != h.ofsTris + 12 * h.numTris ||
      h.ofsGlCmds != h.ofsFrames + h.frameSize || h.ofsEnd != h.ofsGlCmds + 4 * h.numGlCmds) {
    return "sections are not back to back";
  }
  for (size_t i = 0; i < model.numTris; ++i) {
    const size_t base = static_cast<size_t>(h.ofsTris) + 12 * i;
    for (size_t k = 0; k < 3; ++k) {
      const int16_t vertex = static_cast<int16_t>(r.u32(base + 2 * k) & 0xFFFF);
      const int16_t st = static_cast<int16_t>(r.u32(base + 6 + 2 * k) & 0xFFFF);
      if (vertex != model.triangles[i].vertexIndices[k] || st != model.triangles[i].texCoordIndices[k]) {
        return at("triangle record differs from the model at", i);
      }
    }
  }
  const size_t frame = static_cast<size_t>(h.ofsFrames);
  float scale[3], translate[3];
  for (size_t a = 0; a < 3; ++a) {
    scale[a] = r.f32(frame + 4 * a);
    translate[a] = r.f32(frame + 12 + 4 * a);
    if (!std::isfinite(scale[a]) || !std::isfinite(translate[a])) return at("frame scale or translate not finite, axis", a);
  }
  for (size_t i = 0; i < model.numVertices; ++i) {
    const ModelVertex& v = model.vertices[i];
    const float p[3] = {v.x, v.y, v.z};
    for (size_t a = 0; a < 3; ++a) {
      const double decoded = static_cast<float>(r.u8(frame + 40 + 4 * i + a) * static_cast<double>(scale[a]) + translate[a]);
      // Half a step of the grid, plus the float roundings of the bounds.
      const double slack = 0.5 * scale[a] + 1e-6 * (std::fabs(translate[a]) + std::fabs(p[a]) + 255.0 * scale[a]);
      if (!(std::fabs(decoded - p[a]) <= slack)) return at("vertex decodes away from its position:", i);
    }
    if (r.u8(frame + 40 + 4 * i + 3) != v.normalIndex) return at("normal index byte", i);
  }
  for (size_t i = 0; i < model.numGlCmds; ++i) {
    if (r.u32(static_cast<size_t>(h.ofsGlCmds) + 4 * i) != model.glCmds[i]) return at("GL word differs at", i);
  }
  return "";
}

}  // namespace

std::string checkModelInvariants(const Model& model, bool glEndsInList) {
  if (model.vertices.size() < model.numVertices || model.texCoords.size() < model.numSt ||
      model.triangles.size() < model.numTris || model.glCmds.size() < model.numGlCmds) {
    return "a count is larger than its table";
  }
  if (model.numSkins > kMaxSkins) return "more than 16 skins";
  for (size_t i = 0; i < model.numVertices; ++i) {
    const ModelVertex& v = model.vertices[i];
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return at("vertex not finite:", i);
    if (v.normalIndex >= kNumNormals) return at("normal index outside the table at vertex", i);
  }
  for (size_t i = 0; i < model.numSt; ++i) {
    if (!std::isfinite(model.texCoords[i].s) || !std::isfinite(model.texCoords[i].t)) return at("texture coordinate not finite:", i);
  }
  for (size_t i = 0; i < model.numTris; ++i) {
    for (int k = 0; k < 3; ++k) {
      const int vertex = model.triangles[i].vertexIndices[k], st = model.triangles[i].texCoordIndices[k];
      if (vertex < 0 || vertex >= model.numVertices || st < 0 || st >= model.numSt) {
        return at("triangle index out of range in triangle", i);
      }
    }
  }
  // The walk of a consumer: count words and their entries, to the 0 word.
  size_t p = 0;
  for (;;) {
    if (p >= model.numGlCmds) {
      if (glEndsInList) return "GL list has no 0 word within numGlCmds";
      if (p != model.numGlCmds) return "GL command runs past numGlCmds";
      break;
    }
    const int64_t count = glInt(model, p);
    if (count == 0) {
      if (glEndsInList && p + 1 != model.numGlCmds) return "GL list ends before numGlCmds";
      if (!glEndsInList) return "MDX-form list holds its 0 word inside numGlCmds";
      break;
    }
    const size_t entries = static_cast<size_t>(count < 0 ? -count : count);
    if (entries > (model.numGlCmds - p - 1) / 3) return at("GL command runs past the list at word", p);
    for (size_t e = 0; e < entries; ++e) {
      const size_t word = p + 1 + 3 * e;
      if (!std::isfinite(glFloat(model, word)) || !std::isfinite(glFloat(model, word + 1))) {
        return at("GL texture coordinate not finite at word", word);
      }
      const int32_t index = glInt(model, word + 2);
      if (index < 0 || index >= model.numVertices) return at("GL vertex index out of range at word", word + 2);
    }
    p += 1 + 3 * entries;
  }
  return "";
}

std::string checkScriptInput(const uint8_t* data, size_t size) {
  std::FILE* file = openBytes(data, size);
  if (!file) return "cannot open the input as a stream";
  Model model;
  std::string report;
  const int32_t status = compileScriptFile(file, model, report);
  std::fclose(file);
  if (status != 0) {
    if (report.size() < 2 || report.compare(report.size() - 2, 2, "\r\n") != 0) return "a failed compile without its error line";
    return "";
  }
  if (!report.empty()) return "a successful compile with an error line";
  if (!model.outputName || model.outputName->empty() || !model.frameName) return "names not set";
  if (model.skinWidth == 0 || model.skinHeight == 0) return "no skin size";
  std::string problem = checkModelInvariants(model, true);
  if (!problem.empty()) return problem;
  const Md2Header header = makeMd2Header(model);
  return checkEncodedFile(model, encodeMd2(model, header));
}
