#pragma once
// Text with the effects of the program's fonts that the window layer does not
// know: a drop shadow, a halo in the background colour, all capitals and
// expanded spacing, drawn by drawing the text several times.
#include <cstdint>

#include "geometry/styles.h"

struct PwlWindow;

std::int32_t TextWidthSpecial(PwlWindow* w, const char* text, std::int32_t length);
void TextMetricsSpecial(PwlWindow* w, std::int32_t* leading, std::int32_t* ascent, std::int32_t* descent);
void TextDrawSpecial(PwlWindow* w, int h, int v, const char* text, std::int32_t length);
// One character, its letters filled even where the device can only dither the colour.
void TextOutStyled(PwlWindow* w, int h, int v, char character);

// Helpers with the rules in one place.
// The text spaced out: a blank after each character but the last, at most size - 1 bytes.
std::int32_t TextSpaceOut(char* out, const char* text, std::int32_t count, std::int32_t size);
std::int32_t TextShadowOffset(PwlWindow* w, std::int32_t height);
std::int32_t TextHaloWidth(PwlWindow* w, std::int32_t height);
void TextHaloStep(PwlWindow* w, const FontStyle* font, std::int32_t height, std::int32_t* width,
                  std::int32_t* step);

// Fills the frame's text hooks: every text of every window then shows its font's effects.
void MapWinDrawStart();
void MapWinDrawStop();
