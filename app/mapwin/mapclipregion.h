#pragma once
// The clip region of a map window as the window layer keeps it: traced as a
// path of the window, selected as the window's clip and deleted.
#include "core/types.h"

struct PwlWindow;

Flag16 MapClipPathBegin(PwlWindow* window);
// The region of the path traced since MapClipPathBegin, or null.
void* MapClipPathEnd(PwlWindow* window);
Flag16 MapClipRegionSelectInto(PwlWindow* window, void* region);
void MapClipRegionUnselect(PwlWindow* window);
void MapClipRegionDelete(void* region);
