// Clip regions of map windows over the window layer's paths and regions.
#include "mapwin/mapclipregion.h"

#include "draw/scratchdc.h"
#include "pwlwin/src/pwl_draw.h"

Flag16 MapClipPathBegin(PwlWindow* window) {
    return window && pwl_gdi_begin_path(window) ? 1 : 0;
}

// The caller owns the region and must pass it to MapClipRegionDelete. Null also covers a path that
// could not be ended.
void* MapClipPathEnd(PwlWindow* window) {
    PwlNobj region = nullptr;
    if (!window || !pwl_gdi_end_path(window, &region)) return nullptr;
    return region;
}

// The caller has to keep the region until MapClipRegionUnselect; RegionRelease follows that order.
Flag16 MapClipRegionSelectInto(PwlWindow* window, void* region) {
    return window && region && pwl_gdi_clip_to_region(window, static_cast<PwlNobj>(region)) ? 1 : 0;
}

void MapClipRegionUnselect(PwlWindow* window) {
    if (window) pwl_gdi_unclip_region(window);
}

void MapClipRegionDelete(void* region) {
    GdiDeleteObject(region);
}
