// The interpolator settings of a grid theme. The theme keeps "SEARCH RADIUS"
// and "BORDER" in cells and "CELL SIZE" in distance units; the plug-in's
// dialog shows all three in the map's distance unit, within limits that
// follow from the extent of the table the grid is made of.
#include "commands/gridparamsdlg.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "commands/thmwizard.h"
#include "coordsys/coordsys.h"
#include "coordsys/units.h"
#include "core/errors.h"
#include "core/file.h"
#include "core/strings.h"
#include "geometry/rect.h"
#include "mapwin/mapoptions.h"
#include "mapwin/mapsearch.h"
#include "platform/grid/ovinterp.h"
#include "platform/native/native.h"
#include "pwlwin/src/pwl_window.h"
#include "raster/gridcreate.h"
#include "raster/namedparams.h"
#include "raster/rasterrec.h"
#include "res/msgids.h"
#include "tables/tablerec.h"
#include "themes/thmgrid.h"
#include "themes/thmranges.h"

namespace {

// What the plug-in's dialog may ask: the unit's name, each size's range, the cells of a size.
class GridDialogSettings final : public GridDialogSettingsBase {
  public:
    // GridWriterFree nulls both pointers, so destroying the object after the plug-in has already
    // called Release frees nothing twice.
    ~GridDialogSettings() { GridWriterFree(); }
    // Lets go of the two limit lists but not of the object itself, which is a local of
    // ThmGridCreateDialogRun. After this GetLimits answers 0.
    void Release() override { GridWriterFree(); }
    void UnitName(char* text, int size) override {
        if (!text || size <= 0) return;
        // Ends the text first, so the caller has an empty string even if no unit name gets
        // written.
        text[0] = 0;
        UnitShortName(unit, text, static_cast<std::size_t>(size));
    }
    int GetLimits(const char* name, double* lower, double* upper) override {
        if (!name || !lower || !upper || !lower_ || !upper_) return 0;
        // Both ends must be found for a 1. When the lower one is missing, the upper list is not
        // asked and *upper keeps what it held.
        return lower_->Get(name, lower) && upper_->Get(name, upper) ? 1 : 0;
    }
    void CellCounts(double cellSize, std::int32_t* rows, std::int32_t* columns) override {
        std::int32_t c = 0, r = 0;
        // The helper returns columns before rows, the reverse of this method's own parameters. It
        // zeroes both when it fails, so the dialog then sees 0 by 0.
        GridCellsForWidth(table, &coordSys, cellSize, unit, &c, &r);
        if (rows) *rows = r;
        if (columns) *columns = c;
    }
    // The range of one parameter; the lists are made at the first. 0 when they cannot be.
    Flag16 GridWriterSetParam(const char* name, double lower, double upper) {
        if (!lower_) lower_ = ParamListNew();
        if (!upper_) upper_ = ParamListNew();
        // If just one list could be made it stays in its member, and GridWriterFree releases it
        // later.
        if (!lower_ || !upper_) return 0;
        lower_->Set(name, lower);
        upper_->Set(name, upper);
        return 1;
    }
    void GridWriterFree() {
        if (lower_) lower_->Release();
        if (upper_) upper_->Release();
        lower_ = upper_ = nullptr;
    }

    TableRec* table = nullptr;
    // Held by value, so CellCounts does not depend on the caller's system after the set-up.
    CoordSysRec coordSys{};
    int unit = 0;

  private:
    // Owned here. Null until the first GridWriterSetParam and again after GridWriterFree, which is
    // why GetLimits tests both.
    NamedParamList* lower_ = nullptr;
    NamedParamList* upper_ = nullptr;
};

// Settings for the table, a copy of the system and the distance unit, with no limits yet.
void GridDialogSettingsInit(GridDialogSettings* settings, TableRec* table, const CoordSysRec* sys, int unit) {
    // Limits left from an earlier use belong to another table or unit, so they go before the new
    // settings come in. `sys` must not be null; `table` is only borrowed.
    settings->GridWriterFree();
    settings->table = table;
    settings->coordSys = *sys;
    settings->unit = unit;
}

// The theme's spelling of a name the list keeps upper-cased, so that
// templates and statements keep what the user saw.
void GridParamsStore(ThemeRec* theme, NamedParamListBase* list) {
    GridThemeObject* g = ThmGridObject(theme);
    if (!g || !list) return;
    // The copy is taken before the count is cleared, since the old names are needed below while
    // the theme's list is refilled. Parameters that `list` no longer holds drop out of the theme.
    GridThemeObject before = *g;
    g->paramCount = 0;
    char name[65] = {};
    double value = 0;
    for (int more = list->Enumerate(1, name, sizeof name, &value); more;
         more = list->Enumerate(0, name, sizeof name, &value)) {
        const char* spelt = name;
        // With "Cell Size" in the theme and "CELL SIZE" in the list, the value is stored under
        // "Cell Size". A name the theme did not have keeps the list's spelling.
        for (int i = 0; i < before.paramCount; ++i)
            if (StrEqualNoCase(before.params[i].name, name)) spelt = before.params[i].name;
        ThmGridSetParam(theme, spelt, value);
    }
}

}  // namespace

Flag16 GridTableExtent(const CoordSysRec* sys, double* height, double* width, TableRec* table, int unit) {
    // Height comes before width in the parameters. Both are zeroed before the checks, so a failed
    // call leaves no stale sizes.
    if (height) *height = 0;
    if (width) *width = 0;
    IntRect extent{};
    if (!sys || !table || !TableGetExtent(table, &extent)) return 0;
    const IntPoint corners[2] = {{extent.x1, extent.y1}, {extent.x2, extent.y2}};
    DPoint out[2];
    CSysIntToCoords(corners, out, sys, 2);
    // Absolute differences, because the conversion may turn an axis round and swap which corner
    // has the larger coordinate.
    double w = std::fabs(out[1].x - out[0].x), h = std::fabs(out[1].y - out[0].y);
    const int from = CSysGetUnits(sys);
    // A negative unit on either side means no conversion, and the sizes stay in the coordinate
    // system's own unit.
    if (unit >= 0 && from >= 0 && unit != from) {
        UnitsConvert(&w, unit, w, from);
        UnitsConvert(&h, unit, h, from);
    }
    if (width) *width = w;
    if (height) *height = h;
    return 1;
}

Flag16 GridCellsForWidth(TableRec* table, const CoordSysRec* sys, double cellSize, int unit,
                         std::int32_t* columns, std::int32_t* rows) {
    double w = 0, h = 0;
    if (columns) *columns = 0;
    if (rows) *rows = 0;
    // Written as a negated comparison so that a NaN cell size is refused along with zero and
    // negative ones.
    if (!(cellSize > 0) || !GridTableExtent(sys, &h, &w, table, unit)) return 0;
    // For cells of 10, a width of 95 gives 10 and a width of 100 gives round(10.5) = 11. A width
    // of 0 gives round(0.5) = 1, so there is at least one column.
    const double c = std::round(w / cellSize + 0.5), r = std::round(h / cellSize + 0.5);
    // Keeps the casts below within 32 bits; an infinite or NaN quotient fails the test too.
    if (!(c < 1e9 && r < 1e9)) return 0;
    if (columns) *columns = static_cast<std::int32_t>(c);
    if (rows) *rows = static_cast<std::int32_t>(r);
    return 1;
}

Flag16 GridCellSizeForCells(TableRec* table, const CoordSysRec* sys, std::int32_t count, int unit,
                            double* cellSize) {
    double w = 0, h = 0;
    if (cellSize) *cellSize = 0;
    if (count <= 0 || !GridTableExtent(sys, &h, &w, table, unit)) return 0;
    // An extent of 200 by 50 with a count of 10 gives cells of 5. Objects with no width or no
    // height give a size of 0 while the result is still 1, so callers check the size as well.
    if (cellSize) *cellSize = std::min(w, h) / count;
    return 1;
}

Flag16 ThmGridCreateDialogRun(PwlWindow* parent, ThemeRec* theme, MapWinRec* map) {
    GridThemeObject* g = ThmGridObject(theme);
    if (!g || !g->grid.interpolator[0]) return 0;
    TableRec* table = ThmGetTable(theme);
    BaseTableRec* base = table ? BaseTableOf(table) : nullptr;
    // A grid is made from the points of a table, never from a grid.
    if (!base || RasterPartOf(table)) {
        ReportError(kSevError, kMsgGridNoSourceTable);
        return 0;
    }
    InterpolatorPlugin* plugin = InterpolatorFind(g->grid.interpolator);
    if (!plugin) {
        ReportError(kSevError, kMsgGridNoInterpolator, g->grid.interpolator);
        return 0;
    }
    // Releases the plug-in on each return below. Locals are destroyed in reverse order, so the
    // limits and the parameter list go before the plug-in does.
    struct PluginRelease {
        InterpolatorPlugin* p;
        ~PluginRelease() { p->Release(); }
    } pluginRelease{plugin};
    NamedParamList* list = ParamListNew();
    if (!list) return 0;
    struct ListRelease {
        NamedParamList* p;
        ~ListRelease() { p->Release(); }
    } listRelease{list};
    // The dialog edits this working copy; the theme's parameters stay as they are until OK.
    for (int i = 0; i < g->paramCount; ++i) list->Set(g->params[i].name, g->params[i].value);
    const int unit = map ? MapWinDistanceUnits(map) : CSysGetUnits(&base->mapPart.coordsys);
    const CoordSysRec* sys = &base->mapPart.coordsys;
    double size = 0;
    if (!list->Get("CELL SIZE", &size) || !(size > 0)) {
        // Without a usable cell size, one is derived from the theme's cell count, or from 100
        // cells along the shorter side: a side of 500 gives 5.
        GridCellSizeForCells(table, sys, g->grid.cellCount > 0 ? g->grid.cellCount : 100, unit, &size);
        size = RoundToDigits(size, 3, 1);
        list->Set("CELL SIZE", size);
    }
    double border = 0;
    if (!list->Get("BORDER", &border)) list->Set("BORDER", 0);
    double width = 0, height = 0;
    GridTableExtent(sys, &height, &width, table, unit);
    double most = 0, least = 0;
    // The largest cell puts 10 along the shorter side and the smallest 1024. A shorter side of
    // 1024 gives 102.4 and 1 before rounding.
    GridCellSizeForCells(table, sys, 10, unit, &most);
    GridCellSizeForCells(table, sys, 1024, unit, &least);
    most = RoundToDigits(most, 3, 1);
    least = RoundToDigits(least, 3, 0);
    // An extent without width or height can leave the size at 0, which would scale the radius and
    // border below to nothing.
    if (!(size > 0)) size = 1;
    GridDialogSettings limits;
    GridDialogSettingsInit(&limits, table, sys, unit);
    // The two ends are rounded separately, so min and max keep the range in order. Radius and
    // border may reach the longer side of the extent.
    if (!limits.GridWriterSetParam("CELL SIZE", std::min(least, most), std::max(least, most)) ||
        !limits.GridWriterSetParam("SEARCH RADIUS", 0, std::max(width, height)) ||
        !limits.GridWriterSetParam("BORDER", 0, std::max(width, height)))
        return 0;
    // From cells to distance: a radius of 3 cells at a cell size of 5 is shown as 15.
    ParamScaleBy(list, "SEARCH RADIUS", size);
    ParamScaleBy(list, "BORDER", size);
    // A grid file that is there and may not be written: the dialog only shows.
    const bool readOnly =
        g->grid.infoText[0] && PathAccess(g->grid.infoText, 0) == 0 && PathAccess(g->grid.infoText, 2) != 0;
    if (readOnly) list->Set("READ ONLY", 1);
    void* owner =
        parent ? pwl_native_toolkit_widget(static_cast<PwlNwnd>(pwl_win_native_of(parent))) : nullptr;
    if (plugin->EditSettings(owner, list, &limits)) {
        double cell = size;
        list->Get("CELL SIZE", &cell);
        // A cell size that came back missing or not positive falls back to the one from before the
        // dialog, as it is the divisor below.
        if (!(cell > 0)) cell = size;
        // Back to cells by the edited cell size, not the old one: a radius of 15 with cells now of
        // 3 is kept as 5.
        ParamDivideRound(list, "SEARCH RADIUS", cell);
        ParamDivideRound(list, "BORDER", cell);
        // The mark was meant for the dialog alone, and must go before the list is stored or it
        // would become a parameter of the theme.
        list->Remove("READ ONLY");
        GridParamsStore(theme, list);
        std::int32_t columns = 0, rows = 0;
        if (GridCellsForWidth(table, sys, cell, unit, &columns, &rows) && std::min(columns, rows) > 0)
            ThmGridSetCellCount(theme, std::min(columns, rows));
        // Set on acceptance only; the return value is 1 after a cancelled dialog too.
        DlgSetModeValue(1);
    }
    return 1;
}
