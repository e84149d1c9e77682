#pragma once
// The record of a thematic layer: its kind, expressions, classification,
// entries with their styles, chart, symbol and dot settings, and its legend.
// The layer holds the record; drawing asks it, row by row, which entry a value
// falls in and what that entry makes of the object's own style.
#include <cstdint>

#include "core/memory.h"
#include "core/types.h"
#include "geometry/idset.h"
#include "geometry/stylegroup.h"
#include "geometry/styles.h"
#include "tables/indexkey.h"
#include "tables/indexref.h"
#include "values/value.h"

struct TableRec;

// Theme kinds.
enum : std::uint8_t {
    kThmRanges = 0,
    kThmBars = 1,
    kThmPies = 2,
    kThmGraduated = 3,
    kThmDotDensity = 4,
    kThmValues = 5,
    kThmGrid = 6,
};

// Range methods.
enum : std::uint8_t {
    kThmMethodCustom = 0,
    kThmMethodEqualCount = 1,
    kThmMethodEqualRanges = 2,
    kThmMethodNaturalBreak = 3,
    kThmMethodStdDev = 4,
    kThmMethodQuantile = 5,
};

// Legend flag bits.
enum : std::uint32_t {
    kThmLegendDisplay = 0x1,
    kThmLegendShades = 0x2,
    kThmLegendLines = 0x4,
    kThmLegendSymbols = 0x8,
    kThmLegendCount = 0x20,
    kThmLegendTitleUser = 0x200,
    kThmLegendSubtitleUser = 0x400,
};

// Option bits of the settings.
enum : std::uint32_t {
    kThmOptAscending = 0x1,
    kThmOptIgnore = 0x2,
    kThmOptInflect = 0x4,  // graduated: negative values take the negative symbol
    kThmOptSaved = 0x8,
};

// Chart flag bits.
enum : std::uint32_t {
    kThmChartHorizMask = 0x3,  // 1 left, 2 right, 3 center
    kThmChartVertMask = 0xC,   // 1 above, 2 below, 3 center (shifted by 2)
    kThmChartStacked = 0x10,
    kThmChartHalf = 0x20,
    kThmChartFrame = 0x40,
    kThmChartSizeMask = 0x180,  // 0 fixed, 1 graduated, 2 normalized (shifted by 7)
    kThmChartClockwise = 0x200,
    kThmChartSelection = 0x400,
    kThmChartRedistricter = 0x800,
};

// Size functions of charts and graduated symbols; also the size ramp spacings.
enum : std::uint8_t { kThmSizeSqrt = 0, kThmSizeConst = 16, kThmSizeLog = 32 };

// Entry flag bits.
enum : std::uint32_t {
    kThmEntryShown = 0x1,
    kThmEntryBrush = 0x2,
    kThmEntryLine = 0x4,
    kThmEntrySymbol = 0x8,
    kThmEntryFont = 0x10,
    kThmEntryPen = 0x20,
    kThmEntryTextUser = 0x40,
};

// Style masks (ThmEntryStyleMask, ThmEntryTakeStyles).
enum : std::uint32_t {
    kThmMaskSymbol = 1,
    kThmMaskLine = 2,
    kThmMaskBrush = 4,
    kThmMaskPen = 8,
    kThmMaskFont = 16,
};

// Line pen, border pen, brush, font, symbol: the head of a style record.
using ThemeStyleSet = StyleGroup;

struct ThemeEntry {
    std::int32_t count;
    ValueCell low;   // a range's lower bound, or the entry's value
    ValueCell high;  // a range's upper bound; type 0 for a single value
    char legend[81];
    ThemeStyleSet styles;
    std::uint32_t flags;
};

struct ThemeExprSlot {
    MemHandle expr;  // compiled, bound to the theme's table
    BrushStyle brush;
    MemHandle text;  // the expression as the statement gave it
    double value;    // chart building: the row's value
    double maxAbs;   // chart building: the largest absolute value seen
};

struct ThemeSettings {
    std::uint8_t method;
    std::uint32_t options;
    std::uint8_t colourDefaults;
    ValueCell valueMin, valueMax;
    std::int32_t n;
    ThemeEntry* entries;  // n + 1 entries, one block
    double dotValue;
    std::int16_t dotShape;  // 0 circle, else square
    std::int32_t dotSize;
    IndexRef indexRef;  // the value index over the first expression
    IndexKey indexKey;
    std::int32_t rowTotal;
    double roundStep;
    double forceBreak;
    std::uint8_t forceMode;  // 0 none, 1 mean, 2 midpoint, 3 the value
    std::int16_t chartMaxPixels;
    double sizeValue;
    std::int32_t barWidthPixels;
    std::uint32_t chartFlags;
    std::uint8_t sizeFunction;
    std::int16_t exprCount;
    PenStyle chartBorderPen;
    ThemeExprSlot* slots;  // exprCount slots, one block
    double refZoom;
    BrushStyle barFrameBrush;
    std::int16_t pieAngle;
    IdSet selectionRows;
    TableRec* table;
    std::uint8_t apply;  // 1 colour, 2 size, 15 all
    ThemeStyleSet inflection;
    std::int32_t inflectionIndex;
    std::uint8_t use;  // 1 colour ramp, 2 size ramp
    std::uint8_t rampMode;
    std::uint8_t dominantClass;  // 1 points, 2 lines, 3 regions, 4 other; 0 unknown
    std::uint32_t rampFlags;     // bit 0 inflection used, bit 1 values are numbers
    MemHandle secondary;         // the quantile expression
    ValueCell ignore;
    SymbolStyle positiveSymbol, negativeSymbol;
    BrushStyle baseBrush;
    SymbolStyle baseSymbol;
    PenStyle baseLinePen;
    double chartMaxSize;
    double barWidth;
    std::int16_t sizeUnit;
    std::int16_t zoomUnit;
    std::uint32_t dotColour;
    std::int16_t useIndex;
    std::int16_t recount;
    double chartMaxData;           // the maximum chart size in the layer's data units, set by the build
    struct ThmChartStore* charts;  // the built chart and symbol objects (never copied: rebuilt)
};

struct ThemeRec {
    std::uint8_t kind;
    char title[256];
    char subtitle[256];
    FontStyle titleFont, subtitleFont, rangesFont;
    std::uint32_t legendFlags;
    ThemeSettings s;
    void* grid;
    std::int16_t valuesStored;   // a stored list of values came with a template
    std::int16_t valuesUse;      // the stored values are to be used
    std::int16_t valuesNumeric;  // the stored values are numbers
};

// ---- accessors ---------------------------------------------------------------
std::int32_t ThmGetKind(const ThemeRec* theme);
Flag16 ThmLegendOnFlag(const ThemeRec* theme);
void ThmLegendFlagsDefault(ThemeRec* theme);
void ThmSetLegendTitle(ThemeRec* theme, const char* text, int user);
Flag16 ThmLegendTitle(const ThemeRec* theme, char* buffer, std::size_t size);
void ThmSetLegendSubtitle(ThemeRec* theme, const char* text, int user);
Flag16 ThmLegendSubtitle(const ThemeRec* theme, char* buffer, std::size_t size);
void ThmSetTitleFont(ThemeRec* theme, const FontStyle* font);
void ThmGetTitleFont(const ThemeRec* theme, FontStyle* font);
void ThmSetSubtitleFont(ThemeRec* theme, const FontStyle* font);
void ThmGetSubtitleFont(const ThemeRec* theme, FontStyle* font);
void ThmSetRangesFont(ThemeRec* theme, const FontStyle* font);
void ThmGetRangesFont(const ThemeRec* theme, FontStyle* font);
void ThmSetLegendCount(ThemeRec* theme, int on);
Flag16 ThmLegendCount(const ThemeRec* theme);
void ThmSetLegendAscending(ThemeRec* theme, int on);
Flag16 ThmLegendAscending(const ThemeRec* theme);
void ThmClearLegendValid(ThemeRec* theme);
Flag16 ThmLegendHasUserTexts(const ThemeRec* theme);
void ThemeSetSavedFlag(ThemeRec* theme, int on);
Flag16 ThemeGetSavedFlag(const ThemeRec* theme);
Flag16 ThmSetIgnoreValue(ThemeRec* theme, double x, int on);
Flag16 ThmSetIgnoreText(ThemeRec* theme, const char* text, int on);
Flag16 ThmHasIgnoreValue(const ThemeRec* theme);
double ThmIgnoreValue(const ThemeRec* theme);
Flag16 ThmIgnoreValueText(const ThemeRec* theme, char* buffer, std::size_t size);
void ThmSetRangeMethod(ThemeRec* theme, int method);
std::int32_t ThmRangeMethod(const ThemeRec* theme);
void ThmSetRoundStep(ThemeRec* theme, double step);
double ThmRoundStep(const ThemeRec* theme);
void ThmSetTable(ThemeRec* theme, TableRec* table);
TableRec* ThmGetTable(const ThemeRec* theme);
std::int32_t ThmDominantClass(ThemeRec* theme);
void ThmSetOnSelection(ThemeRec* theme, int on);
Flag16 ThmRedistricterFlag(const ThemeRec* theme);
void ThmSetVariedStyles(ThemeRec* theme, int apply);
std::int32_t ThmGetVariedStyles(const ThemeRec* theme);
void ThmSetStyleVariation(ThemeRec* theme, int use, int mode, int inflect, std::int32_t index);
void ThmGetStyleVariation(const ThemeRec* theme, int* use, int* mode, int* inflect, std::int32_t* index);
void ThmSetInflectionStyle(ThemeRec* theme, const SymbolStyle* symbol, const PenStyle* line,
                           const BrushStyle* brush, const PenStyle* border, const FontStyle* font);
void ThmGetInflectionStyle(const ThemeRec* theme, SymbolStyle* symbol, PenStyle* line, BrushStyle* brush,
                           PenStyle* border, FontStyle* font);
void ThmSetBaseStyles(ThemeRec* theme, const SymbolStyle* symbol, const PenStyle* line,
                      const BrushStyle* brush);
void ThmGetBaseStyles(const ThemeRec* theme, SymbolStyle* symbol, PenStyle* line, BrushStyle* brush);
void ThmValuesSetNumeric(ThemeRec* theme, int on);
Flag16 ThmValuesNumeric(const ThemeRec* theme);
std::int32_t ThmExprCount(const ThemeRec* theme);
Flag16 ThmExprIsSet(const ThemeRec* theme, int n);
MemHandle ThmExprAt(const ThemeRec* theme, int n);
// The text of slot n's expression and its result type; a plain column as the
// table shows its name.
Flag16 ThmGetExprText(const ThemeSettings* settings, int n, char* buffer, std::size_t size, int* type);
Flag16 ThmGetExprTextFor(const ThemeRec* theme, int n, char* buffer, std::size_t size, int* type);
Flag16 ThmSetSecondaryExpr(ThemeRec* theme, const char* text);
Flag16 ThmGetSecondaryExprText(const ThemeRec* theme, char* buffer, std::size_t size);
void ThmSeriesBrush(const ThemeRec* theme, int n, BrushStyle* brush);
void ThmSetSeriesBrush(ThemeRec* theme, int n, const BrushStyle* brush);
void ThmChartBorderPen(const ThemeRec* theme, PenStyle* pen);
void ThmSetChartBorderPen(ThemeRec* theme, const PenStyle* pen);
void ThmSetChartPosition(ThemeRec* theme, int horizontal, int vertical);
void ThmChartPosition(const ThemeRec* theme, int* horizontal, int* vertical);
void ThmSetBarsStacked(ThemeRec* theme, int on);
Flag16 ThmBarsStacked(const ThemeRec* theme);
void ThmSetPieHalf(ThemeRec* theme, int on);
Flag16 ThmPieHalf(const ThemeRec* theme);
void ThmSetPieClockwise(ThemeRec* theme, int on);
Flag16 ThmPieClockwise(const ThemeRec* theme);
void ThmSetBarFrame(ThemeRec* theme, const BrushStyle* brush, int on);
Flag16 ThmBarFrame(const ThemeRec* theme, BrushStyle* brush);
void ThmSetChartSizeMode(ThemeRec* theme, int mode, int function);
std::int32_t ThmChartSizeMode(const ThemeRec* theme, int* function);
void ThmSetPieAngle(ThemeRec* theme, int degrees);
std::int32_t ThmPieAngle(const ThemeRec* theme);
void ThmSetSizeValue(ThemeRec* theme, double value);
double ThmGetSizeValue(const ThemeRec* theme);
void ThmSetGraduatedSymbol(ThemeRec* theme, const SymbolStyle* symbol);
void ThmGetGraduatedSymbol(const ThemeRec* theme, SymbolStyle* symbol);
void ThmSetNegativeSymbol(ThemeRec* theme, const SymbolStyle* symbol, int on);
Flag16 ThmGetNegativeSymbol(const ThemeRec* theme, SymbolStyle* symbol);
void ThmDensitySetDotValue(ThemeRec* theme, double value);
double ThmDensityDotValue(const ThemeRec* theme);
void ThmDensitySetDotSize(ThemeRec* theme, std::int32_t size);
std::int32_t ThmDensityDotSize(const ThemeRec* theme);
void ThmDensitySetDotStyle(ThemeRec* theme, int shape);
std::int16_t ThmDensityDotStyle(const ThemeRec* theme);
void ThmDensitySetDotColor(ThemeRec* theme, std::uint32_t colour);
std::uint32_t ThmDensityDotColor(const ThemeRec* theme);
std::int32_t ThmEntryCountRaw(const ThemeRec* theme);
std::int32_t ThmEntryCount(const ThemeRec* theme);
ThemeEntry* ThmEntryAt(const ThemeRec* theme, int i);
Flag16 ThmEntryRange(const ThemeRec* theme, int i, double* low, double* high);
Flag16 ThmEntrySetNumber(ThemeRec* theme, int i, double x);
Flag16 ThmEntrySetText(ThemeRec* theme, int i, const char* text);
double ThmEntryLowNumber(const ThemeRec* theme, int i);
Flag16 ThmEntryLowText(const ThemeRec* theme, int i, char* buffer, std::size_t size);
void ThmEntrySetLegendText(ThemeRec* theme, int i, const char* text, int user);
Flag16 ThmEntryLegendText(const ThemeRec* theme, int i, char* buffer, std::size_t size, int* user);
const char* ThmEntryLegendTextGet(const ThemeRec* theme, int i);
void ThmEntrySetShown(ThemeRec* theme, int i, int on);
Flag16 ThmEntryShown(const ThemeRec* theme, int i);
Flag16 ThmEntryHasBrush(const ThemeRec* theme, int i);
Flag16 ThmEntryHasLine(const ThemeRec* theme, int i);
Flag16 ThmEntryHasSymbol(const ThemeRec* theme, int i);
Flag16 ThmEntryHasFont(const ThemeRec* theme, int i);
Flag16 ThmEntryHasPen(const ThemeRec* theme, int i);
void ThmEntrySetStyles(ThemeSettings* settings, int i, const BrushStyle* brush, const PenStyle* line,
                       const SymbolStyle* symbol, const PenStyle* border);
void ThmEntrySetStyleSet(ThemeRec* theme, int i, const SymbolStyle* symbol, const PenStyle* line,
                         const BrushStyle* brush, const PenStyle* border, const FontStyle* font);
void ThmEntryGetStyles(const ThemeSettings* settings, int i, BrushStyle* brush, PenStyle* line,
                       SymbolStyle* symbol, PenStyle* border);
std::uint32_t ThmEntryStyleMask(const ThemeRec* theme, int i);
void ThmSortEntries(ThemeRec* theme);
void ThmEntryFillStylesAt(ThemeRec* theme, int i);
void ThmEntriesFillStyles(ThemeRec* theme);
// A value cell as statement text.
Flag16 ThmValueText(const ValueCell* cell, char* buffer, std::size_t size);

// ---- construction, defaults and copies -------------------------------------
ThemeRec* ThmNewRanges();
ThemeRec* ThmNewValues();
ThemeRec* ThmNewPie();
ThemeRec* ThmNewBar();
ThemeRec* ThmNewDensity();
ThemeRec* ThmNewGraduated();
ThemeRec* ThmClone(const ThemeRec* theme);
Flag16 ThmFreeHandle(ThemeRec** theme);
Flag16 ThmReplace(ThemeRec* theme, const ThemeRec* other);
Flag16 ThmAllocEntries(ThemeRec* theme, std::int32_t n);
Flag16 ThmEntriesRealloc(ThemeRec* theme, std::int32_t n);
Flag16 ThmResizeEntries(ThemeRec* theme, std::int32_t n);
Flag16 ThmSetExprCount(ThemeRec* theme, std::int32_t count);
Flag16 ThmSetSeriesCount(ThemeRec* theme, std::int32_t count);
void ThmDefaultSeriesBrushes(int first, ThemeRec* theme);
Flag16 ThmSetEntryBounds(ThemeRec* theme, int i, double low, double high);
void ThmRangesDefaults(ThemeRec* theme);
void ThmValuesDefaults(ThemeRec* theme);
void ThmGraduatedDefaults(ThemeRec* theme);
void ThmPieDefaults(ThemeRec* theme);
void ThmBarDefaults(ThemeRec* theme);
void ThmDensityDefaults(ThemeRec* theme);
void ThmDefaultLegendFonts(ThemeRec* theme);
void ThmRecomputeDefaults(ThemeRec* theme, int force);
Flag16 ThmRecalcAll(ThemeRec* theme);
void ThmBuildFixedEntries(ThemeRec* theme);
Flag16 ThmCopyCompatible(ThemeRec* theme, const ThemeRec* other);
void ThmDefaultChartSize(double* size, std::int16_t* unit);
void ThmChartSetSize(ThemeRec* theme, double zoom, int zoomUnit, int sizeUnit);
struct ThmZoomInfo {
    double zoom;
    std::int16_t distanceUnit;
    std::int16_t paperUnit;
};
void ThmSetSizeUnits(const ThmZoomInfo* zoom, ThemeSettings* settings);
void ThmSetChartMaxSize(ThemeRec* theme, double size, int unit);
double ThmChartMaxSize(const ThemeRec* theme, std::int16_t* unit);
void ThmSetBarWidth(ThemeRec* theme, double width, int unit);
double ThmBarWidth(const ThemeRec* theme, std::int16_t* unit);
void ThmConvertSizeUnits(ThemeSettings* settings);
// The default legend font and the preferred paper unit the frame keeps.
void ThmSetDefaultLegendFont(const FontStyle* font);
const FontStyle* ThmDefaultLegendFont();

// ---- lifetime ----------------------------------------------------------------
void ThmEntryInit(int index, ThemeEntry* entry, int colour);
void ThmEntryClear(ThemeEntry* entry);
void ThmEntriesFree(ThemeEntry** entries, std::int32_t count);
void ThmSettingsFree(ThemeSettings* settings);
void ThmFree(ThemeRec* theme);
Flag16 ThmEntryCopy(ThemeEntry* to, const ThemeEntry* from);
Flag16 ThmSettingsCopy(ThemeSettings* to, const ThemeSettings* from);
Flag16 ThmCopy(ThemeRec* to, const ThemeRec* from);
Flag16 ThmSettingsInit(std::int32_t entries, int method, int colour, ThemeSettings* settings);
Flag16 ThmInitForShade(ThemeRec* theme, void* window, TableRec* table);
// Binds compiled expressions (taken over on success) to the theme's table.
Flag16 ThmBindExpressions(ThemeRec* theme, MemHandle* exprs, const char* const* texts, int count);
void ThmSetSeriesBrushes(ThemeRec* theme, const BrushStyle* brushes, int count);
void ThmDefaultStyles(ThemeRec* theme);
void ThmEntryFillStyles(ThemeEntry* entry);
void ThmEntryStylesValidate(ThemeRec* theme);

// The 1-based position of the theme layer added or changed last.
void ThmSetLastAddedLayerPos(std::int32_t position);
std::int32_t ThmLastAddedLayerPos();
// The table's alias copied bounded.
void RecCopyName(const TableRec* table, char* buffer, std::size_t size);
// The expression slot 0's result type (kValFloat when there is none).
int ThmExprType(const ThemeRec* theme);
// Whether a value type is one of the text types.
bool ThmTypeIsText(int type);

// A zero-filled block of n records (at least one) of the allocator; 0 when
// memory runs out (reported by the allocator).
template <class T>
inline Flag16 ThmAllocArray(T** out, std::int32_t n) {
    MemHandle h = nullptr;
    void* p = nullptr;
    if (!AllocHandle(static_cast<std::uint32_t>(sizeof(T) * static_cast<std::size_t>(n > 0 ? n : 1)), &h, &p))
        return 0;
    *out = static_cast<T*>(p);
    return 1;
}
template <class T>
inline void ThmFreeArray(T** block) {
    if (!block || !*block) return;
    MemHandle h = *block;
    FreeHandle(&h);
    *block = nullptr;
}

// The preferred paper unit of chart sizes (the frame's paper units).
void ThmSetPaperUnit(int unit);
std::int16_t ThmPaperUnit();

// The three options of an individual-values theme: a stored list of values
// came with a template (ThmGetShortFlag), the stored values are used
// (ThmGetLegendToggle), the stored values are numbers (ThmLegendOptions).
Flag16 ThmGetShortFlag(const ThemeRec* theme);
Flag16 ThmGetLegendToggle(const ThemeRec* theme);
void ThmSetLegendToggle(ThemeRec* theme, int on);
Flag16 ThmLegendOptions(const ThemeRec* theme);
// Entry i's styles as a set: given parts set with their flags; all of them
// read out whatever their flags. The Default forms work on entry 0.
void ThmEntrySetAllStyles(ThemeRec* theme, int i, const ThemeStyleSet* set);
void ThmDefaultEntrySetStyles(ThemeRec* theme, const ThemeStyleSet* set);
void ThmEntryGetStyleSet(const ThemeRec* theme, int i, ThemeStyleSet* set);
void ThmEntryStylesGet(const ThemeRec* theme, int i, ThemeStyleSet* set);
void ThmDefaultEntryStyles(const ThemeRec* theme, ThemeStyleSet* set);
