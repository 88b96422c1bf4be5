// tinygltf as every file of this program includes it: it decodes and
// encodes no image itself (a skin is embedded as the PNG the picture code
// makes; an image read from a glTF file goes to the reader's own callback).
// Include this, never <tiny_gltf.h> directly, so that every translation
// unit sees the same TinyGLTF class.
#pragma once
#ifndef TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE
#endif
#ifndef TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#endif
#include <tiny_gltf.h>
