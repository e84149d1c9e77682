#pragma once
// Style samples: each renders one pen, brush, symbol, font or colour into a
// picture the size of a dialog control (less 6 pixels at its right and
// bottom), or of a rectangle given, over the button face colour, and gives
// it as the content of a picture control. Null when the control does not
// exist or no picture could be made. The pictures are in the program's RGB.
#include <cstdint>

#include "core/types.h"

struct PwlWindow;
struct PwlRect;
struct BitmapRec;
struct PenStyle;
struct BrushStyle;
struct SymbolStyle;
struct FontStyle;
struct StyleDlgRec;

// Fills the rectangle with the colour, without a border.
void StyleSampleFillRect(PwlWindow* window, const PwlRect* rect, std::uint32_t rgb);

// A cross from the inset corners (an eighth of the height and width in) in the pen.
BitmapRec* StyleSamplePen(PwlWindow* dialog, std::int32_t id, const PenStyle* pen);
BitmapRec* StyleSamplePenRect(PwlWindow* dialog, std::int32_t id, const PenStyle* pen, const PwlRect* rect);
// A six-point polygon in the record's brush outlined in its border pen.
BitmapRec* StyleSampleBrush(PwlWindow* dialog, std::int32_t id, const StyleDlgRec* record);
BitmapRec* StyleSampleBrushRect(PwlWindow* dialog, std::int32_t id, const StyleDlgRec* record,
                                const PwlRect* rect);
// The symbol scaled into the area.
BitmapRec* StyleSampleSymbol(PwlWindow* dialog, std::int32_t id, const SymbolStyle* symbol);
BitmapRec* StyleSampleSymbolRect(PwlWindow* dialog, std::int32_t id, const SymbolStyle* symbol,
                                 const PwlRect* rect);
// The sample text in a copy of the font whose size is clamped to 8..18 points.
BitmapRec* StyleSampleFont(PwlWindow* dialog, std::int32_t id, const FontStyle* font);
// A rectangle inset by an eighth of the height and width plus one, filled with the colour.
BitmapRec* StyleSampleColorRect(PwlWindow* dialog, std::int32_t id, std::uint32_t rgb);
// 1 when the screen shows 100 or more pixels an inch: the pickers' large cells.
Flag16 SymbolPickerLargeMode();

// ---- Pictures drawn off the screen ----

// A white drawing surface of the size (null when it cannot be made), and the
// picture it holds as a bitmap record (the surface goes).
PwlWindow* StylePictureBegin(int width, int height);
BitmapRec* StylePictureEnd(PwlWindow* surface);
// A text drawn on a surface in the dialog font, black, its top-left at (x, y).
void StylePictureText(PwlWindow* surface, int x, int y, const char* text);
// The dialog font's line height and the width of a text in it.
int StylePictureLineHeight();
int StylePictureTextWidth(const char* text);
