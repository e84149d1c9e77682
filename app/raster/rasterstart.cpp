// Start and stop of the raster and grid code.
#include "raster/rasterstart.h"

#include <cstring>

#include "core/file.h"
#include "core/strings.h"
#include "kestrel/dispatch.h"
#include "kestrel/hooks.h"
#include "kestrel/kwids.h"
#include "raster/gridcreate.h"
#include "raster/rasterdef.h"
#include "raster/rastertable.h"
#include "raster/reliefshade.h"
#include "tables/driverops.h"
#include "tables/hooks.h"
#include "tables/predicates.h"
#include "tables/tabfile.h"
#include "tables/tabledef.h"
#include "tables/tablerec.h"
#include "tables/tabread.h"

namespace {

// Links raster tables to the table engine and the statement interpreter through their hook
// records. RasterStart copies each current record, changes its own slots and sets the copy back,
// so slots filled by others survive; RasterStop clears the same slots in the same way. The
// row-less driver is handled differently: it is replaced by an altered copy, and its former record
// is kept in gReplacedDriverOps for RasterStop, which therefore needs a start before it.
Flag16 RasterInfoOf(const TableRec* table, TableRasterInfo* out) {
    const RasterPartRec* part = RasterPartOf(table);
    if (!part || !out) return 0;
    out->kind = part->kind;
    out->bitsPerPixel = static_cast<std::int16_t>(part->bitsPerPixel);
    out->option = part->display.transparent;
    out->secondFlag = part->gridType2;
    out->translucency = static_cast<std::int16_t>(part->display.alpha);
    return 1;
}

// The raster part has to exist before RasterTableDefine runs, since that opens the picture into
// it; a missing clause or data file name ends the definition before anything is made.
Flag16 DefineRasterBase(BaseTableRec* base, TableDefinitionContext* ctx, const char*) {
    if (!ctx || !ctx->rasterClause || !ctx->dataFileName) return 0;
    if (!RasterPartFromClause(*ctx->rasterClause, &base->raster)) return 0;
    const char* picture = static_cast<const char*>(ctx->dataFileName);
    if (TableDefinitionExtras* extras = TableDefinitionExtrasFor(base, 1))
        StrCopyBounded(extras->dataFile, picture, sizeof extras->dataFile);
    return RasterTableDefine(picture, base, RasterPartOfBase(base));
}

void FreeRasterBase(BaseTableRec* base) {
    if (base) RasterTableFree(&base->raster);
}

// The tables without rows that raster definitions make: their Type clause is the raster one.
TableDriverOps gRasterDriverOps;
// Written by RasterStart and registered again by RasterStop.
const TableDriverOps* gReplacedDriverOps = nullptr;

}  // namespace

void RasterStart() {
    TablesHooks tables = *TablesGetHooks();
    tables.rasterInfo = RasterInfoOf;
    tables.rasterDefine = DefineRasterBase;
    tables.rasterFree = FreeRasterBase;
    TablesSetHooks(&tables);
    KestrelHooks kestrel = *KestrelGetHooks();
    kestrel.rasterRegister = RasterRegisterStatement;
    kestrel.createGrid = CreateGridStatement;
    KestrelSetHooks(&kestrel);
    StatementInstall(kKwRelief, 0, ReliefShadeStatement);
    // The copy starts from the driver registered so far, so its other operations carry on
    // unchanged and just the name and Type clause differ. With none registered it starts empty.
    gReplacedDriverOps = TableDriverOpsFor(kDriverNoRows);
    gRasterDriverOps = gReplacedDriverOps ? *gReplacedDriverOps : TableDriverOps{};
    gRasterDriverOps.name = "raster";
    gRasterDriverOps.typeClause = RasterDefinitionTypeText;
    TableDriverRegister(kDriverNoRows, &gRasterDriverOps);
}

void RasterStop() {
    TableDriverRegister(kDriverNoRows, gReplacedDriverOps);
    KestrelHooks kestrel = *KestrelGetHooks();
    kestrel.rasterRegister = nullptr;
    kestrel.createGrid = nullptr;
    KestrelSetHooks(&kestrel);
    StatementInstall(kKwRelief, 0, nullptr);
    TablesHooks tables = *TablesGetHooks();
    tables.rasterInfo = nullptr;
    tables.rasterDefine = nullptr;
    tables.rasterFree = nullptr;
    TablesSetHooks(&tables);
}
