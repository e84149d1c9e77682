#pragma once
// The clip region of a map window as the window layer keeps it: traced as a
// path of the window, selected as the window's clip and deleted.
#include "core/types.h"
#include "draw/surface.h"

Flag16 MapClipPathBegin(DrawSurface* window);
// The region of the path traced since MapClipPathBegin, or null.
void* MapClipPathEnd(DrawSurface* window);
Flag16 MapClipRegionSelectInto(DrawSurface* window, void* region);
void MapClipRegionUnselect(DrawSurface* window);
void MapClipRegionDelete(void* region);
