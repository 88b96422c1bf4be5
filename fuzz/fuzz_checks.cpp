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
#include "formats/md2_layout.h"
#include "formats/md2_writer.h"
#include "formats/normal_table.h"
#include "formats/readers.h"
#include "model/gl_commands.h"
#include "preview/render.h"
#include "preview/uv_layout.h"
#include "scriptout/script_writer.h"

namespace {

std::string at(const char* what, size_t index) { return std::string(what) + " " + std::to_string(index); }

// The MD2 file `bytes` against the model it was made from: header fields
// in step with the counts, sections where the header says, every table as
// the model holds it, and every vertex decoding to within half a step of
// the compression grid of its position.
std::string checkEncodedFile(const Model& model, const std::string& bytes) {
  ByteReader r(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  const Md2Header h = readMd2Header(r);
  if (h.ident != kMd2Ident || h.version != kMd2Version || h.numFrames != 1) return "header ID, version or frame count";
  if (h.ofsEnd < 0 || static_cast<size_t>(h.ofsEnd) != bytes.size()) return "file length is not ofsEnd";
  auto count = [](size_t n) { return static_cast<int32_t>(n); };
  if (h.numVertices != count(model.vertexCount()) || h.numSt != count(model.texCoords.size()) ||
      h.numTris != count(model.triangles.size()) || h.numGlCmds != count(model.glCmds.size()) ||
      h.numSkins != model.numSkins) {
    return "header counts differ from the model";
  }
  if (h.frameSize != kMd2FrameHeaderSize + kMd2VertexRecordSize * h.numVertices) return "frameSize";
  if (h.ofsSkins != kMd2HeaderSize || h.ofsSt != h.ofsSkins + 64 * h.numSkins ||
      h.ofsTris != h.ofsSt + 4 * h.numSt || h.ofsFrames != h.ofsTris + 12 * h.numTris ||
      h.ofsGlCmds != h.ofsFrames + h.frameSize || h.ofsEnd != h.ofsGlCmds + 4 * h.numGlCmds) {
    return "sections are not back to back";
  }
  for (size_t i = 0; i < model.triangles.size(); ++i) {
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
  for (size_t i = 0; i < model.vertexCount(); ++i) {
    const ModelVertex& v = model.frames[0].vertices[i];
    const float p[3] = {v.x, v.y, v.z};
    for (size_t a = 0; a < 3; ++a) {
      const double decoded = static_cast<float>(r.u8(frame + 40 + 4 * i + a) * static_cast<double>(scale[a]) + translate[a]);
      // Half a step of the grid, plus the float roundings of the bounds.
      const double slack = 0.5 * scale[a] + 1e-6 * (std::fabs(translate[a]) + std::fabs(p[a]) + 255.0 * scale[a]);
      if (!(std::fabs(decoded - p[a]) <= slack)) return at("vertex decodes away from its position:", i);
    }
    if (r.u8(frame + 40 + 4 * i + 3) != v.normalIndex) return at("normal index byte", i);
  }
  for (size_t i = 0; i < model.glCmds.size(); ++i) {
    if (r.u32(static_cast<size_t>(h.ofsGlCmds) + 4 * i) != model.glCmds[i]) return at("GL word differs at", i);
  }
  return "";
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
  const int32_t status = compileScriptSource(source, back, error).status;
  const std::string report = error ? scriptErrorReport(error, source) : "";
  if (status != 0) {
    // A frame wider than a float can span reads, but makes no MD2 file.
    if (!warnings.empty() || report == "ERROR: Final model too large\r\n") return "";
    return "the script of a frame read without warnings does not compile: " + report;
  }
  problem = checkModelInvariants(back);
  if (!problem.empty()) return "compiled back: " + problem;
  if (!warnings.empty()) return "";

  GlCommandWalker before(original.glCmds), after(back.glCmds);
  GlCommand x, y;
  for (size_t c = 0;; ++c) {
    const bool more = before.next(x);
    if (more != after.next(y)) return "the round trip changed the number of GL commands";
    if (!more) break;
    if (x.count != y.count) return at("the round trip changed the count of GL command", c);
    for (size_t e = 0; e < x.corners; ++e) {
      if (!samePixel(pixels(original.skinWidth, x.s(e)), pixels(back.skinWidth, y.s(e))) ||
          !samePixel(pixels(original.skinHeight, x.t(e)), pixels(back.skinHeight, y.t(e)))) {
        return at("the round trip moved the texture pixel of GL command", c);
      }
      const ModelVertex& v = original.frames[0].vertices[static_cast<size_t>(x.vertex(e))];
      const ModelVertex& w = back.frames[0].vertices[static_cast<size_t>(y.vertex(e))];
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
  return model.frames.empty() && model.glCmds.empty() && model.numSkins == 0 && model.skinWidth == 0 &&
         model.skinHeight == 0;
}

using FrameReader = Result (*)(const unsigned char*, size_t, int32_t, Model&);

using AllFramesReader = Result (*)(const unsigned char*, size_t, Model&);

bool sameFrame(const Frame& a, const Frame& b) {
  if (a.name != b.name || a.vertices.size() != b.vertices.size()) return false;
  for (size_t i = 0; i < a.vertices.size(); ++i) {
    const ModelVertex &v = a.vertices[i], &w = b.vertices[i];
    if (floatBits(v.x) != floatBits(w.x) || floatBits(v.y) != floatBits(w.y) || floatBits(v.z) != floatBits(w.z)) {
      return false;
    }
  }
  return true;
}

// Every frame in one read: a refusal gives a reason and leaves the model
// untouched; otherwise every frame keeps the invariants and each of the
// first two is what reading it alone gives.
std::string checkAllFrames(FrameReader readOne, AllFramesReader readAll, const uint8_t* data, size_t size) {
  Model model;
  const Result all = readAll(data, size, model);
  if (!all) {
    if (all.status > 0 || all.reason.empty()) return "every frame: a refusal without a reason";
    if (!untouched(model)) return "every frame: a refusal that changed the model";
    return "";
  }
  std::string problem = checkModelInvariants(model, false);
  if (!problem.empty()) return "every frame: " + problem;
  for (size_t f = 0; f < model.frames.size() && f < 2; ++f) {
    Model alone;
    const Result one = readOne(data, size, static_cast<int32_t>(f), alone);
    if (!one) {
      return at("every frame read, but alone frame", f) + " is refused: " + one.reason;
    }
    if (!sameFrame(alone.frames[0], model.frames[f]) || alone.glCmds != model.glCmds || alone.skins != model.skins) {
      return at("read with the others, frame", f) + " differs from the frame read alone";
    }
  }
  return "";
}

// The frame's pictures, small: the preview has the size asked for, and the
// layout (of skins small enough to draw quickly here) is drawn or refused
// with a reason, with no more corners off the skin than there are corners.
std::string checkPictures(const Model& model) {
  const ModelView view = viewOfModel(model);
  PreviewOptions preview;
  preview.width = 96, preview.height = 64;
  preview.wire = true;
  const Image picture = renderPreview(view, preview);
  if (picture.width != 96 || picture.height != 64 || picture.pixels.size() != size_t(96) * 64 * 4)
    return "a preview of the wrong size";
  // Each triangle of the layout may cover the whole skin, so its cost is
  // triangles times skin pixels: skins of up to 2^16 pixels keep an input
  // of a few thousand bytes well inside the fuzzer's time for one input.
  if (int64_t{view.skinWidth} * view.skinHeight > (int64_t{1} << 16)) return "";
  UvLayoutResult layout;
  const Result drawn = renderUvLayout(view, UvOptions{}, layout);
  if (!drawn) return drawn.reason.empty() ? "a layout refused without a reason" : "";
  if (layout.image.width != view.skinWidth || layout.image.height != view.skinHeight) return "a layout of the wrong size";
  if (size_t(layout.cornersOutside) > 3 * view.triangles.size()) return "more corners off the skin than corners";
  return "";
}

std::string checkModelFile(FrameReader readFrame, const uint8_t* data, size_t size) {
  for (int32_t frame = 0; frame < 2; ++frame) {
    Model model;
    const Result read = readFrame(data, size, frame, model);
    if (!read) {
      if (read.status > 0 || read.reason.empty()) return at("a refusal without a reason, frame", static_cast<size_t>(frame));
      if (!untouched(model)) return "a refusal that changed the model";
      continue;
    }
    std::string problem = checkModelInvariants(model, false);
    if (problem.empty()) problem = checkScriptRoundTrip(model);
    if (problem.empty()) problem = checkPictures(model);
    if (!problem.empty()) return "frame " + std::to_string(frame) + ": " + problem;
  }
  return "";
}

}  // namespace

std::string checkModelInvariants(const Model& model, bool normalsInTable) {
  if (model.frames.empty()) return "no frame";
  if (model.numSkins > kMaxSkins) return "more than 16 skins";
  for (size_t f = 0; f < model.frames.size(); ++f) {
    const std::vector<ModelVertex>& vertices = model.frames[f].vertices;
    if (vertices.size() != model.vertexCount()) return at("a different vertex count in frame", f);
    for (size_t i = 0; i < vertices.size(); ++i) {
      const ModelVertex& v = vertices[i];
      if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return at("vertex not finite:", i);
      if (normalsInTable && v.normalIndex >= kNumNormals) return at("normal index outside the table at vertex", i);
    }
  }
  for (size_t i = 0; i < model.texCoords.size(); ++i) {
    if (!std::isfinite(model.texCoords[i].s) || !std::isfinite(model.texCoords[i].t)) return at("texture coordinate not finite:", i);
  }
  for (size_t i = 0; i < model.triangles.size(); ++i) {
    for (int k = 0; k < 3; ++k) {
      const int vertex = model.triangles[i].vertexIndices[k], st = model.triangles[i].texCoordIndices[k];
      if (vertex < 0 || static_cast<size_t>(vertex) >= model.vertexCount() || st < 0 ||
          static_cast<size_t>(st) >= model.texCoords.size()) {
        return at("triangle index out of range in triangle", i);
      }
    }
  }
  // The list ends at its last word, a 0 count; every command lies before it.
  GlCommandWalker walk(model.glCmds);
  for (GlCommand c; walk.next(c);) {
    for (size_t k = 0; k < c.corners; ++k) {
      const size_t word = c.at + 1 + 3 * k;
      if (!std::isfinite(c.s(k)) || !std::isfinite(c.t(k))) return at("GL texture coordinate not finite at word", word);
      const int32_t index = c.vertex(k);
      if (index < 0 || static_cast<size_t>(index) >= model.vertexCount()) {
        return at("GL vertex index out of range at word", word + 2);
      }
    }
  }
  switch (walk.end()) {
    case GlListEnd::kZero:
      if (walk.position() + 1 != model.glCmds.size()) return "GL list has words after its 0 count";
      break;
    case GlListEnd::kRunsPast:
      return at("GL command runs past the list at word", walk.position());
    default:
      return "GL list has no 0 word";
  }
  return "";
}

std::string checkScriptInput(const uint8_t* data, size_t size) {
  MemoryScriptSource source(std::string_view(reinterpret_cast<const char*>(data), size));
  Model model;
  ScriptError error;
  const int32_t status = compileScriptSource(source, model, error).status;
  const std::string report = error ? scriptErrorReport(error, source) : "";
  if (status != 0) {
    if (report.size() < 2 || report.compare(report.size() - 2, 2, "\r\n") != 0) return "a failed compile without its error line";
    return "";
  }
  if (!report.empty()) return "a successful compile with an error line";
  if (!model.outputName || model.outputName->empty() || model.frames.size() != 1 || !model.frames[0].name) {
    return "names not set";
  }
  if (model.skinWidth == 0 || model.skinHeight == 0) return "no skin size";
  std::string problem = checkModelInvariants(model);
  if (!problem.empty()) return problem;
  const Md2Header header = makeMd2Header(model);
  const std::string bytes = encodeMd2(model, header);
  problem = checkEncodedFile(model, bytes);
  if (!problem.empty()) return problem;

  // Our own reader takes the file back: the same list and skins, and the
  // positions the file holds.
  Model back;
  const Result read = readMd2FrameBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0, back);
  if (!read) {
    return "the reader refuses a compiled file: " + read.message();
  }
  if (back.vertexCount() != model.vertexCount() || back.glCmds.size() != model.glCmds.size() ||
      model.glCmds != back.glCmds ||
      back.skins != model.skins || back.skinWidth != model.skinWidth || back.skinHeight != model.skinHeight) {
    return "the reader sees another model in a compiled file";
  }
  for (size_t i = 0; i < model.vertexCount(); ++i) {
    const float p[3] = {model.frames[0].vertices[i].x, model.frames[0].vertices[i].y, model.frames[0].vertices[i].z};
    const float q[3] = {back.frames[0].vertices[i].x, back.frames[0].vertices[i].y, back.frames[0].vertices[i].z};
    for (int a = 0; a < 3; ++a) {
      // Half a step of the grid, plus the float roundings of the bounds.
      const double slack = 0.5 * model.frames[0].extent[a] / 255.0 +
                           1e-6 * (std::fabs(model.frames[0].boundsMin[a]) + std::fabs(p[a]) + model.frames[0].extent[a]);
      if (!(std::fabs(static_cast<double>(p[a]) - q[a]) <= slack)) {
        return at("the reader places a compiled vertex away from its position:", i);
      }
    }
  }
  return "";
}

std::string checkMd2Input(const uint8_t* data, size_t size) {
  const std::string problem = checkModelFile(readMd2FrameBytes, data, size);
  return problem.empty() ? checkAllFrames(readMd2FrameBytes, readMd2FramesBytes, data, size) : problem;
}

std::string checkMdxInput(const uint8_t* data, size_t size) {
  const std::string problem = checkModelFile(readMdxFrameBytes, data, size);
  return problem.empty() ? checkAllFrames(readMdxFrameBytes, readMdxFramesBytes, data, size) : problem;
}
