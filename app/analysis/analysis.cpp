// Start and stop of the raster windows' part.
#include "analysis/analysis.h"

#include "frame/notify.h"
#include "raster/hooks.h"
#include "raster/rasterrec.h"
#include "tables/tablerec.h"

namespace {

// A raster table's picture or registration changed: its windows draw it
// again, and a grid's themes read how it was shaded or made.
void NotifyRasterTable(TableRec* table) {
    BaseTableRec* base = BaseTableOf(table);
    if (!base) return;
    NotifyTableChangedArea(base, nullptr, nullptr, 0, 0, 0);
    const RasterPartRec* part = RasterPartOf(table);
    if (part && part->kind == kRasterKindGrid) NotifyTableCode39(base);
}

}  // namespace

void AnalysisStart() {
    RasterHooks raster = *RasterGetHooks();
    raster.notifyTable = NotifyRasterTable;
    RasterSetHooks(&raster);
}

void AnalysisStop() {
    RasterHooks raster = *RasterGetHooks();
    raster.notifyTable = nullptr;
    RasterSetHooks(&raster);
}
