#pragma once
// The window layer's side of the dialog font: the font record every dialog
// the layer builds is given, and measuring a face on a memory surface.
#include <cstdint>

#include "core/types.h"
#include "geometry/styles.h"

// Installs the face at a point size as the layer's dialog font and measures
// it: the line height (leading + ascent + descent) and the average character
// width ((width of the 52 letters + 26) / 52). 0 when it cannot be measured.
Flag16 DialogFontInstall(const char* face, int pointSize, int bold, int italic, std::int32_t* avgWidth,
                         std::int32_t* lineHeight);
// Takes the dialog font away from the layer (attribute cleared).
void DialogFontRemove();
// The layer's dialog font: face (32 bytes) and point size; 0 without one.
std::int32_t DialogFontCurrent(char face[32]);
// The system font's character height, internal leading and weight in pixels.
Flag16 SystemFontMetrics(std::int32_t* height, std::int32_t* internalLeading, std::int32_t* weight);

// The dialog font: the preferences' font when it has a size, else the system
// font under the face the substitution table finds for it; handed to the
// window layer for every dialog it builds, and measured for the dialog units.
void DialogFontSetPreference(const FontStyle* font);
Flag16 DialogFontInit();
// The dialog font's average character width and line height in pixels (0 before DialogFontInit).
std::int32_t FontAvgCharWidth();
std::int32_t DialogFontLineHeight();
// The font list freed, and with it the dialog font the layer was given from it
// (the frame's end).
void DialogFontsFree();
