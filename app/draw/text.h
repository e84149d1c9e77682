#pragma once
// Fonts: the list of installed faces, the face substitution table, turning a
// FontStyle into a logical font at the current resolution and selecting it
// into a window, reading back the font actually used, and the text entry
// points every window draws its text through.
#include <cstdint>

#include "core/types.h"
#include "draw/drawdev.h"
#include "geometry/rect.h"
#include "geometry/styles.h"

struct PwlFont;
struct PwlWindow;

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

void FontRecToLogFont(PwlWindow* w, const FontStyle* font, std::int16_t angle, DrawLogFont* out);
void LogFontToFontRec(const DrawLogFont* lf, FontStyle* out);

// Selects the font (size clamped to 1..999 points) with its colours and
// remembers the record as the window's font.
void FontSelectEx(PwlWindow* w, const FontStyle* font, std::int16_t angle);
void FontSelect(PwlWindow* w, const FontStyle* font);
// Selects the font at 24 points for measuring; 0 when its face is not scalable.
Flag16 FontSelectForMeasure(PwlWindow* w, FontStyle* font);
// The window layer's font record as the program's: the face the window's
// device gives it (selected there for a moment, the window keeping its own
// font), the record's size and style, in the system's text colours.
void FontRecApplyScaled(PwlWindow* w, const PwlFont* layerFont, FontStyle* out);
// The window's stored font record and angle; 0 when none was selected.
Flag16 WinGetFontRecord(PwlWindow* w, FontStyle* out, std::int16_t* angle);
// The font actually selected: the face used, its size at the current resolution.
Flag16 FontRecFromDc(PwlWindow* w, FontStyle* out);
// Forgets a window's stored font (when the window goes).
void FontWindowGone(PwlWindow* w);
// Pixels per inch that font sizes are converted at on w's device (null: the screen).
double FontZoomFactor(PwlWindow* w);

// The dialog font: the preferences' font when it has a size, else the system
// font under the face the substitution table finds for it; handed to the
// window layer for every dialog it builds, and measured for the dialog units.
void DialogFontSetPreference(const FontStyle* font);
Flag16 DialogFontInit();
// The dialog font's average character width and line height in pixels (0 before DialogFontInit).
std::int32_t FontAvgCharWidth();
std::int32_t DialogFontLineHeight();

// Fills the rectangle in a solid colour without an outline, turned about its
// centre by `angle` tenths of a degree (a plain rectangle one pixel larger on
// the right and bottom when the angle is a whole turn).
void DrawRotatedBox(PwlWindow* w, const PwlRect* rect, std::int16_t angle, std::uint32_t colour);

// Text in the window's current font and colours, with its effects when the
// map window layer is running (the frame's text hooks).
void DrawTextAt(PwlWindow* w, int h, int v, const char* text, std::int32_t length);
std::int32_t DrawTextWidth(PwlWindow* w, const char* text, std::int32_t length);
void DrawFontMetrics(PwlWindow* w, std::int32_t* leading, std::int32_t* ascent, std::int32_t* descent);
