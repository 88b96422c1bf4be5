// A build without zlib: no PNG files, so no pictures.
#include "preview/picture_files.h"

bool pngWritingBuiltIn() { return false; }

Result encodePng(const Image&, std::string&) { return failure(kWriteFailed, "this md2script was built without zlib"); }
