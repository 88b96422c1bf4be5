// Formatting findings and file summaries as text lines and JSON.
#include "check/check_report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "check/number_text.h"
#include "platform/lines.h"
#include "platform/text.h"

namespace {

// These reports are new, not part of the script format, so they end lines
// as the system's own tools do.
constexpr std::string_view kReportLineEnd = kSystemLineEnd;

// The JSON writers build their object in `out` and then call this with empty text, which adds just
// the line end.
void appendReportLine(std::string& out, std::string_view text) {
  out.append(text);
  out.append(kReportLineEnd);
}

const char* severityText(Severity s) { return s == Severity::kError ? "error" : "warning"; }

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// an effect is added. kNone leaves the switch and gives the empty string, which checkJson writes
// as "effect":"".
const char* effectName(Effect e) {
  switch (e) {
    case Effect::kNone: break;
    case Effect::kNote: return "note";
    case Effect::kMisdraws: return "misdraws";
    case Effect::kRefuses: return "refuses";
    case Effect::kCrashes: return "crashes";
  }
  return "";
}

// What the engine does with the file, for the summary line of a run over
// every profile.
const char* verdictText(Verdict v) {
  switch (v) {
    case Verdict::kLoads: return "loads it";
    case Verdict::kMisdraws: return "loads it, but draws it otherwise";
    case Verdict::kCrashes: return "crashes on it";
    case Verdict::kRefuses: return "refuses it";
  }
  return "";
}


// The length of the valid UTF-8 sequence at text[i], or 0.
size_t utf8Length(std::string_view text, size_t i) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  size_t length = 0;
  uint32_t lowest = 0;
  // C0 and C1 could only begin overlong forms of ASCII, and 80 to BF are continuation bytes, so
  // none of them starts a sequence. An ASCII byte gives 0 here too, so callers must handle bytes
  // below 0x80 before they ask.
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2, lowest = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3, lowest = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4, lowest = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is invalid, and this test keeps the loop below from
  // reading past it.
  if (i + length > text.size()) return 0;
  // The shift leaves the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
  // for four. E2 82 AC starts as 2, becomes 0x82 and ends as 0x20AC.
  uint32_t point = c & (0x3F >> (length - 1));
  for (size_t k = 1; k < length; ++k) {
    const unsigned char next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    point = point << 6 | (next & 0x3F);
  }
  // Refuses what has the right bit pattern but is no valid code point: overlong forms such as E0
  // 80 80 (point 0, below 0x800), values above 0x10FFFF such as F4 90 80 80, and the surrogates.
  if (point < lowest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0;
  return length;
}

// Values that aren't finite become null, so the array keeps `count` elements and their positions
// still tell the axis.
std::string jsonFloats(const float* values, size_t count) {
  std::string out = "[";
  for (size_t i = 0; i < count; ++i) out += (i ? "," : "") + jsonNumber(values[i]);
  return out + "]";
}

// A float for a person: six significant digits.
std::string shortFloat(float value) { return generalText(value); }

std::string triple(const float* v) { return shortFloat(v[0]) + " " + shortFloat(v[1]) + " " + shortFloat(v[2]); }

// `text` filled with blanks to `width`, and always followed by at least
// one, so that a value wider than its column stays apart from the next.
std::string padded(std::string text, size_t width) {
  // With width 4, "12" becomes four characters and "12345" becomes six: the text plus one blank.
  text.resize(std::max(text.size() + 1, width), ' ');
  return text;
}

// The bytes of `text` in hexadecimal, two digits a byte.
std::string hexBytes(std::string_view text) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  // The bytes are taken as unsigned because a negative char would give an index outside `digits`.
  for (unsigned char c : text) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

bool validUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
    } else if (const size_t length = utf8Length(text, i)) {
      i += length;
    } else {
      return false;
    }
  }
  return true;
}


// How the GL list ends, for a person and for tools.
struct GlEndNames {
  const char* text;
  const char* json;
};

// The order of the tests matters: an empty list and one that leaves the file are answered first,
// and glListEnd is consulted only for a non-empty list inside the file. `text` is appended to the
// GL list line of infoText, so it brings its own separator; `json` is the "end" value of infoJson.
GlEndNames glEndNames(const ModelInfo& info) {
  if (info.header[kNumGlCmds] <= 0) return {"", "empty"};
  if (!info.glListInside) return {"; runs past the end of the file", "past-file"};
  switch (info.glListEnd) {
    case GlListEnd::kZero: return {"; ends with its 0 word", "zero"};
    case GlListEnd::kNoZero: return {"; ends without its 0 word", "no-zero"};
    case GlListEnd::kRunsPast: return {"; a command runs past the list", "runs-past"};
    case GlListEnd::kNotYet: break;
  }
  return {"", ""};
}

const char* formatName(const ModelInfo& info) {
  return info.header.format == ModelFormat::kMdx ? "MDX" : "MD2";
}

}  // namespace

std::string jsonString(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\u%04x", c);
      out += hex;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (const size_t length = utf8Length(text, i)) {
      out.append(text.substr(i, length));
      // `i` has already moved past the whole sequence, so the increment at the end of the loop
      // must be skipped.
      i += length;
      continue;
    } else {
      out += "\\ufffd";
    }
    ++i;
  }
  return out + "\"";
}

std::string jsonName(const char* key, std::string_view name) {
  std::string out = std::string("\"") + key + "\":" + jsonString(name);
  if (!validUtf8(name)) out += std::string(",\"") + key + "_bytes\":\"" + hexBytes(name) + "\"";
  return out;
}

std::string jsonNumber(float value) {
  // JSON has no notation for infinities or NaN.
  if (!std::isfinite(value)) return "null";
  char text[48];
  // Whole numbers as such: "%g" would write 10 as "1e+01".
  if (value == std::trunc(value) && std::fabs(value) < 1e15f) {
    // Zero is handled apart because an integer would lose the sign of -0, which JSON can express.
    if (value == 0) return std::signbit(value) ? "-0" : "0";
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, static_cast<int64_t>(value));
    // to_chars writes no terminating zero, so the end has to come from `r.ptr`.
    return std::string(text, r.ptr);
  }
  return shortestText(value);
}

// Gives one line per finding, in the order of result.findings, as file:offset: severity: message
// [rule], then the summary line with the counts and the profile. `withVerdict` adds to the summary
// what that profile's engine does with the file. result.profile is dereferenced and must not be
// null.
std::string checkText(const std::string& fileName, const CheckResult& result, bool withVerdict) {
  const std::string file = escapeMessageText(fileName);
  std::string out;
  for (const Finding& f : result.findings) {
    appendReportLine(out, file + ":" + std::to_string(f.offset) + ": " + severityText(f.severity) + ": " +
                              f.message + " [" + f.rule + "]");
  }
  std::string summary = file + ": " + countText(result.errors, "error", "errors") + ", " +
                        countText(result.warnings, "warning", "warnings") + " (" + std::string(result.profile->name) + ")";
  if (withVerdict) summary += std::string(": ") + std::string(result.profile->name) + " " + verdictText(verdictOf(result));
  appendReportLine(out, summary);
  return out;
}

// Writes the whole result as one object on one line, so the output for several files can be joined
// and read line by line. The verdict is always included, unlike in checkText.
std::string checkJson(const std::string& fileName, const CheckResult& result) {
  std::string out = "{" + jsonName("file", fileName) + ",\"profile\":" + jsonString(result.profile->name) +
                    ",\"verdict\":\"" + verdictName(verdictOf(result)) + "\",\"errors\":" +
                    std::to_string(result.errors) + ",\"warnings\":" + std::to_string(result.warnings) +
                    ",\"findings\":[";
  for (size_t i = 0; i < result.findings.size(); ++i) {
    const Finding& f = result.findings[i];
    out += std::string(i ? "," : "") + "{\"offset\":" + std::to_string(f.offset) + ",\"severity\":\"" +
           severityText(f.severity) + "\",\"effect\":\"" + effectName(f.effect) + "\",\"message\":" +
           jsonString(f.message) + ",\"rule\":" + jsonString(f.rule) + "}";
  }
  out += "]}";
  appendReportLine(out, "");
  return out;
}

std::string reportLineEnd() { return std::string(kReportLineEnd); }

std::string infoText(const std::string& fileName, const ModelInfo& info) {
  const std::string file = escapeMessageText(fileName);
  std::string out;
  // For a file that wasn't recognised only the problem is reported, and none of the header, skin
  // or frame fields is read.
  if (!info.known) {
    appendReportLine(out, file + ": " + info.problem);
    return out;
  }
  appendReportLine(out, file + ": " + formatName(info) + " file of " + countText(static_cast<size_t>(info.fileSize), "byte", "bytes"));
  appendReportLine(out, "header:");
  for (const HeaderWord& w : info.header.words) {
    // The word at position 0 is the file's identifier, so it is shown as quoted text and not as a
    // number.
    const std::string value = w.position == 0 ? std::string("\"") + identText(info.header.format) + "\""
                                              : std::to_string(w.value);
    appendReportLine(out, "  " + padded(w.name, 15) + value);
  }
  appendReportLine(out, "skin size: " + std::to_string(info.header[kSkinWidth]) + " x " +
                      std::to_string(info.header[kSkinHeight]));
  appendReportLine(out, "skins: " + std::to_string(info.skins.size()));
  for (size_t i = 0; i < info.skins.size(); ++i) {
    appendReportLine(out, "  " + padded(std::to_string(i), 4) + quotedBytes(info.skins[i]));
  }
  appendReportLine(out, "GL list: " + countText(static_cast<size_t>(info.fans), "fan", "fans") + ", " +
                      countText(static_cast<size_t>(info.strips), "strip", "strips") + ", " +
                      countText(static_cast<size_t>(info.corners), "corner", "corners") + glEndNames(info).text);
  appendReportLine(out, "frames: " + std::to_string(info.frames.size()));
  // Without frames the report ends at the count, with no column headings over an empty table.
  if (info.frames.empty()) return out;
  // The widths 7, 20, 33 and 33 must match those of the rows below, or the headings no longer
  // stand over their columns.
  appendReportLine(out, "  " + padded("frame", 7) + padded("name", 20) + padded("scale", 33) + padded("translate", 33) +
                      "bounds");
  for (const FrameSummary& f : info.frames) {
    std::string bounds = "-";
    // Only boundsMin is tested before both are dereferenced, so the two must be set together. A
    // frame without bounds shows "-".
    if (f.boundsMin) bounds = triple(f.boundsMin->data()) + " to " + triple(f.boundsMax->data());
    appendReportLine(out, "  " + padded(std::to_string(f.number), 7) + padded(quotedBytes(f.name), 20) +
                        padded(triple(f.scale), 33) + padded(triple(f.translate), 33) + bounds);
  }
  return out;
}

// Carries the same facts as infoText in one line of JSON, and adds each frame's offset. An
// unrecognised file gives an object with just the file name and "problem", so a reader should look
// for that key first.
std::string infoJson(const std::string& fileName, const ModelInfo& info) {
  std::string out = "{" + jsonName("file", fileName);
  if (!info.known) {
    out += ",\"problem\":" + jsonString(info.problem) + "}";
    appendReportLine(out, "");
    return out;
  }
  out += std::string(",\"format\":\"") + formatName(info) + "\",\"size\":" + std::to_string(info.fileSize) +
         ",\"header\":{";
  for (size_t i = 0; i < info.header.words.size(); ++i) {
    const HeaderWord& w = info.header.words[i];
    out += std::string(i ? "," : "") + "\"" + w.name + "\":" +
           (w.position == 0 ? jsonString(identText(info.header.format)) : std::to_string(w.value));
  }
  out += "},\"skinWidth\":" + std::to_string(info.header[kSkinWidth]) +
         ",\"skinHeight\":" + std::to_string(info.header[kSkinHeight]) + ",\"skins\":[";
  // Set by a single name that isn't valid UTF-8, and decides whether the second array is written
  // at all.
  bool oddSkin = false;
  for (size_t i = 0; i < info.skins.size(); ++i) {
    out += (i ? "," : "") + jsonString(info.skins[i]);
    oddSkin = oddSkin || !validUtf8(info.skins[i]);
  }
  if (oddSkin) {
    // Each skin's exact bytes where its name is not valid UTF-8.
    out += "],\"skins_bytes\":[";
    // Has one entry per skin, with null for the valid names, so that index i means the same skin
    // in both arrays.
    for (size_t i = 0; i < info.skins.size(); ++i) {
      out += std::string(i ? "," : "") + (validUtf8(info.skins[i]) ? "null" : "\"" + hexBytes(info.skins[i]) + "\"");
    }
  }
  // This bracket closes whichever array was opened last: "skins_bytes" if it was written,
  // otherwise "skins".
  out += "],\"glCommands\":{\"fans\":" + std::to_string(info.fans) + ",\"strips\":" + std::to_string(info.strips) +
         ",\"corners\":" + std::to_string(info.corners) + ",\"end\":\"" +
         glEndNames(info).json + "\"},\"frames\":[";
  for (size_t i = 0; i < info.frames.size(); ++i) {
    const FrameSummary& f = info.frames[i];
    // jsonName may add "name_bytes" after "name". Unlike the text report, the two bounds are
    // tested separately here, and a missing one is written as null so that each frame keeps the
    // same keys.
    out += std::string(i ? "," : "") + "{\"number\":" + std::to_string(f.number) + ",\"offset\":" +
           std::to_string(f.offset) + "," + jsonName("name", f.name) + ",\"scale\":" + jsonFloats(f.scale, 3) +
           ",\"translate\":" + jsonFloats(f.translate, 3) + ",\"boundsMin\":" +
           (f.boundsMin ? jsonFloats(f.boundsMin->data(), 3) : "null") + ",\"boundsMax\":" +
           (f.boundsMax ? jsonFloats(f.boundsMax->data(), 3) : "null") + "}";
  }
  out += "]}";
  appendReportLine(out, "");
  return out;
}
