#pragma once
// Text drawn into rectangles (broken at any character, or wrapped at blanks),
// and the small colour and rectangle conversions of drawing code.
#include <cstdint>

#include "core/types.h"
#include "draw/surface.h"
#include "geometry/rect.h"
#include "geometry/styles.h"

// Swaps the first and third bytes (red and blue); the fourth becomes 0.
void ColourRgbSwap(std::uint32_t colour, std::uint32_t* out);
// A platform rectangle {left, top, right, bottom} as a window rectangle.
void PwlRectFromRect(const IntRect* rect, PwlRect* out);
// The screen's pixels per inch (either may be null).
void ScreenPixelsPerInch(std::int16_t* x, std::int16_t* y);

// The longest prefix of whole characters whose width does not pass `width`;
// 1 when at least one character fits.
Flag16 TextFitPrefix(const char* text, std::int32_t width, DrawSurface* w, std::int32_t* bytes,
                     std::int32_t* pixels);
// Lines broken at any character, clipped to the rectangle; with centre each
// line is centred and a text that fits is centred vertically.
void DrawTextBoxLines(DrawSurface* w, const PwlRect* rect, const FontStyle* font, const char* text,
                      int centre);
// The first line of `text` that fits `width`, wrapped at blanks, into `out`
// (size bytes); returns the rest of the text.
const char* WrapTextLine(DrawSurface* w, std::int32_t width, const FontStyle* font, const char* text,
                         char* out, std::int32_t size);
// Lines wrapped at blanks from the rectangle's top; the rectangle's top ends
// below the last line.
void DrawTextParagraph(DrawSurface* w, PwlRect* rect, const FontStyle* font, const char* text);
