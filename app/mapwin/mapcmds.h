#pragma once
// The commands of the map window and the state of its menus and tools.
#include <cstdint>

#include "core/types.h"

struct PwlWindow;
struct MapWinRec;

// Tool commands the map decides on.
enum : int {
    kToolCmdFirst = 1702,
    kToolCmdLast = 1737,
    kToolCmdSelect = 1701,
    kToolReshape = 23,
};

Flag16 MapWinUpdateMenus(MapWinRec* rec, PwlWindow* window);
void MapWinUpdateToolStates(MapWinRec* rec, int vectorEditable);
Flag16 ToolAllowedInMap(MapWinRec* rec, int tool);
// 0 when the map handled the command, 1 to hand it on.
Flag16 MapWinCommand(PwlWindow* window, std::int32_t command, MapWinRec* rec);
// The map has an editable layer whose table is not a raster table.
Flag16 MapWinHasVectorEditLayer(const MapWinRec* rec);
