#pragma once
// Text on a drawing surface: the list of installed faces and the face
// substitution table, a FontStyle turned into a logical font at the surface's
// resolution and selected there (the surface keeps the record it was given:
// its font state), the font actually used read back, and the text entry
// points every window, picture and page draws its text through, with the
// effects of the program's fonts that the window layer does not know (a drop
// shadow, a halo in the background colour, all capitals, expanded spacing),
// drawn by drawing the text several times.
#include <cstdint>

#include "core/types.h"
#include "draw/drawdev.h"
#include "draw/surface.h"
#include "geometry/rect.h"
#include "geometry/styles.h"

struct PwlFont;

// Installed-font list entry flags.
enum : std::uint32_t {
    kFontOnScreen = 0x100,
    kFontOnPrinter = 0x200,
    kFontScreenRaster = 0x20,
    kFontScreenVector = 0xC0,
    kFontScreenTrueType = 0x10,
    kFontPrinterRaster = 0x2,
    kFontPrinterVector = 0xC,
    kFontPrinterTrueType = 0x1,
    kFontAdded = 0x800,  // added by the program for a face that was not enumerated
};

// Builds the list from the device's installed faces (at start-up and when the
// default printer changes). 0 when the device lists no face at all.
Flag16 FontListInit();
Flag16 PrinterDefaultChanged(int force);
void FontListFree();
std::int32_t FontListCount();
// The n-th face (from 0) that the program did not add; 0 when the list ends first.
Flag16 FontListGetNthShown(std::int32_t n, char* out, std::int32_t size);
Flag16 FontListGetNthSymbol(std::int32_t n, char* out, std::int32_t size);
// The flags of a listed face (0 when not listed).
std::uint32_t FontListFlags(const char* face);
Flag16 FontIsInstalled(const char* face);
Flag16 FontOnPrinter(const FontStyle* font);
Flag16 FontIsScalableOnOutput(const FontStyle* font);
// The face to use: the face itself when installed, else the first installed
// substitute of its row in the substitution table, else the installed default
// face of its family. Written into a 32-byte area.
void FontLookup(const char* face, char out[32]);
// The face every text falls back to when nothing else is installed.
const char* FontDefaultFace();
// The program's window font, in which the floating windows (Info, legends,
// statistics) write: the default face at 9 points, black on white.
void FontWindowDefault(FontStyle* out);

void FontRecToLogFont(DrawSurface* w, const FontStyle* font, std::int16_t angle, DrawLogFont* out);
void LogFontToFontRec(const DrawLogFont* lf, FontStyle* out);

// Selects the font (size clamped to 1..999 points) with its colours and
// remembers the record as the surface's font.
void FontSelectEx(DrawSurface* w, const FontStyle* font, std::int16_t angle);
void FontSelect(DrawSurface* w, const FontStyle* font);
// Selects the font at 24 points for measuring; 0 when its face is not scalable.
Flag16 FontSelectForMeasure(DrawSurface* w, FontStyle* font);
// The window layer's font record as the program's: the face the surface's
// device gives it (selected there for a moment, the surface keeping its own
// font), the record's size and style, in the system's text colours.
void FontRecApplyScaled(DrawSurface* w, const PwlFont* layerFont, FontStyle* out);
// The surface's stored font record and angle; 0 when none was selected.
Flag16 WinGetFontRecord(DrawSurface* w, FontStyle* out, std::int16_t* angle);
// The font actually selected: the face used, its size at the current resolution.
Flag16 FontRecFromDc(DrawSurface* w, FontStyle* out);
// Forgets a surface's stored font (the state goes with the surface in any case).
void FontWindowGone(DrawSurface* w);
// Pixels per inch that font sizes are converted at on w's device (null: the screen).
double FontZoomFactor(DrawSurface* w);

// Fills the rectangle in a solid colour without an outline, turned about its
// centre by `angle` tenths of a degree (a plain rectangle one pixel larger on
// the right and bottom when the angle is a whole turn).
void DrawRotatedBox(DrawSurface* w, const PwlRect* rect, std::int16_t angle, std::uint32_t colour);

// Text in the surface's current font and colours, with the font's effects.
void DrawTextAt(DrawSurface* w, int h, int v, const char* text, std::int32_t length);
std::int32_t DrawTextWidth(DrawSurface* w, const char* text, std::int32_t length);
void DrawFontMetrics(DrawSurface* w, std::int32_t* leading, std::int32_t* ascent, std::int32_t* descent);
// One character, its letters filled even where the device can only dither the colour.
void TextOutStyled(DrawSurface* w, int h, int v, char character);

// The rules of the effects, in one place.
// The text spaced out: a blank after each character but the last, at most size - 1 bytes.
std::int32_t TextSpaceOut(char* out, const char* text, std::int32_t count, std::int32_t size);
std::int32_t TextShadowOffset(DrawSurface* w, std::int32_t height);
std::int32_t TextHaloWidth(DrawSurface* w, std::int32_t height);
void TextHaloStep(DrawSurface* w, const FontStyle* font, std::int32_t height, std::int32_t* width,
                  std::int32_t* step);
