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
#include "core/file.h"
#include "core/identifier.h"
#include "core/messages.h"
#include "core/path.h"
#include "core/strings.h"
#include "core/utils.h"
#include "frame/notify.h"
#include "raster/gridmeta.h"
#include "raster/namedparams.h"
#include "raster/rasterbind.h"
#include "raster/rasterrec.h"
#include "res/msgids.h"
#include "tables/metadata.h"
#include "tables/tablerec.h"
#include "themes/thmlegend.h"

namespace {

// Fifteen significant digits keep a decimal as it was typed: 0.1 is written "0.1", where seventeen
// digits would write 0.10000000000000001. The clause writers below print their positions, steps
// and parameter values through here, so a change of format changes the statements they build.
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

// Null for a theme that is not a grid theme. The set is reached through the theme's object
// pointer, so even a const theme gives a set that can be written to; the const of the readers
// below is a promise they keep themselves.
InflectionSet* GridInflections(const ThemeRec* theme) {
    GridThemeObject* g = ThmGridObject(theme);
    return g ? &g->inflections : nullptr;
}

// One inflection's fields through the set: the colour (0x00RRGGBB) always,
// with the value or the percentage when `flags` says so.
void GridSetEntry(ThemeRec* theme, int n, std::uint32_t rgb, double value, double percent,
                  std::uint32_t flags) {
    InflectionSet* set = GridInflections(theme);
    InflectionEntry e{};
    if (!InflectionListGet(set, n, &e)) return;
    // All ones means "leave the colour alone". It cannot clash with a real colour, since those use
    // only the low 24 bits. The stored colour has its channels in the other order, and
    // ThmGridInflectionColor applies the same swap on the way out.
    if (rgb != 0xFFFFFFFFu) e.colour = ColourRgbSwap(rgb & 0xFFFFFF);
    e.value = value;
    e.percent = percent;
    e.flags = flags;
    InflectionListSet(set, n, &e, ThmRoundStep(theme));
}

// The interpolator's parameters the table records, and the light of its relief shading.
void GridLoadSettings(ThemeRec* theme, TableRec* table) {
    // Parameters are merged by name through ThmGridSetParam: one the table records overwrites the
    // theme's value, and one it does not record stays as it was. The relief settings are read even
    // when no parameter list could be made.
    GridThemeObject* g = ThmGridObject(theme);
    if (!g || !table) return;
    if (NamedParamList* params = ParamListNew()) {
        char name[256] = {};
        double v = 0;
        if (GridLoadParameters(table, params))
            for (int restart = 1; params->Enumerate(restart, name, sizeof name, &v); restart = 0)
                ThmGridSetParam(theme, name, v);
        params->Release();
    }
    ReliefShadeReadMetadata(&g->relief, table);
}

}  // namespace

// The object must be new or already released: the memset wipes every pointer in it without freeing
// anything. When a palette cannot be allocated the result is 0 and the object is left half built,
// but both parts have been through their Init by then, so the caller can hand it to
// GridThemeObjectFree, as ThmNewGrid does.
Flag16 GridThemeObjectInit(GridThemeObject* g) {
    if (!g) return 0;
    std::memset(g, 0, sizeof *g);
    GridObjectInit(&g->grid);
    InflectionSetInit(&g->inflections);
    if (!GridObjectAllocPalette(&g->grid) || !InflectionSetAllocPalette(&g->inflections)) return 0;
    // A theme's colours start as the grid engine draws them.
    InflectionSetBrightness(&g->inflections, 50);
    InflectionSetContrast(&g->inflections, 50);
    g->spreadMethod = kGridKeepValue;
    ReliefShadeInitDefaults(&g->relief);
    return 1;
}

// The target must be initialised already, because its own grid and inflection parts are reused.
// Copying an object onto itself succeeds and does nothing. On a result of 0 the target may hold a
// mix of old and new settings.
Flag16 GridThemeObjectCopy(GridThemeObject* g, const GridThemeObject* from) {
    if (!g || !from) return 0;
    if (g == from) return 1;
    // The memcpy below also overwrites the pointers inside these two parts. They are saved first
    // and put back after it, so that the two copy calls work on the target's own memory; otherwise
    // both objects would hold, and later free, the same blocks.
    const GridObject keptGrid = g->grid;
    const InflectionSet kept = g->inflections;
    std::memcpy(g, from, sizeof *g);
    g->grid = keptGrid;
    g->inflections = kept;
    if (!GridObjectCopy(&g->grid, &from->grid) || !InflectionSetCopy(&g->inflections, &from->inflections))
        return 0;
    ReliefShadeCopy(&g->relief, &from->relief);
    return 1;
}

// Only the two parts that GridThemeObjectCopy keeps need an Init here; the remaining fields arrive
// with its memcpy. The caller owns the result and frees it with GridThemeObjectFree. Null is
// returned for a null source, when memory runs out or when the copy fails.
GridThemeObject* GridThemeObjectClone(const GridThemeObject* from) {
    GridThemeObject* g = nullptr;
    if (!from || !ThmAllocArray(&g, 1)) return nullptr;
    GridObjectInit(&g->grid);
    InflectionSetInit(&g->inflections);
    if (!GridThemeObjectCopy(g, from)) {
        void* handle = g;
        GridThemeObjectFree(&handle);
        return nullptr;
    }
    return g;
}

// Takes the address of the owner's pointer so that it can clear it: a second call on the same
// pointer then does nothing. The parts are released before the block that holds them.
void GridThemeObjectFree(void** object) {
    if (!object || !*object) return;
    auto* g = static_cast<GridThemeObject*>(*object);
    GridObjectRelease(&g->grid);
    InflectionSetFree(&g->inflections);
    ThmFreeArray(&g);
    *object = nullptr;
}

ThemeRec* ThmNewGrid() {
    MemHandle h = nullptr;
    void* p = nullptr;
    if (!AllocHandle(static_cast<std::uint32_t>(sizeof(ThemeRec)), &h, &p)) return nullptr;
    auto* t = static_cast<ThemeRec*>(p);
    t->kind = kThmGrid;
    ThmLegendFlagsDefault(t);
    t->legendFlags |= kThmLegendShades;
    GridThemeObject* g = nullptr;
    // The object is hung on the theme before it is initialised, so that the failure branch below
    // can free it through t->grid, whichever of the later steps failed.
    if (ThmAllocArray(&g, 1)) t->grid = g;
    if (!g || !GridThemeObjectInit(g) || !ThmSetExprCount(t, 1)) {
        GridThemeObjectFree(&t->grid);
        ThmFreeHandle(&t);
        return nullptr;
    }
    ThmGridLegendDefaults(t);
    return t;
}

// The folder keeps its closing slash, so a file name can be appended directly:
// "/data/maps/dem.tab" gives "/data/maps/". When the table has no definition file or its path has
// no slash, the result is 0 and the buffer is an empty string.
Flag16 GridTableFolder(TableRec* table, char* buffer, std::size_t size) {
    if (!buffer || size == 0) return 0;
    buffer[0] = 0;
    const BaseTableRec* base = table ? BaseTableOf(table) : nullptr;
    char path[kPathSize] = {};
    if (!base || base->definition <= 0 || !FileGetPath(base->definition, path)) return 0;
    char* slash = std::strrchr(path, '/');
    if (!slash) return 0;
    slash[1] = 0;
    StrCopyBounded(buffer, path, size);
    return 1;
}

// The first source that has something wins: the title in the table's metadata, a name built from
// the theme's expression, the table's alias, and without a table the grid's file name or else its
// info text. The result can be empty when none of them is set.
std::string ThmGridDefaultTitle(const ThemeRec* theme) {
    const GridThemeObject* g = ThmGridObject(theme);
    if (!g) return "";
    char title[256] = {};
    if (ThmGridLegendTitleMeta(theme, title, sizeof title)) return title;
    const TableRec* table = ThmGetTable(theme);
    char expr[257] = {};
    if (table && ThmGetExprTextFor(theme, 0, expr, sizeof expr, nullptr) && expr[0] &&
        GridDefaultTableName(table, expr, title, sizeof title))
        return title;
    // The grid's name: its table's, else its file's.
    if (table) return table->alias;
    char path[kPathSize] = {};
    GridGetFileName(&g->grid, path, sizeof path);
    const char* file = path[0] ? path : g->grid.infoText;
    char alias[kPathSize] = {};
    if (file[0]) PathToAlias(file, alias);
    return alias;
}

void ThmGridLegendDefaults(ThemeRec* theme) {
    ThmDefaultLegendFonts(theme);
    ThmSetLegendAscending(theme, 0);
}

// The buffer is emptied before the lookup, so a caller that ignores the result still finds a
// valid, empty string. A recorded but empty title counts as none.
Flag16 ThmGridLegendTitleMeta(const ThemeRec* theme, char* buffer, std::size_t size) {
    TableRec* table = ThmGridObject(theme) ? ThmGetTable(theme) : nullptr;
    if (!buffer || size == 0) return 0;
    buffer[0] = 0;
    return table && TableMetadataGet(table, "\\Legend\\Title", static_cast<int>(size), buffer) && buffer[0];
}

// theme->grid is an untyped pointer, and the cast holds only for themes of kind kThmGrid. The
// functions here reach the object through this check, which is why they answer with a neutral
// value, or do nothing, when given a null theme or one of another kind.
GridThemeObject* ThmGridObject(const ThemeRec* theme) {
    return theme && theme->kind == kThmGrid ? static_cast<GridThemeObject*>(theme->grid) : nullptr;
}

// Ties the theme to an open grid table. The file is read into a local grid, which replaces the
// theme's grid only once it has proved usable; the inflections, spread method, round step,
// settings, title and legend entries then follow in that order. The table must be a raster table
// with a file path.
Flag16 ThmGridAttachTable(ThemeRec* theme, TableRec* table) {
    GridThemeObject* g = ThmGridObject(theme);
    RasterPartRec* part = RasterPartOf(table);
    if (!g || !part || !part->path[0]) return 0;
    // Read into a copy, so that a grid that cannot be read leaves the theme as it was.
    GridObject grid;
    GridObjectInit(&grid);
    if (!GridObjectCopy(&grid, &g->grid)) return 0;
    grid.table = table;
    InflectionBlock b{};
    double lo = 0, hi = 0;
    bool read = GridOpenFile(&grid, part->path) && GridCopyPalette(&grid, &b);
    lo = grid.minimum;
    hi = grid.maximum;
    // An open picture may be drawn with other inflections than its file's (Set Map ... Inflect).
    if (RasterImageRec* rec = ImageOf(part);
        read && rec && rec->grid && GridReadInflections(rec, &b, &lo, &hi)) {
        *grid.block = b;
        grid.minimum = lo;
        grid.maximum = hi;
    }
    // A colour ramp needs at least two inflections to run between. With fewer, or with an
    // unreadable file, the local copy is released and the theme has not been touched.
    if (!read || b.count < 2) {
        GridObjectRelease(&grid);
        return 0;
    }
    // The plain assignment hands the copy's memory to the theme, so the local grid must not be
    // released from here on. A later result of 0 leaves the new grid in the theme.
    GridObjectRelease(&g->grid);
    g->grid = grid;
    // The interpolator the grid was made with, when the theme names none.
    if (!g->grid.interpolator[0] &&
        GridMetaInterpolatorName(table, g->grid.interpolator, sizeof g->grid.interpolator)) {
        // The version belonged to whatever name stood here before, so it is cleared first and
        // stays empty when the table records none.
        g->grid.version[0] = 0;
        TableMetadataGet(table, "\\Interpolator\\Version", sizeof g->grid.version, g->grid.version);
    }
    InflectionSet* set = &g->inflections;
    InflectionSetRange(set, lo, hi);
    if (!InflectionSetPalette(set, &b)) return 0;
    InflectionRoundValues(set);
    double method = kGridKeepValue, step = 0;
    // The method ends up in a single byte and selects a case in ThmGridSetInflectionCount, so
    // anything outside 0 to 3 falls back to keeping values. The cast below cuts a fraction off:
    // 2.7 would become 2. A negative step becomes 0 in the same way.
    if (!GridMetaNumber(table, "\\Inflections\\Spread Method", &method) || method < 0 || method > 3)
        method = kGridKeepValue;
    if (!GridMetaNumber(table, "\\Inflections\\Round By", &step) || step < 0) step = 0;
    g->spreadMethod = static_cast<std::uint8_t>(method);
    ThmSetRoundStep(theme, step);
    // The table has to be set before the title is made further down, because ThmGridDefaultTitle
    // looks up the theme's table for its metadata, expression and alias.
    ThmSetTable(theme, table);
    InflectionFromTable(set, table);
    GridLoadSettings(theme, table);
    // This comes after GridLoadSettings, which reads the relief settings from the metadata, so the
    // raster table's own state decides whether relief is shown.
    g->relief.show = RasterPartOf(table)->reliefShown ? 1 : 0;
    // A title the user typed is kept across a change of table; only an automatic one is made anew.
    if (!(theme->legendFlags & kThmLegendTitleUser))
        ThmSetLegendTitle(theme, ThmGridDefaultTitle(theme).c_str(), 0);
    // The legend entries mirror the inflections, so they are built last, when colours, values and
    // spread method are final.
    return ThmGridBuildEntries(theme);
}

void ThmGridRefreshSettings(ThemeRec* theme) {
    GridLoadSettings(theme, ThmGridObject(theme) ? ThmGetTable(theme) : nullptr);
}

namespace {

// The theme's grid read again from the file it recorded, into a copy first:
// a file that cannot be read leaves the theme as it was.
bool GridReread(ThemeRec* theme) {
    GridThemeObject* g = ThmGridObject(theme);
    if (!g || !g->grid.path[0]) return false;
    GridObject grid;
    GridObjectInit(&grid);
    const std::string path = g->grid.path;
    if (!GridObjectCopy(&grid, &g->grid) || !GridOpenFile(&grid, path.c_str())) {
        GridObjectRelease(&grid);
        return false;
    }
    // The copy takes the place of the old grid and its memory now belongs to the theme; releasing
    // the local one after this would free the theme's grid.
    GridObjectRelease(&g->grid);
    g->grid = grid;
    return true;
}

// The grid's file changed: the windows of its table draw it again (code 8)
// and every theme of it reads its settings again (code 39).
void GridNotifyReopened(const ThemeRec* theme) {
    BaseTableRec* base = BaseTableOf(ThmGetTable(theme));
    if (!base) return;
    NotifyTableChangedArea(base, nullptr, nullptr, 0, 0, 0);
    NotifyTableCode39(base);
}

}  // namespace

// Takes over the file's new contents and its relief settings but leaves the inflections,
// parameters and legend entries alone; ThmGridRecreate is the one that renews those for a grid
// computed afresh. The notice goes out last, so that whoever reacts to it finds the theme already
// updated.
Flag16 ThmGridReopenFile(ThemeRec* theme) {
    if (!GridReread(theme)) return 0;
    ReliefShadeReadMetadata(&ThmGridObject(theme)->relief, ThmGetTable(theme));
    GridNotifyReopened(theme);
    return 1;
}

Flag16 ThmGridRecreate(ThemeRec* theme) {
    if (!GridReread(theme)) return 0;
    GridThemeObject* g = ThmGridObject(theme);
    GridLoadSettings(theme, ThmGetTable(theme));
    // Percentages stay where they were over the new grid's range of values.
    InflectionSet* set = &g->inflections;
    // The range has to be set before the rescale, which works out values from percentages over it.
    // An inflection at 50 percent stands at 100 while the range is 0 to 200, and moves to 200 when
    // the new grid runs from 0 to 400. With a method that goes by value this rescale is left out.
    InflectionSetRange(set, g->grid.minimum, g->grid.maximum);
    if (GridSpreadByPercent(g->spreadMethod)) InflectionListRescale(set, ThmRoundStep(theme));
    ThmGridLegendTexts(theme, 0);
    GridNotifyReopened(theme);
    return 1;
}

std::int32_t ThmGridInflectionCount(const ThemeRec* theme) {
    return InflectionListCount(GridInflections(theme));
}
// Returns 0x00RRGGBB. An index outside the list gives 0, which is also plain black, so callers
// have to check the index against the count themselves.
std::uint32_t ThmGridInflectionColor(const ThemeRec* theme, int n) {
    InflectionEntry e{};
    return InflectionListGet(GridInflections(theme), n, &e) ? ColourRgbSwap(e.colour) : 0;
}
double ThmGridInflectionValue(const ThemeRec* theme, int n) {
    InflectionEntry e{};
    return InflectionListGet(GridInflections(theme), n, &e) ? e.value : 0;
}
double ThmGridInflectionPercent(const ThemeRec* theme, int n) {
    InflectionEntry e{};
    return InflectionListGet(GridInflections(theme), n, &e) ? e.percent : 0;
}
double ThmGridRangeMin(const ThemeRec* theme) {
    const InflectionSet* set = GridInflections(theme);
    return set ? set->minimum : 0;
}
double ThmGridRangeMax(const ThemeRec* theme) {
    const InflectionSet* set = GridInflections(theme);
    return set ? set->maximum : 0;
}
void ThmGridSetRange(ThemeRec* theme, double minimum, double maximum) {
    InflectionSet* set = GridInflections(theme);
    if (!set) return;
    InflectionSetRange(set, minimum, maximum);
    // Passing the unchanged count lays the inflections out again: the two spreading methods place
    // them evenly over the new range, while the two keeping methods move nothing in this step. The
    // legend entries are rebuilt in either case.
    ThmGridSetInflectionCount(theme, InflectionListCount(set));
}
int ThmGridSpreadMethod(const ThemeRec* theme) {
    const GridThemeObject* g = ThmGridObject(theme);
    return g ? static_cast<int>(g->spreadMethod) : static_cast<int>(kGridKeepValue);
}
// Only records the method and ignores a number outside 0 to 3. The inflections do not move until
// ThmGridSetInflectionCount runs, even if it is called with the same count.
void ThmGridSetSpreadMethod(ThemeRec* theme, int method) {
    if (GridThemeObject* g = ThmGridObject(theme))
        if (method >= 0 && method <= 3) g->spreadMethod = static_cast<std::uint8_t>(method);
}

void ThmGridSetInflectionValue(ThemeRec* theme, int n, double value) {
    GridSetEntry(theme, n, 0xFFFFFFFFu, RoundToStep(value, ThmRoundStep(theme)), 0, kInflectionValueGiven);
}
// Percentages are held to the range: 120 is stored as 100 and -5 as 0. The value is passed as 0
// and only kInflectionPercentGiven is set, so that 0 is not meant as a position.
void ThmGridSetInflectionPercent(ThemeRec* theme, int n, double percent) {
    GridSetEntry(theme, n, 0xFFFFFFFFu, 0, std::clamp(percent, 0.0, 100.0), kInflectionPercentGiven);
}

// Flags of 0 say that neither position is given; the zeros passed for value and percentage are
// mere fillers, and the inflection changes its colour where it stands.
void ThmGridSetInflectionColor(ThemeRec* theme, int n, std::uint32_t rgb) {
    GridSetEntry(theme, n, rgb, 0, 0, 0);
}

// Carries the look and the interpolator settings of one grid theme to another, while the target
// keeps its own grid, table and range of values. The spread method goes first, since it decides
// below which positions are copied and which are computed.
Flag16 ThmGridCopySettings(ThemeRec* theme, const ThemeRec* from) {
    GridThemeObject* g = ThmGridObject(theme);
    const GridThemeObject* o = ThmGridObject(from);
    if (!g || !o) return 0;
    g->spreadMethod = o->spreadMethod;
    // With values kept, the source's values are to arrive exactly. ThmGridSetInflectionValue
    // rounds to the target's own step, so that step is cleared first.
    if (o->spreadMethod == kGridKeepValue) ThmSetRoundStep(theme, 0);
    const int count = ThmGridInflectionCount(from);
    // The list gets its length first, because GridSetEntry ignores an index that the set does not
    // have.
    if (!ThmGridSetInflectionCountRaw(theme, count)) return 0;
    for (int i = 0; i < count; ++i) {
        ThmGridSetInflectionColor(theme, i, ThmGridInflectionColor(from, i));
        if (o->spreadMethod == kGridKeepValue)
            ThmGridSetInflectionValue(theme, i, ThmGridInflectionValue(from, i));
        if (o->spreadMethod == kGridKeepPercent)
            ThmGridSetInflectionPercent(theme, i, ThmGridInflectionPercent(from, i));
    }
    // For the two spreading methods no position was copied above. This call with the same count
    // computes them over the target's own range; the keeping methods retain what was just copied.
    ThmGridSetInflectionCount(theme, count);
    // A source without an interpolator leaves the target's interpolator and parameters alone.
    // Otherwise the parameters are merged by name, so those only the target has remain.
    if (o->grid.interpolator[0]) {
        ThmGridSetInterpolatorName(theme, o->grid.interpolator);
        ThmGridSetInterpolatorVersion(theme, o->grid.version);
        for (int i = 0; i < o->paramCount; ++i) ThmGridSetParam(theme, o->params[i].name, o->params[i].value);
    }
    InflectionSet* set = &g->inflections;
    InflectionSetBrightness(set, InflectionBrightness(&o->inflections));
    InflectionSetContrast(set, InflectionContrast(&o->inflections));
    InflectionSetAlpha(set, InflectionAlpha(&o->inflections));
    InflectionSetGrayscale(set, InflectionGrayscaleFlag(&o->inflections));
    // Angles and scale are copied but not the show flag: whether relief is visible stays the
    // target's own choice.
    g->relief.horizontal = o->relief.horizontal;
    g->relief.vertical = o->relief.vertical;
    g->relief.scale = o->relief.scale;
    return 1;
}

void ThmGridReverseColors(ThemeRec* theme) {
    const int n = ThmGridInflectionCount(theme);
    // All colours are read before the first is written, since reversing in place would overwrite
    // the ones still needed. Red, green, blue becomes blue, green, red, while the positions stay
    // where they are. The entries are rebuilt afterwards because their brushes carry the colours.
    std::vector<std::uint32_t> colours(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) colours[static_cast<std::size_t>(i)] = ThmGridInflectionColor(theme, i);
    for (int i = 0; i < n; ++i)
        ThmGridSetInflectionColor(theme, i, colours[static_cast<std::size_t>(n - 1 - i)]);
    ThmGridBuildEntries(theme);
}

void ThmGridBuildPalette(ThemeRec* theme) {
    InflectionSet* set = GridInflections(theme);
    if (!set) return;
    // Sorting comes before the rebuild, because legend entry i always stands for inflection i. The
    // second argument follows the spread method: 0 when it goes by percentage, 1 when it goes by
    // value.
    InflectionSort(set, GridSpreadByPercent(ThmGridSpreadMethod(theme)) ? 0 : 1);
    ThmGridBuildEntries(theme);
}

std::uint32_t ThmGridColorForValue(ThemeRec* theme, double value, int mapped) {
    InflectionSet* set = GridInflections(theme);
    if (!set) return 0;
    // The colour stays in the set's own channel order until InflectionColorMap has had it, and is
    // swapped to 0x00RRGGBB only on return. ThmGridColorForClass does the same with a percentage
    // in place of a value.
    const std::uint32_t c = InflectionColorContinuous(set, value);
    return ColourRgbSwap(mapped ? InflectionColorMap(set, c) : c);
}

std::uint32_t ThmGridColorForClass(ThemeRec* theme, double percent, int mapped) {
    InflectionSet* set = GridInflections(theme);
    if (!set) return 0;
    const std::uint32_t c = InflectionColorClassified(set, percent);
    return ColourRgbSwap(mapped ? InflectionColorMap(set, c) : c);
}

// The relief settings are applied only once the picture has accepted the inflections. The result
// speaks for the inflections alone.
Flag16 ThmGridApplyToImage(ThemeRec* theme, TableRec* table) {
    GridThemeObject* g = ThmGridObject(theme);
    if (!g || !InflectionApplyToImage(&g->inflections, table)) return 0;
    ReliefShadeApply(&g->relief, table);
    return 1;
}

namespace {

// The theme's table when it is a grid table, with its file.
TableRec* GridThemeTable(const ThemeRec* theme, const char** path) {
    // The path handed out points into the raster record and is not a copy; ThmGridReliefIfNeeded
    // and ThmGridReliefRun therefore take a string of their own before calling on. It is written
    // only on success, and callers that do not need it may pass null.
    TableRec* table = ThmGridObject(theme) ? ThmGetTable(theme) : nullptr;
    const RasterPartRec* part = RasterPartOf(table);
    if (!part || part->kind != kRasterKindGrid || !part->path[0]) return nullptr;
    if (path) *path = part->path;
    return table;
}

}  // namespace

Flag16 ThmGridCheckFile(const ThemeRec* theme) {
    const char* path = nullptr;
    if (!GridThemeTable(theme, &path)) return 0;
    // Opened to read and closed again: opening it for shading would write it back.
    GridEngineTable engine{};
    if (!GridEngineTableMake(&engine)) return 0;
    std::uint32_t grid = 0;
    // The grid is opened only when the engine is ready, and a handle of 0 counts as failure even
    // if the call succeeds. The handle is closed before the engine that issued it is released.
    const bool opened = GridEngineTableReady(engine) && engine.record->GE_OpenGrid(path, 0, &grid) && grid;
    if (opened) engine.record->GE_CloseGrid(&grid);
    GridEngineTableRelease(&engine);
    return opened ? 1 : 0;
}

Flag16 ThmGridReliefIfNeeded(const ThemeRec* theme) {
    const char* path = nullptr;
    TableRec* table = GridThemeTable(theme, &path);
    // The cheap tests come first; ThmGridCheckFile opens the file and is reached only when relief
    // is switched on.
    if (!table || !ThmGridRelief(theme) || !ThmGridCheckFile(theme)) return 0;
    const std::string file = path;
    // Shading has to be computed when the theme's relief settings differ from the table's, or when
    // the file holds no shading yet.
    return ReliefShadeChanged(&ThmGridObject(theme)->relief, table) || !GridHasHillshade(file.c_str(), table);
}

// Computes the shading without asking whether relief is on or the shading is out of date; those
// questions belong to ThmGridReliefIfNeeded.
Flag16 ThmGridReliefRun(const ThemeRec* theme) {
    const char* path = nullptr;
    TableRec* table = GridThemeTable(theme, &path);
    if (!table) return 0;
    const std::string file = path;
    return ReliefShadeRun(&ThmGridObject(theme)->relief, file.c_str(), table);
}

namespace {

// The count alone: new inflections black at 0.
bool GridResizeList(InflectionSet* set, int count) {
    // The limit protects the arrays, which the loop fills by index. Slots beyond the present count
    // may still hold inflections from a longer list, so they are cleared as the list grows: going
    // from 5 to 3 and back to 5 gives two black inflections at 0, not the two that were dropped.
    if (!set || !set->block || count < 0 || count > kGridMaxInflections) return false;
    for (int i = InflectionListCount(set); i < count; ++i) {
        set->block->values[i] = 0;
        set->block->colours[i] = OvInflectionColour{};
        set->percents[i] = 0;
    }
    InflectionListSetCount(set, count);
    return true;
}

}  // namespace

// Leaves the existing positions and colours alone and spreads nothing, for callers such as
// ThmGridCopySettings that fill in the inflections themselves.
Flag16 ThmGridSetInflectionCountRaw(ThemeRec* theme, int count) {
    if (!GridResizeList(GridInflections(theme), count)) return 0;
    return ThmGridBuildEntries(theme);
}

// Changes the number of inflections and lays them out by the spread method. The ramp keeps its
// last colour whether it grows or shrinks, so that colour is remembered before anything moves. A
// count outside 0 to kGridMaxInflections is ignored.
void ThmGridSetInflectionCount(ThemeRec* theme, int n) {
    GridThemeObject* g = ThmGridObject(theme);
    if (!g || n < 0 || n > kGridMaxInflections) return;
    InflectionSet* set = &g->inflections;
    const int c = InflectionListCount(set);
    const std::uint32_t last = c > 0 ? ThmGridInflectionColor(theme, c - 1) : 0;
    const bool growing = n > c;
    // A growing list is lengthened now, so that the setters below accept the new indices. A
    // shrinking one keeps its old length until the end.
    if (growing) GridResizeList(set, n);
    const double lo = set->minimum, hi = set->maximum;
    switch (g->spreadMethod) {
        case kGridSpreadPercent:
            // Percentages are spread evenly and rounded to whole ones: four inflections stand at
            // 0, 33, 67 and 100. A single one stands at 0, which also avoids a division by zero.
            // The rescale then works out the values that belong to them.
            for (int i = 0; i < n; ++i) set->percents[i] = n > 1 ? std::round(i * 100.0 / (n - 1)) : 0.0;
            InflectionListRescale(set, ThmRoundStep(theme));
            break;
        case kGridSpreadValue:
            // Values are spread evenly from the smallest to the largest: 0 to 90 with four
            // inflections gives 0, 30, 60 and 90, each then rounded to the theme's step. A single
            // inflection stands at the minimum.
            for (int i = 0; i < n; ++i)
                ThmGridSetInflectionValue(theme, i, n > 1 ? lo + i * (hi - lo) / (n - 1) : lo);
            break;
        case kGridKeepPercent:
        case kGridKeepValue:
            // When positions are kept, a shrinking list needs no move. A growing one needs two
            // inflections for an interval to divide; with fewer, the new ones stay at 0 as
            // GridResizeList left them.
            if (growing && c >= 2) {
                const bool percent = g->spreadMethod == kGridKeepPercent;
                const double* at = percent ? set->percents : set->block->values;
                // The last interval is divided to make room, so the end of the ramp stays in
                // place. Going from 3 to 4 inflections at 0, 50 and 100 gives a step of 50 / 2 =
                // 25 and positions 0, 50, 75 and 100. Start and step are taken before the loop,
                // which overwrites the slots they are read from.
                const double from = at[c - 2], by = (at[c - 1] - at[c - 2]) / (n - c + 1);
                for (int i = c - 2; i < n; ++i) {
                    const double v = from + (i - (c - 2)) * by;
                    if (percent)
                        set->percents[i] = std::round(v);
                    else
                        GridSetEntry(theme, i, 0xFFFFFFFFu, v, 0, kInflectionValueGiven);
                }
                if (percent) InflectionListRescale(set, ThmRoundStep(theme));
            }
            break;
        default:
            break;
    }
    // The new colours are blended channel by channel between the last two old ones, whatever the
    // spread method. From black to white with one inflection added, the inserted one gets 127 in
    // each channel, as the cast drops the half of 127.5.
    if (growing && c >= 2) {
        const std::uint32_t from = ThmGridInflectionColor(theme, c - 2);
        for (int i = 1; i <= n - c; ++i) {
            std::uint32_t rgb = 0;
            for (int shift = 0; shift <= 16; shift += 8) {
                const int a = static_cast<int>((from >> shift) & 0xFF),
                          b = static_cast<int>((last >> shift) & 0xFF);
                rgb |= static_cast<std::uint32_t>(a + static_cast<double>(b - a) * i / (n - c + 1)) << shift;
            }
            ThmGridSetInflectionColor(theme, c - 2 + i, rgb);
        }
    }
    // The old end colour moves to the new last slot: the blend above stops one short of it when
    // growing, and shrinking would otherwise cut it off.
    if (n != c && n > 0) ThmGridSetInflectionColor(theme, n - 1, last);
    // The final length must be in place before the rebuild, which reads the count to decide how
    // many legend rows to make.
    InflectionListSetCount(set, n);
    ThmGridBuildEntries(theme);
}

const char* ThmGridInterpolatorName(const ThemeRec* theme) {
    const GridThemeObject* g = ThmGridObject(theme);
    return g ? g->grid.interpolator : "";
}
void ThmGridSetInterpolatorName(ThemeRec* theme, const char* name) {
    if (GridThemeObject* g = ThmGridObject(theme))
        StrCopyBounded(g->grid.interpolator, name ? name : "", sizeof g->grid.interpolator);
}
const char* ThmGridInterpolatorVersion(const ThemeRec* theme) {
    const GridThemeObject* g = ThmGridObject(theme);
    return g ? g->grid.version : "";
}
void ThmGridSetInterpolatorVersion(ThemeRec* theme, const char* version) {
    if (GridThemeObject* g = ThmGridObject(theme))
        StrCopyBounded(g->grid.version, version ? version : "", sizeof g->grid.version);
}
std::int32_t ThmGridCellCount(const ThemeRec* theme) {
    const GridThemeObject* g = ThmGridObject(theme);
    return g ? g->grid.cellCount : 0;
}
void ThmGridSetCellCount(ThemeRec* theme, std::int32_t count) {
    if (GridThemeObject* g = ThmGridObject(theme)) g->grid.cellCount = count;
}
double ThmGridBrightness(const ThemeRec* theme) {
    const GridThemeObject* g = ThmGridObject(theme);
    return g ? InflectionBrightness(&g->inflections) : 0;
}
void ThmGridSetBrightness(ThemeRec* theme, int value) {
    if (GridThemeObject* g = ThmGridObject(theme)) InflectionSetBrightness(&g->inflections, value);
}
double ThmGridContrast(const ThemeRec* theme) {
    const GridThemeObject* g = ThmGridObject(theme);
    return g ? InflectionContrast(&g->inflections) : 0;
}
void ThmGridSetContrast(ThemeRec* theme, int value) {
    if (GridThemeObject* g = ThmGridObject(theme)) InflectionSetContrast(&g->inflections, value);
}
std::int32_t ThmGridAlpha(const ThemeRec* theme) {
    const GridThemeObject* g = ThmGridObject(theme);
    return g ? InflectionAlpha(&g->inflections) : 255;
}
void ThmGridSetAlpha(ThemeRec* theme, int alpha) {
    if (GridThemeObject* g = ThmGridObject(theme)) InflectionSetAlpha(&g->inflections, alpha);
}
double ThmGridTranslucency(const ThemeRec* theme) {
    return (255 - ThmGridAlpha(theme)) / 2.55;
}
void ThmGridSetTranslucency(ThemeRec* theme, double percent) {
    // The cast cuts to a whole alpha, so a round trip is not exact: 50 percent is stored as 127
    // and read back as about 50.2. 0 percent gives 255, fully opaque, and 100 percent gives 0.
    ThmGridSetAlpha(theme, static_cast<int>(255 - 2.55 * std::clamp(percent, 0.0, 100.0)));
}
Flag16 ThmGridGrayscale(const ThemeRec* theme) {
    const GridThemeObject* g = ThmGridObject(theme);
    return g ? InflectionGrayscaleFlag(&g->inflections) : 0;
}
void ThmGridSetGrayscale(ThemeRec* theme, int on) {
    if (GridThemeObject* g = ThmGridObject(theme)) InflectionSetGrayscale(&g->inflections, on);
}
Flag16 ThmGridRelief(const ThemeRec* theme) {
    const GridThemeObject* g = ThmGridObject(theme);
    return g && g->relief.show ? 1 : 0;
}
void ThmGridSetRelief(ThemeRec* theme, int on) {
    if (GridThemeObject* g = ThmGridObject(theme)) g->relief.show = on ? 1 : 0;
}
double ReliefHorizontalAngle(const ThemeRec* theme) {
    const GridThemeObject* g = ThmGridObject(theme);
    return g ? g->relief.horizontal : 135;
}
double ReliefVerticalAngle(const ThemeRec* theme) {
    const GridThemeObject* g = ThmGridObject(theme);
    return g ? g->relief.vertical : 45;
}
double ReliefVerticalScale(const ThemeRec* theme) {
    const GridThemeObject* g = ThmGridObject(theme);
    return g ? g->relief.scale : 50;
}
void ReliefSetHorizontalAngle(ThemeRec* theme, double angle) {
    if (GridThemeObject* g = ThmGridObject(theme)) g->relief.horizontal = angle;
}
void ReliefSetVerticalAngle(ThemeRec* theme, double angle) {
    if (GridThemeObject* g = ThmGridObject(theme)) g->relief.vertical = angle;
}
void ReliefSetVerticalScale(ThemeRec* theme, double scale) {
    if (GridThemeObject* g = ThmGridObject(theme)) g->relief.scale = scale;
}

std::int32_t ThmGridParamCount(const ThemeRec* theme) {
    const GridThemeObject* g = ThmGridObject(theme);
    return g ? g->paramCount : 0;
}
// Either output may be null when the caller does not want it. An index outside the list returns 0
// and leaves both untouched.
Flag16 ThmGridParamAt(const ThemeRec* theme, int n, char* name, std::size_t size, double* value) {
    const GridThemeObject* g = ThmGridObject(theme);
    if (!g || n < 0 || n >= g->paramCount) return 0;
    if (name) StrCopyBounded(name, g->params[n].name, size);
    if (value) *value = g->params[n].value;
    return 1;
}
// Names are matched without regard to case, so "exponent" overwrites "Exponent" and keeps its
// place and spelling. New names go to the end. Once the list holds kGridMaxThemeParams a new name
// is refused with 0, while existing ones can still be changed.
Flag16 ThmGridSetParam(ThemeRec* theme, const char* name, double value) {
    GridThemeObject* g = ThmGridObject(theme);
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
// Sets only these two parameters by name; others the theme already has remain in its list.
void ThmGridIdwDefaults(ThemeRec* theme) {
    ThmGridSetInterpolatorName(theme, "IDW");
    ThmGridSetInterpolatorVersion(theme, "100");
    ThmGridSetCellCount(theme, 100);
    ThmGridSetParam(theme, "Exponent", 2);
    ThmGridSetParam(theme, "Search Radius", 50);
}

// This text names the grid to be made: ThmGridWorkspaceText writes it after "Into", and
// ThmGridAddMapText and ThmGridReliefStatement derive the layer's alias from it. None of the three
// produces a statement from it while it is empty.
void ThmGridSetInfoText(ThemeRec* theme, const char* text) {
    if (GridThemeObject* g = ThmGridObject(theme))
        StrCopyBounded(g->grid.infoText, text ? text : "", sizeof g->grid.infoText);
}
const char* ThmGridInfoText(const ThemeRec* theme) {
    const GridThemeObject* g = ThmGridObject(theme);
    return g ? g->grid.infoText : "";
}
// The name of the clipping table is kept in the grid's description field, from which
// ThmGridWorkspaceText takes it for its "Clipping Table" clause.
void ThmGridSetClipTable(ThemeRec* theme, const char* table) {
    if (GridThemeObject* g = ThmGridObject(theme)) GridSetDescription(&g->grid, table);
}
const char* ThmGridClipTable(const ThemeRec* theme) {
    const GridThemeObject* g = ThmGridObject(theme);
    return g ? g->grid.description : "";
}

// Both arrays must hold `count` items. The positions follow the same rules as the single setters:
// percentages are clamped, values rounded to the theme's step. The spread method is not changed,
// so `byPercent` should agree with it for later layouts to keep these positions.
Flag16 ThmGridSetInflections(ThemeRec* theme, int count, const std::uint32_t* colours,
                             const double* positions, int byPercent) {
    GridThemeObject* g = ThmGridObject(theme);
    if (!g || count < 2 || count > kGridMaxInflections) return 0;
    // The length is set first, as the setters skip an index outside the list.
    InflectionListSetCount(&g->inflections, count);
    for (int i = 0; i < count; ++i) {
        ThmGridSetInflectionColor(theme, i, colours[i]);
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
    const int count = ThmGridInflectionCount(theme);
    if (!ThmAllocEntries(theme, count)) return 0;
    for (int i = 0; i < count; ++i) {
        ThemeEntry& e = theme->s.entries[i];
        // Rows that existed before keep their flags, among them the one marking a text typed by
        // the user, which ThmGridLegendTexts then respects. From 5 to 7 inflections, rows 5 and 6
        // start with no flags.
        if (i >= before) e.flags = 0;
        const std::uint32_t rgb = ThmGridInflectionColor(theme, i);
        e.styles.brush = BrushStyle{2, rgb, rgb, 0};
        e.flags |= kThmEntryShown | kThmEntryBrush;
        ThmEntrySetNumber(theme, i, ThmGridInflectionValue(theme, i));
    }
    // The block's last entry stands for nothing in a grid's legend.
    theme->s.entries[count].flags &= ~kThmEntryShown;
    ThmSetLegendAscending(theme, 0);
    ThmGridLegendTexts(theme, 0);
    return 1;
}

// The caller owns the list and has to Release it, as ThmGridParamsMatch does. It is null for a
// theme that is not a grid theme or when no list could be made.
NamedParamList* ThmGridParamList(const ThemeRec* theme) {
    const GridThemeObject* g = ThmGridObject(theme);
    NamedParamList* list = g ? ParamListNew() : nullptr;
    if (list)
        for (int i = 0; i < g->paramCount; ++i) list->Set(g->params[i].name, g->params[i].value);
    return list;
}

// Also answers 0 when no list could be made, so a failure reads the same as settings that differ.
Flag16 ThmGridParamsMatch(const ThemeRec* theme) {
    const GridThemeObject* g = ThmGridObject(theme);
    NamedParamList* list = ThmGridParamList(theme);
    if (!list) return 0;
    const Flag16 differs = GridMetadataDiffers(&g->grid, list);
    list->Release();
    return differs ? 0 : 1;
}

// Needs entries already built for the present number of inflections, since the loop indexes them
// by inflection. Texts typed by the user are skipped unless `force` is set. The choice between
// percentages and values is made once for the whole legend, and the parameter comparison runs only
// for a method that goes by percentage.
void ThmGridLegendTexts(ThemeRec* theme, int force) {
    GridThemeObject* g = ThmGridObject(theme);
    if (!g || !theme->s.entries) return;
    // Settings that are no longer those the grid was made with leave the
    // positions as the inflections were given.
    const bool percent =
        GridSpreadByPercent(g->spreadMethod) && (ThmGridParamsMatch(theme) || g->inflections.fromPercent);
    for (int i = 0; i < ThmGridInflectionCount(theme); ++i) {
        ThemeEntry& e = theme->s.entries[i];
        if (!force && (e.flags & kThmEntryTextUser)) continue;
        char text[64] = {};
        NumFormatForLegend(percent ? ThmGridInflectionPercent(theme, i) : ThmGridInflectionValue(theme, i), 9,
                           text, 21, 0, ThmRangeBoundValue(theme));
        std::string label = text;
        if (percent) label += "%";
        ThmEntrySetLegendText(theme, i, label.c_str(), 0);
        e.flags |= kThmEntryShown;
    }
}

// In statement form, red at 0 and blue at 100 with a step of 10 give "Inflect 2 At RGB(255, 0, 0)
// : 0, RGB(0, 0, 255) : 100 Round 10 Use " and the number of the spread method. The workspace form
// puts each inflection on its own line, indented by `indent` + 2. With fewer than two inflections
// the clause is empty.
std::string ThmGridInflectClause(const ThemeRec* theme, int indent, int workspace) {
    const GridThemeObject* g = ThmGridObject(theme);
    const int count = ThmGridInflectionCount(theme);
    if (!g || count < 2) return "";
    const bool percent = GridSpreadByPercent(g->spreadMethod);
    const std::string pad(static_cast<std::size_t>(indent + 2), ' ');
    std::string out = "Inflect " + std::to_string(count) + (percent ? " By Percent" : "") + " At";
    out += workspace ? "\n" : " ";
    for (int i = 0; i < count; ++i) {
        char colour[48];
        const std::uint32_t rgb = ThmGridInflectionColor(theme, i);
        std::snprintf(colour, sizeof colour, "RGB(%u, %u, %u) : ", (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF,
                      rgb & 0xFF);
        const double position =
            percent ? ThmGridInflectionPercent(theme, i) : ThmGridInflectionValue(theme, i);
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
    // Twice the length leaves room for every character to be escaped, and the extra 16 for the
    // enclosing quotes and the terminator.
    std::vector<char> out(std::strlen(text) * 2 + 16);
    StrQuoteDouble(out.data(), text, out.size());
    return out.data();
}

// "Cell Min n [Border b] Interpolate With name [Version v] Using n" and the
// parameters, each quoted name and value apart by `colon`, the pairs by `between`.
std::string GridInterpolateClauses(const GridThemeObject* g, const char* between, const char* colon) {
    std::string out = "Cell Min " + std::to_string(g->grid.cellCount > 0 ? g->grid.cellCount : 100) + " ";
    // The interpolator settings keep the border in whole cells.
    for (int i = 0; i < g->paramCount; ++i)
        if (StrEqualNoCase(g->params[i].name, "BORDER") && g->params[i].value >= 1 &&
            g->params[i].value < 1e6)
            out += "Border " + std::to_string(static_cast<long>(g->params[i].value)) + " ";
    out += "Interpolate With " + GridQuoted(g->grid.interpolator) + " ";
    if (g->grid.version[0]) out += "Version " + GridQuoted(g->grid.version) + " ";
    out += "Using " + std::to_string(g->paramCount);
    // With a blank between the pairs and ": " as the colon, an exponent of 2 and a search radius
    // of 50 come out as Using 2 "Exponent": "2" "Search Radius": "50". ThmGridCreateText asks for
    // commas and " : " instead.
    for (int i = 0; i < g->paramCount; ++i)
        out += std::string(i ? between : " ") + GridQuoted(g->params[i].name) + colon +
               GridQuoted(GridNumberText(g->params[i].value).c_str());
    return out;
}

}  // namespace

std::string ThmGridPrefsHandler() {
    char handler[256] = {};
    PrefsGet(handler, 4, 59, 255);
    // The last byte is set to zero by hand, so that building the string stops inside the buffer
    // even if the preference fills all 255 bytes before it.
    handler[255] = 0;
    return handler;
}

std::string ThmGridWorkspaceText(std::uint32_t, const ThemeRec* theme) {
    const GridThemeObject* g = ThmGridObject(theme);
    const TableRec* table = ThmGetTable(theme);
    char expr[257] = {};
    int type = 0;
    // A statement is written only when every required part is there: table, expression, target
    // file, at least two inflections and an interpolator. Otherwise the result is an empty string,
    // never a partial statement.
    if (!g || !table || !ThmGetExprTextFor(theme, 0, expr, sizeof expr, &type) || !expr[0] ||
        !g->grid.infoText[0] || ThmGridInflectionCount(theme) < 2 || !g->grid.interpolator[0])
        return "";
    std::string out = "Create Grid From " + std::string(table->alias) + " With " + expr + " ";
    if (ThmHasIgnoreValue(theme)) out += "Ignore " + GridNumberText(ThmIgnoreValue(theme)) + " ";
    out += "Into " + GridQuoted(g->grid.infoText) + " ";
    const std::string handler = ThmGridPrefsHandler();
    if (!handler.empty()) out += "Type " + GridQuoted(handler.c_str()) + " ";
    // The table name goes into the statement without quotes, so one that is not a valid identifier
    // is left out together with its clause.
    char clip[33] = {};
    if (GridGetDescription(&g->grid, clip, sizeof clip) && clip[0] && IsValidIdentifier(clip))
        out += "Clipping Table " + std::string(clip) + " ";
    out += ThmGridInflectClause(theme, 0, 0) + " ";
    return out + GridInterpolateClauses(g, " ", ": ");
}

std::string ThmGridAddMapText(std::uint32_t window, const ThemeRec* theme) {
    const GridThemeObject* g = ThmGridObject(theme);
    if (!g || !g->grid.infoText[0]) return "";
    char alias[kPathSize] = {};
    PathToAlias(g->grid.infoText, alias);
    std::string out = "Add Map ";
    if (window) out += "Window " + std::to_string(window) + " ";
    return out + "Auto Layer " + alias;
}

// With `byAlias` set the grid is named by the alias its file will have, which works before its
// table is open; otherwise the theme's table supplies the name. Angles are rounded to whole
// numbers, 44.6 becoming 45, while the scale keeps its fraction.
std::string ThmGridReliefStatement(const ThemeRec* theme, int byAlias) {
    const GridThemeObject* g = ThmGridObject(theme);
    if (!g) return "";
    char name[kPathSize] = {};
    if (byAlias) {
        if (!g->grid.infoText[0]) return "";
        PathToAlias(g->grid.infoText, name);
    } else {
        const TableRec* table = ThmGetTable(theme);
        if (!table) return "";
        StrCopyBounded(name, table->alias, 33);
    }
    return std::string("relief shade grid ") + name + " horizontal " +
           std::to_string(std::lround(g->relief.horizontal)) + " vertical " +
           std::to_string(std::lround(g->relief.vertical)) + " scale " + GridNumberText(g->relief.scale);
}

// Builds either a complete "Set Map" statement on one line or, for a workspace, only the clauses,
// each on a new indented line. A window of 0 is left out of the statement. With `previousLayer`
// set the inflections are omitted and only the display settings are written.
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
    if (!previousLayer && ThmGridInflectionCount(theme) >= 2)
        out += gap + ThmGridInflectClause(theme, 4, workspace);
    out += gap + std::string("Contrast ") + std::to_string(std::lround(ThmGridContrast(theme)));
    out += gap + std::string("Brightness ") + std::to_string(std::lround(ThmGridBrightness(theme)));
    const std::int32_t alpha = ThmGridAlpha(theme);
    // A workspace mentions alpha only when the layer is not fully opaque. A statement always does,
    // because the layer it changes may have had another alpha before.
    if (workspace ? alpha < 255 : true) out += gap + std::string("Alpha ") + std::to_string(alpha);
    out += gap + std::string("Grayscale ") + (ThmGridGrayscale(theme) ? "On" : "Off");
    out += gap + std::string("Relief ") + (ThmGridRelief(theme) ? "On" : "Off");
    return out;
}

// Unlike ThmGridWorkspaceText, which writes the theme's own settings, this takes the expression
// and the ignored value from the grid table's metadata and the inflections from the grid's own
// block. If one of the required parts is missing the result is empty.
std::string ThmGridCreateText(const ThemeRec* theme) {
    const GridThemeObject* g = ThmGridObject(theme);
    const TableRec* source = ThmGetTable(theme);
    TableRec* grid = g ? g->grid.table : nullptr;
    char expr[257] = {};
    char file[kPathSize] = {};
    if (!g || !source || !grid || !GridGetFileName(&g->grid, file, sizeof file) || !file[0] ||
        !g->grid.block || g->grid.block->count < 2 || !g->grid.interpolator[0] ||
        !TableMetadataGet(grid, "\\Interpolator\\Source Data\\Expression", sizeof expr, expr) || !expr[0])
        return "";
    // An expression read from a file stays one statement's clause.
    for (const char* c = expr; *c; ++c)
        if (static_cast<unsigned char>(*c) < 0x20) return "";
    std::string out = "Create Grid From " + std::string(source->alias) + " With " + expr + " ";
    char ignore[257] = {};
    // The recorded text is turned into a number and printed again, so only a number can reach the
    // statement from here.
    if (TableMetadataGet(grid, "\\Interpolator\\Source Data\\Ignore", sizeof ignore, ignore) && ignore[0])
        out += "Ignore " + GridNumberText(std::strtod(ignore, nullptr)) + " ";
    const InflectionBlock& b = *g->grid.block;
    out += "Into " + GridQuoted(file) + " Inflect " + std::to_string(b.count) + " At ";
    for (int i = 0; i < b.count; ++i) {
        char colour[48];
        // The block stores red, green and blue as separate fields, so no channel swap is needed as
        // it is for the inflection set. They are widened to unsigned to match the %u of the
        // format.
        std::snprintf(colour, sizeof colour, "RGB(%u, %u, %u) : ", unsigned{b.colours[i].red},
                      unsigned{b.colours[i].green}, unsigned{b.colours[i].blue});
        out += (i ? ", " : "") + std::string(colour) + GridNumberText(b.values[i]);
    }
    return out + " " + GridInterpolateClauses(g, ", ", " : ");
}
