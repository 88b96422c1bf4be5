// A tiny built-in bitmap font for the labels on the pictures.
#pragma once
#include <string_view>

#include "preview/image.h"

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
constexpr int kGlyphAdvance = 6;  // glyph and one blank column

// Draws `text` with its top left corner at (x, y), clipped to `clip`.
// Letters are drawn in capitals; characters the font lacks show as blanks.
void drawText(Image& image, int x, int y, std::string_view text, Rgba colour, PixelRect clip);
