#pragma once
// What the raster and grid code reaches above itself: the raster image
// window that places control points, the projection chooser, and opening a
// registered table as File > Open does. Every slot stands in the list below
// the table; an empty one answers as written there.
#include <cstdint>

#include "core/hookcheck.h"
#include "core/types.h"

struct CoordSysRec;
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
};

inline constexpr HookSlot kRasterHookSlots[] = {
    ORV_HOOK_FILLED(RasterHooks, windowOpen, "commands"),
    ORV_HOOK_FILLED(RasterHooks, windowExists, "commands"),
    ORV_HOOK_FILLED(RasterHooks, chooseCoordSys, "commands"),
    ORV_HOOK_FILLED(RasterHooks, openTableFile, "commands"),
    ORV_HOOK_FILLED(RasterHooks, notifyTable, "analysis"),
};

// Copied; null empties every hook.
void RasterSetHooks(const RasterHooks* hooks);
const RasterHooks* RasterGetHooks();
