// Start and stop of the raster windows' part.
#include "analysis/analysis.h"

#include "frame/notify.h"
#include "raster/hooks.h"
#include "tables/tablerec.h"

namespace {

// A raster table's picture or registration changed: its windows draw it again.
void NotifyRasterTable(TableRec* table) {
    if (BaseTableRec* base = BaseTableOf(table)) NotifyTableChangedArea(base, nullptr, nullptr, 0, 0, 0);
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
