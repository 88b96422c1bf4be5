// The script writer: header lines, meta commands and one glMethod block per
// GL command.
#include "scriptout/script_writer.h"

#include "platform/status.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "model/gl_commands.h"
#include "platform/lines.h"
#include "platform/files.h"
#include "platform/text.h"
#include "scriptout/format_number.h"

namespace {

constexpr char kCtrlZ = 26;  // ends a script wherever it stands

void warn(std::vector<std::string>* warnings, std::string text) {
  if (warnings) warnings->push_back(std::move(text));
}

// True when `name` reads back from the end of a meta line as one token:
// no blank, tab or line break, nothing that starts a comment or ends the
// file.
bool isOneToken(const std::string& name) {
  if (name.empty()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == kCtrlZ) return false;
    if (c == '/' && i + 1 < name.size() && (name[i + 1] == '/' || name[i + 1] == '*')) return false;
  }
  return true;
}

// The name as a commented-out line may hold it: the line breaks and the
// end-of-file byte shown as "?".
std::string shown(const std::string& name) {
  std::string out = name;
  for (char& c : out) {
    if (c == '\r' || c == '\n' || c == kCtrlZ) c = '?';
  }
  return out;
}

// A meta line for `name`, or the same line commented out with a warning
// when the script could not carry it.
void appendNameLine(std::string& out, const std::string& keyword, const std::string& name,
                    const std::string& what, size_t maxLength, std::vector<std::string>* warnings) {
  std::string problem;
  if (name.empty()) {
    problem = "is empty";
  } else if (name.size() > maxLength) {
    problem = "is " + std::to_string(name.size()) + " characters, more than the " +
              std::to_string(maxLength) + " a script holds";
  } else if (!isOneToken(name)) {
    problem = "is not one word in a script";
  }
  if (problem.empty()) {
    appendLine(out, keyword + " " + name);
    return;
  }
  appendLine(out, "// " + keyword + " " + shown(name));
  // The warning quotes the name whole: its reader shows control bytes escaped.
  const std::string quoted = name.empty() ? "" : " \"" + name + "\"";
  warn(warnings, what + quoted + " " + problem + "; its " + keyword + " line is commented out");
}

// Skin pixels of a normalised coordinate: the exact product, rounded to the
// nearest whole number, ties to even. A negative coordinate that rounds to
// zero stays negative zero, which the formatter writes as "-0".
float toPixels(uint16_t size, float normalised) {
  return static_cast<float>(std::nearbyint(static_cast<double>(size) * normalised));
}

// Appends a number of a vertex line; a value the script cannot carry is
// written as 0 with a warning.
void appendColumn(std::string& line, float value, int intWidth, int decimals, bool& bad) {
  if (!std::isfinite(value)) {
    bad = true;
    value = 0;
  }
  appendScriptNumber(line, value, intWidth, decimals);
}

// The "  x y z" start of each vertex's lines, made when the vertex is first
// written (fans and strips name most vertices more than once) and kept one
// after the other in `text`.
struct PositionTexts {
  static constexpr uint32_t kNotMade = UINT32_MAX;
  explicit PositionTexts(size_t vertices) : start(vertices, kNotMade), length(vertices, 0) {}
  std::vector<uint32_t> start;  // into text
  std::vector<uint8_t> length;
  std::string text;
};

// Appends the vertex line of vertex `k` at `v` with pixels `u` and `v`
// when every number is finite and in fixed notation; false, with nothing
// appended, when the line needs the general path.
bool appendFastVertexLine(std::string& out, PositionTexts& positions, size_t k, const ModelVertex& v,
                          float u, float pixelV) {
  if (positions.start[k] == PositionTexts::kNotMade) {
    if (positions.text.size() > UINT32_MAX - 64) return false;
    char made[64];  // three columns of at most 14 characters
    char* p = made;
    *p++ = ' ';
    *p++ = ' ';
    const float coordinates[3] = {v.x, v.y, v.z};
    for (int a = 0; a < 3; ++a) {
      if (a > 0) *p++ = ' ';
      char column[kMaxWrittenColumn];
      const size_t length = std::isfinite(coordinates[a]) ? writeScriptNumber(column, coordinates[a], 5, 5) : 0;
      if (length == 0 || length > 14) return false;
      p = std::copy(column, column + length, p);
    }
    positions.start[k] = static_cast<uint32_t>(positions.text.size());
    positions.length[k] = static_cast<uint8_t>(p - made);
    positions.text.append(made, p);
  }
  char line[64 + 2 * kMaxWrittenColumn + 8];
  char* at = line;
  const char* const start = positions.text.data() + positions.start[k];
  at = std::copy(start, start + positions.length[k], at);
  const char* separator = "    ";  // four blanks before u, one before v
  for (const float pixels : {u, pixelV}) {
    while (*separator != '\0') *at++ = *separator++;
    separator = " ";
    const size_t length = std::isfinite(pixels) ? writeScriptNumber(at, pixels, 3, 0) : 0;
    if (length == 0) return false;
    at += length;
  }
  *at++ = '\r';
  *at++ = '\n';
  out.append(line, static_cast<size_t>(at - line));
  return true;
}

// One vertex line: the fast path when every number fits its column,
// otherwise each number on its own, one that is not finite written as 0.
void appendVertexLine(std::string& out, PositionTexts& positions, size_t k, const ModelVertex& v,
                      bool held, float u, float pixelV, bool& badNumbers) {
  if (held && appendFastVertexLine(out, positions, k, v, u, pixelV)) return;
  out += "  ";
  appendColumn(out, v.x, 5, 5, badNumbers);
  out += ' ';
  appendColumn(out, v.y, 5, 5, badNumbers);
  out += ' ';
  appendColumn(out, v.z, 5, 5, badNumbers);
  out += "    ";
  appendColumn(out, u, 3, 0, badNumbers);
  out += ' ';
  appendColumn(out, pixelV, 3, 0, badNumbers);
  out += kLineEnd;
}

void appendExactHead(std::string& out, const ExactForm& form, const Frame* frame);

// The comment header and the meta lines: frame name, skin size, skins (and
// in the exact form the pixel convention and the grid).
void appendHead(std::string& out, const Model& model, const Frame* frame, std::vector<std::string>* warnings,
                const ExactForm* exact = nullptr) {
  appendLine(out, "//");
  appendLine(out, "// Converted from model file");
  appendLine(out, "//");
  appendLine(out, "");
  // Without a name the script compiles back to the default one.
  if (frame && frame->name && !frame->name->empty()) {
    appendNameLine(out, "MetaFrameName", *frame->name, "frame name", std::string::npos, warnings);
  }
  appendLine(out, "MetaSkinSize " + std::to_string(model.skinWidth) + " " +
                      std::to_string(model.skinHeight));
  if (model.skinWidth == 0 || model.skinHeight == 0) {
    warn(warnings, "skin size " + std::to_string(model.skinWidth) + " x " +
                       std::to_string(model.skinHeight) +
                       " does not compile; set MetaSkinSize in the script");
  }
  const int numSkins = model.numSkins < kMaxSkins ? model.numSkins : kMaxSkins;
  for (int i = 0; i < numSkins; ++i) {
    // The compiler keeps a zero byte at the end of each 64-byte field.
    appendNameLine(out, "MetaSkinFile", skinNameText(model, i), "skin " + std::to_string(i) + " name",
                   kSkinNameSize - 1, warnings);
  }
  if (exact) appendExactHead(out, *exact, frame);
  appendLine(out, "");
}

// `text` with the sign of every zero blanked: "-0.00000" compiles to the
// same number as "0.00000", which its column writes with a blank in place
// of the sign. `text` itself when it holds no negative zero; `store` keeps
// a changed text.
std::string_view withoutSignedZeros(std::string_view text, std::string& store) {
  for (size_t i = text.find('-'); i != std::string_view::npos; i = text.find('-', i + 1)) {
    const size_t end = std::min(text.find(' ', i), text.size());
    if (text.find_first_not_of("0.", i + 1) < end) continue;
    if (store.data() != text.data()) store = std::string(text);
    store[i] = ' ';
    text = store;
  }
  return text;
}

// Vertices at different positions whose position text is the same compile
// back as one vertex: how many of the `used` ones do (`merging`), and into
// how many vertices (`into`). The texts are those the lines were written
// with; a vertex the fast path did not write gets its text made here.
void countMergingVertices(const std::vector<ModelVertex>& vertices, const std::vector<char>& used,
                          const PositionTexts& positions, size_t& merging, size_t& into) {
  struct Written {
    uint64_t hash;  // of the text: sorting on it compares few texts
    std::string_view text;
    float position[3];
  };
  std::vector<std::string> made(vertices.size());  // sized once: views into it stay valid
  std::vector<Written> written;
  written.reserve(vertices.size());
  for (size_t k = 0; k < vertices.size(); ++k) {
    const ModelVertex& v = vertices[k];
    if (!used[k] || !std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) continue;
    Written w;
    if (positions.start[k] != PositionTexts::kNotMade) {
      w.text = std::string_view(positions.text).substr(positions.start[k], positions.length[k]);
    } else {
      std::string& text = made[k];
      text = "  ";
      appendScriptNumber(text, v.x, 5, 5);
      text += ' ';
      appendScriptNumber(text, v.y, 5, 5);
      text += ' ';
      appendScriptNumber(text, v.z, 5, 5);
      w.text = text;
    }
    w.text = withoutSignedZeros(w.text, made[k]);
    w.hash = 0xcbf29ce484222325ull;
    for (const char c : w.text) w.hash = (w.hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
    w.position[0] = v.x;
    w.position[1] = v.y;
    w.position[2] = v.z;
    written.push_back(w);
  }
  // Equal numbers are the same position, 0 and -0 too.
  auto samePosition = [](const Written& a, const Written& b) {
    return std::equal(a.position, a.position + 3, b.position);
  };
  std::sort(written.begin(), written.end(), [](const Written& a, const Written& b) {
    if (a.hash != b.hash) return a.hash < b.hash;
    if (a.text != b.text) return a.text < b.text;
    return std::lexicographical_compare(a.position, a.position + 3, b.position, b.position + 3);
  });
  merging = into = 0;
  for (size_t i = 0; i < written.size();) {
    size_t end = i + 1, distinct = 1;
    for (; end < written.size() && written[end].text == written[i].text; ++end) {
      if (!samePosition(written[end], written[end - 1])) ++distinct;
    }
    if (distinct > 1) {
      merging += distinct;
      ++into;
    }
    i = end;
  }
}

// The warning of `merging` vertices that merge `into` fewer, when any do.
void warnOfMerging(size_t merging, size_t into, std::vector<std::string>* warnings) {
  if (merging > 0) {
    warn(warnings, std::to_string(merging) + " vertices at different positions are written as the same text " +
                       "(5 decimals), so compiled back they merge into " + std::to_string(into) +
                       "; --exact keeps them apart");
  }
}

// The warning of countMergingVertices, when any merge.
void warnOfMergingVertices(const std::vector<ModelVertex>& vertices, const std::vector<char>& used,
                           const PositionTexts& positions, std::vector<std::string>* warnings) {
  if (!warnings) return;
  size_t merging = 0, into = 0;
  countMergingVertices(vertices, used, positions, merging, into);
  warnOfMerging(merging, into, warnings);
}

// One glMethod block per GL command, a blank line between blocks. A list
// is written up to its 0 count or the end of its words; a command whose
// corners run past the words is left out with those after it.
void appendCommands(std::string& out, const Model& model, const std::vector<ModelVertex>& vertices,
                    std::vector<std::string>* warnings) {
  PositionTexts positions(vertices.size());
  std::vector<char> used(vertices.size(), 0);
  bool badNumbers = false;
  GlCommandWalker walk(model.glCmds);
  for (GlCommand c; walk.next(c);) {
    const std::string number = std::to_string(walk.commands());
    if (c.at != 0) appendLine(out, "");
    appendLine(out, c.fan() ? "  glMethod fan" : "  glMethod strip");
    if (c.corners < 3) {
      warn(warnings, "GL command " + number + " has " + countText(c.corners, "vertex", "vertices") +
                         "; the script compiles back only with at least 3");
    }
    for (size_t e = 0; e < c.corners; ++e) {
      const int32_t k = c.vertex(e);
      ModelVertex v;
      const bool held = k >= 0 && static_cast<size_t>(k) < vertices.size();
      if (held) {
        v = vertices[static_cast<size_t>(k)];
        used[static_cast<size_t>(k)] = 1;
      } else {
        warn(warnings, "GL command " + number + " uses vertex " + std::to_string(k) +
                           ", which the model does not hold; written at 0 0 0");
      }
      appendVertexLine(out, positions, static_cast<size_t>(k), v, held, toPixels(model.skinWidth, c.s(e)),
                       toPixels(model.skinHeight, c.t(e)), badNumbers);
    }
  }
  if (walk.end() == GlListEnd::kRunsPast) {
    warn(warnings, "GL command " + std::to_string(walk.commands() + 1) +
                       " runs past the command list; it and the rest are left out");
  }
  if (walk.commands() == 0) {
    warn(warnings, "the model has no GL commands; the script compiles back only with at least one");
  }
  if (badNumbers) warn(warnings, "numbers that are not finite are written as 0");
  warnOfMergingVertices(vertices, used, positions, warnings);
}


// A float as text that reads back as the same float: nine significant
// digits, in the C locale's form whatever the user's locale is.
std::string exactNumber(float value) {
  char text[48];
  const auto result =
      std::to_chars(text, text + sizeof text, static_cast<double>(value), std::chars_format::general, 9);
  return std::string(text, result.ptr);
}

// `value` right-aligned in `width` characters.
void appendInteger(std::string& out, int64_t value, size_t width) {
  char text[24];
  const auto result = std::to_chars(text, text + sizeof text, value);
  const size_t length = static_cast<size_t>(result.ptr - text);
  if (length < width) out.append(width - length, ' ');
  out.append(text, length);
}

// The pixel of a normalised coordinate at a pixel centre, (pixel + 0.5) /
// size, and whether the compile's arithmetic gives the coordinate back
// from it, bit for bit; the same for a whole pixel, pixel / size.
double centrePixel(uint16_t size, float normalised) {
  return std::nearbyint(static_cast<double>(size) * normalised - 0.5) + 0.0;
}
bool centreFits(uint16_t size, float normalised, double pixel) {
  return floatBits(static_cast<float>((static_cast<long double>(pixel) + 0.5L) / size)) == floatBits(normalised);
}
bool wholeFits(uint16_t size, float normalised, double pixel) {
  return floatBits(static_cast<float>(static_cast<long double>(static_cast<float>(pixel)) / size)) ==
         floatBits(normalised);
}

void appendExactHead(std::string& out, const ExactForm& form, const Frame* frame) {
  if (form.centres) appendLine(out, "MetaPixelCentres");
  if (!frame) return;
  std::string grid = "MetaGrid";
  for (const float* part : {frame->scale, frame->translate}) {
    for (int a = 0; a < 3; ++a) grid += " " + exactNumber(part[a]);
  }
  appendLine(out, grid);
}

// Appends `value` (0 to 99999) in decimal at `at`, returning the end.
char* putNumber(char* at, uint32_t value) {
  char digits[8];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) *at++ = digits[--n];
  return at;
}

// The decimal text of every byte value, four characters each: the digits,
// then the length in the last.
struct ByteTexts {
  char text[256][4];
  constexpr ByteTexts() : text() {
    for (int v = 0; v < 256; ++v) {
      int n = 0;
      if (v >= 100) text[v][n++] = static_cast<char>('0' + v / 100);
      if (v >= 10) text[v][n++] = static_cast<char>('0' + v / 10 % 10);
      text[v][n++] = static_cast<char>('0' + v % 10);
      text[v][3] = static_cast<char>(n);
    }
  }
};
constexpr ByteTexts kByteTexts;

char* putByte(char* at, uint8_t value) {
  const char* text = kByteTexts.text[value];
  std::memcpy(at, text, 3);  // room is left for three
  return at + text[3];
}

// The vertex table of the exact form: each vertex's stored bytes on the
// grid and its normal index, a MetaVertex line each.
void appendVertexTable(std::string& out, const Frame* frame) {
  appendLine(out, "");
  appendLine(out, "// Vertex: number, its x y z bytes on the grid, its normal index");
  const size_t vertices = frame ? frame->vertices.size() : 0;
  const bool bytes = frame && frame->gridBytes.size() == 3 * vertices;
  const size_t start = out.size();
  out.resize(start + 36 * vertices);  // "MetaVertex " and five numbers of at most 5 digits, CR LF
  char* at = &out[start];
  for (size_t k = 0; k < vertices; ++k) {
    std::memcpy(at, "MetaVertex ", 11);
    at = putNumber(at + 11, static_cast<uint32_t>(k));
    for (size_t a = 0; a < 3; ++a) {
      *at++ = ' ';
      at = putByte(at, bytes ? frame->gridBytes[3 * k + a] : 0);
    }
    *at++ = ' ';
    at = putByte(at, frame->vertices[k].normalIndex);
    *at++ = '\r';
    *at++ = '\n';
  }
  out.resize(static_cast<size_t>(at - out.data()));
}

// The exact form's tables every frame shares: the GL coordinates the pixels
// do not give, the texture points no corner carries, and the triangle block
// where the fans and strips do not imply it.
void appendSharedTables(std::string& out, const Model& model, const ExactForm& form) {
  if (!form.odd.empty()) {
    appendLine(out, "// GL texture coordinates of corners (numbered from 0) that their pixels do not give");
    for (size_t i = 0; i < form.odd.size(); ++i) {
      appendLine(out, "MetaGlTexCoord " + std::to_string(form.odd[i]) + " " + exactNumber(form.oddST[2 * i]) + " " +
                          exactNumber(form.oddST[2 * i + 1]));
    }
  }
  bool uncarried = false;
  for (size_t j = 0; j < form.carried.size(); ++j) {
    if (form.carried[j]) continue;
    if (!uncarried) appendLine(out, "// Texture points (st) that no corner carries: number, s t in pixels");
    uncarried = true;
    out += "MetaSt ";
    appendInteger(out, static_cast<int64_t>(j), 0);
    for (const float pixel : {model.texCoords[j].s, model.texCoords[j].t}) {
      out += ' ';
      appendInteger(out, static_cast<int64_t>(pixel), 0);
    }
    out += kLineEnd;
  }
  if (form.tables && !form.impliedTriangles) {
    appendLine(out, "// Triangles: three vertex numbers, then three texture point numbers");
    for (const Triangle& tri : model.triangles) {
      out += "MetaTriangle";
      for (const int16_t index : tri.vertexIndices) out += ' ', appendInteger(out, index, 0);
      for (const int16_t index : tri.texCoordIndices) out += ' ', appendInteger(out, index, 0);
      out += kLineEnd;
    }
  }
}

// The two numbers of an exact corner line after its pixels.
void appendCornerNumbers(std::string& out, size_t vertex, int32_t texel) {
  out += "  ";
  appendInteger(out, static_cast<int64_t>(vertex), 5);
  out += ' ';
  appendInteger(out, texel, 5);
}

// The fans and strips of the exact form: each corner line as the plain
// form writes it with the corner's pixels of the convention, then its
// vertex and texture point numbers.
void appendExactCommands(std::string& out, const Model& model, const ExactForm& form,
                         const std::vector<ModelVertex>& vertices, std::vector<std::string>* warnings) {
  PositionTexts positions(vertices.size());
  bool badNumbers = false;
  size_t corner = 0;
  GlCommandWalker walk(model.glCmds);
  for (GlCommand c; walk.next(c);) {
    if (c.at != 0) appendLine(out, "");
    appendLine(out, c.fan() ? "  glMethod fan" : "  glMethod strip");
    for (size_t e = 0; e < c.corners; ++e, ++corner) {
      const size_t k = static_cast<size_t>(c.vertex(e));  // the reader checked every index
      appendVertexLine(out, positions, k, vertices[k], true, form.pixels[2 * corner], form.pixels[2 * corner + 1],
                       badNumbers);
      out.resize(out.size() - kLineEnd.size());
      appendCornerNumbers(out, k, form.texel[corner]);
      out += kLineEnd;
    }
  }
  if (badNumbers) warn(warnings, "numbers that are not finite are written as 0");
}

}  // namespace

ExactForm exactForm(const Model& model) {
  ExactForm form;
  form.tables = !model.texCoords.empty() || !model.triangles.empty();
  // The convention that gives more corners exactly.
  size_t centres = 0, wholes = 0;
  GlCommandWalker counting(model.glCmds);
  for (GlCommand c; counting.next(c);) {
    for (size_t e = 0; e < c.corners; ++e) {
      const float s = c.s(e), t = c.t(e);
      centres += centreFits(model.skinWidth, s, centrePixel(model.skinWidth, s)) &&
                 centreFits(model.skinHeight, t, centrePixel(model.skinHeight, t));
      wholes += wholeFits(model.skinWidth, s, toPixels(model.skinWidth, s)) &&
                wholeFits(model.skinHeight, t, toPixels(model.skinHeight, t));
    }
  }
  form.centres = centres > wholes;
  // Per vertex, the texture points the triangles pair it with, in
  // triangle order.
  const size_t vertexCount = model.vertexCount();
  std::vector<uint32_t> first(vertexCount + 1, 0), pairs;
  for (const Triangle& tri : model.triangles) {
    for (const int16_t v : tri.vertexIndices) {
      if (v >= 0 && static_cast<size_t>(v) < vertexCount) ++first[static_cast<size_t>(v) + 1];
    }
  }
  for (size_t v = 1; v <= vertexCount; ++v) first[v] += first[v - 1];
  pairs.resize(first[vertexCount]);
  {
    std::vector<uint32_t> fill(first.begin(), first.end() - 1);
    for (const Triangle& tri : model.triangles) {
      for (int k = 0; k < 3; ++k) {
        const int16_t v = tri.vertexIndices[k];
        if (v >= 0 && static_cast<size_t>(v) < vertexCount) {
          pairs[fill[static_cast<size_t>(v)]++] = static_cast<uint16_t>(tri.texCoordIndices[k]);
        }
      }
    }
  }
  form.carried.assign(model.texCoords.size(), 0);
  // Without an st block (an MDX file), texture points numbered in order of
  // first appearance, as a compile numbers them.
  std::unordered_map<uint64_t, int32_t> seen;
  GlCommandWalker walk(model.glCmds);
  size_t corner = 0;
  for (GlCommand c; walk.next(c);) {
    for (size_t e = 0; e < c.corners; ++e, ++corner) {
      const float s = c.s(e), t = c.t(e);
      const double u = form.centres ? centrePixel(model.skinWidth, s) : toPixels(model.skinWidth, s);
      const double v = form.centres ? centrePixel(model.skinHeight, t) : toPixels(model.skinHeight, t);
      const bool fits = form.centres ? centreFits(model.skinWidth, s, u) && centreFits(model.skinHeight, t, v)
                                     : wholeFits(model.skinWidth, s, u) && wholeFits(model.skinHeight, t, v);
      if (!fits) {
        form.odd.push_back(corner);
        form.oddST.push_back(s);
        form.oddST.push_back(t);
      }
      form.pixels.push_back(static_cast<float>(u));
      form.pixels.push_back(static_cast<float>(v));
      int32_t texel = -1;
      if (form.tables) {
        const size_t k = static_cast<size_t>(c.vertex(e));
        for (uint32_t i = first[k]; i < first[k + 1] && texel < 0; ++i) {
          const uint32_t j = pairs[i];
          if (j < model.texCoords.size() && model.texCoords[j].s == static_cast<float>(u) &&
              model.texCoords[j].t == static_cast<float>(v)) {
            texel = static_cast<int32_t>(j);
          }
        }
        if (texel >= 0) form.carried[static_cast<size_t>(texel)] = 1;
      } else {
        const uint64_t key = uint64_t{floatBits(static_cast<float>(u) + 0.0f)} << 32 |
                             floatBits(static_cast<float>(v) + 0.0f);
        texel = seen.emplace(key, static_cast<int32_t>(seen.size())).first->second;
      }
      form.texel.push_back(texel);
    }
  }
  // The triangles the fans and strips imply, compared with the block.
  form.impliedTriangles = true;
  size_t next = 0;
  GlCommandWalker implied(model.glCmds);
  size_t base = 0;
  for (GlCommand c; implied.next(c) && form.impliedTriangles;) {
    c.forEachTriangle([&](size_t a, size_t b, size_t d) {
      if (!form.impliedTriangles) return;
      if (next >= model.triangles.size()) {
        form.impliedTriangles = false;
        return;
      }
      const Triangle& tri = model.triangles[next++];
      const size_t corners[3] = {a, b, d};
      for (int k = 0; k < 3; ++k) {
        if (tri.vertexIndices[k] != c.vertex(corners[k]) || tri.texCoordIndices[k] != form.texel[base + corners[k]]) {
          form.impliedTriangles = false;
        }
      }
    });
    base += c.corners;
  }
  if (next != model.triangles.size()) form.impliedTriangles = false;
  return form;
}

size_t pixelCentreCorners(const Model& model, size_t& corners) {
  size_t centres = 0;
  corners = 0;
  GlCommandWalker walk(model.glCmds);
  for (GlCommand c; walk.next(c);) {
    for (size_t e = 0; e < c.corners; ++e, ++corners) {
      const float s = c.s(e), t = c.t(e);
      const bool whole = wholeFits(model.skinWidth, s, toPixels(model.skinWidth, s)) &&
                         wholeFits(model.skinHeight, t, toPixels(model.skinHeight, t));
      centres += !whole && centreFits(model.skinWidth, s, centrePixel(model.skinWidth, s)) &&
                 centreFits(model.skinHeight, t, centrePixel(model.skinHeight, t));
    }
  }
  return centres;
}

std::string exactScriptText(const Model& model, const ExactForm& form, std::vector<std::string>* warnings,
                            size_t frameNumber) {
  const Frame* frame = frameNumber < model.frames.size() ? &model.frames[frameNumber] : nullptr;
  static const std::vector<ModelVertex> kNoVertices;
  std::string out;
  out.reserve(64 * (model.glCmds.size() / 3) + 24 * (model.vertexCount() + model.triangles.size()) +
              128 * (model.numSkins + 4) + 256);
  appendHead(out, model, frame, warnings, &form);
  appendLine(out, "mdlSub main");
  appendLine(out, "  {");
  appendExactCommands(out, model, form, frame ? frame->vertices : kNoVertices, warnings);
  appendLine(out, "  }");
  appendVertexTable(out, frame);
  appendSharedTables(out, model, form);
  return out;
}

std::string scriptText(const Model& model, std::vector<std::string>* warnings, size_t frameNumber) {
  const Frame* frame = frameNumber < model.frames.size() ? &model.frames[frameNumber] : nullptr;
  static const std::vector<ModelVertex> kNoVertices;
  std::string out;
  // A vertex line of numbers that fit their columns is 48 characters and
  // its line end; each GL command corner is three words. The head is at
  // most a few lines per skin.
  out.reserve(50 * (model.glCmds.size() / 3) + 128 * (model.numSkins + 2) + 256);
  appendHead(out, model, frame, warnings);
  appendLine(out, "mdlSub main");
  appendLine(out, "  {");
  appendCommands(out, model, frame ? frame->vertices : kNoVertices, warnings);
  appendLine(out, "  }");
  return out;
}

namespace {

// The hash of a position text, eight bytes at a time.
uint64_t textHash(std::string_view text) {
  uint64_t hash = 0x9e3779b97f4a7c15ull ^ text.size();
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    hash = (hash ^ word) * 0xff51afd7ed558ccdull;
    hash ^= hash >> 32;
  }
  uint64_t last = 0;
  std::memcpy(&last, text.data() + i, text.size() - i);
  hash = (hash ^ last) * 0xc4ceb9fe1a85ec53ull;
  return hash ^ (hash >> 29);
}

// countMergingVertices for the texts FrameScripts made, every one of them
// in `positions` (`signedZero` marks those with a column of -0.00000, in
// the order of `used`): texts grouped by a table of their hashes, and
// only a group of two or more texts of one hash sorted and counted as
// countMergingVertices counts them.
void warnOfMergingTexts(const std::vector<ModelVertex>& vertices, const std::vector<uint32_t>& used,
                        const PositionTexts& positions, const std::vector<char>& signedZero,
                        std::vector<std::string>* warnings) {
  struct Entry {
    uint64_t hash;
    std::string_view text;
    uint32_t vertex;
  };
  constexpr uint32_t kNone = UINT32_MAX;
  std::vector<std::string> blanked(used.size());
  std::vector<Entry> entries(used.size());
  size_t size = 16;
  while (size < 2 * used.size()) size *= 2;
  std::vector<uint32_t> slot(size, kNone), next(used.size(), kNone);
  std::vector<uint32_t> heads;  // the first entry of each hash that has more
  for (size_t u = 0; u < used.size(); ++u) {
    const uint32_t k = used[u];
    std::string_view text = std::string_view(positions.text).substr(positions.start[k], positions.length[k]);
    if (signedZero[u]) text = withoutSignedZeros(text, blanked[u]);
    const uint64_t hash = textHash(text);
    entries[u] = {hash, text, k};
    size_t at = hash & (size - 1);
    while (slot[at] != kNone && entries[slot[at]].hash != hash) at = (at + 1) & (size - 1);
    if (slot[at] == kNone) {
      slot[at] = static_cast<uint32_t>(u);
      continue;
    }
    const uint32_t head = slot[at];
    if (next[head] == kNone) heads.push_back(head);
    next[u] = next[head];
    next[head] = static_cast<uint32_t>(u);
  }
  size_t merging = 0, into = 0;
  std::vector<const Entry*> group;
  for (const uint32_t head : heads) {
    group.clear();
    for (uint32_t u = head; u != kNone; u = next[u]) group.push_back(&entries[u]);
    std::sort(group.begin(), group.end(), [&](const Entry* a, const Entry* b) {
      if (a->text != b->text) return a->text < b->text;
      const ModelVertex &p = vertices[a->vertex], &q = vertices[b->vertex];
      const float pa[3] = {p.x, p.y, p.z}, qa[3] = {q.x, q.y, q.z};
      return std::lexicographical_compare(pa, pa + 3, qa, qa + 3);
    });
    for (size_t i = 0; i < group.size();) {
      size_t end = i + 1, distinct = 1;
      for (; end < group.size() && group[end]->text == group[i]->text; ++end) {
        const ModelVertex &p = vertices[group[end]->vertex], &q = vertices[group[end - 1]->vertex];
        if (!(p.x == q.x && p.y == q.y && p.z == q.z)) ++distinct;
      }
      if (distinct > 1) {
        merging += distinct;
        ++into;
      }
      i = end;
    }
  }
  warnOfMerging(merging, into, warnings);
}

}  // namespace

FrameScripts::FrameScripts(const Model& model, const ExactForm* exact) : model_(model), exact_(exact) {
  if (!makeShared()) cornerVertex_.clear();
  if (exact_) appendSharedTables(exactTail_, model_, *exact_);
}

std::string FrameScripts::general(size_t frame, std::vector<std::string>* warnings) const {
  return exact_ ? exactScriptText(model_, *exact_, warnings, frame) : scriptText(model_, warnings, frame);
}

bool FrameScripts::makeShared() {
  const Model& model = model_;
  const size_t vertices = model.vertexCount();
  std::vector<char> named(vertices, 0);
  GlCommandWalker walk(model.glCmds);
  char column[kMaxWrittenColumn];
  for (GlCommand c; walk.next(c);) {
    if (c.corners < 3) return false;  // warned of: the general path
    if (c.at != 0) shared_ += kLineEnd;
    shared_ += c.fan() ? "  glMethod fan" : "  glMethod strip";
    shared_ += kLineEnd;
    for (size_t e = 0; e < c.corners; ++e) {
      const int32_t k = c.vertex(e);
      if (k < 0 || static_cast<size_t>(k) >= vertices) return false;
      if (!named[static_cast<size_t>(k)]) used_.push_back(static_cast<uint32_t>(k));
      named[static_cast<size_t>(k)] = 1;
      cornerVertex_.push_back(static_cast<uint32_t>(k));
      afterCorner_.push_back(static_cast<uint32_t>(shared_.size()));
      const char* separator = "    ";
      const size_t corner = cornerVertex_.size() - 1;
      const float u = exact_ ? exact_->pixels[2 * corner] : toPixels(model.skinWidth, c.s(e));
      const float v = exact_ ? exact_->pixels[2 * corner + 1] : toPixels(model.skinHeight, c.t(e));
      for (const float pixels : {u, v}) {
        const size_t length = std::isfinite(pixels) ? writeScriptNumber(column, pixels, 3, 0) : 0;
        if (length == 0) return false;
        shared_ += separator;
        shared_.append(column, length);
        separator = " ";
      }
      if (exact_) appendCornerNumbers(shared_, static_cast<size_t>(k), exact_->texel[corner]);
      shared_ += kLineEnd;
    }
  }
  if (walk.end() == GlListEnd::kRunsPast || walk.commands() == 0 || shared_.size() > UINT32_MAX) {
    return false;
  }
  afterCorner_.push_back(static_cast<uint32_t>(shared_.size()));
  shared_.append(16, ' ');  // so that a short piece is copied 16 bytes at a time
  return true;
}

std::string_view FrameScripts::text(size_t frameNumber, std::string& buffer,
                                    std::vector<std::string>* warnings) const {
  if (cornerVertex_.empty() || frameNumber >= model_.frames.size() ||
      model_.frames[frameNumber].vertices.size() != model_.vertexCount()) {
    return buffer = general(frameNumber, warnings);
  }
  const Frame& frame = model_.frames[frameNumber];
  // The "  x y z" of every vertex the list names, in fixed notation, or
  // the general path for the whole frame.
  PositionTexts positions(frame.vertices.size());
  positions.text.resize(48 * used_.size());
  std::vector<char> signedZero(used_.size(), 0);  // a column of -0.00000, which compiles as 0.00000
  char* made = positions.text.data();
  for (size_t u = 0; u < used_.size(); ++u) {
    const uint32_t k = used_[u];
    const ModelVertex& v = frame.vertices[k];
    char* p = made;
    for (const float coordinate : {v.x, v.y, v.z}) {
      *p++ = ' ';
      if (p == made + 1) *p++ = ' ';
      char column[kMaxWrittenColumn];
      const size_t length = std::isfinite(coordinate) ? writeScriptNumber(column, coordinate, 5, 5) : 0;
      if (length == 0 || length > 14) return buffer = general(frameNumber, warnings);
      if (coordinate <= 0 && std::memcmp(column + length - 8, "-0.00000", 8) == 0) signedZero[u] = 1;
      std::memcpy(p, column, 16);
      p += length;
    }
    positions.start[k] = static_cast<uint32_t>(made - positions.text.data());
    positions.length[k] = static_cast<uint8_t>(p - made);
    made += 48;
  }
  std::string head;
  appendHead(head, model_, &frame, warnings, exact_);
  appendLine(head, "mdlSub main");
  appendLine(head, "  {");
  std::string tables;
  if (exact_) appendVertexTable(tables, &frame);
  const size_t most =
      head.size() + shared_.size() + 48 * cornerVertex_.size() + 64 + tables.size() + exactTail_.size();
  if (buffer.size() < most) buffer.resize(most);  // never shrunk: the next frame fills it again
  char* at = std::copy(head.begin(), head.end(), buffer.data());
  at = std::copy(shared_.data(), shared_.data() + afterCorner_[0], at);
  const char* const texts = positions.text.data();
  for (size_t i = 0; i < cornerVertex_.size(); ++i) {
    const uint32_t k = cornerVertex_[i];
    std::memcpy(at, texts + positions.start[k], 48);  // the slot whole; only its length counts
    at += positions.length[k];
    const uint32_t from = afterCorner_[i], to = afterCorner_[i + 1];
    if (to - from <= 16) {
      std::memcpy(at, shared_.data() + from, 16);
    } else {
      std::memcpy(at, shared_.data() + from, to - from);
    }
    at += to - from;
  }
  for (const char c : std::string_view("  }")) *at++ = c;
  for (const char c : kLineEnd) *at++ = c;
  if (exact_) {
    at = std::copy(tables.begin(), tables.end(), at);
    at = std::copy(exactTail_.begin(), exactTail_.end(), at);
  } else if (warnings) {
    warnOfMergingTexts(frame.vertices, used_, positions, signedZero, warnings);
  }
  return std::string_view(buffer.data(), static_cast<size_t>(at - buffer.data()));
}

Result writeScript(const std::string& fileName, const Model& model, std::vector<std::string>* warnings) {
  const std::string text = scriptText(model, warnings);
  return writeFileAtomically(fileName, text);
}
