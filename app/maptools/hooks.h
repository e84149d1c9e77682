#pragma once
// What the tools reach above themselves: the objects of a layout window,
// whose record lives with the layout. Every slot stands in the list below
// the table; an empty one answers as written there.
#include "core/hookcheck.h"
#include "core/types.h"
#include "geometry/rect.h"

struct PwlWindow;
struct MapObject;
struct SearchCursor;
struct TableRec;

struct MapToolsHooks {
    // LayoutSearchStep: one step of a layout window's object search over a
    // rectangle of its pixels: the next object into `object` and the
    // layout's table (1), or 0 at the end; `first` starts the search.
    // Empty: a layout shows no objects (0).
    Flag16 (*layoutSearchStep)(SearchCursor* state, PwlWindow* window, MapObject* object, const IntRect* rect,
                               int first, TableRec** table);
};

inline constexpr HookSlot kMapToolsHookSlots[] = {
    ORV_HOOK_FILLED(MapToolsHooks, layoutSearchStep, "docwins"),
};

// Copied; null empties every hook.
void MapToolsSetHooks(const MapToolsHooks* hooks);
const MapToolsHooks* MapToolsGetHooks();
