// The text of each script error.
#include "compiler/script_error.h"

#include <algorithm>
#include <iterator>

#include "compiler/long_tokens.h"
#include "platform/lines.h"

namespace {

// The text before and after the subject; kinds without a subject have
// their whole message before it.
struct ErrorText {
  const char* before;
  const char* after;
};

// ORDER ERROR KINDS: indexed by ScriptErrorKind.
constexpr ErrorText kErrorTexts[] = {
    {"", ""},
    {"Expected ", ""},
    {"", " only allowed in ROOT"},
    {"", " only allowed in SUBMODEL"},
    {"Out of scope (", ")"},
    {"", " already invoked!"},
    {"sub-model \"", "\" undefined"},
    {"Mesh[", " vertice(s), expected at least 3."},
    {"Invalid skin size", ""},
    {"Skin table maxed-out", ""},
    {"Skin file name too long", ""},
    {"Number out of range", ""},
    {"Script too large", ""},
    {"sub-model incomplete", ""},
    {"No sub-model for glMethod", ""},
    {"Instruction unknown", ""},
    {"No glMethod specified", ""},
    {"No sub-model defined", ""},
    {"Final model incomplete", ""},
    {"No skin size set", ""},
    {"Final model too large", ""},
    {"", ""},
};
static_assert(std::size(kErrorTexts) == static_cast<size_t>(ScriptErrorKind::kExact) + 1,
              "one text per error kind");

// Hands on at most the first kQuotedBytes of a text quoted in the report,
// then "..." and the text's whole length: a line or a name of a gigabyte
// would otherwise be printed whole.
class QuotedText {
 public:
  static constexpr size_t kQuotedBytes = 1000;
  explicit QuotedText(const PieceWriter& writer)
      : writer_(writer), piece_([this](std::string_view piece) { return add(piece); }) {}
  const PieceWriter& writer() const { return piece_; }
  bool add(std::string_view piece) {
    size_ += piece.size();
    if (shown_ >= kQuotedBytes) return true;
    const size_t taken = std::min(piece.size(), kQuotedBytes - shown_);
    shown_ += taken;
    return writer_(piece.substr(0, taken));
  }
  // The mark of a text cut short, if it was.
  bool finish() const { return size_ <= kQuotedBytes || writer_("... (" + std::to_string(size_) + " bytes)"); }

 private:
  const PieceWriter& writer_;
  const PieceWriter piece_;
  size_t shown_ = 0;
  uint64_t size_ = 0;
};

}  // namespace

Result writeScriptErrorReport(const ScriptError& error, ScriptSource& source, const PieceWriter& writer) {
  const Result refused = failure(kWriteFailed);
  if (error.lineNumber > 0) {
    QuotedText line(writer);
    if (!writer("LINE" + consoleNumber(error.lineNumber) + ", \"")) return refused;
    Result written = writeCleanedLine(source, error.lineStart, error.commentOpenAtLineStart, line.writer());
    if (!written) return written;
    if (!line.finish() || !writer("\": ")) return refused;
  } else if (!writer("ERROR: ")) {
    return refused;
  }
  const ErrorText& text = kErrorTexts[static_cast<size_t>(error.kind)];
  if (!writer(text.before)) return refused;
  if (error.kind == ScriptErrorKind::kMeshTooShort) {
    if (!writer(std::to_string(error.command) + "] has " + std::to_string(error.vertices))) return refused;
  } else {
    QuotedText subject(writer);
    if (error.subjectInScript) {
      Result written = writeTokenText(source, error.longSubject, subject.writer());
      if (!written) return written;
    } else if (!subject.add(error.subject)) {
      return refused;
    }
    if (!subject.finish()) return refused;
  }
  return writer(text.after) && writer(kLineEnd) ? success() : refused;
}

std::string scriptErrorReport(const ScriptError& error, ScriptSource& source) {
  std::string report;
  const PieceWriter collect = [&](std::string_view piece) {
    report.append(piece);
    return true;
  };
  if (!writeScriptErrorReport(error, source, collect)) return "";
  return report;
}
