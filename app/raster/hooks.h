#pragma once
// What the raster and grid code reaches above itself: the raster image
// window that places control points, the projection chooser, and opening a
// registered table as File > Open does. Every slot stands in the list below
// the table; an empty one answers as written there.
#include <cstdint>

#include "core/hookcheck.h"
#include "core/types.h"

struct CoordSysRec;
struct DRect;
struct RasterDefRec;
struct TableRec;

// A registration's end: accepted (1) or cancelled (0).
using RasterDoneFn = void (*)(Flag16 accepted, void* data);

struct RasterHooks {
    // RasterWindowOpen: the raster image window takes over a registration
    // that is not complete. Empty: the registration is cancelled (0).
    Flag16 (*windowOpen)(MemHandle image, RasterDefRec* def, TableRec* registered, RasterDoneFn done,
                         void* data, int silent);
    // RasterWindowExists. Empty: none open (0).
    Flag16 (*windowExists)();
    // ChooseCoordSys for control points without a coordinate system. Empty: none chosen (0).
    Flag16 (*chooseCoordSys)(CoordSysRec* rec, const char* title);
    // OpenTableFile: a table registered from File > Open opens as that command opens tables.
    // Empty: opened with a plain Open Table statement.
    Flag16 (*openTableFile)(const char* path);
    // NotifyTableChanged: the windows that show the table draw it again. Empty: they are not told.
    void (*notifyTable)(TableRec* table);
    // The WMS services of a WMS table (raster kind 2), over the GML library's
    // WMS client. The layer list of a map definition file, loaded, read again
    // and freed (its temporary images deleted). Empty: no WMS table opens (0).
    Flag16 (*wmsListLoad)(const char* path, void** list);
    Flag16 (*wmsListReload)(const char* path, void** list);
    void (*wmsListFree)(void** list);
    // The layers' bounds in a coordinate system (1 when none lay within its
    // own bounds, which are then taken). Empty: the system's bounds (1).
    Flag16 (*wmsBounds)(void* list, DRect* out, const CoordSysRec* coordSys);
    // The background colour (0x00RRGGBB) and whether the picture is transparent. Empty: white, 0.
    Flag16 (*wmsBackground)(void* list, std::uint32_t* colour);
    // The temporary picture file of one map window layer (its key) and the
    // picture of a box at a size into it, unless it holds that one already;
    // the layer's record and file let go. Empty: no picture (0), nothing.
    Flag16 (*wmsImageFile)(const void* layer, void* list, char* out, int size);
    Flag16 (*wmsRequestImage)(const void* layer, void* list, const DRect* box, int width, int height);
    void (*wmsImageFree)(const void* layer, void* list);
    // The service's information under pixel (x, y) of a picture of the box
    // at the size (the Info tool): each line handed to the call-back, the
    // client's error text's lines when the service gave none. 0 when the
    // table has no layer that can be queried. Empty: nothing (0).
    Flag16 (*wmsFeatureInfo)(void* list, const DRect* box, int width, int height, int x, int y,
                             void (*line)(const char* text, void* data), void* data);
    // The answer kept for the Info tool let go: the next click asks the
    // service again. Empty: nothing is kept.
    void (*wmsFeatureInfoFree)();
};

inline constexpr HookSlot kRasterHookSlots[] = {
    ORV_HOOK_FILLED(RasterHooks, windowOpen, "commands"),
    ORV_HOOK_FILLED(RasterHooks, windowExists, "commands"),
    ORV_HOOK_FILLED(RasterHooks, chooseCoordSys, "commands"),
    ORV_HOOK_FILLED(RasterHooks, openTableFile, "commands"),
    ORV_HOOK_FILLED(RasterHooks, notifyTable, "analysis"),
    ORV_HOOK_FILLED(RasterHooks, wmsListLoad, "interchange"),
    ORV_HOOK_FILLED(RasterHooks, wmsListReload, "interchange"),
    ORV_HOOK_FILLED(RasterHooks, wmsListFree, "interchange"),
    ORV_HOOK_FILLED(RasterHooks, wmsBounds, "interchange"),
    ORV_HOOK_FILLED(RasterHooks, wmsBackground, "interchange"),
    ORV_HOOK_FILLED(RasterHooks, wmsImageFile, "interchange"),
    ORV_HOOK_FILLED(RasterHooks, wmsRequestImage, "interchange"),
    ORV_HOOK_FILLED(RasterHooks, wmsImageFree, "interchange"),
    ORV_HOOK_FILLED(RasterHooks, wmsFeatureInfo, "interchange"),
    ORV_HOOK_FILLED(RasterHooks, wmsFeatureInfoFree, "interchange"),
};

// Copied; null empties every hook.
void RasterSetHooks(const RasterHooks* hooks);
const RasterHooks* RasterGetHooks();
