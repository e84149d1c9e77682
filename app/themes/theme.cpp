// The theme record's accessors, its entries and expression slots, and how a
// record is initialised, freed and copied.
#include "themes/theme.h"

#include <cstdio>
#include <cstring>

#include "core/errors.h"
#include "core/memory.h"
#include "core/strings.h"
#include "core/utils.h"
#include "geometry/styledefaults.h"
#include "kestrel/expr.h"
#include "res/msgids.h"
#include "tables/predicates.h"
#include "tables/tablerec.h"
#include "themes/thmcharts.h"
#include "themes/thmclass.h"
#include "themes/thmgrid.h"
#include "themes/thmstyles.h"

namespace {

// Holds a theme as one record whose settings own two arrays: entries, the legend classes, and
// slots, the compiled expressions. Entries run from 0 to n inclusive, so the array has n + 1
// elements, while slots run from 0 to exprCount - 1. Those two counts tell the free and copy code
// what is owned, so they must match the arrays even when an allocation fails part way. A record
// starts zeroed, is filled by the init and bind routines, changed through the setters, and ends in
// ThmFree. The table is borrowed: it is pointed to, never freed here. The last added layer
// position is the one value kept outside any record.
std::int32_t gThmLastAddedPos = 0;

// Callers reduce their switch to its lowest bit before passing it, so 1 sets the flag while 2
// counts as off.
void SetBit(std::uint32_t* word, std::uint32_t bit, int on) {
    if (on)
        *word |= bit;
    else
        *word &= ~bit;
}

bool IsTextType(int type) {
    return type == kValString || type == kValStringLit || type == kValChar || type == kValName ||
           type == kValNameLit;
}

// Copies a block byte for byte, taking its length from the memory manager because compiled
// expressions carry no terminator to measure by. A null source counts as success and gives a null
// copy, so optional parts need no test by the caller. A return of 0 therefore means that the
// allocation failed.
Flag16 DupBlock(MemHandle source, MemHandle* out) {
    *out = nullptr;
    if (!source) return 1;
    std::uint32_t size = GetHandleSize(&source);
    void* p = nullptr;
    if (!AllocHandle(size, out, &p)) return 0;
    std::memcpy(p, source, size);
    return 1;
}

// Sizes the copy by the string's length plus its terminator, not by the block it sits in, so the
// source must be terminated. As in DupBlock, null in gives null out and success.
Flag16 DupText(MemHandle source, MemHandle* out) {
    *out = nullptr;
    if (!source) return 1;
    const char* text = static_cast<const char*>(source);
    std::size_t n = std::strlen(text) + 1;
    void* p = nullptr;
    if (!AllocHandle(static_cast<std::uint32_t>(n), out, &p)) return 0;
    std::memcpy(p, text, n);
    return 1;
}

// Rebuilds the set by walking the source ids and adding each to a new set.
Flag16 IdSetDup(IdSet source, IdSet* out) {
    *out = nullptr;
    if (!source) return 1;
    if (!IdSetCreate(out)) return 0;
    IdSetIter it{};
    // The second argument is 1 to start the walk and 0 to continue it. An id of zero or less ends
    // the walk, so ids have to be positive to be copied.
    for (std::int32_t id = IdSetNext(&source, 1, &it); id > 0; id = IdSetNext(&source, 0, &it))
        if (!IdSetAdd(out, id)) {
            // A half-filled set must not reach the caller as if it were complete, so it is
            // released before failing.
            FreeHandle(out);
            return 0;
        }
    return 1;
}

}  // namespace

// ---- plain accessors ---------------------------------------------------------

std::int32_t ThmGetKind(const ThemeRec* t) {
    return t ? t->kind : -1;
}
Flag16 ThmLegendOnFlag(const ThemeRec* t) {
    return t && (t->legendFlags & kThmLegendDisplay) ? 1 : 0;
}
// Clears the three style parts and the count and turns display on. The marks for user-written
// titles are outside the mask, so they survive.
void ThmLegendFlagsDefault(ThemeRec* t) {
    t->legendFlags =
        (t->legendFlags & ~(kThmLegendShades | kThmLegendLines | kThmLegendSymbols | kThmLegendCount)) |
        kThmLegendDisplay;
}
// Null text is stored as an empty string and long text is cut to the field. The user mark is set
// apart from the text and is what ThmLegendHasUserTexts and ThmClearLegendValid look at.
void ThmSetLegendTitle(ThemeRec* t, const char* text, int user) {
    StrCopyBounded(t->title, text ? text : "", sizeof t->title);
    SetBit(&t->legendFlags, kThmLegendTitleUser, user & 1);
}
// The result tells whether the user wrote the title, not whether a title was copied. Passing no
// buffer is a way to ask just that.
Flag16 ThmLegendTitle(const ThemeRec* t, char* buffer, std::size_t size) {
    if (buffer && size) StrCopyBounded(buffer, t->title, size);
    return (t->legendFlags & kThmLegendTitleUser) ? 1 : 0;
}
void ThmSetLegendSubtitle(ThemeRec* t, const char* text, int user) {
    StrCopyBounded(t->subtitle, text ? text : "", sizeof t->subtitle);
    SetBit(&t->legendFlags, kThmLegendSubtitleUser, user & 1);
}
Flag16 ThmLegendSubtitle(const ThemeRec* t, char* buffer, std::size_t size) {
    if (buffer && size) StrCopyBounded(buffer, t->subtitle, size);
    return (t->legendFlags & kThmLegendSubtitleUser) ? 1 : 0;
}
void ThmSetTitleFont(ThemeRec* t, const FontStyle* f) {
    t->titleFont = *f;
}
void ThmGetTitleFont(const ThemeRec* t, FontStyle* f) {
    *f = t->titleFont;
}
void ThmSetSubtitleFont(ThemeRec* t, const FontStyle* f) {
    t->subtitleFont = *f;
}
void ThmGetSubtitleFont(const ThemeRec* t, FontStyle* f) {
    *f = t->subtitleFont;
}
void ThmSetRangesFont(ThemeRec* t, const FontStyle* f) {
    t->rangesFont = *f;
}
void ThmGetRangesFont(const ThemeRec* t, FontStyle* f) {
    *f = t->rangesFont;
}
void ThmSetLegendCount(ThemeRec* t, int on) {
    SetBit(&t->legendFlags, kThmLegendCount, on & 1);
}
Flag16 ThmLegendCount(const ThemeRec* t) {
    return (t->legendFlags & kThmLegendCount) ? 1 : 0;
}
// This flag lives in the settings' options word, not in legendFlags, so ThmLegendFlagsDefault and
// ThmDefaultStyles leave it alone.
void ThmSetLegendAscending(ThemeRec* t, int on) {
    SetBit(&t->s.options, kThmOptAscending, on & 1);
}
Flag16 ThmLegendAscending(const ThemeRec* t) {
    return (t->s.options & kThmOptAscending) ? 1 : 0;
}
// Drops only the marks that say a text came from the user. The texts themselves stay in place
// until something writes over them.
void ThmClearLegendValid(ThemeRec* t) {
    t->legendFlags &= ~(kThmLegendTitleUser | kThmLegendSubtitleUser);
    // The test on entries is needed because a zeroed record has n equal to 0, which would
    // otherwise let the loop touch index 0 of a null array. The other loops over entries guard
    // themselves the same way.
    for (int i = 0; t->s.entries && i <= t->s.n; ++i) t->s.entries[i].flags &= ~kThmEntryTextUser;
}
Flag16 ThmLegendHasUserTexts(const ThemeRec* t) {
    if (t->legendFlags & (kThmLegendTitleUser | kThmLegendSubtitleUser)) return 1;
    for (int i = 0; t->s.entries && i <= t->s.n; ++i)
        if (t->s.entries[i].flags & kThmEntryTextUser) return 1;
    return 0;
}
void ThemeSetSavedFlag(ThemeRec* t, int on) {
    SetBit(&t->s.options, kThmOptSaved, on & 1);
}
Flag16 ThemeGetSavedFlag(const ThemeRec* t) {
    return (t->s.options & kThmOptSaved) ? 1 : 0;
}
// The cell is freed and zeroed before anything else, so switching off also discards the old value.
// The option bit is raised only once the new value has been made.
Flag16 ThmSetIgnoreValue(ThemeRec* t, double x, int on) {
    FreeValue(&t->s.ignore);
    std::memset(&t->s.ignore, 0, sizeof t->s.ignore);
    if (!(on & 1)) {
        t->s.options &= ~kThmOptIgnore;
        return 1;
    }
    if (!MakeNumberValue(x, kValFloat, &t->s.ignore)) return 0;
    t->s.options |= kThmOptIgnore;
    return 1;
}
// The text counterpart of ThmSetIgnoreValue. Both write the same cell and option bit, so the later
// call replaces the earlier one whatever its type.
Flag16 ThmSetIgnoreText(ThemeRec* t, const char* text, int on) {
    FreeValue(&t->s.ignore);
    std::memset(&t->s.ignore, 0, sizeof t->s.ignore);
    if (!(on & 1)) {
        t->s.options &= ~kThmOptIgnore;
        return 1;
    }
    if (!MakeValue(&t->s.ignore, kValString, text ? text : "")) return 0;
    t->s.options |= kThmOptIgnore;
    return 1;
}
Flag16 ThmHasIgnoreValue(const ThemeRec* t) {
    return (t->s.options & kThmOptIgnore) ? 1 : 0;
}
// Returns 0 when the cell does not convert to a number, which looks the same as an ignored value
// of 0. Ask ThmHasIgnoreValue first, as ThmGridSourceRange does. The conversion error is cleared
// so that it does not reach the user.
double ThmIgnoreValue(const ThemeRec* t) {
    double x = 0;
    if (!ValueToDouble(&t->s.ignore, &x)) {
        ErrClear();
        return 0;
    }
    return x;
}
Flag16 ThmIgnoreValueText(const ThemeRec* t, char* buffer, std::size_t size) {
    if (!buffer || !size) return 0;
    buffer[0] = 0;
    if (!t->s.ignore.type) return 0;
    return ValueToPlainText(&t->s.ignore, buffer, size, -1);
}
void ThmSetRangeMethod(ThemeRec* t, int method) {
    t->s.method = static_cast<std::uint8_t>(method);
}
std::int32_t ThmRangeMethod(const ThemeRec* t) {
    return t->s.method;
}
void ThmSetRoundStep(ThemeRec* t, double step) {
    t->s.roundStep = step;
}
double ThmRoundStep(const ThemeRec* t) {
    return t->s.roundStep;
}
// Keeps the pointer without taking ownership, so the table must outlive the theme's use of it. The
// main object class is cached at the same time, since a class from the previous table would pick
// the wrong legend parts in ThmDefaultStyles.
void ThmSetTable(ThemeRec* t, TableRec* table) {
    t->s.table = table;
    t->s.dominantClass = table ? static_cast<std::uint8_t>(TableMainObjectClass(table)) : 0;
}
TableRec* ThmGetTable(const ThemeRec* t) {
    return t ? t->s.table : nullptr;
}
// A cached class of 0 means not yet known, so it is worked out on demand. This is why
// ThmInitForShade can set the table directly without computing the class, and why the theme is not
// const here.
std::int32_t ThmDominantClass(ThemeRec* t) {
    if (t->s.dominantClass == 0 && t->s.table)
        t->s.dominantClass = static_cast<std::uint8_t>(TableMainObjectClass(t->s.table));
    return t->s.dominantClass;
}
void ThmSetOnSelection(ThemeRec* t, int on) {
    SetBit(&t->s.chartFlags, kThmChartSelection, on & 1);
}
Flag16 ThmRedistricterFlag(const ThemeRec* t) {
    return (t->s.chartFlags & kThmChartRedistricter) ? 1 : 0;
}
// The value is cut to one byte. ThmDefaultStyles gives 1, 2 and 15 a meaning for range and value
// themes and leaves the legend flags alone for others.
void ThmSetVariedStyles(ThemeRec* t, int apply) {
    t->s.apply = static_cast<std::uint8_t>(apply);
}
std::int32_t ThmGetVariedStyles(const ThemeRec* t) {
    return t->s.apply;
}
void ThmSetStyleVariation(ThemeRec* t, int use, int mode, int inflect, std::int32_t index) {
    t->s.use = static_cast<std::uint8_t>(use);
    t->s.rampMode = static_cast<std::uint8_t>(mode);
    // Bit 1 of rampFlags is the inflection switch and bit 2 belongs to ThmValuesSetNumeric, so the
    // word must be changed bit by bit, not assigned.
    SetBit(&t->s.rampFlags, 1, inflect & 1);
    t->s.inflectionIndex = index;
}
void ThmGetStyleVariation(const ThemeRec* t, int* use, int* mode, int* inflect, std::int32_t* index) {
    if (use) *use = t->s.use;
    if (mode) *mode = t->s.rampMode;
    if (inflect) *inflect = (t->s.rampFlags & 1) ? 1 : 0;
    if (index) *index = t->s.inflectionIndex;
}
// A null style leaves the stored one as it was, so a caller can replace a single part.
void ThmSetInflectionStyle(ThemeRec* t, const SymbolStyle* symbol, const PenStyle* line,
                           const BrushStyle* brush, const PenStyle* border, const FontStyle* font) {
    if (symbol) t->s.inflection.symbol = *symbol;
    if (line) t->s.inflection.linePen = *line;
    if (brush) t->s.inflection.brush = *brush;
    if (border) t->s.inflection.borderPen = *border;
    if (font) t->s.inflection.font = *font;
}
void ThmGetInflectionStyle(const ThemeRec* t, SymbolStyle* symbol, PenStyle* line, BrushStyle* brush,
                           PenStyle* border, FontStyle* font) {
    if (symbol) *symbol = t->s.inflection.symbol;
    if (line) *line = t->s.inflection.linePen;
    if (brush) *brush = t->s.inflection.brush;
    if (border) *border = t->s.inflection.borderPen;
    if (font) *font = t->s.inflection.font;
}
void ThmSetBaseStyles(ThemeRec* t, const SymbolStyle* symbol, const PenStyle* line, const BrushStyle* brush) {
    if (symbol) t->s.baseSymbol = *symbol;
    if (line) t->s.baseLinePen = *line;
    if (brush) t->s.baseBrush = *brush;
}
void ThmGetBaseStyles(const ThemeRec* t, SymbolStyle* symbol, PenStyle* line, BrushStyle* brush) {
    if (symbol) *symbol = t->s.baseSymbol;
    if (line) *line = t->s.baseLinePen;
    if (brush) *brush = t->s.baseBrush;
}
void ThmValuesSetNumeric(ThemeRec* t, int on) {
    SetBit(&t->s.rampFlags, 2, on & 1);
}
Flag16 ThmValuesNumeric(const ThemeRec* t) {
    return (t->s.rampFlags & 2) ? 1 : 0;
}
std::int32_t ThmExprCount(const ThemeRec* t) {
    return t ? t->s.exprCount : 0;
}
Flag16 ThmExprIsSet(const ThemeRec* t, int n) {
    return t && t->s.slots && n >= 0 && n < t->s.exprCount && t->s.slots[n].expr ? 1 : 0;
}
// Hands out the handle the slot itself owns. The caller must not free it, and it goes stale once
// ThmBindExpressions or ThmSettingsFree runs.
MemHandle ThmExprAt(const ThemeRec* t, int n) {
    return ThmExprIsSet(t, n) ? t->s.slots[n].expr : nullptr;
}

// Prefers the column's name when the expression is a plain column reference, and otherwise uses
// the expression turned back into text. Returns 1 whenever the slot holds an expression, even if
// no text could be produced for it.
Flag16 ThmGetExprText(const ThemeSettings* s, int n, char* buffer, std::size_t size, int* type) {
    if (buffer && size) buffer[0] = 0;
    if (!s->slots || n < 0 || n >= s->exprCount || !s->slots[n].expr) return 0;
    char text[257] = {};
    int t = 0, width = 0;
    // When the code cannot be turned back into text, the wording saved by ThmBindExpressions
    // stands in for it. That wording is optional, hence the null test.
    if (!ExpressionToText(s->slots[n].expr, &t, &width, text, sizeof text)) {
        ErrClear();
        if (s->slots[n].text) StrCopyBounded(text, static_cast<const char*>(s->slots[n].text), sizeof text);
    }
    if (type) *type = t;
    if (buffer && size) {
        BaseTableRec* base = nullptr;
        int column = -1;
        char name[64] = {};
        if (s->table && ExprIsColumnRef(s->slots[n].expr, &base, &column) &&
            QueryColumnName(s->table, s->slots[n].expr, name, sizeof name) && name[0])
            StrCopyBounded(buffer, name, size);
        else
            StrCopyBounded(buffer, text, size);
    }
    return 1;
}

// Only bar and pie themes address several expressions, one for each series. For the other kinds
// the index is forced to 0, so a caller may pass an entry number without checking the kind.
Flag16 ThmGetExprTextFor(const ThemeRec* t, int n, char* buffer, std::size_t size, int* type) {
    if (t->kind != kThmBars && t->kind != kThmPies) n = 0;
    return ThmGetExprText(&t->s, n, buffer, size, type);
}

// Compiles and binds into a local handle and swaps it in only at the end, so a bad text leaves the
// previous expression working.
Flag16 ThmSetSecondaryExpr(ThemeRec* t, const char* text) {
    MemHandle code = nullptr;
    int before = ErrCount();
    if (!text || !CompileExpressionText(text, &code, nullptr)) {
        // Errors are cleared only if this call added some, so a failure that reported nothing does
        // not wipe out messages that were already waiting.
        if (ErrCount() > before) ErrClear();
        return 0;
    }
    TableRec* tables[1] = {t->s.table};
    // Without a table the table count is 0, so the names are bound against no table at all.
    if (!BindExpressionNames(t->s.table ? 1 : 0, tables, &code)) {
        FreeExprCode(&code);
        if (ErrCount() > before) ErrClear();
        return 0;
    }
    if (t->s.secondary) FreeExprCode(&t->s.secondary);
    t->s.secondary = code;
    return 1;
}

Flag16 ThmGetSecondaryExprText(const ThemeRec* t, char* buffer, std::size_t size) {
    if (buffer && size) buffer[0] = 0;
    if (!t->s.secondary) return 0;
    int type = 0, width = 0;
    if (!ExpressionToText(t->s.secondary, &type, &width, buffer, size)) {
        ErrClear();
        return 0;
    }
    return 1;
}

void ThmSeriesBrush(const ThemeRec* t, int n, BrushStyle* b) {
    if (t->s.slots && n >= 0 && n < t->s.exprCount) *b = t->s.slots[n].brush;
}
void ThmSetSeriesBrush(ThemeRec* t, int n, const BrushStyle* b) {
    if (t->s.slots && n >= 0 && n < t->s.exprCount) t->s.slots[n].brush = *b;
}
void ThmChartBorderPen(const ThemeRec* t, PenStyle* p) {
    *p = t->s.chartBorderPen;
}
void ThmSetChartBorderPen(ThemeRec* t, const PenStyle* p) {
    t->s.chartBorderPen = *p;
}
// Packs the horizontal place into bits 0 and 1 and the vertical place into bits 2 and 3. For
// example, horizontal 2 and vertical 1 give 2 | 4 = 6, and ThmChartPosition reads back 6 & 3 = 2
// and (6 >> 2) & 3 = 1. Values above 3 lose their higher bits.
void ThmSetChartPosition(ThemeRec* t, int horizontal, int vertical) {
    t->s.chartFlags = (t->s.chartFlags & ~(kThmChartHorizMask | kThmChartVertMask)) |
                      static_cast<std::uint32_t>(horizontal & 3) |
                      (static_cast<std::uint32_t>(vertical & 3) << 2);
}
void ThmChartPosition(const ThemeRec* t, int* horizontal, int* vertical) {
    if (horizontal) *horizontal = static_cast<int>(t->s.chartFlags & 3);
    if (vertical) *vertical = static_cast<int>((t->s.chartFlags >> 2) & 3);
}
void ThmSetBarsStacked(ThemeRec* t, int on) {
    SetBit(&t->s.chartFlags, kThmChartStacked, on & 1);
}
Flag16 ThmBarsStacked(const ThemeRec* t) {
    return (t->s.chartFlags & kThmChartStacked) ? 1 : 0;
}
void ThmSetPieHalf(ThemeRec* t, int on) {
    SetBit(&t->s.chartFlags, kThmChartHalf, on & 1);
}
Flag16 ThmPieHalf(const ThemeRec* t) {
    return (t->s.chartFlags & kThmChartHalf) ? 1 : 0;
}
void ThmSetPieClockwise(ThemeRec* t, int on) {
    SetBit(&t->s.chartFlags, kThmChartClockwise, on & 1);
}
Flag16 ThmPieClockwise(const ThemeRec* t) {
    return (t->s.chartFlags & kThmChartClockwise) ? 1 : 0;
}
void ThmSetBarFrame(ThemeRec* t, const BrushStyle* b, int on) {
    if (b) t->s.barFrameBrush = *b;
    SetBit(&t->s.chartFlags, kThmChartFrame, on & 1);
}
Flag16 ThmBarFrame(const ThemeRec* t, BrushStyle* b) {
    if (b) *b = t->s.barFrameBrush;
    return (t->s.chartFlags & kThmChartFrame) ? 1 : 0;
}
void ThmSetChartSizeMode(ThemeRec* t, int mode, int function) {
    // The size mode occupies bits 7 and 8 of the shared flags, so mode 2 is stored as 256. The old
    // mode is masked out first, otherwise going from 1 to 2 would read back as 3.
    t->s.chartFlags = (t->s.chartFlags & ~kThmChartSizeMask) | ((static_cast<std::uint32_t>(mode) & 3) << 7);
    t->s.sizeFunction = static_cast<std::uint8_t>(function);
}
std::int32_t ThmChartSizeMode(const ThemeRec* t, int* function) {
    if (function) *function = t->s.sizeFunction;
    return static_cast<std::int32_t>((t->s.chartFlags >> 7) & 3);
}
// The angle is stored as given, narrowed to 16 bits and not brought into a single turn, so 370
// reads back as 370.
void ThmSetPieAngle(ThemeRec* t, int degrees) {
    t->s.pieAngle = static_cast<std::int16_t>(degrees);
}
std::int32_t ThmPieAngle(const ThemeRec* t) {
    return t->s.pieAngle;
}
void ThmSetSizeValue(ThemeRec* t, double v) {
    t->s.sizeValue = v;
}
double ThmGetSizeValue(const ThemeRec* t) {
    return t->s.sizeValue;
}
void ThmSetGraduatedSymbol(ThemeRec* t, const SymbolStyle* s) {
    t->s.positiveSymbol = *s;
}
void ThmGetGraduatedSymbol(const ThemeRec* t, SymbolStyle* s) {
    *s = t->s.positiveSymbol;
}
// The symbol and its switch are independent. Passing null with the switch off hides the negative
// symbol but keeps its style for when it is switched on again.
void ThmSetNegativeSymbol(ThemeRec* t, const SymbolStyle* s, int on) {
    if (s) t->s.negativeSymbol = *s;
    SetBit(&t->s.options, kThmOptInflect, on & 1);
}
Flag16 ThmGetNegativeSymbol(const ThemeRec* t, SymbolStyle* s) {
    if (s) *s = t->s.negativeSymbol;
    return (t->s.options & kThmOptInflect) ? 1 : 0;
}
void ThmDensitySetDotValue(ThemeRec* t, double v) {
    t->s.dotValue = v;
}
double ThmDensityDotValue(const ThemeRec* t) {
    return t ? t->s.dotValue : 0;
}
void ThmDensitySetDotSize(ThemeRec* t, std::int32_t size) {
    t->s.dotSize = size;
}
std::int32_t ThmDensityDotSize(const ThemeRec* t) {
    return t ? t->s.dotSize : 0;
}
void ThmDensitySetDotStyle(ThemeRec* t, int shape) {
    t->s.dotShape = static_cast<std::int16_t>(shape);
}
std::int16_t ThmDensityDotStyle(const ThemeRec* t) {
    return t ? t->s.dotShape : 0;
}
void ThmDensitySetDotColor(ThemeRec* t, std::uint32_t c) {
    // Keeps the low 24 bits, so 0xFF123456 is stored as 0x123456.
    t->s.dotColour = c & 0xFFFFFF;
}
std::uint32_t ThmDensityDotColor(const ThemeRec* t) {
    return t ? t->s.dotColour : 0;
}
std::int32_t ThmEntryCountRaw(const ThemeRec* t) {
    return t ? t->s.n : 0;
}
// The number of entries the theme kind presents, which is not always the size of the entries
// array. Bars and pies go by their expressions, and graduated and dot density themes have fixed
// counts. Range, value and grid themes give n + 1: a theme fresh from ThmInitForShade has n = 4
// and so counts 5, where ThmEntryCountRaw returns 4.
std::int32_t ThmEntryCount(const ThemeRec* t) {
    if (!t) return 0;
    switch (t->kind) {
        case kThmBars:
        case kThmPies:
            return t->s.exprCount + 1;
        case kThmGraduated:
            return 7;
        case kThmDotDensity:
            return 1;
        case kThmGrid:
            return t->s.n + 1;
        case kThmRanges:
        case kThmValues:
            return t->s.n + 1;
        default:
            return 0;
    }
}
// The single bounds check behind most entry accessors. Index n is valid, because entry 0 comes on
// top of the n others. The pointer leads into the theme's own array, so it is writable even
// through a const theme and must not be kept once the entries are freed.
ThemeEntry* ThmEntryAt(const ThemeRec* t, int i) {
    if (!t || !t->s.entries || i < 0 || i > t->s.n) return nullptr;
    return &t->s.entries[i];
}
// Returns 1 for an entry that exists, even when its bounds are unset or not numeric. An unset
// bound reads as 0, so the result alone does not prove that the entry has a range.
Flag16 ThmEntryRange(const ThemeRec* t, int i, double* low, double* high) {
    const ThemeEntry* e = ThmEntryAt(t, i);
    if (!e) return 0;
    double a = 0, b = 0;
    if (e->low.type && !ValueToDouble(&e->low, &a)) ErrClear();
    if (e->high.type && !ValueToDouble(&e->high, &b)) ErrClear();
    if (low) *low = a;
    if (high) *high = b;
    return 1;
}
// Makes the entry stand for a single value held in the low cell, with the high cell left empty.
// The cells are zeroed after being freed, so a later ThmEntryClear does not meet the old contents
// again.
Flag16 ThmEntrySetNumber(ThemeRec* t, int i, double x) {
    ThemeEntry* e = ThmEntryAt(t, i);
    if (!e) return 0;
    FreeValue(&e->low);
    FreeValue(&e->high);
    std::memset(&e->low, 0, sizeof e->low);
    std::memset(&e->high, 0, sizeof e->high);
    return MakeNumberValue(x, kValFloat, &e->low);
}
Flag16 ThmEntrySetText(ThemeRec* t, int i, const char* text) {
    ThemeEntry* e = ThmEntryAt(t, i);
    if (!e) return 0;
    FreeValue(&e->low);
    FreeValue(&e->high);
    std::memset(&e->low, 0, sizeof e->low);
    std::memset(&e->high, 0, sizeof e->high);
    return MakeValue(&e->low, kValString, text ? text : "");
}
// Gives 0 for a missing entry or an unset bound as well as for a true 0. Use ThmEntryRange where a
// missing entry matters.
double ThmEntryLowNumber(const ThemeRec* t, int i) {
    double x = 0;
    ThmEntryRange(t, i, &x, nullptr);
    return x;
}
Flag16 ThmEntryLowText(const ThemeRec* t, int i, char* buffer, std::size_t size) {
    const ThemeEntry* e = ThmEntryAt(t, i);
    if (!buffer || !size) return 0;
    buffer[0] = 0;
    if (!e || !e->low.type) return 0;
    return ValueToPlainText(&e->low, buffer, size, -1);
}
void ThmEntrySetLegendText(ThemeRec* t, int i, const char* text, int user) {
    ThemeEntry* e = ThmEntryAt(t, i);
    if (!e) return;
    StrCopyBounded(e->legend, text ? text : "", sizeof e->legend);
    SetBit(&e->flags, kThmEntryTextUser, user & 1);
}
Flag16 ThmEntryLegendText(const ThemeRec* t, int i, char* buffer, std::size_t size, int* user) {
    const ThemeEntry* e = ThmEntryAt(t, i);
    if (!e) return 0;
    if (buffer && size) StrCopyBounded(buffer, e->legend, size);
    if (user) *user = (e->flags & kThmEntryTextUser) ? 1 : 0;
    return 1;
}
const char* ThmEntryLegendTextGet(const ThemeRec* t, int i) {
    const ThemeEntry* e = ThmEntryAt(t, i);
    return e ? e->legend : "";
}
void ThmEntrySetShown(ThemeRec* t, int i, int on) {
    if (ThemeEntry* e = ThmEntryAt(t, i)) SetBit(&e->flags, kThmEntryShown, on & 1);
}
Flag16 ThmEntryShown(const ThemeRec* t, int i) {
    const ThemeEntry* e = ThmEntryAt(t, i);
    return e && (e->flags & kThmEntryShown) ? 1 : 0;
}
static Flag16 EntryHas(const ThemeRec* t, int i, std::uint32_t bit) {
    const ThemeEntry* e = ThmEntryAt(t, i);
    return e && (e->flags & bit) ? 1 : 0;
}
Flag16 ThmEntryHasBrush(const ThemeRec* t, int i) {
    return EntryHas(t, i, kThmEntryBrush);
}
Flag16 ThmEntryHasLine(const ThemeRec* t, int i) {
    return EntryHas(t, i, kThmEntryLine);
}
Flag16 ThmEntryHasSymbol(const ThemeRec* t, int i) {
    return EntryHas(t, i, kThmEntrySymbol);
}
Flag16 ThmEntryHasFont(const ThemeRec* t, int i) {
    return EntryHas(t, i, kThmEntryFont);
}
Flag16 ThmEntryHasPen(const ThemeRec* t, int i) {
    return EntryHas(t, i, kThmEntryPen);
}
// Each style given also raises its flag, and each null leaves both style and flag alone. The flags
// matter later: ThmEntryFillStyles takes its colour from flagged parts and recolours those without
// a flag.
void ThmEntrySetStyles(ThemeSettings* s, int i, const BrushStyle* brush, const PenStyle* line,
                       const SymbolStyle* symbol, const PenStyle* border) {
    if (!s->entries || i < 0 || i > s->n) return;
    ThemeEntry& e = s->entries[i];
    if (brush) {
        e.styles.brush = *brush;
        e.flags |= kThmEntryBrush;
    }
    if (line) {
        e.styles.linePen = *line;
        e.flags |= kThmEntryLine;
    }
    if (symbol) {
        e.styles.symbol = *symbol;
        e.flags |= kThmEntrySymbol;
    }
    if (border) {
        e.styles.borderPen = *border;
        e.flags |= kThmEntryPen;
    }
}
// Adds the font to what ThmEntrySetStyles does. The two functions take symbol and brush in
// opposite order, so copying an argument list from one to the other does not fit.
void ThmEntrySetStyleSet(ThemeRec* t, int i, const SymbolStyle* symbol, const PenStyle* line,
                         const BrushStyle* brush, const PenStyle* border, const FontStyle* font) {
    ThmEntrySetStyles(&t->s, i, brush, line, symbol, border);
    if (ThemeEntry* e = ThmEntryAt(t, i); e && font) {
        e->styles.font = *font;
        e->flags |= kThmEntryFont;
    }
}
// An index out of range leaves the outputs untouched, so callers should give them a value
// beforehand.
void ThmEntryGetStyles(const ThemeSettings* s, int i, BrushStyle* brush, PenStyle* line, SymbolStyle* symbol,
                       PenStyle* border) {
    if (!s->entries || i < 0 || i > s->n) return;
    const ThemeEntry& e = s->entries[i];
    if (brush) *brush = e.styles.brush;
    if (line) *line = e.styles.linePen;
    if (symbol) *symbol = e.styles.symbol;
    if (border) *border = e.styles.borderPen;
}
std::uint32_t ThmEntryStyleMask(const ThemeRec* t, int i) {
    const ThemeEntry* e = ThmEntryAt(t, i);
    if (!e) return 0;
    std::uint32_t m = 0;
    if (e->flags & kThmEntrySymbol) m |= kThmMaskSymbol;
    if (e->flags & kThmEntryLine) m |= kThmMaskLine;
    if (e->flags & kThmEntryBrush) m |= kThmMaskBrush;
    if (e->flags & kThmEntryPen) m |= kThmMaskPen;
    if (e->flags & kThmEntryFont) m |= kThmMaskFont;
    return m;
}
// Only range and value themes are sorted. The second argument is n, the highest index, not the
// array's length of n + 1.
void ThmSortEntries(ThemeRec* t) {
    if ((t->kind == kThmRanges || t->kind == kThmValues) && t->s.entries)
        ThmSortRangeEntries(t->s.entries, t->s.n);
}
void ThmEntryFillStylesAt(ThemeRec* t, int i) {
    if (ThemeEntry* e = ThmEntryAt(t, i)) ThmEntryFillStyles(e);
}
void ThmEntriesFillStyles(ThemeRec* t) {
    for (int i = 0; t->s.entries && i <= t->s.n; ++i) ThmEntryFillStyles(&t->s.entries[i]);
}

// Writes a value in a form chosen by its type: text in double quotes, numbers with up to 15
// significant digits, and logicals as 1 or 0. A missing cell gives an empty string and 0.
Flag16 ThmValueText(const ValueCell* cell, char* buffer, std::size_t size) {
    if (!buffer || !size) return 0;
    buffer[0] = 0;
    if (!cell) return 0;
    switch (cell->type) {
        case kValString:
        case kValStringLit:
        case kValChar:
        case kValName:
        case kValNameLit: {
            char plain[512] = {};
            ValueToPlainText(cell, plain, sizeof plain, -1);
            StrQuoteDouble(buffer, plain, size);
            return 1;
        }
        case kValDecimal:
        case kValFloat:
            std::snprintf(buffer, size, "%.*g", 15, cell->num);
            return 1;
        case kValDate:
            // Dates become one number in year, month, day order, which sorts like the date itself.
            // For 7 March 2024 this is 2024 * 10000 + 3 * 100 + 7 = 20240307.
            std::snprintf(
                buffer, size, "%ld",
                static_cast<long>(cell->date.year) * 10000L + cell->date.month * 100L + cell->date.day);
            return 1;
        case kValLogical:
            StrCopyBounded(buffer, cell->logical ? "1" : "0", size);
            return 1;
        default:
            return ValueToPlainText(cell, buffer, size, -1);
    }
}

// Falls back to float when there is no first expression, when it cannot be read, or when its type
// comes back as 0, so callers always get a usable type.
int ThmExprType(const ThemeRec* t) {
    if (!ThmExprIsSet(t, 0)) return kValFloat;
    int type = 0, width = 0;
    char text[257];
    if (!ExpressionToText(t->s.slots[0].expr, &type, &width, text, sizeof text)) {
        ErrClear();
        return kValFloat;
    }
    return type ? type : kValFloat;
}

void ThmSetLastAddedLayerPos(std::int32_t position) {
    gThmLastAddedPos = position;
}
std::int32_t ThmLastAddedLayerPos() {
    return gThmLastAddedPos;
}
void RecCopyName(const TableRec* table, char* buffer, std::size_t size) {
    if (buffer && size) StrCopyBounded(buffer, table ? table->alias : "", size);
}

// ---- lifetime ----------------------------------------------------------------

void ThmEntryInit(int index, ThemeEntry* e, int colour) {
    std::memset(e, 0, sizeof *e);
    StyleGroup g{};
    StyleDefaultForIndex(index, DefaultStyleSet{&g.linePen, &g.borderPen, &g.brush, &g.font, &g.symbol},
                         colour);
    e->styles = g;
}

void ThmEntryClear(ThemeEntry* e) {
    FreeValue(&e->low);
    FreeValue(&e->high);
    std::memset(e, 0, sizeof *e);
}

// The count is the number of elements, so callers pass n + 1. The caller's pointer is set to null,
// which makes a second call do nothing.
void ThmEntriesFree(ThemeEntry** entries, std::int32_t count) {
    if (!entries || !*entries) return;
    for (std::int32_t i = 0; i < count; ++i) ThmEntryClear(&(*entries)[i]);
    MemHandle h = *entries;
    FreeHandle(&h);
    *entries = nullptr;
}

static void SlotsFree(ThemeExprSlot** slots, std::int32_t count) {
    if (!slots || !*slots) return;
    for (std::int32_t i = 0; i < count; ++i) {
        if ((*slots)[i].expr) FreeExprCode(&(*slots)[i].expr);
        if ((*slots)[i].text) FreeHandle(&(*slots)[i].text);
    }
    MemHandle h = *slots;
    FreeHandle(&h);
    *slots = nullptr;
}

// Releases what the settings own and leaves them zeroed. The counts have to be read before the
// final memset, and an n of -1, as set during a copy, means that no entry holds values yet. The
// table is left alone because it is only borrowed.
void ThmSettingsFree(ThemeSettings* s) {
    ThmIndexReset(s);
    ThmEntriesFree(&s->entries, s->n + 1);
    SlotsFree(&s->slots, s->exprCount);
    FreeValue(&s->valueMin);
    FreeValue(&s->valueMax);
    FreeValue(&s->ignore);
    if (s->selectionRows) FreeHandle(&s->selectionRows);
    if (s->secondary) FreeExprCode(&s->secondary);
    ThmChartStoreFree(&s->charts);
    std::memset(s, 0, sizeof *s);
}

// Empties the record but does not release its own storage, which stays with the caller.
void ThmFree(ThemeRec* t) {
    if (!t) return;
    GridThemeObjectFree(&t->grid);
    ThmSettingsFree(&t->s);
    std::memset(t, 0, sizeof *t);
}

// Copies everything flat, then gives the two bounds their own storage. On failure the target entry
// owns nothing, and ThmSettingsCopy relies on that. Old values in the target are not freed.
Flag16 ThmEntryCopy(ThemeEntry* to, const ThemeEntry* from) {
    *to = *from;
    // After the flat copy both entries would refer to the same value storage, and freeing one
    // would damage the other, so the bounds are blanked before being copied properly.
    std::memset(&to->low, 0, sizeof to->low);
    std::memset(&to->high, 0, sizeof to->high);
    if (from->low.type && !CopyValue(&to->low, &from->low)) return 0;
    if (from->high.type && !CopyValue(&to->high, &from->high)) {
        FreeValue(&to->low);
        return 0;
    }
    return 1;
}

// The target is freed before the source is read, so the two must be different settings, and the
// target must be zeroed or valid. The table pointer is shared, while chart storage and index state
// start out empty. After a failure the target can still be passed to ThmSettingsFree.
Flag16 ThmSettingsCopy(ThemeSettings* to, const ThemeSettings* from) {
    ThmSettingsFree(to);
    *to = *from;
    // Nothing owned is shared: each part is duplicated, or left empty on failure.
    to->entries = nullptr;
    to->slots = nullptr;
    std::memset(&to->valueMin, 0, sizeof(ValueCell));
    std::memset(&to->valueMax, 0, sizeof(ValueCell));
    std::memset(&to->ignore, 0, sizeof(ValueCell));
    to->selectionRows = nullptr;
    to->secondary = nullptr;
    to->charts = nullptr;
    IndexRefInit(&to->indexRef);
    std::memset(&to->indexKey, 0, sizeof to->indexKey);
    const std::int32_t exprCount = to->exprCount;
    to->exprCount = 0;
    const std::int32_t n = to->n;
    // From here n counts only the finished entries. If copying entry 2 fails, n is 1 and a later
    // free clears entries 0 and 1, then releases the array.
    to->n = -1;
    if (from->entries) {
        if (!ThmAllocArray(&to->entries, n + 1)) return 0;
        for (std::int32_t i = 0; i <= n; ++i) {
            if (!ThmEntryCopy(&to->entries[i], &from->entries[i])) return 0;
            to->n = i;
        }
    }
    to->n = n;
    if (from->slots && exprCount > 0) {
        if (!ThmAllocArray(&to->slots, exprCount)) return 0;
        for (std::int32_t i = 0; i < exprCount; ++i) {
            to->slots[i] = from->slots[i];
            to->slots[i].expr = nullptr;
            to->slots[i].text = nullptr;
            // Unlike n above, this count is raised before the slot is filled. If the expression is
            // copied but its text fails, the slot is already counted, so its expression will be
            // freed.
            to->exprCount = static_cast<std::int16_t>(i + 1);
            if (!DupBlock(from->slots[i].expr, &to->slots[i].expr) ||
                !DupText(from->slots[i].text, &to->slots[i].text))
                return 0;
        }
    }
    to->exprCount = static_cast<std::int16_t>(exprCount);
    if (from->valueMin.type && !CopyValue(&to->valueMin, &from->valueMin)) return 0;
    if (from->valueMax.type && !CopyValue(&to->valueMax, &from->valueMax)) return 0;
    if (from->ignore.type && !CopyValue(&to->ignore, &from->ignore)) return 0;
    if (!IdSetDup(from->selectionRows, &to->selectionRows)) return 0;
    if (!DupBlock(from->secondary, &to->secondary)) return 0;
    return 1;
}

Flag16 ThmCopy(ThemeRec* to, const ThemeRec* from) {
    std::memcpy(to->title, from->title, sizeof to->title);
    std::memcpy(to->subtitle, from->subtitle, sizeof to->subtitle);
    to->titleFont = from->titleFont;
    to->subtitleFont = from->subtitleFont;
    to->rangesFont = from->rangesFont;
    to->legendFlags = from->legendFlags;
    to->kind = from->kind;
    to->valuesStored = from->valuesStored;
    to->valuesUse = from->valuesUse;
    to->valuesNumeric = from->valuesNumeric;
    // The target's grid is replaced, not freed, so the target should not hold a grid of its own.
    // Setting it to null first also keeps ThmFree valid if the settings fail to copy.
    to->grid = nullptr;
    if (!ThmSettingsCopy(&to->s, &from->s)) return 0;
    if (from->grid && !(to->grid = GridThemeObjectClone(static_cast<const GridThemeObject*>(from->grid))))
        return 0;
    return 1;
}

// Expects zeroed settings: the entries pointer is overwritten and only some fields are assigned.
// The entries argument excludes entry 0, so passing 4 allocates 5.
Flag16 ThmSettingsInit(std::int32_t entries, int method, int colour, ThemeSettings* s) {
    s->method = static_cast<std::uint8_t>(method);
    s->colourDefaults = static_cast<std::uint8_t>(colour ? 1 : 0);
    s->dotValue = 1.0;
    s->options &= ~kThmOptIgnore;
    s->useIndex = 1;
    s->recount = 1;
    s->baseBrush = BrushStyle{2, 0xFFFFFF, 0xFFFFFF, 0};
    s->baseLinePen = PenStyle{1, 2, 0, 0xFFFFFF};
    s->baseSymbol = SymbolStyle{};
    // Shape 35 and size 24 lie within the limits of ValidateSet, which uses this symbol as its
    // replacement for invalid ones.
    s->baseSymbol.shape = 35;
    s->baseSymbol.colour = 0;
    s->baseSymbol.size = 24;
    s->baseSymbol.kind = kSymbolVector;
    // The turning style of a ramp starts as the base styles.
    s->inflection.brush = s->baseBrush;
    s->inflection.linePen = s->baseLinePen;
    s->inflection.borderPen = s->baseLinePen;
    s->inflection.symbol = s->baseSymbol;
    if (!ThmAllocArray(&s->entries, entries + 1)) return 0;
    // Set only after the allocation succeeded, so that n never describes an array that does not
    // exist.
    s->n = entries;
    for (std::int32_t i = 0; i <= entries; ++i) ThmEntryInit(i, &s->entries[i], colour);
    return 1;
}

// Wipes the record without freeing it, so a theme already in use has to go through ThmFree first.
// Starts with four equal count ranges plus entry 0.
Flag16 ThmInitForShade(ThemeRec* t, void* window, TableRec* table) {
    std::memset(t, 0, sizeof *t);
    t->kind = kThmRanges;
    t->s.table = table;
    t->s.apply = 15;
    return ThmSettingsInit(4, kThmMethodEqualCount, DisplayIsColour(window), &t->s);
}

// Replaces the theme's expressions and takes over the handles one by one, setting each accepted
// one to null in the caller's array. After a failure the caller still owns the handles that are
// not null. The old expressions are freed at the start, so a failure does not bring them back.
Flag16 ThmBindExpressions(ThemeRec* t, MemHandle* exprs, const char* const* texts, int count) {
    if (t->s.slots) {
        for (int i = 0; i < t->s.exprCount; ++i) {
            if (t->s.slots[i].expr) FreeExprCode(&t->s.slots[i].expr);
            if (t->s.slots[i].text) FreeHandle(&t->s.slots[i].text);
        }
    }
    const std::int16_t oldCount = t->s.exprCount;
    if (t->s.slots && count > oldCount) {
        ThemeExprSlot* grown = nullptr;
        if (!ThmAllocArray(&grown, count)) return 0;
        // The old slots are carried over for their brushes, so going from one series to three
        // keeps the colour of the first. The handles copied with them are cleared below, since
        // what they referred to has been freed.
        std::memcpy(grown, t->s.slots, sizeof(ThemeExprSlot) * static_cast<std::size_t>(oldCount));
        MemHandle old = t->s.slots;
        FreeHandle(&old);
        t->s.slots = grown;
    } else if (!t->s.slots && !ThmAllocArray(&t->s.slots, count)) {
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        t->s.slots[i].expr = nullptr;
        t->s.slots[i].text = nullptr;
    }
    // The count grows as each slot is completed, so after an error at the third expression it is 2
    // and exactly the filled slots will be freed.
    t->s.exprCount = 0;
    for (int i = 0; i < count; ++i) {
        if (!exprs[i]) return 0;
        TableRec* tables[1] = {t->s.table};
        if (!BindExpressionNames(t->s.table ? 1 : 0, tables, &exprs[i])) return 0;
        int type = 0, width = 0;
        char text[257];
        if (!ExpressionToText(exprs[i], &type, &width, text, sizeof text)) return 0;
        // Value themes accept any type because they only tell values apart, while the other kinds
        // need a number or a date to measure.
        if (t->kind != kThmValues && !(ValueTypeIsNumber(type) || type == kValDate)) {
            ReportError(kSevError, kMsgBadType);
            return 0;
        }
        t->s.slots[i].expr = exprs[i];
        exprs[i] = nullptr;
        if (texts && texts[i]) {
            std::size_t n = std::strlen(texts[i]) + 1;
            void* p = nullptr;
            // A failed allocation is tolerated here: the text is only the fallback used by
            // ThmGetExprText, and the expression works without it.
            if (AllocHandle(static_cast<std::uint32_t>(n), &t->s.slots[i].text, &p))
                std::memcpy(p, texts[i], n);
        }
        t->s.exprCount = static_cast<std::int16_t>(i + 1);
    }
    return 1;
}

void ThmSetSeriesBrushes(ThemeRec* t, const BrushStyle* brushes, int count) {
    for (int i = 0; i < count && i < t->s.exprCount; ++i) t->s.slots[i].brush = brushes[i];
}

// Chooses which style parts the legend shows from the theme kind. Only range and value themes go
// on to look at the apply setting and the table's main object class, and they keep their count
// flag. The display flag is not touched.
void ThmDefaultStyles(ThemeRec* t) {
    std::uint32_t& f = t->legendFlags;
    const std::uint32_t parts = kThmLegendShades | kThmLegendLines | kThmLegendSymbols;
    switch (t->kind) {
        case kThmBars:
        case kThmPies:
        case kThmGrid:
            f = (f & ~(parts | kThmLegendCount)) | kThmLegendShades;
            return;
        case kThmGraduated:
            f = (f & ~(parts | kThmLegendCount)) | kThmLegendSymbols;
            return;
        case kThmDotDensity:
            f &= ~(parts | kThmLegendCount);
            return;
        case kThmRanges:
        case kThmValues:
            break;
        default:
            return;
    }
    int cls = ThmDominantClass(t);
    switch (t->s.apply) {
        case 1:
            f = (f & ~parts) | kThmLegendShades;
            break;
        case 2:
            f &= ~kThmLegendShades;
            if (cls == 1) f |= kThmLegendSymbols;
            if (cls == 2) f |= kThmLegendLines;
            break;
        // Only adds a part and clears none. With class 2 the line part is added to whatever was
        // already set, so call ThmLegendFlagsDefault first for a clean start.
        case 15:
            if (cls == 1) f |= kThmLegendSymbols;
            if (cls == 2) f |= kThmLegendLines;
            if (cls == 3 || cls == 4) f |= kThmLegendShades;
            break;
        default:
            break;
    }
}

// Spreads one colour over the parts that were not set explicitly. The source is the first flagged
// part in the order brush, line, symbol, font. With line and font flagged and a line colour of
// 0xFF0000, the brush and symbol turn 0xFF0000 while the font keeps its own. The border pen never
// takes part, and the flags stay unchanged, so the call can be repeated after a colour change.
void ThmEntryFillStyles(ThemeEntry* e) {
    ThemeStyleSet& st = e->styles;
    const std::uint32_t f = e->flags;
    if (f & kThmEntryBrush) {
        const std::uint32_t c = st.brush.foreColour;
        if (!(f & kThmEntryLine)) st.linePen.colour = c;
        if (!(f & kThmEntrySymbol)) st.symbol.colour = c;
        if (!(f & kThmEntryFont)) st.font.foreColour = c;
    } else if (f & kThmEntryLine) {
        const std::uint32_t c = st.linePen.colour;
        st.brush.foreColour = c;
        if (!(f & kThmEntrySymbol)) st.symbol.colour = c;
        if (!(f & kThmEntryFont)) st.font.foreColour = c;
    } else if (f & kThmEntrySymbol) {
        const std::uint32_t c = st.symbol.colour;
        st.brush.foreColour = c;
        st.linePen.colour = c;
        if (!(f & kThmEntryFont)) st.font.foreColour = c;
    } else if (f & kThmEntryFont) {
        const std::uint32_t c = st.font.foreColour;
        st.brush.foreColour = c;
        st.linePen.colour = c;
        st.symbol.colour = c;
    }
}

// Replaces a style as a whole when one of its fields is out of range, instead of clamping that
// field. A line pen of width 3000 exceeds 2047, so its colour and pattern are also taken from the
// base pen. The border has no base style and falls back to a fixed pen.
static void ValidateSet(const ThemeSettings* s, ThemeStyleSet* st) {
    if (st->brush.pattern < 1 || st->brush.pattern > 255) st->brush = s->baseBrush;
    if (st->linePen.width < 0 || st->linePen.width > 2047 || st->linePen.pattern < 1 ||
        st->linePen.pattern > 255)
        st->linePen = s->baseLinePen;
    if (st->symbol.shape < 0 || st->symbol.size < 1 || st->symbol.size > 240) st->symbol = s->baseSymbol;
    if (st->borderPen.width < 0 || st->borderPen.width > 2047 || st->borderPen.pattern < 1 ||
        st->borderPen.pattern > 255)
        st->borderPen = PenStyle{1, 2, 0, 0};
}

void ThmEntryStylesValidate(ThemeRec* t) {
    ThemeStyleSet base{};
    base.brush = t->s.baseBrush;
    base.linePen = t->s.baseLinePen;
    base.symbol = t->s.baseSymbol;
    base.borderPen = PenStyle{1, 2, 0, 0};
    ValidateSet(&t->s, &base);
    ValidateSet(&t->s, &t->s.inflection);
    for (int i = 0; t->s.entries && i <= t->s.n; ++i) ValidateSet(&t->s, &t->s.entries[i].styles);
}

bool ThmTypeIsText(int type) {
    return IsTextType(type);
}

// Reports the record's valuesStored field and, despite the name, has no link to the settings'
// flags.
Flag16 ThmGetShortFlag(const ThemeRec* t) {
    return t->valuesStored ? 1 : 0;
}
Flag16 ThmGetLegendToggle(const ThemeRec* t) {
    return t->valuesUse ? 1 : 0;
}
void ThmSetLegendToggle(ThemeRec* t, int on) {
    t->valuesUse = static_cast<std::int16_t>(on ? 1 : 0);
}
// Reads the record's own valuesNumeric field. This is separate from the bit in rampFlags that
// ThmValuesNumeric reports, and setting one does not change the other.
Flag16 ThmLegendOptions(const ThemeRec* t) {
    return t->valuesNumeric ? 1 : 0;
}
// Passes all five parts, so every style flag of the entry is raised and ThmEntryFillStyles has
// nothing left to recolour.
void ThmEntrySetAllStyles(ThemeRec* t, int i, const ThemeStyleSet* set) {
    ThmEntrySetStyleSet(t, i, &set->symbol, &set->linePen, &set->brush, &set->borderPen, &set->font);
}
// Entry 0 is the default entry, the extra one that makes the array n + 1 long.
void ThmDefaultEntrySetStyles(ThemeRec* t, const ThemeStyleSet* set) {
    ThmEntrySetAllStyles(t, 0, set);
}
// Leaves the set as it was when the entry does not exist and does not report it, so initialise the
// set before calling.
void ThmEntryGetStyleSet(const ThemeRec* t, int i, ThemeStyleSet* set) {
    if (const ThemeEntry* e = ThmEntryAt(t, i)) *set = e->styles;
}
void ThmEntryStylesGet(const ThemeRec* t, int i, ThemeStyleSet* set) {
    ThmEntryGetStyleSet(t, i, set);
}
void ThmDefaultEntryStyles(const ThemeRec* t, ThemeStyleSet* set) {
    ThmEntryGetStyleSet(t, 0, set);
}
