// End-of-script checks.
#include "compiler/checks.h"

#include <cstdlib>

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
  if (!last) return;

  // Every command must hold at least three vertices; the first command is
  // examined even in an empty buffer, where its count reads as 0.
  const std::vector<uint32_t>& buffer = last->buffer;
  size_t position = 0;
  for (int64_t k = 1;; ++k) {
    int64_t count = position < buffer.size() ? static_cast<int32_t>(buffer[position]) : 0;
    int64_t n = std::llabs(count);
    if (n < 3) {
      fail(ScriptErrorKind::kMeshTooShort);
      error.command = k;
      error.vertices = n;
      return;
    }
    position += 1 + kVertexWords * static_cast<size_t>(n);
    if (position >= buffer.size()) return;
  }
}
