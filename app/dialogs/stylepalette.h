#pragma once
// The style palettes: the grids of colours, fill patterns, line patterns,
// line widths and symbols that the style dialogs drop down from their
// picture controls. One cell picture and one picker definition (template)
// per palette, made at start and rebuilt when a palette changes; a dialog
// copies a template, names its control and selection, and registers it.
// Also the colour control (a colour sample that drops down the colour grid),
// the 15 custom colour slots at the end of the colour table, and the pen
// width codes.
#include <cstdint>

#include "core/types.h"

struct PwlWindow;
struct PwlRect;
struct PickerParams;
struct BitmapRec;
struct PenStyle;
struct SymbolStyle;

// Palettes, the index of the cell-size table (small and large cell).
enum : int {
    kPaletteColour = 0,
    kPaletteLinePattern = 1,
    kPaletteFillPattern = 2,
    kPaletteSymbol = 3,
    kPaletteCount = 4,
};

// Cell width and height of a palette (large: the cells of a screen of 100
// dots an inch or more).
void PaletteCellSize(int palette, int large, int* width, int* height);
// The template of a palette (null before it was built).
const PickerParams* StylePaletteTemplate(int palette);

// At start: the colour file, the colour grid, the fill patterns and every line pattern.
void StylePickersInit();
// Frees the palettes (the end of the run, tests).
void StylePickersFree();
// The colour grid (or the colour-name list on screens of fewer than 3 colour
// bits) made again; pickers that showed the old picture get the new one.
Flag16 StylePaletteInit();
// The palette cell of a colour: an entry of the table, a custom slot made the
// most recently used, or the oldest slot taken for it.
std::int32_t PaletteIndexOfColour(std::uint32_t rgb);
void PaletteRedrawCell(std::int32_t cell);
// The colour grid's geometry for `colours` entries of cells w x h: the
// picture's size and the number of rows.
void PaletteColourGridSize(int colours, int cellWidth, int cellHeight, int* width, int* height, int* rows);

// The colour control: a picker field whose content is the colour's sample
// (or the mixed-value text) and whose grid is the colour palette.
void ColorControlInit(PwlWindow* dialog, std::int32_t id, std::uint32_t rgb, int mixed);
void ColorControlDraw(PwlWindow* dialog, std::int32_t id, std::uint32_t rgb, int mixed);
// The palette cell of the colour a control stands for, -1 for none.
std::int32_t ColorControlSelected(PwlWindow* dialog, std::int32_t id);
// Moves the picker's selection to the colour's cell and shows its sample.
void ColourPickerSet(PwlWindow* dialog, std::int32_t id, std::uint32_t rgb);
// A change of a colour picker: 1 when a colour was taken into *rgb.
Flag16 StylePickerFillList(PwlWindow* dialog, std::int32_t id, std::uint32_t* rgb, int mixed);
// The program's last chosen colour.
std::uint32_t StyleLastChosenColour();
void StyleSetLastChosenColour(std::uint32_t rgb);
// Marks a control as a colour control of a style record (its colour is read
// through ColorControlSelected); cleared by the control's removal.
void ColorControlBind(PwlWindow* dialog, std::int32_t id, const std::uint32_t* colour);
// Forgets the colour controls of a dialog that ends.
void ColorControlForget(PwlWindow* dialog);

// The fill-pattern and line-pattern grids and their templates (count -1: the program's).
void BuildFillPatternPalette(int count);
void BuildLinePatternPalette(int count);
// The number of fill-pattern bitmaps of the resource library (counted once).
int FillPatternBitmapCount();
// The pixel-width grid of a dialog: 7 rows of lines 1 to 7 pixels wide with
// their widths; the picker owns the picture.
Flag16 BuildPenWidthPicker(PwlWindow* dialog, std::int32_t id, PickerParams* out, int cellWidth,
                           int cellHeight, const PenStyle* pen);
// The point widths offered, as texts, into a list control.
void FillPointWidthList(PwlWindow* list);
constexpr int kPointWidthCount = 11;
std::int16_t PointWidthCode(int index);

// Fill-pattern cells and patterns, pixel-width cells.
std::uint32_t FillPatternOfCell(std::int32_t cell);
std::int32_t FillPatternCellOf(std::uint32_t pattern);
std::int16_t PixelWidthOfCell(std::int32_t cell);

// Pen width codes (geometry/objstyle.h: below 10 pixels, 10 and above
// (code - 10) / 10 points). The width as text: pixels a plain integer, points with the locale's separators.
void FormatPenWidth(std::int32_t code, char* out, std::size_t size);

// Symbols: the shapes of a symbol's kind; the symbol picker on control 6 of
// the symbol dialog; the sample of a cell for that control.
std::int32_t SymbolCount(const SymbolStyle* symbol);
// The first shape of the picker's cells: 31 vector and bitmap, 32 font symbols.
std::int16_t SymbolShapeBase(const SymbolStyle* symbol);
void SymbolPickerSetup(const SymbolStyle* symbol, PwlWindow* dialog, int mixed, int keep);
BitmapRec* SymbolSampleForControl(const SymbolStyle* symbol, const PwlRect* rect);
// The next setup builds the symbol grid again (a reload of the symbols).
void SymbolPickerInvalidate();
