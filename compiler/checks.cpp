// End-of-script checks.
#include "compiler/checks.h"

#include <cstdlib>

// Judges a finished script by its last sub-model and its skin size, keeping only the last failure
// found: with a zero skin width and a strip of two corners, `error` ends up naming the short
// strip. When nothing fails, `error` keeps what it held.
void postParseChecks(const SubModel* last, const Model& model, ScriptError& error) {
  auto fail = [&](ScriptErrorKind kind) {
    error = ScriptError{};
    error.kind = kind;
  };
  if (!last) {
    fail(ScriptErrorKind::kNoSubModelDefined);
  } else if (!last->complete) {
    fail(ScriptErrorKind::kFinalModelIncomplete);
  }
  if (model.skinWidth == 0 || model.skinHeight == 0) fail(ScriptErrorKind::kNoSkinSize);
  // The checks below read the buffer, so null must stop here.
  if (!last) return;

  // Every command must hold at least three vertices; an empty buffer is
  // one command of none.
  auto tooShort = [&](size_t command, size_t vertices) {
    fail(ScriptErrorKind::kMeshTooShort);
    error.command = static_cast<int64_t>(command);
    error.vertices = static_cast<int64_t>(vertices);
  };
  if (last->buffer.empty()) return tooShort(1, 0);
  SubModelWalker walk(last->buffer);
  for (SubModelCommand c; walk.next(c);) {
    if (c.corners < 3) return tooShort(walk.commands(), c.corners);
  }
}
