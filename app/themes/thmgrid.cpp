// The theme of a grid layer, kept beside the grid's own inflections: the map
// draws through the grid engine, while legends, dialogs and workspaces read
// the positions, spread method and round-to step from here.
#include "themes/thmgrid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/basics.h"
#include "core/identifier.h"
#include "core/path.h"
#include "core/strings.h"
#include "core/utils.h"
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
    g->alpha = 255;
    g->brightness = 50;
    g->contrast = 50;
    g->reliefHorizontal = 135;
    g->reliefVertical = 45;
    g->reliefScale = 50;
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

void ThmGridSetInflectionColor(ThemeRec* theme, int n, std::uint32_t rgb) {
    GridThemeObject* g = ThmGridObject(theme);
    if (g && n >= 0 && n < g->count) g->colours[n] = rgb & 0xFFFFFF;
}

Flag16 ThmGridSetInflectionCountRaw(ThemeRec* theme, int count) {
    GridThemeObject* g = ThmGridObject(theme);
    if (!g || count < 0 || count > kGridMaxInflections) return 0;
    for (int i = g->count; i < count; ++i) g->colours[i] = 0, g->values[i] = 0, g->percents[i] = 0;
    g->count = count;
    return ThmGridBuildEntries(theme);
}

void ThmGridSetInflectionCount(ThemeRec* theme, int n) {
    GridThemeObject* g = ThmGridObject(theme);
    if (!g || n < 0 || n > kGridMaxInflections) return;
    const int c = g->count;
    const std::uint32_t last = c > 0 ? g->colours[c - 1] : 0;
    const bool growing = n > c;
    if (growing)
        for (int i = c; i < n; ++i) g->colours[i] = 0, g->values[i] = 0, g->percents[i] = 0;
    g->count = std::max(n, c);
    switch (g->spreadMethod) {
        case kGridSpreadPercent:
            for (int i = 0; i < n; ++i)
                ThmGridSetInflectionPercent(theme, i, n > 1 ? std::round(i * 100.0 / (n - 1)) : 0.0);
            break;
        case kGridSpreadValue:
            for (int i = 0; i < n; ++i)
                ThmGridSetInflectionValue(
                    theme, i, n > 1 ? g->minimum + i * (g->maximum - g->minimum) / (n - 1) : g->minimum);
            break;
        case kGridKeepPercent:
        case kGridKeepValue:
            if (growing && c >= 2) {
                const bool percent = g->spreadMethod == kGridKeepPercent;
                const double* at = percent ? g->percents : g->values;
                const double from = at[c - 2], by = (at[c - 1] - at[c - 2]) / (n - c + 1);
                for (int i = c - 2; i < n; ++i) {
                    const double v = from + (i - (c - 2)) * by;
                    if (percent)
                        ThmGridSetInflectionPercent(theme, i, std::round(v));
                    else
                        g->values[i] = v, g->percents[i] = GridPercentOf(*g, v);
                }
            }
            break;
        default:
            break;
    }
    if (growing && c >= 2) {
        const std::uint32_t from = g->colours[c - 2];
        for (int i = 1; i <= n - c; ++i) {
            std::uint32_t rgb = 0;
            for (int shift = 0; shift <= 16; shift += 8) {
                const int a = static_cast<int>((from >> shift) & 0xFF),
                          b = static_cast<int>((last >> shift) & 0xFF);
                rgb |= static_cast<std::uint32_t>(a + (b - a) * i / (n - c + 1)) << shift;
            }
            g->colours[c - 2 + i] = rgb;
        }
    }
    if (n != c && n > 0) g->colours[n - 1] = last;
    g->count = n;
    ThmGridBuildEntries(theme);
}

namespace {
GridThemeObject* GridEdit(ThemeRec* theme) {
    return ThmGridObject(theme);
}
}  // namespace

const char* ThmGridInterpolatorName(const ThemeRec* theme) {
    const GridThemeObject* g = ThmGridObject(theme);
    return g ? g->interpolator : "";
}
void ThmGridSetInterpolatorName(ThemeRec* theme, const char* name) {
    if (GridThemeObject* g = GridEdit(theme))
        StrCopyBounded(g->interpolator, name ? name : "", sizeof g->interpolator);
}
const char* ThmGridInterpolatorVersion(const ThemeRec* theme) {
    const GridThemeObject* g = ThmGridObject(theme);
    return g ? g->version : "";
}
void ThmGridSetInterpolatorVersion(ThemeRec* theme, const char* version) {
    if (GridThemeObject* g = GridEdit(theme))
        StrCopyBounded(g->version, version ? version : "", sizeof g->version);
}
std::int32_t ThmGridCellCount(const ThemeRec* theme) {
    const GridThemeObject* g = ThmGridObject(theme);
    return g ? g->cellCount : 0;
}
void ThmGridSetCellCount(ThemeRec* theme, std::int32_t count) {
    if (GridThemeObject* g = GridEdit(theme)) g->cellCount = count;
}
double ThmGridBrightness(const ThemeRec* theme) {
    const GridThemeObject* g = ThmGridObject(theme);
    return g ? g->brightness : 0;
}
void ThmGridSetBrightness(ThemeRec* theme, int value) {
    if (GridThemeObject* g = GridEdit(theme)) g->brightness = value;
}
double ThmGridContrast(const ThemeRec* theme) {
    const GridThemeObject* g = ThmGridObject(theme);
    return g ? g->contrast : 0;
}
void ThmGridSetContrast(ThemeRec* theme, int value) {
    if (GridThemeObject* g = GridEdit(theme)) g->contrast = value;
}
std::int32_t ThmGridAlpha(const ThemeRec* theme) {
    const GridThemeObject* g = ThmGridObject(theme);
    return g ? g->alpha : 255;
}
void ThmGridSetAlpha(ThemeRec* theme, int alpha) {
    if (GridThemeObject* g = GridEdit(theme)) g->alpha = static_cast<std::uint8_t>(std::clamp(alpha, 0, 255));
}
Flag16 ThmGridGrayscale(const ThemeRec* theme) {
    const GridThemeObject* g = ThmGridObject(theme);
    return g && g->grayscale ? 1 : 0;
}
void ThmGridSetGrayscale(ThemeRec* theme, int on) {
    if (GridThemeObject* g = GridEdit(theme)) g->grayscale = on ? 1 : 0;
}
Flag16 ThmGridRelief(const ThemeRec* theme) {
    const GridThemeObject* g = ThmGridObject(theme);
    return g && g->relief ? 1 : 0;
}
void ThmGridSetRelief(ThemeRec* theme, int on) {
    if (GridThemeObject* g = GridEdit(theme)) g->relief = on ? 1 : 0;
}
double ReliefHorizontalAngle(const ThemeRec* theme) {
    const GridThemeObject* g = ThmGridObject(theme);
    return g ? g->reliefHorizontal : 135;
}
double ReliefVerticalAngle(const ThemeRec* theme) {
    const GridThemeObject* g = ThmGridObject(theme);
    return g ? g->reliefVertical : 45;
}
double ReliefVerticalScale(const ThemeRec* theme) {
    const GridThemeObject* g = ThmGridObject(theme);
    return g ? g->reliefScale : 50;
}
void ReliefSetHorizontalAngle(ThemeRec* theme, double angle) {
    if (GridThemeObject* g = GridEdit(theme)) g->reliefHorizontal = angle;
}
void ReliefSetVerticalAngle(ThemeRec* theme, double angle) {
    if (GridThemeObject* g = GridEdit(theme)) g->reliefVertical = angle;
}
void ReliefSetVerticalScale(ThemeRec* theme, double scale) {
    if (GridThemeObject* g = GridEdit(theme)) g->reliefScale = scale;
}

std::int32_t ThmGridParamCount(const ThemeRec* theme) {
    const GridThemeObject* g = ThmGridObject(theme);
    return g ? g->paramCount : 0;
}
Flag16 ThmGridParamAt(const ThemeRec* theme, int n, char* name, std::size_t size, double* value) {
    const GridThemeObject* g = ThmGridObject(theme);
    if (!g || n < 0 || n >= g->paramCount) return 0;
    if (name) StrCopyBounded(name, g->params[n].name, size);
    if (value) *value = g->params[n].value;
    return 1;
}
Flag16 ThmGridSetParam(ThemeRec* theme, const char* name, double value) {
    GridThemeObject* g = GridEdit(theme);
    if (!g || !name || !name[0]) return 0;
    for (int i = 0; i < g->paramCount; ++i)
        if (StrEqualNoCase(g->params[i].name, name)) {
            g->params[i].value = value;
            return 1;
        }
    if (g->paramCount >= kGridMaxThemeParams) return 0;
    GridThemeParam& p = g->params[g->paramCount++];
    StrCopyBounded(p.name, name, sizeof p.name);
    p.value = value;
    return 1;
}
Flag16 GridParamIsOther(const char* name) {
    return name && !StrEqualNoCase(name, "CELL SIZE") && !StrEqualNoCase(name, "GRID HEIGHT") &&
                   !StrEqualNoCase(name, "GRID WIDTH")
               ? 1
               : 0;
}
void ThmGridIdwDefaults(ThemeRec* theme) {
    ThmGridSetInterpolatorName(theme, "IDW");
    ThmGridSetInterpolatorVersion(theme, "100");
    ThmGridSetCellCount(theme, 100);
    ThmGridSetParam(theme, "Exponent", 2);
    ThmGridSetParam(theme, "Search Radius", 50);
}

void ThmGridSetInfoText(ThemeRec* theme, const char* text) {
    if (GridThemeObject* g = GridEdit(theme))
        StrCopyBounded(g->infoText, text ? text : "", sizeof g->infoText);
}
const char* ThmGridInfoText(const ThemeRec* theme) {
    const GridThemeObject* g = ThmGridObject(theme);
    return g ? g->infoText : "";
}
void ThmGridSetClipTable(ThemeRec* theme, const char* table) {
    if (GridThemeObject* g = GridEdit(theme))
        StrCopyBounded(g->clipTable, table ? table : "", sizeof g->clipTable);
}
const char* ThmGridClipTable(const ThemeRec* theme) {
    const GridThemeObject* g = ThmGridObject(theme);
    return g ? g->clipTable : "";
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

namespace {

std::string GridQuoted(const char* text) {
    std::vector<char> out(std::strlen(text) * 2 + 16);
    StrQuoteDouble(out.data(), text, out.size());
    return out.data();
}

}  // namespace

std::string ThmGridPrefsHandler() {
    char handler[256] = {};
    PrefsGet(handler, 4, 59, 255);
    handler[255] = 0;
    return handler;
}

std::string ThmGridWorkspaceText(std::uint32_t, const ThemeRec* theme) {
    const GridThemeObject* g = ThmGridObject(theme);
    const TableRec* table = ThmGetTable(theme);
    char expr[257] = {};
    int type = 0;
    if (!g || !table || !ThmGetExprTextFor(theme, 0, expr, sizeof expr, &type) || !expr[0] ||
        !g->infoText[0] || g->count < 2 || !g->interpolator[0])
        return "";
    std::string out = "Create Grid From " + std::string(table->alias) + " With " + expr + " ";
    if (ThmHasIgnoreValue(theme)) out += "Ignore " + GridNumberText(ThmIgnoreValue(theme)) + " ";
    out += "Into " + GridQuoted(g->infoText) + " ";
    const std::string handler = ThmGridPrefsHandler();
    if (!handler.empty()) out += "Type " + GridQuoted(handler.c_str()) + " ";
    if (g->clipTable[0] && IsValidIdentifier(g->clipTable))
        out += "Clipping Table " + std::string(g->clipTable) + " ";
    out += ThmGridInflectClause(theme, 0, 0) + " ";
    out += "Cell Min " + std::to_string(g->cellCount > 0 ? g->cellCount : 100) + " ";
    // The interpolator settings keep the border in whole cells.
    for (int i = 0; i < g->paramCount; ++i)
        if (StrEqualNoCase(g->params[i].name, "BORDER") && g->params[i].value >= 1 &&
            g->params[i].value < 1e6)
            out += "Border " + std::to_string(static_cast<long>(g->params[i].value)) + " ";
    out += "Interpolate With " + GridQuoted(g->interpolator) + " ";
    if (g->version[0]) out += "Version " + GridQuoted(g->version) + " ";
    out += "Using " + std::to_string(g->paramCount);
    for (int i = 0; i < g->paramCount; ++i)
        out += " " + GridQuoted(g->params[i].name) + ": " +
               GridQuoted(GridNumberText(g->params[i].value).c_str());
    return out;
}

std::string ThmGridAddMapText(std::uint32_t window, const ThemeRec* theme) {
    const GridThemeObject* g = ThmGridObject(theme);
    if (!g || !g->infoText[0]) return "";
    char alias[kPathSize] = {};
    PathToAlias(g->infoText, alias);
    std::string out = "Add Map ";
    if (window) out += "Window " + std::to_string(window) + " ";
    return out + "Auto Layer " + alias;
}

std::string ThmWriteGridClause(std::uint32_t window, const ThemeRec* theme, int layerNumber, int workspace,
                               int previousLayer) {
    const GridThemeObject* g = ThmGridObject(theme);
    if (!g) return "";
    const char* gap = workspace ? "\n    " : " ";
    std::string out;
    if (!workspace) {
        out = "Set Map ";
        if (window) out += "Window " + std::to_string(window) + " ";
        out += "Layer " + std::to_string(layerNumber);
    }
    if (!previousLayer && g->count >= 2) out += gap + ThmGridInflectClause(theme, 4, workspace);
    out += gap + std::string("Contrast ") + std::to_string(std::lround(g->contrast));
    out += gap + std::string("Brightness ") + std::to_string(std::lround(g->brightness));
    if (workspace ? g->alpha < 255 : true) out += gap + std::string("Alpha ") + std::to_string(g->alpha);
    out += gap + std::string("Grayscale ") + (g->grayscale ? "On" : "Off");
    out += gap + std::string("Relief ") + (g->relief ? "On" : "Off");
    return out;
}
