// The harness bodies: conversions run in memory, with checks of what they
// produce beyond "it did not crash".
#include "fuzz/fuzz_checks.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "compiler/interpreter.h"
#include "compiler/normal_table.h"
#include "formats/md2_layout.h"
#include "formats/md2_reader.h"
#include "formats/md2_writer.h"
#include "formats/mdx_reader.h"
#include "scriptout/script_writer.h"

namespace {

std::string at(const char* what, size_t index) { return std::string(what) + " " + std::to_string(index); }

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


// One GL command as a consumer walks it: its count word and where its
// entries start.
struct GlCommandAt {
  int32_t count;
  size_t first;
};

std::vector<GlCommandAt> glCommands(const Model& model) {
  std::vector<GlCommandAt> commands;
  for (size_t p = 0; p < model.numGlCmds;) {
    const int32_t count = glInt(model, p);
    if (count == 0) break;
    commands.push_back({count, p + 1});
    p += 1 + 3 * static_cast<size_t>(std::llabs(int64_t{count}));
  }
  return commands;
}

// Skin pixels of a normalised texture coordinate, as the script holds them.
double pixels(uint16_t size, float normalised) { return std::nearbyint(static_cast<double>(size) * normalised); }

// Whole pixels below 10^7 are written exactly; larger ones to seven
// significant digits.
bool samePixel(double before, double after) {
  if (std::fabs(before) < 1e7) return before == after;
  return std::fabs(before - after) <= 1e-6 * std::fabs(before);
}

bool isNumberText(const std::string& token) {
  if (token.empty()) return false;
  for (char c : token) {
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.')) return false;
  }
  return true;
}

// The lines of script text: each must end in CR LF; the vertex lines of
// the sub-model hold five plain numbers each.
std::string checkScriptLines(const std::string& text) {
  size_t start = 0;
  bool inBlock = false;
  while (start < text.size()) {
    const size_t lf = text.find('\n', start);
    if (lf == std::string::npos || lf == start || text[lf - 1] != '\r') return at("script line without CR LF at byte", start);
    const std::string line = text.substr(start, lf - 1 - start);
    if (line.find('\r') != std::string::npos) return at("a CR inside a script line at byte", start);
    start = lf + 1;
    if (line == "  {") {
      inBlock = true;
      continue;
    }
    if (!inBlock || line.empty() || line == "  }" || line.rfind("  glMethod ", 0) == 0) continue;
    std::istringstream words(line);
    std::string token;
    int tokens = 0;
    while (words >> token) {
      if (!isNumberText(token)) return "vertex line with a word that is not a plain number: " + line;
      ++tokens;
    }
    if (tokens != 5) return "vertex line without five numbers: " + line;
  }
  return "";
}

// The frame in `original` through its script and back through the compiler.
std::string checkScriptRoundTrip(const Model& original) {
  std::vector<std::string> warnings;
  const std::string text = scriptText(original, &warnings);
  std::string problem = checkScriptLines(text);
  if (!problem.empty()) return problem;

  MemoryScriptSource source(text);
  Model back;
  ScriptError error;
  const int32_t status = compileScriptSource(source, back, error);
  const std::string report = error ? scriptErrorReport(error, source) : "";
  if (status != 0) {
    // A frame wider than a float can span reads, but makes no MD2 file.
    if (!warnings.empty() || report == "ERROR: Final model too large\r\n") return "";
    return "the script of a frame read without warnings does not compile: " + report;
  }
  problem = checkModelInvariants(back, GlListEnd::kCountedZero);
  if (!problem.empty()) return "compiled back: " + problem;
  if (!warnings.empty()) return "";

  const std::vector<GlCommandAt> before = glCommands(original), after = glCommands(back);
  if (before.size() != after.size()) return "the round trip changed the number of GL commands";
  for (size_t c = 0; c < before.size(); ++c) {
    if (before[c].count != after[c].count) return at("the round trip changed the count of GL command", c);
    const size_t entries = static_cast<size_t>(std::llabs(int64_t{before[c].count}));
    for (size_t e = 0; e < entries; ++e) {
      const size_t a = before[c].first + 3 * e, b = after[c].first + 3 * e;
      if (!samePixel(pixels(original.skinWidth, glFloat(original, a)), pixels(back.skinWidth, glFloat(back, b))) ||
          !samePixel(pixels(original.skinHeight, glFloat(original, a + 1)), pixels(back.skinHeight, glFloat(back, b + 1)))) {
        return at("the round trip moved the texture pixel of GL command", c);
      }
      const ModelVertex& v = original.vertices[static_cast<size_t>(glInt(original, a + 2))];
      const ModelVertex& w = back.vertices[static_cast<size_t>(glInt(back, b + 2))];
      const float pv[3] = {v.x, v.y, v.z}, pw[3] = {w.x, w.y, w.z};
      for (int axis = 0; axis < 3; ++axis) {
        // Five decimals, cut, of a value printed to seven significant digits;
        // magnitudes below 1e-4 are written as 0.
        const double slack = std::fabs(pv[axis]) < 1e-4 ? 1e-4 : 1e-5 + 1e-6 * std::fabs(pv[axis]);
        if (!(std::fabs(static_cast<double>(pv[axis]) - pw[axis]) <= slack)) {
          return at("the round trip moved a vertex of GL command", c);
        }
      }
    }
  }
  return "";
}

bool untouched(const Model& model) {
  return model.vertices.empty() && model.glCmds.empty() && model.numVertices == 0 &&
         model.numGlCmds == 0 && model.numSkins == 0 && model.skinWidth == 0 &&
         model.skinHeight == 0 && !model.frameName;
}

using FrameReader = int32_t (*)(const unsigned char*, size_t, int32_t, Model&, std::string*);

std::string checkModelFile(FrameReader read, GlListEnd end, const uint8_t* data, size_t size) {
  for (int32_t frame = 0; frame < 2; ++frame) {
    Model model;
    std::string reason;
    const int32_t status = read(data, size, frame, model, &reason);
    if (status != 0) {
      if (status > 0 || reason.empty()) return at("a refusal without a reason, frame", static_cast<size_t>(frame));
      if (!untouched(model)) return "a refusal that changed the model";
      continue;
    }
    std::string problem = checkModelInvariants(model, end);
    if (problem.empty()) problem = checkScriptRoundTrip(model);
    if (!problem.empty()) return "frame " + std::to_string(frame) + ": " + problem;
  }
  return "";
}

}  // namespace

std::string checkModelInvariants(const Model& model, GlListEnd end) {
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
  const size_t words = model.numGlCmds;
  size_t p = 0;
  for (;;) {
    if (p == words) {
      if (end == GlListEnd::kCountedZero) return "GL list has no 0 word within numGlCmds";
      if (end == GlListEnd::kZeroAfter && (model.glCmds.size() <= words || model.glCmds[words] != 0)) {
        return "MDX-form list is not followed by its 0 word";
      }
      break;
    }
    const int64_t count = glInt(model, p);
    if (count == 0) {
      if (end == GlListEnd::kCountedZero && p + 1 != words) return "GL list ends before numGlCmds";
      if (end == GlListEnd::kZeroAfter) return "MDX-form list holds a 0 count inside numGlCmds";
      break;
    }
    const size_t entries = static_cast<size_t>(count < 0 ? -count : count);
    if (entries > (words - p - 1) / 3) return at("GL command runs past the list at word", p);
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
  MemoryScriptSource source(std::string_view(reinterpret_cast<const char*>(data), size));
  Model model;
  ScriptError error;
  const int32_t status = compileScriptSource(source, model, error);
  const std::string report = error ? scriptErrorReport(error, source) : "";
  if (status != 0) {
    if (report.size() < 2 || report.compare(report.size() - 2, 2, "\r\n") != 0) return "a failed compile without its error line";
    return "";
  }
  if (!report.empty()) return "a successful compile with an error line";
  if (!model.outputName || model.outputName->empty() || !model.frameName) return "names not set";
  if (model.skinWidth == 0 || model.skinHeight == 0) return "no skin size";
  std::string problem = checkModelInvariants(model, GlListEnd::kCountedZero);
  if (!problem.empty()) return problem;
  const Md2Header header = makeMd2Header(model);
  const std::string bytes = encodeMd2(model, header);
  problem = checkEncodedFile(model, bytes);
  if (!problem.empty()) return problem;

  // Our own reader takes the file back: the same list and skins, and the
  // positions the file holds.
  Model back;
  std::string reason;
  if (readMd2FrameBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0, back, &reason) != 0) {
    return "the reader refuses a compiled file: " + reason;
  }
  if (back.numVertices != model.numVertices || back.numGlCmds != model.numGlCmds ||
      !std::equal(model.glCmds.begin(), model.glCmds.begin() + model.numGlCmds, back.glCmds.begin()) ||
      back.skins != model.skins || back.skinWidth != model.skinWidth || back.skinHeight != model.skinHeight) {
    return "the reader sees another model in a compiled file";
  }
  for (size_t i = 0; i < model.numVertices; ++i) {
    const float p[3] = {model.vertices[i].x, model.vertices[i].y, model.vertices[i].z};
    const float q[3] = {back.vertices[i].x, back.vertices[i].y, back.vertices[i].z};
    for (int a = 0; a < 3; ++a) {
      // Half a step of the grid, plus the float roundings of the bounds.
      const double slack = 0.5 * model.extent[a] / 255.0 +
                           1e-6 * (std::fabs(model.boundsMin[a]) + std::fabs(p[a]) + model.extent[a]);
      if (!(std::fabs(static_cast<double>(p[a]) - q[a]) <= slack)) {
        return at("the reader places a compiled vertex away from its position:", i);
      }
    }
  }
  return "";
}

std::string checkMd2Input(const uint8_t* data, size_t size) {
  return checkModelFile(readMd2FrameBytes, GlListEnd::kZeroOrCount, data, size);
}

std::string checkMdxInput(const uint8_t* data, size_t size) {
  return checkModelFile(readMdxFrameBytes, GlListEnd::kZeroAfter, data, size);
}
