// Relief shading of a grid: each cell's shade from the slope of its four
// neighbours (values scaled by the vertical factor over the grid's range)
// lit from the horizontal and vertical angles, written as -255..255 into the
// grid file beside its values.
#include "raster/reliefshade.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/errors.h"
#include "core/messages.h"
#include "core/progress.h"
#include "core/strings.h"
#include "core/utils.h"
#include "kestrel/clauses.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "raster/rasterbind.h"
#include "raster/rasterdisplay.h"
#include "raster/rastertable.h"
#include "res/msgids.h"
#include "tables/metadata.h"
#include "tables/tablerec.h"

namespace {

// Same order as ReliefField's index: 0 horizontal, 1 vertical, 2 scale. The write and read loops
// pair key k with field k, so both must change together. The texts are the names under which
// tables keep their settings, and a changed text would no longer find values already recorded.
const char* const kReliefKeys[3] = {"\\Relief Shading\\Horizontal Angle", "\\Relief Shading\\Vertical Angle",
                                    "\\Relief Shading\\Vertical Scale Factor"};
const char* const kHillshadeFileKey = "\\Grid\\Hillshade File";

// The three settings in the order of their keys.
double* ReliefField(ReliefShadeSettings* s, int k) {
    return k == 0 ? &s->horizontal : k == 1 ? &s->vertical : &s->scale;
}

// The file the table names for the grid's shading, handed to the engine.
void HandHillshadeFile(GridEngineRecord* ge, std::uint32_t grid, TableRec* table) {
    // The limit passed is 259, one less than the buffer, and the buffer starts zeroed, so the name
    // stays terminated. A null table or an empty name leaves the engine's setting alone.
    char name[260] = {};
    if (table && TableMetadataGet(table, kHillshadeFileKey, 259, name) && name[0])
        ge->GE_SetNameOfOptionalHillshadeFile(grid, name);
}

// One run of the shading: the open grid, its size and range, the light.
struct ReliefPass {
    GridEngineRecord* ge;
    std::uint32_t grid;
    // next is the first row not yet shaded; it carries the position from one ReliefStep call to
    // the next.
    std::int32_t columns, rows, next;
    // (kx, ky, 1) is the direction of the light and n its length, worked out once per run.
    double lo, range, kx, ky, n, scale;
    // Set when a cell could not be written, since ReliefStep returns 0 both for that and for a
    // finished run.
    bool failed;
};

// A neighbour that is null or unreadable takes the centre's raw value, so it adds no slope of its
// own. With scale 50 and a range of 100, a difference of 4 between two neighbours becomes 2 here.
double ReliefNeighbour(const ReliefPass& p, std::int32_t c, std::int32_t r, double centre) {
    double v = 0;
    std::uint8_t isNull = 1;
    if (!p.ge->GE_GetContinuousValue(p.grid, c, r, &v, &isNull) || isNull) v = centre;
    return (v - p.lo) * p.scale / p.range;
}

bool ReliefRow(ReliefPass& p, std::int32_t r) {
    for (std::int32_t c = 0; c < p.columns; ++c) {
        double centre = 0;
        std::uint8_t isNull = 1;
        // A null cell gets no shade and does not stop the run; only a failed write does.
        if (!p.ge->GE_GetContinuousValue(p.grid, c, r, &centre, &isNull) || isNull) continue;
        // Column and row are held inside the grid, so a border cell stands in for its own missing
        // neighbour.
        const double right = ReliefNeighbour(p, std::min(c + 1, p.columns - 1), r, centre);
        const double left = ReliefNeighbour(p, std::max(c - 1, 0), r, centre);
        const double up = ReliefNeighbour(p, c, std::max(r - 1, 0), centre);
        const double down = ReliefNeighbour(p, c, std::min(r + 1, p.rows - 1), centre);
        const double dx = (right - left) / 2, dy = (up - down) / 2;
        // The cosine of the angle between the surface normal and the light. At the default angles
        // kx is 0.707, ky -0.707 and n 1.414, so a level cell has d = 1 / 1.414 = 0.707 and shade
        // (0.707 - 0.5) * 255 = 52.8, stored as 52.
        const double d = (dy * p.ky + dx * p.kx + 1) / (std::sqrt(dx * dx + dy * dy + 1) * p.n);
        const double shade = std::clamp((d - 0.5) * 255, -255.0, 255.0);
        if (!p.ge->GE_SetHillshade(p.grid, c, r, static_cast<std::int32_t>(shade))) return false;
    }
    return true;
}

// Rows from the next one until two seconds have passed or all are done.
Flag16 ReliefStep(ProgressTask* task) {
    auto* p = static_cast<ReliefPass*>(task->data);
    const std::uint32_t start = TickCount100();
    while (p->next < p->rows) {
        if (!ReliefRow(*p, p->next++)) {
            p->failed = true;
            return 0;
        }
        ProgressAdvance(task, static_cast<double>(p->next) / p->rows, 1.0, 0);
        // Unsigned subtraction keeps the elapsed time right when the tick count wraps.
        if (TickCount100() - start >= 200) return 1;
    }
    task->done = 1;
    return 0;
}

}  // namespace

void ReliefShadeInitDefaults(ReliefShadeSettings* s) {
    if (s) *s = ReliefShadeSettings{135, 45, 50, 0};
}

void ReliefShadeCopy(ReliefShadeSettings* to, const ReliefShadeSettings* from) {
    if (to && from) *to = *from;
}

Flag16 ReliefShadeWriteMetadata(const ReliefShadeSettings* s, TableRec* table) {
    if (!s || !table) return 0;
    // ReliefField hands out a writable pointer; the settings are only read through it here.
    auto* settings = const_cast<ReliefShadeSettings*>(s);
    for (int k = 0; k < 3; ++k) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", *ReliefField(settings, k));
        if (!TableMetadataSetAndSave(table, kReliefKeys[k], text)) return 0;
    }
    return 1;
}

Flag16 ReliefShadeReadMetadata(ReliefShadeSettings* s, TableRec* table) {
    if (!s || !table) return 0;
    for (int k = 0; k < 3; ++k) {
        char text[33] = {};
        // An empty value counts as missing, so it is not read as 0.
        if (!TableMetadataGet(table, kReliefKeys[k], 32, text) || !text[0]) return 0;
        *ReliefField(s, k) = std::strtod(text, nullptr);
    }
    return 1;
}

Flag16 ReliefShadeChanged(const ReliefShadeSettings* s, TableRec* table) {
    if (!s) return 1;
    // Starts as a copy so every field is set. The show flag is left out of the comparison: hiding
    // the shading does not make it out of date.
    ReliefShadeSettings recorded = *s;
    if (!ReliefShadeReadMetadata(&recorded, table)) return 1;
    return recorded.horizontal == s->horizontal && recorded.vertical == s->vertical &&
                   recorded.scale == s->scale
               ? 0
               : 1;
}

Flag16 ReliefShadeApply(const ReliefShadeSettings* s, TableRec* table) {
    return s ? RasterShowHillshade(table, s->show) : 0;
}

Flag16 GridHasHillshade(const char* path, TableRec* table) {
    GridEngineTable engine{};
    if (!path || !path[0] || !GridEngineTableMake(&engine)) return 0;
    Flag16 has = 0;
    std::uint32_t grid = 0;
    if (GridEngineTableReady(engine) && engine.record->GE_OpenGrid(path, 0, &grid) && grid) {
        // Must come before the question below, as the shading may sit in the file the table names.
        HandHillshadeFile(engine.record, grid, table);
        int contains = 0;
        has = engine.record->GE_ContainHillshade(grid, &contains) && contains ? 1 : 0;
        engine.record->GE_CloseGrid(&grid);
    }
    GridEngineTableRelease(&engine);
    return has;
}

Flag16 ReliefShadeRun(const ReliefShadeSettings* s, const char* path, TableRec* table) {
    GridEngineTable engine{};
    if (!s || !path || !GridEngineTableMake(&engine)) return 0;
    // Each return from here on closes the grid, if it was opened, and then releases the engine
    // table; the grid has to go first because closing it needs the engine's record.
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
    HandHillshadeFile(ge, guard.grid, table);
    ReliefPass p{};
    p.ge = ge;
    p.grid = guard.grid;
    double hi = 0;
    // Positive sizes are needed later: the neighbour limits use columns - 1 and rows - 1, and the
    // progress fraction divides by rows.
    if (!ge->GE_GetDimensions(p.grid, &p.columns, &p.rows) || p.columns <= 0 || p.rows <= 0) return 0;
    ge->GE_GetContinuousMinMax(p.grid, &p.lo, &hi);
    // A flat grid has no slope: every cell is lit alike.
    p.range = hi - p.lo > 0 ? hi - p.lo : 1;
    const double pi = 3.14159265358979323846;
    const double a = s->horizontal * pi / 180, e = s->vertical * pi / 180;
    p.kx = -(std::tan(e) * std::cos(a));
    p.ky = -(std::tan(e) * std::sin(a));
    p.n = std::sqrt(p.kx * p.kx + p.ky * p.ky + 1);
    p.scale = s->scale;
    ProgressTask task;
    ProgressTaskInit(&task, &p, LoadResString(kStrReliefShadingTitle), 2, p.rows > 1 ? p.rows - 1 : 1);
    task.step = ReliefStep;
    const Flag16 ran = ProgressRun(&task);
    // A stopped run and a failed write both give 0.
    return ran && !p.failed ? 1 : 0;
}

Flag16 ReliefShadeStatement() {
    AdvanceToken();  // "relief"
    if (!ExpectKeyword(kKwShade) || !ExpectKeyword(kKwGrid)) return 0;
    char name[32] = {};
    TableRec* table = ParseOpenTable(name);
    if (!table) return 0;
    ReliefShadeSettings s;
    ReliefShadeInitDefaults(&s);
    // All three clauses are required, in this order, so the default angles and scale never reach a
    // run from the statement.
    if (!ExpectKeyword(kKwHorizontal) || !ParseDoubleExpr(&s.horizontal) || !ExpectKeyword(kKwVertical) ||
        !ParseDoubleExpr(&s.vertical) || !ExpectKeyword(kKwScale) || !ParseDoubleExpr(&s.scale))
        return 0;
    RasterPartRec* part = RasterPartOf(table);
    BaseTableRec* base = BaseTableOf(table);
    if (!part || !base || part->kind != kRasterKindGrid) {
        ReportError(kSevError, kMsgGridNotGrid, name);
        return 0;
    }
    // A copy, because the reopening at the end works on the very part that owns this text.
    const std::string path = part->path;
    if (!ReliefShadeRun(&s, path.c_str(), table)) {
        // The general message appears only when nothing more exact was already reported.
        if (ErrCount() == 0) ReportError(kSevError, kMsgReliefFailed, name);
        return 0;
    }
    // The table keeps how its shading was made, for the grid's theme and dialogs.
    if (!ReliefShadeWriteMetadata(&s, table)) return 0;
    // Opened again so the table and its windows pick up the new shading; 0 keeps the existing
    // registration.
    return RasterTableReopen(path.c_str(), base->alias, 0);
}
