// stb_image's PNG decoder, alone.
#define STBI_ONLY_PNG
#define STB_DECODER_FUNCTION decodePngWithStb
#define STB_DECODER_TYPE "PNG"
#include "preview/stb_decoder.inc"

// A build with stb_image reads skins of all four types.
bool skinReadingBuiltIn() { return true; }
