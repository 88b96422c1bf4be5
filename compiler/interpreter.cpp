// The line loop and one handler per command.
#include "compiler/interpreter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "compiler/assembly.h"
#include "compiler/checks.h"
#include "compiler/long_tokens.h"
#include "compiler/matrix_stack.h"
#include "compiler/script_error.h"
#include "compiler/script_lines.h"
#include "compiler/sub_model_list.h"
#include "platform/status.h"
#include "platform/lines.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/text_to_number.h"

namespace {

constexpr int kMaxDepth = 31;

struct Interpreter {
  Interpreter(Model& m, ScriptSource& s) : model(m), source(s), stack(createMatrixStack()) {}

  Model& model;
  ScriptSource& source;  // to read long tokens again
  MatrixStack stack;
  int depth = 0;
  SubModelList subModels;
  size_t totalWords = 0;  // in all sub-models
  bool hasCurrent = false;
  size_t current = 0;  // index of the current sub-model
  int currentMethod = 0;  // -1 fan, +1 strip, 0 none
  // The count word that vertex lines extend, as a position: the sub-model's
  // index and the word's index among all words. Positions stay valid when
  // the words grow.
  bool hasCount = false;
  size_t countSubModel = 0;
  size_t countWord = 0;
  ScriptError error;
  // The script line of every record of every sub-model, kept only for a
  // CompileCapture that asks for them.
  bool keepLines = false;
  int64_t line = 0;
  std::vector<std::vector<int64_t>> recordLines;
  int64_t skinSizeLine = 0;
  std::vector<int64_t> skinLines;

  // What an exact script carries, and per sub-model the numbers of its
  // corner lines, one per record (filled only once a corner carries them;
  // recordCount says how many records each sub-model has).
  ExactData exact;
  std::vector<std::vector<ExactCorner>> cornerNumbers;
  std::vector<uint64_t> recordCount;
  uint64_t lineStart = 0;

  void noteRecord() {
    if (keepLines) recordLines[current].push_back(line);
    ++recordCount[current];
  }
  ScriptPlace place() const { return {line, lineStart}; }
  // The numbers of the corner just recorded.
  void noteCornerNumbers(int32_t vertex, int32_t texel) {
    std::vector<ExactCorner>& numbers = cornerNumbers[current];
    numbers.resize(recordCount[current] - 1);
    numbers.push_back({vertex, texel, place()});
    exact.anyCornerNumbers = true;
  }
  std::string readError;  // a failed read of a long token, with the system's text

  void fail(ScriptErrorKind kind, std::string subject = {}) {
    error.kind = kind;
    error.subject = std::move(subject);
  }

  // An error about a token as written, quoted from the script when it is
  // too long to hold.
  void failAbout(ScriptErrorKind kind, const Token& token) {
    fail(kind, token.whole() ? std::string(token.view()) : std::string());
    error.subjectInScript = !token.whole();
    error.longSubject = token;
  }

  // The number a token holds (textToNumber), a "," read as "." when
  // `commaIsPoint` (short tokens have had theirs replaced already).
  double number(const Token& token, bool commaIsPoint = false) {
    if (token.whole()) return textToNumber(token.view());
    double value = 0;
    const Result read = longTokenNumber(source, token, commaIsPoint, value);
    if (!read) {
      readError = read.reason;
      return 0;
    }
    return value;
  }

  // The text of a token, at most its first kKeptNameBytes bytes: more is
  // never kept (a frame name keeps 16, a file name is at most 4,096), and
  // holding a name of a gigabyte would cost its size again.
  std::string text(const Token& token) {
    if (token.whole() && token.length <= kKeptNameBytes) return std::string(token.view());
    std::string out;
    const Result read = readTokenStart(source, token, kKeptNameBytes, out);
    if (!read) readError = read.reason;
    return out;
  }

  // Reserves room for `words` more words in the script; false (with the
  // error set) when the script would grow past kMaxScriptWords.
  bool reserveWords(size_t words) {
    if (words > kMaxScriptWords - totalWords) {
      fail(ScriptErrorKind::kScriptTooLarge);
      return false;
    }
    totalWords += words;
    return true;
  }

  void beginCommand(int method) {
    std::vector<uint32_t>& words = subModels.words();
    currentMethod = method;
    hasCount = true;
    countSubModel = current;
    countWord = words.size();
    words.push_back(0);
    noteRecord();
  }
};

// Reads a script number as a float; false when it rounds to an infinity.
bool readFloat(Interpreter& in, const Token& token, float& value, bool commaIsPoint = false) {
  value = static_cast<float>(in.number(token, commaIsPoint));
  return std::isfinite(value);
}

bool isFinite(const Vector4& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

using Handler = void (*)(Interpreter&, ScriptLine&);

// {
void openScope(Interpreter& in, ScriptLine&) {
  if (in.depth + 1 > kMaxDepth) {
    in.fail(ScriptErrorKind::kOutOfScope, std::to_string(in.depth + 1));
    return;
  }
  ++in.depth;
  matrixCopy(in.stack, in.depth, in.depth - 1);
}

// }
void closeScope(Interpreter& in, ScriptLine&) {
  if (in.depth - 1 < 0) {
    in.fail(ScriptErrorKind::kOutOfScope, std::to_string(in.depth - 1));
    return;
  }
  --in.depth;
  if (in.depth == 0 && in.hasCurrent) in.subModels.setComplete(in.current);
}

// MetaSkinSize WIDTH HEIGHT
void metaSkinSize(Interpreter& in, ScriptLine& t) {
  if (in.model.skinWidth != 0) {
    in.fail(ScriptErrorKind::kAlreadyInvoked, "MetaSkinSize");
    return;
  }
  // Each side must round to 1..65535, the range of the file's 16-bit fields
  // that a skin can have.
  const int32_t width = roundToInt32(in.number(t.tokens[1]));
  const int32_t height = roundToInt32(in.number(t.tokens[2]));
  if (width < 1 || width > 65535 || height < 1 || height > 65535) {
    in.fail(ScriptErrorKind::kInvalidSkinSize);
    return;
  }
  in.model.skinWidth = static_cast<uint16_t>(width);
  in.model.skinHeight = static_cast<uint16_t>(height);
  in.skinSizeLine = in.line;
}

// MetaSkinFile NAME
void metaSkinFile(Interpreter& in, ScriptLine& t) {
  if (in.model.numSkins >= kMaxSkins) {
    in.fail(ScriptErrorKind::kSkinTableFull);
    return;
  }
  const Token& name = t.tokens[1];
  if (name.length >= kSkinNameSize) {  // no room left for the terminating zero
    in.fail(ScriptErrorKind::kSkinNameTooLong);
    return;
  }
  SkinName& field = in.model.skins[in.model.numSkins];
  field.fill('\0');
  std::memcpy(field.data(), name.text, name.held);
  ++in.model.numSkins;
  if (in.keepLines) in.skinLines.push_back(in.line);
}

// MetaOutput NAME
void metaOutput(Interpreter& in, ScriptLine& t) {
  if (in.model.outputName) {
    in.fail(ScriptErrorKind::kAlreadyInvoked, "MetaOutput");
    return;
  }
  in.model.outputName = in.text(t.tokens[1]);
  if (t.tokens[1].length > kKeptNameBytes) in.model.outputNameLength = t.tokens[1].length;
}

// MetaFrameName NAME
void metaFrameName(Interpreter& in, ScriptLine& t) {
  Frame& frame = firstFrame(in.model);
  if (frame.name) {
    in.fail(ScriptErrorKind::kAlreadyInvoked, "MetaFrameName");
    return;
  }
  frame.name = in.text(t.tokens[1]);
}

// mxReset: back to the matrix the scope started with.
void mxReset(Interpreter& in, ScriptLine&) { matrixCopy(in.stack, in.depth, in.depth - 1); }

// mxIdentity: drops the inherited transforms too.
void mxIdentity(Interpreter& in, ScriptLine&) { matrixIdentity(in.stack, in.depth); }

bool readThree(Interpreter& in, const ScriptLine& t, float v[3]) {
  for (int i = 0; i < 3; ++i) {
    if (!readFloat(in, t.tokens[1 + i], v[i])) {
      in.fail(ScriptErrorKind::kNumberOutOfRange);
      return false;
    }
  }
  return true;
}

// mxOffset X Y Z
void mxOffset(Interpreter& in, ScriptLine& t) {
  float v[3];
  if (readThree(in, t, v)) matrixTranslate(in.stack, in.depth, v[0], v[1], v[2]);
}

// mxScale X Y Z
void mxScale(Interpreter& in, ScriptLine& t) {
  float v[3];
  if (readThree(in, t, v)) matrixScale(in.stack, in.depth, v[0], v[1], v[2]);
}

// mxRotate AXIS ANGLE: AXIS starts with x, y or z; any other letter does
// nothing.
void mxRotate(Interpreter& in, ScriptLine& t) {
  float angle;
  if (!readFloat(in, t.tokens[2], angle)) {
    in.fail(ScriptErrorKind::kNumberOutOfRange);
    return;
  }
  int axis;
  switch (t.tokens[1].text[0]) {
    case 'x': case 'X': axis = 0; break;
    case 'y': case 'Y': axis = 1; break;
    case 'z': case 'Z': axis = 2; break;
    default: return;
  }
  matrixRotate(in.stack, in.depth, angle, axis);
}

// mdlSub NAME
void mdlSub(Interpreter& in, ScriptLine& t) {
  const size_t index = in.subModels.add(upperAscii(t.tokens[1].view().substr(0, kMaxSubModelName)));
  if (index == SubModelList::kNone) {
    in.fail(ScriptErrorKind::kScriptTooLarge);
    return;
  }
  if (in.keepLines) in.recordLines.emplace_back();
  in.cornerNumbers.emplace_back();
  in.recordCount.push_back(0);
  in.hasCurrent = true;
  in.current = index;
}

// The complete sub-model that mdlRecall NAME copies, or kNone with the
// error set.
size_t recallSource(Interpreter& in, const Token& name) {
  // Stored names are cut to kMaxSubModelName characters: no longer name is
  // ever found.
  const size_t source =
      name.length <= kMaxSubModelName ? in.subModels.find(upperAscii(name.view())) : SubModelList::kNone;
  if (source == SubModelList::kNone) {
    in.failAbout(ScriptErrorKind::kSubModelUndefined, name);
  } else if (!in.subModels.complete(source)) {
    in.fail(ScriptErrorKind::kSubModelIncomplete);
    return SubModelList::kNone;
  }
  return source;
}

// Passes the vertices of the commands from word `start` to the end through
// the current matrix; the last command becomes the one vertex lines extend.
void transformCopiedCommands(Interpreter& in, size_t start) {
  std::vector<uint32_t>& words = in.subModels.words();
  SubModelWalker walk(words, start);
  for (SubModelCommand c; walk.next(c);) {
    in.currentMethod = c.count < 0 ? -1 : (c.count > 0 ? 1 : 0);
    in.hasCount = true;
    in.countSubModel = in.current;
    in.countWord = c.at;
    for (size_t j = 0; j < c.corners; ++j) {
      const size_t p = c.wordOf(j);
      Vector4 v{bitsFloat(words[p]), bitsFloat(words[p + 1]), bitsFloat(words[p + 2]), bitsFloat(words[p + 3])};
      transformVector(v, in.stack, in.depth);
      if (!isFinite(v)) {
        in.fail(ScriptErrorKind::kNumberOutOfRange);
        return;
      }
      words[p] = floatBits(v.x);
      words[p + 1] = floatBits(v.y);
      words[p + 2] = floatBits(v.z);
      words[p + 3] = floatBits(v.w);
    }
  }
}

// mdlRecall NAME: appends the commands of a finished sub-model, through the
// current matrix. Recalling the current sub-model copies what it held when
// the recall began.
void mdlRecall(Interpreter& in, ScriptLine& t) {
  const size_t source = recallSource(in, t.tokens[1]);
  if (source == SubModelList::kNone) return;
  // Any sub-model found is complete, so one exists and is current.
  const size_t sourceFirst = in.subModels.firstWord(source);
  const size_t sourceUsed = in.subModels.endWord(source) - sourceFirst;
  // An empty source still yields one command: its zero count word.
  if (!in.reserveWords(sourceUsed == 0 ? 1 : sourceUsed)) return;
  // The current sub-model's words end the list's.
  std::vector<uint32_t>& words = in.subModels.words();
  const size_t start = words.size();
  if (sourceUsed == 0) {
    in.currentMethod = 0;
    in.hasCount = true;
    in.countSubModel = in.current;
    in.countWord = start;
    words.push_back(0);
    in.noteRecord();
    return;
  }
  // The source may be the target itself; its words as they were when the
  // recall began do not overlap the words appended after them.
  words.resize(start + sourceUsed);
  std::copy(words.begin() + static_cast<ptrdiff_t>(sourceFirst),
            words.begin() + static_cast<ptrdiff_t>(sourceFirst + sourceUsed),
            words.begin() + static_cast<ptrdiff_t>(start));
  {
    // The corner numbers of the source's records follow them (the source
    // may be the target: its count and numbers as the recall began).
    const uint64_t records = in.recordCount[source];
    if (!in.cornerNumbers[source].empty() || !in.cornerNumbers[in.current].empty()) {
      const std::vector<ExactCorner> copied = in.cornerNumbers[source];
      std::vector<ExactCorner>& numbers = in.cornerNumbers[in.current];
      const size_t before = static_cast<size_t>(in.recordCount[in.current]);
      numbers.resize(before);
      numbers.insert(numbers.end(), copied.begin(), copied.end());
      numbers.resize(before + static_cast<size_t>(records));
    }
    in.recordCount[in.current] += records;
  }
  if (in.keepLines) {
    // The source's records are all of its lines (it may be the target).
    std::vector<int64_t>& lines = in.recordLines[in.current];
    const size_t records = in.recordLines[source].size(), first = lines.size();
    lines.resize(first + records);
    std::copy(in.recordLines[source].begin(), in.recordLines[source].begin() + static_cast<ptrdiff_t>(records),
              lines.begin() + static_cast<ptrdiff_t>(first));
  }
  transformCopiedCommands(in, start);
}

// glMethod FAN|STRIP
void glMethod(Interpreter& in, ScriptLine& t) {
  const std::string method = t.tokens[1].length <= 5 ? upperAscii(t.tokens[1].view()) : std::string();
  if (method != "FAN" && method != "STRIP") {
    in.fail(ScriptErrorKind::kExpected, "FAN or STRIP");
    return;
  }
  if (!in.hasCurrent) {
    in.fail(ScriptErrorKind::kNoSubModelForGlMethod);
    return;
  }
  if (!in.reserveWords(1)) return;
  in.beginCommand(method == "FAN" ? -1 : 1);
}

// The value of a token of plain digits, with a "-" before them or none, of
// at most 10 bytes, as the script writer writes whole numbers; false for
// any other token.
inline bool plainWholeNumber(const Token& token, int64_t& whole) {
  if (!token.whole() || token.length == 0 || token.length > 10) return false;
  const char* p = token.text;
  const char* const end = p + token.length;
  const bool negative = *p == '-';
  p += negative ? 1 : 0;
  if (p == end) return false;
  int64_t value = 0;
  do {
    const unsigned digit = static_cast<unsigned>(static_cast<unsigned char>(*p)) - '0';
    if (digit > 9) return false;
    value = 10 * value + digit;
  } while (++p != end);
  whole = negative ? -value : value;
  return true;
}

// readIndex for what plainWholeNumber does not settle: any other number
// text, read as every number is, and the error of a number outside the
// range.
[[gnu::noinline]] bool readOtherIndex(Interpreter& in, const Token& token, int64_t low, int64_t high,
                                      const char* what, int32_t& value, bool plain, int64_t whole) {
  if (!plain) {
    const double number = in.number(token);
    plain = number >= static_cast<double>(low) && number <= static_cast<double>(high) && number == std::floor(number);
    whole = plain ? static_cast<int64_t>(number) : low - 1;
  }
  if (whole < low || whole > high) {
    in.fail(ScriptErrorKind::kExact, std::string(what) + " must be a whole number from " + std::to_string(low) +
                                         " to " + std::to_string(high));
    return false;
  }
  value = static_cast<int32_t>(whole);
  return true;
}

// A whole number from `low` to `high`; false, with the error set, for
// anything else. Plain digits, with a sign, as the script writer writes
// them, are read here; anything else is read as any other number.
inline bool readIndex(Interpreter& in, const Token& token, int64_t low, int64_t high, const char* what,
                      int32_t& value) {
  int64_t whole = 0;
  const bool plain = plainWholeNumber(token, whole);
  if (plain && whole >= low && whole <= high) {
    value = static_cast<int32_t>(whole);
    return true;
  }
  return readOtherIndex(in, token, low, high, what, value, plain, whole);
}


// X Y Z U V: one vertex of the current fan or strip; in an exact script
// X Y Z U V VERTEX TEXEL.
void vertexLine(Interpreter& in, ScriptLine& t) {
  // Only the first token has its "," read as a decimal point.
  const Token& first = t.tokens[0];
  bool shaped = false;
  if (first.whole()) {
    shaped = isNumberToken(first.text, first.held);
  } else if (const Result read = longTokenIsNumber(in.source, first, shaped); !read) {
    in.readError = read.reason;
    return;
  }
  if (!shaped) {
    in.fail(ScriptErrorKind::kInstructionUnknown);
    return;
  }
  if (t.count != 5 && t.count != 7) {
    in.fail(ScriptErrorKind::kExpected, "X Y Z U V");
    return;
  }
  if (in.depth < 1) {
    in.fail(ScriptErrorKind::kOnlyInSubModel, "Vertex creation");
    return;
  }
  // A fan or strip begun in an earlier sub-model is not this one's.
  if (in.currentMethod == 0 || !in.hasCount || !in.hasCurrent || in.countSubModel != in.current) {
    in.fail(ScriptErrorKind::kNoGlMethod);
    return;
  }
  int32_t vertexNumber = -1, texelNumber = -1;
  if (t.count == 7 && (!readIndex(in, t.tokens[5], 0, kMaxVertices - 1, "VERTEX", vertexNumber) ||
                       !readIndex(in, t.tokens[6], -1, kMaxTexCoords - 1, "TEXEL", texelNumber))) {
    return;
  }
  float value[5];
  bool finite = readFloat(in, first, value[0], true);
  for (int i = 1; i < 5; ++i) finite = readFloat(in, t.tokens[i], value[i]) && finite;
  Vector4 v{value[0], value[1], value[2], 1.0f};
  transformVector(v, in.stack, in.depth);
  if (!finite || !isFinite(v)) {
    in.fail(ScriptErrorKind::kNumberOutOfRange);
    return;
  }
  if (!in.reserveWords(kVertexWords)) return;
  std::vector<uint32_t>& buffer = in.subModels.words();
  buffer.insert(buffer.end(), {floatBits(v.x), floatBits(v.y), floatBits(v.z), floatBits(v.w),
                               floatBits(value[3]), floatBits(value[4])});
  buffer[in.countWord] = static_cast<uint32_t>(static_cast<int32_t>(buffer[in.countWord]) +
                                               in.currentMethod);
  in.noteRecord();
  // A plain corner among numbered ones keeps its line, for the refusal.
  if (t.count == 7 || in.exact.anyCornerNumbers) in.noteCornerNumbers(vertexNumber, texelNumber);
}

// MetaPixelCentres: GL texture coordinates at pixel centres.
void metaPixelCentres(Interpreter& in, ScriptLine&) {
  if (in.exact.pixelCentres) {
    in.fail(ScriptErrorKind::kAlreadyInvoked, "MetaPixelCentres");
    return;
  }
  in.exact.pixelCentres = true;
}

// MetaGrid SX SY SZ TX TY TZ: the frame's scale and translate.
void metaGrid(Interpreter& in, ScriptLine& t) {
  if (in.exact.grid) {
    in.fail(ScriptErrorKind::kAlreadyInvoked, "MetaGrid");
    return;
  }
  for (int i = 0; i < 6; ++i) {
    float value;
    if (!readFloat(in, t.tokens[1 + i], value)) {
      in.fail(ScriptErrorKind::kNumberOutOfRange);
      return;
    }
    (i < 3 ? in.exact.scale[i] : in.exact.translate[i - 3]) = value;
  }
  in.exact.grid = true;
  in.exact.gridPlace = in.place();
}

// MetaVertex K BX BY BZ N: a vertex's stored bytes and normal index.
void metaVertex(Interpreter& in, ScriptLine& t) {
  ExactVertexLine v;
  int32_t values[4];
  if (!readIndex(in, t.tokens[1], 0, kMaxVertices - 1, "VERTEX", v.vertex)) return;
  for (int i = 0; i < 4; ++i) {
    if (!readIndex(in, t.tokens[2 + i], 0, 255, i < 3 ? "BYTE" : "NORMAL", values[i])) return;
  }
  for (int a = 0; a < 3; ++a) v.bytes[a] = static_cast<uint8_t>(values[a]);
  v.normal = static_cast<uint8_t>(values[3]);
  v.place = in.place();
  in.exact.vertices.push_back(v);
}

// MetaSt J S T: a texture point no corner carries, in skin pixels.
void metaSt(Interpreter& in, ScriptLine& t) {
  ExactTexelLine texel;
  int32_t s, u;
  if (!readIndex(in, t.tokens[1], 0, kMaxTexCoords - 1, "TEXEL", texel.texel) ||
      !readIndex(in, t.tokens[2], INT16_MIN, INT16_MAX, "S", s) ||
      !readIndex(in, t.tokens[3], INT16_MIN, INT16_MAX, "T", u)) {
    return;
  }
  texel.s = static_cast<float>(s);
  texel.t = static_cast<float>(u);
  texel.place = in.place();
  in.exact.texels.push_back(texel);
}

// MetaGlTexCoord C S T: corner C's GL texture coordinates as stored.
void metaGlTexCoord(Interpreter& in, ScriptLine& t) {
  ExactGlLine g;
  int32_t corner;
  if (!readIndex(in, t.tokens[1], 0, INT32_MAX, "CORNER", corner)) return;
  if (!readFloat(in, t.tokens[2], g.s) || !readFloat(in, t.tokens[3], g.t)) {
    in.fail(ScriptErrorKind::kNumberOutOfRange);
    return;
  }
  g.corner = corner;
  g.place = in.place();
  in.exact.glCoords.push_back(g);
}

// MetaTriangle A B C TA TB TC: one record of the triangle block.
void metaTriangle(Interpreter& in, ScriptLine& t) {
  ExactTriangleLine tri;
  for (int k = 0; k < 6; ++k) {
    int32_t index;
    if (!readIndex(in, t.tokens[1 + k], 0, k < 3 ? kMaxVertices - 1 : kMaxTexCoords - 1, k < 3 ? "VERTEX" : "TEXEL",
                   index)) {
      return;
    }
    (k < 3 ? tri.triangle.vertexIndices[k] : tri.triangle.texCoordIndices[k - 3]) = static_cast<int16_t>(index);
  }
  tri.place = in.place();
  in.exact.triangles.push_back(tri);
}

enum class Place { kAnywhere, kRoot, kScope };

struct Command {
  std::string_view keyword;  // upper-cased
  std::string_view name;     // as errors write it
  size_t tokens;             // including the keyword; 0 takes any number
  const char* arguments;     // what a wrong token count expected
  Place place;
  Handler run;
};

// ORDER COMMANDS: keywords of one length are tried in this order (no
// two are alike, so the order decides nothing); a line whose first token
// matches none is a vertex line.
constexpr Command kCommands[] = {
    {"{", "{", 0, "", Place::kAnywhere, openScope},
    {"}", "}", 0, "", Place::kAnywhere, closeScope},
    {"METASKINSIZE", "MetaSkinSize", 3, "WIDTH HEIGHT", Place::kRoot, metaSkinSize},
    {"METASKINFILE", "MetaSkinFile", 2, "SKIN_FILENAME", Place::kRoot, metaSkinFile},
    {"METAOUTPUT", "MetaOutput", 2, "OUTPUT_FILENAME", Place::kRoot, metaOutput},
    {"METAFRAMENAME", "MetaFrameName", 2, "FRAME_NAME", Place::kRoot, metaFrameName},
    {"MXRESET", "mxReset", 0, "", Place::kScope, mxReset},
    {"MXIDENTITY", "mxIdentity", 0, "", Place::kScope, mxIdentity},
    {"MXOFFSET", "mxOffset", 4, "X Y Z", Place::kScope, mxOffset},
    {"MXSCALE", "mxScale", 4, "X Y Z", Place::kScope, mxScale},
    {"MXROTATE", "mxRotate", 3, "AXIS ANGLE", Place::kScope, mxRotate},
    {"MDLSUB", "mdlSub", 2, "SUB_MODEL_NAME", Place::kRoot, mdlSub},
    {"MDLRECALL", "mdlRecall", 2, "SUB_MODEL_NAME", Place::kScope, mdlRecall},
    {"GLMETHOD", "glMethod", 2, "FAN or STRIP", Place::kScope, glMethod},
    // The exact form's data.
    {"METAPIXELCENTRES", "MetaPixelCentres", 1, "no argument", Place::kRoot, metaPixelCentres},
    {"METAGRID", "MetaGrid", 7, "SX SY SZ TX TY TZ", Place::kRoot, metaGrid},
    {"METAVERTEX", "MetaVertex", 6, "VERTEX BX BY BZ NORMAL", Place::kRoot, metaVertex},
    {"METAST", "MetaSt", 4, "TEXEL S T", Place::kRoot, metaSt},
    {"METAGLTEXCOORD", "MetaGlTexCoord", 4, "CORNER S T", Place::kRoot, metaGlTexCoord},
    {"METATRIANGLE", "MetaTriangle", 7, "A B C TA TB TC", Place::kRoot, metaTriangle},
};

constexpr size_t kLongestKeyword = 16;  // METAPIXELCENTRES

// The first characters of the keywords, taken from the table.
struct KeywordStarts {
  bool holds[256] = {};
};
constexpr KeywordStarts keywordStarts() {
  KeywordStarts starts;
  for (const Command& command : kCommands) starts.holds[static_cast<unsigned char>(command.keyword[0])] = true;
  return starts;
}
constexpr KeywordStarts kKeywordStarts = keywordStarts();

// The commands by the length of their keyword, in table order within a
// length: those of length n are order[begin[n]] to order[begin[n + 1]]. A
// keyword matches only one of its own length, so trying those alone finds
// what trying the whole table finds.
struct KeywordLengths {
  size_t begin[kLongestKeyword + 2] = {};
  size_t order[std::size(kCommands)] = {};
};
constexpr KeywordLengths keywordLengths() {
  KeywordLengths lengths;
  size_t next = 0;
  for (size_t n = 0; n <= kLongestKeyword; ++n) {
    lengths.begin[n] = next;
    for (size_t c = 0; c < std::size(kCommands); ++c) {
      if (kCommands[c].keyword.size() == n) lengths.order[next++] = c;
    }
  }
  lengths.begin[kLongestKeyword + 1] = next;
  return lengths;
}
constexpr KeywordLengths kKeywordLengths = keywordLengths();
static_assert(kKeywordLengths.begin[kLongestKeyword + 1] == std::size(kCommands), "every keyword within the longest");

void interpretLine(Interpreter& in, ScriptLine& tokens) {
  auto upperByte = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  // A first token longer than every keyword, or whose first character
  // starts none, is a vertex line's.
  const Token& first = tokens.tokens[0];
  if (first.length > kLongestKeyword || !kKeywordStarts.holds[static_cast<unsigned char>(upperByte(first.text[0]))]) {
    vertexLine(in, tokens);
    return;
  }
  char upper[kLongestKeyword];
  const size_t length = first.held;
  for (size_t i = 0; i < length; ++i) upper[i] = upperByte(first.text[i]);
  const std::string_view keyword(upper, length);
  for (size_t i = kKeywordLengths.begin[length]; i < kKeywordLengths.begin[length + 1]; ++i) {
    const Command& command = kCommands[kKeywordLengths.order[i]];
    if (keyword != command.keyword) continue;
    if (command.tokens != 0 && tokens.count != command.tokens) {
      in.fail(ScriptErrorKind::kExpected, command.arguments);
    } else if (command.place == Place::kRoot && in.depth != 0) {
      in.fail(ScriptErrorKind::kOnlyInRoot, std::string(command.name));
    } else if (command.place == Place::kScope && in.depth < 1) {
      in.fail(ScriptErrorKind::kOnlyInSubModel, std::string(command.name));
    } else {
      command.run(in, tokens);
    }
    return;
  }
  vertexLine(in, tokens);
}

// The blocks of repeatable lines of the script being read
// (RepeatedLines): each MetaTriangle line that starts where the last one
// ended, with no comment open, joins the block being made, up to
// ScriptScanner::kRepeatedBytes.
class RepeatRecorder {
 public:
  explicit RepeatRecorder(bool wanted) : wanted_(wanted) {}

  void noteTriangle(const ScriptLine& line, int64_t lineNumber, uint64_t end, const ExactTriangleLine& triangle) {
    if (!wanted_) return;
    std::vector<RepeatedLines::Block>& blocks = made_.blocks;
    if (line.start == lastEnd_ && !line.commentOpenAtStart) {
      if (blocks.empty() || ends_.back() != line.start || end - blocks.back().start > ScriptScanner::kRepeatedBytes) {
        blocks.emplace_back();
        blocks.back().start = line.start;
        blocks.back().firstLine = lineNumber;
        ends_.push_back(0);
      }
      RepeatedLines::Block& block = blocks.back();
      ++block.lines;
      block.triangles.push_back(triangle);
      ends_.back() = end;
    }
    lastEnd_ = end;
  }

  // For a script read without error: takes each block's bytes from
  // `source`, keeping the blocks up to the first that holds a slash or a
  // Ctrl-Z (a comment, or the script's end, would read differently
  // elsewhere) or does not end in a LF, and hands them to `out`.
  void finish(ScriptSource& source, RepeatedLines& out) {
    std::vector<RepeatedLines::Block>& blocks = made_.blocks;
    size_t kept = 0;
    for (; kept < blocks.size(); ++kept) {
      RepeatedLines::Block& block = blocks[kept];
      block.bytes.resize(static_cast<size_t>(ends_[kept] - block.start));
      size_t got = 0;
      if (!source.read(block.start, block.bytes.data(), block.bytes.size(), got) || got != block.bytes.size() ||
          block.bytes.back() != '\n' || block.bytes.find_first_of("/\x1a") != std::string::npos) {
        break;
      }
    }
    blocks.resize(kept);
    out = std::move(made_);
  }

 private:
  bool wanted_;
  RepeatedLines made_;
  std::vector<uint64_t> ends_;  // of each block
  uint64_t lastEnd_ = UINT64_MAX;  // where the last MetaTriangle line ended
};

// Takes another script's blocks of repeatable lines where this script
// repeats them: after a MetaTriangle line, the next block when the script
// goes on with its bytes, and the blocks that follow it there without a
// gap. The first block not repeated ends the taking; the script's lines are
// read from there as usual.
class RepeatTaker {
 public:
  explicit RepeatTaker(const RepeatedLines* from) : from_(from) {}

  // After a MetaTriangle line, line `lineNumber`: returns the lines skipped.
  int64_t take(ScriptScanner& scanner, int64_t lineNumber, std::vector<ExactTriangleLine>& triangles) {
    int64_t skipped = 0;
    while (from_ && next_ < from_->blocks.size()) {
      const RepeatedLines::Block& block = from_->blocks[next_];
      const uint64_t at = scanner.offset();
      if (block.bytes.empty() || !scanner.skipRepeated(block.bytes)) {
        from_ = nullptr;
        break;
      }
      // The same lines, so the same triangles, on this script's lines.
      const int64_t lineShift = lineNumber + skipped + 1 - block.firstLine;
      for (ExactTriangleLine triangle : block.triangles) {
        triangle.place.line += lineShift;
        triangle.place.start = triangle.place.start - block.start + at;
        triangles.push_back(triangle);
      }
      skipped += block.lines;
      ++next_;
      if (next_ < from_->blocks.size() && from_->blocks[next_].start != block.start + block.bytes.size()) break;
    }
    return skipped;
  }

 private:
  const RepeatedLines* from_;
  size_t next_ = 0;
};

// 2^16 words (256 KB): a script at the engine's limits (2,000 vertices,
// 4,000 triangles in strips) holds about 4,100 vertex lines of 6 words each.
constexpr size_t kFirstWordsReserved = size_t{1} << 16;

}  // namespace

Result compileScriptSource(ScriptSource& source, Model& model, ScriptError& error, const CompileCapture* capture,
                           std::vector<std::string>* warnings) {
  Interpreter in(model, source);
  in.keepLines = capture && capture->recordLines;
  // Room for the words of a model at the engine's limits from the start: a
  // block this large is mapped, not cleared, so the pages a small script
  // leaves untouched cost no memory, and a large one is not copied each
  // time the buffer doubles on its way there.
  in.subModels.words().reserve(kFirstWordsReserved);
  ScriptScanner scanner(source);
  ScriptLine line;
  int64_t lineNumber = 0;
  RepeatRecorder recorder(capture && capture->recordRepeated);
  RepeatTaker taker(capture ? capture->repeated : nullptr);
  for (;;) {
    ++lineNumber;
    if (!scanner.readLine(line)) break;
    if (line.count != 0) {
      in.line = lineNumber;
      in.lineStart = line.start;
      const size_t triangles = in.exact.triangles.size();
      interpretLine(in, line);
      if (!in.readError.empty()) break;
      if (in.error) {
        in.error.lineNumber = lineNumber;
        in.error.lineStart = line.start;
        in.error.commentOpenAtLineStart = line.commentOpenAtStart;
        break;
      }
      if (in.exact.triangles.size() != triangles) {
        recorder.noteTriangle(line, lineNumber, scanner.offset(), in.exact.triangles.back());
        lineNumber += taker.take(scanner, lineNumber, in.exact.triangles);
      }
    }
    if (scanner.atEnd()) break;
  }
  // A script that cannot be read to its end compiles to nothing.
  if (scanner.failed() || !in.readError.empty()) {
    return failure(kCannotOpen, scanner.failed() ? scanner.reason() : in.readError);
  }

  SubModel lastSubModel;
  const SubModel* last = nullptr;
  if (in.hasCurrent) {
    in.subModels.takeLast(lastSubModel);
    last = &lastSubModel;
  }
  if (!in.error) postParseChecks(last, model, in.error);
  if (!in.error && in.exact.exact()) {
    std::vector<ExactCorner>& numbers = in.cornerNumbers[in.current];
    numbers.resize(static_cast<size_t>(in.recordCount[in.current]));
    in.exact.corners.swap(numbers);
  }
  if (!in.error && capture && capture->recordRepeated) recorder.finish(source, *capture->recordRepeated);
  if (!in.error && capture && capture->commands) {
    if (capture->exact) *capture->exact = std::move(in.exact);
    capture->commands->swap(lastSubModel.buffer);
    if (capture->recordLines) capture->recordLines->swap(in.recordLines[in.current]);
    if (capture->skinSizeLine) *capture->skinSizeLine = in.skinSizeLine;
    if (capture->skinLines) capture->skinLines->swap(in.skinLines);
    return success();
  }
  if (!in.error && in.exact.exact()) {
    ExactProblem problem;
    if (!assembleExact(last->buffer, in.exact, model, problem, warnings)) {
      in.fail(ScriptErrorKind::kExact, problem.what);
      in.error.lineNumber = problem.place.line > 0 ? problem.place.line : -1;
      in.error.lineStart = problem.place.start;
    }
  } else if (!in.error && !assembleModel(*last, model)) {
    in.fail(ScriptErrorKind::kFinalModelTooLarge);
  }
  if (in.error) {
    error = std::move(in.error);
    return failure(kScriptError);
  }
  return success();
}

Result compileScript(const std::string& fileName, Model& model, const PieceWriter& report,
                     std::vector<std::string>* warnings) {
  std::FILE* file = nullptr;
  std::string reason;
  const int32_t opened = openInputFile(fileName, file, &reason);
  if (opened != kOk) return failure(opened, reason);
  FileScriptSource source(file);
  ScriptError error;
  Result status = compileScriptSource(source, model, error, nullptr, warnings);
  if (status.status == kScriptError) {
    // The report quotes its line from the file, so it is written while the
    // file is open.
    const Result written = writeScriptErrorReport(error, source, report);
    if (written.status == kCannotOpen) status = written;
  }
  std::fclose(file);
  return status;
}
