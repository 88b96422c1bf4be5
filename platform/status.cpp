// Messages for the status codes.
#include "platform/status.h"

// Turns a status into its fixed text by negating it into a table index, so -10 gives "cannot
// create file".
const char* statusMessage(int32_t status) {
  // ORDER STATUS: indexed by -status.
  static const char* const kMessages[] = {
      "ok",
      "no file handle available",
      "no such file, or not a regular file",
      "empty file name",
      "cannot open file",
      "frame out of range",
      "not an MD2 file",
      "unsupported MD2 version",
      "not an MDX file",
      "unsupported MDX version",
      "cannot create file",
      "write failed",
      "corrupt file",
      "script error",
  };
  constexpr int32_t kCount = sizeof kMessages / sizeof kMessages[0];
  // With 14 entries, -13 is the last status with a text; 1 and -14 both give "failed".
  if (status > 0 || -status >= kCount) return "failed";
  return kMessages[-status];
}
