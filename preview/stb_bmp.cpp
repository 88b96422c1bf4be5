// stb_image's BMP decoder, alone.
#define STBI_ONLY_BMP
#define STB_DECODER_FUNCTION decodeBmpWithStb
#define STB_DECODER_TYPE "BMP"
#include "preview/stb_decoder.inc"
