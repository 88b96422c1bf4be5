// Checks on what the checker and the file summary make of any input.
#include "fuzz/checker_checks.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "check/check_report.h"
#include "check/model_check.h"
#include "check/model_info.h"

namespace {

// A small recursive-descent reader of JSON, enough to tell whether a text
// is one well-formed value.
class JsonReader {
 public:
  explicit JsonReader(const std::string& text) : text_(text) {}
  // Picks the parser from the first character after blanks and leaves at_ just past the value. The
  // depth limit bounds the recursion, so deeply nested text is refused instead of exhausting the
  // stack: the outermost value has depth 0, and one at depth 65 fails.
  bool value(int depth = 0) {
    if (depth > 64) return false;
    skipBlanks();
    if (at_ >= text_.size()) return false;
    const char c = text_[at_];
    if (c == '{') return members(depth);
    if (c == '[') return elements(depth);
    if (c == '"') return string();
    if (c == '-' || (c >= '0' && c <= '9')) return number();
    return word("true") || word("false") || word("null");
  }
  // The remainder must equal `rest` exactly; no blanks are skipped, so even one space before the
  // line end fails.
  bool atEnd(const std::string& rest) const { return text_.compare(at_, std::string::npos, rest) == 0; }

 private:
  // Line breaks are not blanks here, so a value spread over several lines is refused.
  void skipBlanks() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) ++at_;
  }
  bool take(char c) {
    skipBlanks();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  // Matches only the prefix: "truex" passes here and leaves the "x" for the caller to reject.
  bool word(const char* w) {
    const std::string s(w);
    if (text_.compare(at_, s.size(), s) != 0) return false;
    at_ += s.size();
    return true;
  }
  // Entered with at_ on the brace. A trailing comma fails, since after each comma string() must
  // find another quote.
  bool members(int depth) {
    ++at_;
    if (take('}')) return true;
    do {
      skipBlanks();
      if (!string() || !take(':') || !value(depth + 1)) return false;
    } while (take(','));
    return take('}');
  }
  bool elements(int depth) {
    ++at_;
    if (take(']')) return true;
    do {
      if (!value(depth + 1)) return false;
    } while (take(','));
    return take(']');
  }
  bool digits() {
    const size_t start = at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    return at_ > start;
  }
  // For "-0.5", `first` is 1 and one digit follows, so the zero is allowed; "01" has two digits
  // from `first` and is refused. A point or exponent without digits after it fails too.
  bool number() {
    if (text_[at_] == '-') ++at_;
    const size_t first = at_;
    if (!digits()) return false;
    if (text_[first] == '0' && at_ - first > 1) return false;  // no leading zeros
    if (at_ < text_.size() && text_[at_] == '.') {
      ++at_;
      if (!digits()) return false;
    }
    if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
      ++at_;
      if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
      if (!digits()) return false;
    }
    return true;
  }
  bool string() {
    if (at_ >= text_.size() || text_[at_] != '"') return false;
    ++at_;
    while (at_ < text_.size()) {
      const unsigned char c = static_cast<unsigned char>(text_[at_]);
      if (c == '"') {
        ++at_;
        return true;
      }
      // Raw control characters must be escaped in JSON, so a bare line feed inside a string fails.
      if (c < 0x20) return false;
      if (c == '\\') {
        if (++at_ >= text_.size()) return false;
        const char e = text_[at_];
        if (e == 'u') {
          // at_ stands on the "u": the four hex digits are at_ + 1 to at_ + 4, and moving by 5
          // lands just after them.
          for (int k = 1; k <= 4; ++k) {
            if (at_ + k >= text_.size() || !std::isxdigit(static_cast<unsigned char>(text_[at_ + k]))) return false;
          }
          at_ += 5;
          continue;
        }
        if (std::string("\"\\/bfnrt").find(e) == std::string::npos) return false;
        ++at_;
        continue;
      }
      // utf8() moves past its whole sequence itself, so only ASCII is stepped over below.
      if (c >= 0x80 && !utf8()) return false;
      if (c < 0x80) ++at_;
    }
    return false;
  }
  bool utf8() {
    const unsigned char c = static_cast<unsigned char>(text_[at_]);
    // Lead bytes 0x80 to 0xC1 get length 0: they are continuation bytes or could only start an
    // overlong pair. Above 0xF4 the code point would exceed U+10FFFF.
    const size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    if (length == 0 || c > 0xF4 || at_ + length > text_.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text_[at_ + k]) & 0xC0) != 0x80) return false;
    }
    at_ += length;
    return true;
  }

  // Held by reference, so the text must outlive the reader.
  const std::string& text_;
  // Never passes text_.size(), which word() and atEnd() rely on: compare throws for a start beyond
  // the end.
  size_t at_ = 0;
};

// Tallies the listed findings itself and compares that with the result's verdict and counts.
// `profile` only labels the message.
std::string checkResult(const CheckResult& r, size_t size, const char* profile) {
  const std::string where = std::string(" under ") + profile;
  size_t errors = 0, warnings = 0;
  std::map<std::string, size_t> perRule;
  for (size_t i = 0; i < r.findings.size(); ++i) {
    const Finding& f = r.findings[i];
    // An offset equal to the size is allowed: it points at the end of the file.
    if (f.offset < 0 || f.offset > static_cast<int64_t>(size)) return "finding outside the file" + where;
    if (i > 0 && f.offset < r.findings[i - 1].offset) return "findings out of order" + where;
    // Must precede the uses of f.rule below, which build strings from it and need it non-null.
    if (!f.rule || !*f.rule || f.message.empty()) return "finding without rule or message" + where;
    if (!isRuleName(f.rule)) return std::string("rule ") + f.rule + " not among the rule names" + where;
    if (f.effect == Effect::kNone || severityOf(f.effect) != f.severity) return "severity not of its effect" + where;
    // The count includes the current finding, so a rule may have one entry beyond
    // kMaxFindingsPerRule but not two.
    if (++perRule[f.rule] > kMaxFindingsPerRule + 1) return std::string("rule ") + f.rule + " listed too often" + where;
    (f.severity == Severity::kError ? errors : warnings) += 1;
  }
  // An engine refuses or crashes exactly when a finding is an error.
  const Verdict verdict = verdictOf(r);
  if ((errors > 0) != (verdict == Verdict::kRefuses || verdict == Verdict::kCrashes)) {
    return std::string("verdict ") + verdictName(verdict) + " disagrees with the errors" + where;
  }
  // Folded findings stand for one or more each.
  if (r.errors < errors || r.warnings < warnings) return "counts below the findings listed" + where;
  if (r.findings.empty() != (r.errors + r.warnings == 0)) return "counts without findings" + where;
  return "";
}

}  // namespace

// value() has to run first, as atEnd() looks at the position it leaves.
bool isJsonLine(const std::string& text) {
  JsonReader reader(text);
  return reader.value() && reader.atEnd(reportLineEnd());
}

std::string checkCheckerInput(const uint8_t* data, size_t size) {
  // The empty name stands for no profile: a null pointer is passed and the result must still name
  // the profile used.
  for (const char* name : {"", "quake2", "yquake2", "q2pro", "mdx"}) {
    const CheckResult r = checkModel(data, size, *name ? findProfile(name) : nullptr);
    if (!r.profile) return "no profile";
    const std::string problem = checkResult(r, size, *name ? name : "the default");
    if (!problem.empty()) return problem;
    // The byte 0xFF never occurs in UTF-8, so this parses only if the report writer replaces or
    // escapes it in the file name.
    if (!isJsonLine(checkJson("model\xff.md2", r))) return std::string("check JSON does not parse under ") + name;
    const std::string text = checkText("model.md2", r);
    const std::string end = reportLineEnd();
    // The size test keeps the subtraction from wrapping when the text is shorter than the line
    // end.
    if (text.size() < end.size() || text.compare(text.size() - end.size(), end.size(), end) != 0) {
      return "check text without its line end";
    }
  }
  const ModelInfo info = describeModel(data, size);
  if (info.known) {
    const ModelHeader& h = info.header;
    // Header counts are signed and come from the input. Without the clamp to 0, a count of -1
    // would become a huge size_t and any number of frames would pass.
    if (info.frames.size() > static_cast<size_t>(std::max(h[kNumFrames], 0))) return "more frames than numFrames";
    if (info.skins.size() > static_cast<size_t>(std::max(h[kNumSkins], 0))) return "more skins than numSkins";
    if (info.fans + info.strips > std::max(h[kNumGlCmds], 0)) return "more GL commands than words";
  } else if (info.problem.empty()) {
    return "summary refused without a problem";
  }
  // Runs for refused input as well, so the JSON must be well formed even when the summary only
  // holds a problem.
  if (!isJsonLine(infoJson("model.md2", info))) return "summary JSON does not parse";
  // The text is discarded; the call is there to exercise the formatting on this input.
  infoText("model.md2", info);
  return "";
}
