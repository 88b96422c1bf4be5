// stb_image's TGA decoder, alone.
#define STBI_ONLY_TGA
#define STB_DECODER_FUNCTION decodeTgaWithStb
#define STB_DECODER_TYPE "TGA"
#include "preview/stb_decoder.inc"
