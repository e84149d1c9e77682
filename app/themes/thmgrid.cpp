// The theme of a grid layer, kept beside the grid's own inflections: the map
// draws through the grid engine, while legends, dialogs and workspaces read
// the positions, spread method and round-to step from here.
#include "themes/thmgrid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/strings.h"
#include "raster/rasterbind.h"
#include "raster/rasterrec.h"
#include "tables/metadata.h"
#include "tables/tablerec.h"
#include "themes/thmlegend.h"

namespace {

double GridRoundBy(double v, double step) {
    return step > 0 ? std::round(v / step) * step : v;
}

double GridPercentOf(const GridThemeObject& g, double v) {
    return g.maximum > g.minimum ? (v - g.minimum) * 100.0 / (g.maximum - g.minimum) : 0.0;
}
double GridValueOf(const GridThemeObject& g, double p) {
    return g.minimum + (g.maximum - g.minimum) * p / 100.0;
}

std::string GridNumberText(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.15g", v);
    return text;
}

// A metadata value of the table as a number; false when it records none.
bool GridMetaNumber(TableRec* table, const char* key, double* out) {
    char text[64] = {};
    if (!table || !TableMetadataGet(table, key, sizeof text, text) || !text[0]) return false;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text) return false;
    *out = v;
    return true;
}

}  // namespace

ThemeRec* ThmNewGrid() {
    MemHandle h = nullptr;
    void* p = nullptr;
    if (!AllocHandle(static_cast<std::uint32_t>(sizeof(ThemeRec)), &h, &p)) return nullptr;
    auto* t = static_cast<ThemeRec*>(p);
    t->kind = kThmGrid;
    ThmLegendFlagsDefault(t);
    t->legendFlags |= kThmLegendShades;
    GridThemeObject* g = nullptr;
    if (!ThmAllocArray(&g, 1) || !ThmSetExprCount(t, 1)) {
        ThmFreeArray(&g);
        ThmFreeHandle(&t);
        return nullptr;
    }
    g->spreadMethod = kGridKeepValue;
    t->grid = g;
    ThmDefaultLegendFonts(t);
    return t;
}

GridThemeObject* ThmGridObject(const ThemeRec* theme) {
    return theme && theme->kind == kThmGrid ? static_cast<GridThemeObject*>(theme->grid) : nullptr;
}

void ThmGridObjectFree(ThemeRec* theme) {
    if (!theme || !theme->grid) return;
    auto* g = static_cast<GridThemeObject*>(theme->grid);
    ThmFreeArray(&g);
    theme->grid = nullptr;
}

Flag16 ThmGridObjectCopy(ThemeRec* to, const ThemeRec* from) {
    const GridThemeObject* source = ThmGridObject(from);
    if (!to || !source) return 1;
    GridThemeObject* g = nullptr;
    if (!ThmAllocArray(&g, 1)) return 0;
    *g = *source;
    to->grid = g;
    return 1;
}

Flag16 ThmGridAttachTable(ThemeRec* theme, TableRec* table) {
    GridThemeObject* g = ThmGridObject(theme);
    RasterImageRec* rec = ImageOf(RasterPartOf(table));
    InflectionBlock b{};
    double lo = 0, hi = 0;
    if (!g || !rec || !GridReadInflections(rec, &b, &lo, &hi) || b.count < 2) return 0;
    g->minimum = lo;
    g->maximum = hi;
    double method = kGridKeepValue, step = 0;
    if (!GridMetaNumber(table, "\\Inflections\\Spread Method", &method) || method < 0 || method > 3)
        method = kGridKeepValue;
    if (!GridMetaNumber(table, "\\Inflections\\Round By", &step) || step < 0) step = 0;
    g->spreadMethod = static_cast<std::uint8_t>(method);
    ThmSetRoundStep(theme, step);
    ThmSetTable(theme, table);
    g->count = std::min<int>(b.count, kGridMaxInflections);
    for (int i = 0; i < g->count; ++i) {
        g->colours[i] = RgbPack(b.colours[i].red, b.colours[i].green, b.colours[i].blue);
        g->values[i] = b.values[i];
        g->percents[i] = std::round(GridPercentOf(*g, b.values[i]));
    }
    char title[256] = {};
    if (!TableMetadataGet(table, "\\Legend\\Title", sizeof title, title) || !title[0])
        StrCopyBounded(title, table->alias, sizeof title);
    if (!(theme->legendFlags & kThmLegendTitleUser)) ThmSetLegendTitle(theme, title, 0);
    return ThmGridBuildEntries(theme);
}

std::int32_t ThmGridInflectionCount(const ThemeRec* theme) {
    const GridThemeObject* g = ThmGridObject(theme);
    return g ? g->count : 0;
}
void ThmGridSetSpreadMethod(ThemeRec* theme, int method) {
    if (GridThemeObject* g = ThmGridObject(theme))
        if (method >= 0 && method <= 3) g->spreadMethod = static_cast<std::uint8_t>(method);
}

void ThmGridSetInflectionValue(ThemeRec* theme, int n, double value) {
    GridThemeObject* g = ThmGridObject(theme);
    if (!g || n < 0 || n >= g->count) return;
    g->values[n] = GridRoundBy(value, ThmRoundStep(theme));
    g->percents[n] = GridPercentOf(*g, g->values[n]);
}
void ThmGridSetInflectionPercent(ThemeRec* theme, int n, double percent) {
    GridThemeObject* g = ThmGridObject(theme);
    if (!g || n < 0 || n >= g->count) return;
    g->percents[n] = std::clamp(percent, 0.0, 100.0);
    g->values[n] = GridRoundBy(GridValueOf(*g, g->percents[n]), ThmRoundStep(theme));
}

Flag16 ThmGridSetInflections(ThemeRec* theme, int count, const std::uint32_t* colours,
                             const double* positions, int byPercent) {
    GridThemeObject* g = ThmGridObject(theme);
    if (!g || count < 2 || count > kGridMaxInflections) return 0;
    g->count = count;
    for (int i = 0; i < count; ++i) {
        g->colours[i] = colours[i] & 0xFFFFFF;
        if (byPercent)
            ThmGridSetInflectionPercent(theme, i, positions[i]);
        else
            ThmGridSetInflectionValue(theme, i, positions[i]);
    }
    return ThmGridBuildEntries(theme);
}

Flag16 ThmGridBuildEntries(ThemeRec* theme) {
    GridThemeObject* g = ThmGridObject(theme);
    if (!g) return 0;
    // Entries a user named keep their texts where the row stays.
    const std::int32_t before = theme->s.entries ? theme->s.n : 0;
    if (!ThmAllocEntries(theme, g->count)) return 0;
    for (int i = 0; i < g->count; ++i) {
        ThemeEntry& e = theme->s.entries[i];
        if (i >= before) e.flags = 0;
        e.styles.brush = BrushStyle{2, g->colours[i], g->colours[i], 0};
        e.flags |= kThmEntryShown | kThmEntryBrush;
        ThmEntrySetNumber(theme, i, g->values[i]);
    }
    // The block's last entry stands for nothing in a grid's legend.
    theme->s.entries[g->count].flags &= ~kThmEntryShown;
    ThmSetLegendAscending(theme, 0);
    ThmGridLegendTexts(theme, 0);
    return 1;
}

void ThmGridLegendTexts(ThemeRec* theme, int force) {
    GridThemeObject* g = ThmGridObject(theme);
    if (!g || !theme->s.entries) return;
    const bool percent = GridSpreadByPercent(g->spreadMethod);
    for (int i = 0; i < g->count; ++i) {
        ThemeEntry& e = theme->s.entries[i];
        if (!force && (e.flags & kThmEntryTextUser)) continue;
        char text[64] = {};
        NumFormatForLegend(percent ? g->percents[i] : g->values[i], 9, text, 21, 0,
                           ThmRangeBoundValue(theme));
        std::string label = text;
        if (percent) label += "%";
        ThmEntrySetLegendText(theme, i, label.c_str(), 0);
        e.flags |= kThmEntryShown;
    }
}

std::string ThmGridInflectClause(const ThemeRec* theme, int indent, int workspace) {
    const GridThemeObject* g = ThmGridObject(theme);
    if (!g || g->count < 2) return "";
    const bool percent = GridSpreadByPercent(g->spreadMethod);
    const std::string pad(static_cast<std::size_t>(indent + 2), ' ');
    std::string out = "Inflect " + std::to_string(g->count) + (percent ? " By Percent" : "") + " At";
    out += workspace ? "\n" : " ";
    for (int i = 0; i < g->count; ++i) {
        char colour[48];
        std::snprintf(colour, sizeof colour, "RGB(%u, %u, %u) : ", (g->colours[i] >> 16) & 0xFF,
                      (g->colours[i] >> 8) & 0xFF, g->colours[i] & 0xFF);
        const double position = percent ? g->percents[i] : g->values[i];
        if (workspace)
            out += pad + colour + GridNumberText(position) + "\n";
        else
            out += (i ? ", " : "") + std::string(colour) + GridNumberText(position);
    }
    const std::string tail =
        "Round " + GridNumberText(ThmRoundStep(theme)) + " Use " + std::to_string(g->spreadMethod);
    out += workspace ? pad + tail + "\n" : " " + tail;
    return out;
}
