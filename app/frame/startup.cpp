#include "frame/startup.h"

#include <cstdio>

#include "coordsys/hooks.h"
#include "core/hooks.h"
#include "core/messages.h"
#include "draw/scratchdc.h"
#include "frame/hooks.h"
#include "geometry/mapobject.h"
#include "kestrel/hooks.h"
#include "raster/rasterstart.h"
#include "remotedb/hooks.h"
#include "res/msgids.h"
#include "selection/hooks.h"
#include "tables/hooks.h"

// Each layer starts in turn, bottom first; the statement language then fills
// the hook tables of the layers below it.
Flag16 RuntimeStart(char* why, std::size_t whySize) {
    if (!CoreStart(why, whySize)) return 0;
    if (!ObjScratchInit()) {
        if (why) std::snprintf(why, whySize, "%s", LoadResString(kMsgNoMemoryForObjects));
        return 0;
    }
    CoordSysStart();
    TablesStart();
    SelectionStart();
    KestrelStart();
    RasterStart();
    FrameStart();
    return 1;
}

void RuntimeStop() {
    FrameStop();
    // Bitmap drawing without the desktop (printing) makes its scratch contexts on first use.
    ScratchDcsDelete();
    RasterStop();
    RemoteDbStop();
    SelectionStop();
    CoordSysStop();
    ObjScratchShutdown();
    CoreStop();
}
