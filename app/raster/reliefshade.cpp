// Relief shading of a grid: each cell's shade from the slope of its four
// neighbours (values scaled by the vertical factor over the grid's range)
// lit from the horizontal and vertical angles, written as -255..255 into the
// grid file beside its values.
#include "raster/reliefshade.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/errors.h"
#include "kestrel/clauses.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "raster/hooks.h"
#include "raster/rasterbind.h"
#include "raster/rastertable.h"
#include "res/msgids.h"
#include "tables/tablerec.h"

namespace {

struct ReliefSettings {
    double horizontal = 135, vertical = 45, scale = 50;
};

Flag16 ReliefShadeRun(const char* path, const ReliefSettings& s) {
    GridEngineTable engine{};
    if (!GridEngineTableMake(&engine)) return 0;
    struct Guard {
        GridEngineTable* t;
        std::uint32_t grid = 0;
        ~Guard() {
            if (grid) t->record->GE_CloseForHillshade(&grid);
            GridEngineTableRelease(t);
        }
    } guard{&engine};
    if (!GridEngineTableReady(engine)) return 0;
    GridEngineRecord* ge = engine.record;
    std::int16_t type = 0;
    if (!ge->GE_OpenToAddHillshade(path, 0, &guard.grid) || !guard.grid ||
        !ge->GE_GetGridType(guard.grid, &type))
        return 0;
    std::int32_t columns = 0, rows = 0;
    double lo = 0, hi = 0;
    if (!ge->GE_GetDimensions(guard.grid, &columns, &rows) || columns <= 0 || rows <= 0) return 0;
    ge->GE_GetContinuousMinMax(guard.grid, &lo, &hi);
    // A flat grid has no slope: every cell is lit alike.
    const double range = hi - lo > 0 ? hi - lo : 1;
    const double pi = 3.14159265358979323846;
    const double a = s.horizontal * pi / 180, e = s.vertical * pi / 180;
    const double kx = -(std::tan(e) * std::cos(a)), ky = -(std::tan(e) * std::sin(a));
    const double n = std::sqrt(kx * kx + ky * ky + 1);
    const std::uint32_t grid = guard.grid;
    auto value = [&](std::int32_t c, std::int32_t r, double centre) {
        double v = 0;
        std::uint8_t isNull = 1;
        if (!ge->GE_GetContinuousValue(grid, c, r, &v, &isNull) || isNull) v = centre;
        return (v - lo) * s.scale / range;
    };
    for (std::int32_t r = 0; r < rows; ++r)
        for (std::int32_t c = 0; c < columns; ++c) {
            double centre = 0;
            std::uint8_t isNull = 1;
            if (!ge->GE_GetContinuousValue(grid, c, r, &centre, &isNull) || isNull) continue;
            const double right = value(std::min(c + 1, columns - 1), r, centre);
            const double left = value(std::max(c - 1, 0), r, centre);
            const double up = value(c, std::max(r - 1, 0), centre);
            const double down = value(c, std::min(r + 1, rows - 1), centre);
            const double dx = (right - left) / 2, dy = (up - down) / 2;
            const double d = (dy * ky + dx * kx + 1) / (std::sqrt(dx * dx + dy * dy + 1) * n);
            const double shade = std::clamp((d - 0.5) * 255, -255.0, 255.0);
            if (!ge->GE_SetHillshade(grid, c, r, static_cast<std::int32_t>(shade))) return 0;
        }
    return 1;
}

}  // namespace

Flag16 ReliefShadeStatement() {
    AdvanceToken();  // "relief"
    if (!ExpectKeyword(kKwShade) || !ExpectKeyword(kKwGrid)) return 0;
    char name[32] = {};
    TableRec* table = ParseOpenTable(name);
    if (!table) return 0;
    ReliefSettings s;
    if (!ExpectKeyword(kKwHorizontal) || !ParseDoubleExpr(&s.horizontal) || !ExpectKeyword(kKwVertical) ||
        !ParseDoubleExpr(&s.vertical) || !ExpectKeyword(kKwScale) || !ParseDoubleExpr(&s.scale))
        return 0;
    RasterPartRec* part = RasterPartOf(table);
    BaseTableRec* base = BaseTableOf(table);
    if (!part || !base || part->kind != kRasterKindGrid) {
        ReportError(kSevError, kMsgGridNotGrid, name);
        return 0;
    }
    const std::string path = part->path;
    if (!ReliefShadeRun(path.c_str(), s)) {
        ReportError(kSevError, kMsgReliefFailed, name);
        return 0;
    }
    if (!RasterTableReopen(path.c_str(), base->alias, 0)) return 0;
    if (RasterGetHooks()->notifyTable) RasterGetHooks()->notifyTable(table);
    return 1;
}
