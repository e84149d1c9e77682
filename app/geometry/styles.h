#pragma once
// The style blocks that map objects, value cells, layers, themes and preferences
// carry. They live in memory only; files and the clipboard use the packed stored
// forms, written field by field.
#include <cstdint>

// Line or border pen.
struct PenStyle {
    std::int16_t width;     // below 10: pixels; 10 and above: points x 10 + 10 (0..2047)
    std::uint32_t pattern;  // 1 none, 2 solid, 3 and up line patterns
    std::uint32_t extra;    // 0 for a Pen clause; written by the Line clause when not 0
    std::uint32_t colour;   // 24-bit RGB, red x 65536 + green x 256 + blue
};

// Area fill.
struct BrushStyle {
    std::uint32_t pattern;     // 1 none (hollow), 2 solid, 3 and up hatches
    std::uint32_t foreColour;  // 24-bit RGB
    std::uint32_t backColour;  // 24-bit RGB; white while transparent
    std::uint8_t transparent;  // 1: the pattern's background is not painted
};

// Symbol kinds of SymbolStyle::kind.
enum : std::uint8_t { kSymbolVector = 0, kSymbolFont = 1, kSymbolBitmap = 2 };

// Symbol of points and multipoints.
struct SymbolStyle {
    std::int16_t shape;  // vector: shape (31 none, 32 up drawn); font: character code; bitmap: 0..31 or 32 +
                         // list index
    std::uint32_t colour;  // 24-bit RGB
    std::int16_t size;     // points
    std::uint8_t kind;     // kSymbolVector, kSymbolFont, kSymbolBitmap

    // Font symbols.
    std::uint32_t fontFlags;  // bit 0 bold, bit 1 italic, bit 4 black outline, bit 5 shadow
    std::int16_t whiteOutline;
    std::int16_t fontFlag2;  // always 0
    std::int16_t fontFlag3;  // always 0
    char fontName[32];       // face, zero-terminated, zero-filled
    std::int16_t rotation;   // tenths of a degree, counter-clockwise

    // Bitmap symbols.
    char bitmapName[32];  // file name, zero-terminated, zero-filled
    std::uint32_t
        bitmapStyle;  // bit 0 show background, 1 apply colour, 2 large image, 3 native size, 4 explicit size
    std::int16_t bitmapWidth;  // explicit size
    std::int16_t bitmapHeight;
};

// Text font; 64 bytes, the size the stored forms assume when they decode into a zeroed block.
struct FontStyle {
    std::uint32_t style;  // bit 0 bold, 1 italic, 2 underline, 3 strike-out, 5 shadow; 4, 6, 7 carried
    std::int16_t halo;    // outline in the background colour
    std::int16_t allCaps;
    std::int16_t expanded;  // a blank between characters
    char faceName[32];      // at most 31 characters and a terminating zero, zero-filled
    std::int16_t pointSize;
    std::uint32_t foreColour;  // 24-bit RGB
    std::uint32_t backColour;  // 24-bit RGB
    std::uint8_t opaque;       // box of the background colour behind the text
    double angle;              // degrees
};
static_assert(sizeof(FontStyle) == 64, "FontStyle keeps its 64-byte size");
