// The one translation unit that compiles tinygltf's and tinyobjloader's
// implementations.
#define TINYGLTF_IMPLEMENTATION
#define TINYOBJLOADER_IMPLEMENTATION
#include "exchange/gltf_library.h"

#include <tiny_obj_loader.h>

#include "exchange/exchange.h"

bool exchangeBuiltIn() { return true; }

const char* exchangeOffReason() { return ""; }
