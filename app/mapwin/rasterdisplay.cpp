// Display records of image and grid layers.
#include "mapwin/rasterdisplay.h"

#include <cstdlib>
#include <cstring>

#include "core/errors.h"
#include "res/msgids.h"

// Manages a display record that owns its malloc'd inflection list. A new record is all zero, so
// its null list can be freed or replaced at once, but brightness, contrast and alpha stay 0 until
// RasterDisplayDefaults runs.
RasterDisplayRec* RasterDisplayAlloc() {
    auto* d = static_cast<RasterDisplayRec*>(std::calloc(1, sizeof(RasterDisplayRec)));
    if (!d) ReportError(kSevError, kMsgOutOfMemory);
    return d;
}

void RasterDisplayDefaults(RasterDisplayRec* d) {
    if (!d) return;
    // Must come before the memset wipes the pointer; the record therefore has to be zeroed or in
    // use already, not raw memory.
    std::free(d->inflections);
    std::memset(d, 0, sizeof *d);
    d->brightness = 50;
    d->contrast = 50;
    d->alpha = 255;
}

void RasterDisplayFree(RasterDisplayRec** d) {
    if (!d || !*d) return;
    std::free((*d)->inflections);
    std::free(*d);
    *d = nullptr;
}

Flag16 RasterDisplaySetInflections(RasterDisplayRec* d, const RasterInflection* entries, int count) {
    if (!d || count < 0 || count > kRasterInflectionMax) return 0;
    RasterInflection* copy = nullptr;
    if (count > 0) {
        copy = static_cast<RasterInflection*>(std::malloc(sizeof(RasterInflection) * count));
        if (!copy) {
            ReportError(kSevError, kMsgOutOfMemory);
            return 0;
        }
        std::memcpy(copy, entries, sizeof(RasterInflection) * count);
    }
    // Freed only once the copy exists, so a failed allocation keeps the old list and entries may
    // point into it.
    std::free(d->inflections);
    d->inflections = copy;
    d->inflectionCount = static_cast<std::int16_t>(count);
    return 1;
}
