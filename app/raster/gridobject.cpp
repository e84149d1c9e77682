// Grid records: what a grid file holds, read once through the grid engine,
// and how its table says it was made.
#include "raster/gridobject.h"

#include <algorithm>
#include <cstring>

#include "core/memory.h"
#include "core/strings.h"
#include "raster/gridmeta.h"
#include "raster/namedparams.h"
#include "raster/rasterbind.h"
#include "tables/metadata.h"

// Keeps a plain record of one grid file, filled from the grid engine and compared with what the
// grid's table records. The record is handled bytewise, and its colour table is the one part it
// owns on the heap. Initialise a record before any other call, since the others test its block
// pointer; initialising one that still holds a block loses that block, so release it instead.
void GridObjectInit(GridObject* grid) {
    if (grid) std::memset(grid, 0, sizeof *grid);
}

Flag16 GridObjectAllocPalette(GridObject* grid) {
    if (!grid) return 0;
    // A block already there is zeroed in place, so pointers to it stay valid.
    if (grid->block) {
        *grid->block = InflectionBlock{};
        return 1;
    }
    MemHandle h = nullptr;
    InflectionBlock* block = nullptr;
    if (!AllocHandle(static_cast<std::uint32_t>(sizeof(InflectionBlock)), &h, &block) || !block) return 0;
    *block = InflectionBlock{};
    // Only the block pointer is kept; GridObjectRelease hands it to FreeHandle as the handle.
    grid->block = block;
    return 1;
}

void GridObjectRelease(GridObject* grid) {
    if (!grid) return;
    if (grid->block) {
        MemHandle h = grid->block;
        FreeHandle(&h);
    }
    GridObjectInit(grid);
}

Flag16 GridObjectCopy(GridObject* grid, const GridObject* from) {
    if (!grid || !from) return 0;
    if (grid == from) return 1;
    // The record's own block is put back after the bytewise copy; otherwise both records would
    // point to one block and each would free it.
    InflectionBlock* block = grid->block;
    std::memcpy(grid, from, sizeof *grid);
    grid->block = block;
    if (!GridObjectAllocPalette(grid)) return 0;
    if (from->block) *grid->block = *from->block;
    return 1;
}

Flag16 GridGetFileName(const GridObject* grid, char* buffer, std::size_t size) {
    if (!grid || !buffer || size == 0) return 0;
    StrCopyBounded(buffer, grid->path, size);
    return 1;
}

Flag16 GridOpenFile(GridObject* grid, const char* path) {
    if (!grid || !path || !path[0]) return 0;
    // The path is stored before the file is opened, so it changes even when the read fails.
    StrCopyBounded(grid->path, path, sizeof grid->path);
    if (!grid->block && !GridObjectAllocPalette(grid)) return 0;
    GridEngineTable engine{};
    if (!GridEngineTableMake(&engine)) return 0;
    GridEngineRecord* ge = engine.record;
    std::uint32_t handle = 0;
    bool ok = GridEngineTableReady(engine) && ge->GE_OpenGrid(path, kGridReadValues, &handle) && handle;
    double lo = 0, hi = 0;
    std::int32_t columns = 0, rows = 0;
    char clause[301] = {};
    double west = 0, south = 0, east = 0, north = 0;
    // Values are read into locals and reach the record only if every call succeeds, so a failed
    // read keeps the old size, range and colours.
    InflectionBlock block{};
    ok = ok && ge->GE_GetInflections(handle, &block) && ge->GE_GetContinuousMinMax(handle, &lo, &hi) &&
         ge->GE_GetDimensions(handle, &columns, &rows) &&
         ge->GE_GetCoordSysInfo(handle, clause, &west, &south, &east, &north);
    // The grid is closed while the engine table is still held, because the call goes through its
    // record.
    if (handle) ge->GE_CloseGrid(&handle);
    GridEngineTableRelease(&engine);
    if (!ok) return 0;
    *grid->block = block;
    grid->minimum = lo;
    grid->maximum = hi;
    grid->columns = columns;
    grid->rows = rows;
    // For example, 400 columns by 250 rows gives 250.
    grid->cellCount = std::min(columns, rows);
    StrCopyBounded(grid->coordSys, clause, sizeof grid->coordSys);
    grid->west = west;
    grid->south = south;
    grid->east = east;
    grid->north = north;
    char shade[260] = {};
    // Needs the table set in the record before the call; without one this step is skipped and the
    // read still succeeds.
    if (grid->table && TableMetadataGet(grid->table, "\\Grid\\Hillshade File", 259, shade) && shade[0])
        GridSetHillshadeFileName(grid->table, shade);
    return 1;
}

Flag16 GridCopyPalette(const GridObject* grid, InflectionBlock* destination) {
    if (!grid || !grid->block || !destination) return 0;
    *destination = *grid->block;
    return 1;
}

void GridSetDescription(GridObject* grid, const char* text) {
    if (grid) StrCopyBounded(grid->description, text ? text : "", sizeof grid->description);
}

Flag16 GridGetDescription(const GridObject* grid, char* buffer, std::size_t size) {
    if (!grid || !buffer || size == 0) return 0;
    StrCopyBounded(buffer, grid->description, size);
    return 1;
}

Flag16 GridMetadataDiffers(const GridObject* grid, NamedParamListBase* params) {
    if (!grid || !grid->table) return 0;
    char name[65] = {};
    // A table that records no interpolator name does not count as different here; the version and
    // parameters still decide.
    if (GridMetaInterpolatorName(grid->table, name, sizeof name) && !StrEqualNoCase(name, grid->interpolator))
        return 1;
    char version[5] = {};
    if (grid->version[0] &&
        TableMetadataGet(grid->table, "\\Interpolator\\Version", sizeof version, version) && version[0] &&
        std::strcmp(version, grid->version) != 0)
        return 1;
    NamedParamList* recorded = ParamListNew();
    if (!recorded) return 0;
    GridLoadParameters(grid->table, recorded);
    // Null parameters are compared as an empty list, so a table with recorded parameters then
    // differs.
    NamedParamList* empty = params ? nullptr : ParamListNew();
    const Flag16 same = ParamListEqual(recorded, params ? params : empty);
    recorded->Release();
    if (empty) empty->Release();
    return same ? 0 : 1;
}
