// A build without an image reader: previews are drawn untextured.
#include "preview/picture_files.h"

bool skinReadingBuiltIn() { return false; }

bool decodeImage(const std::string&, const std::string&, Image&, std::string* reason) {
  if (reason) *reason = "this md2script was built without an image reader (SDL2_image)";
  return false;
}
