// A build without libpng: no PNG files, so no pictures.
#include "preview/picture_files.h"

bool pngWritingBuiltIn() { return false; }

bool encodePng(const Image&, std::string&, std::string* reason) {
  if (reason) *reason = "this md2script was built without libpng";
  return false;
}
