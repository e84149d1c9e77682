#pragma once
// Autolabel: the labels of a layer (or of every layer) visible in a map
// window, or of the selected rows, stored as text objects of the map's
// cosmetic layer.
#include <cstdint>

#include "core/types.h"

struct PwlWindow;
struct MapWinRec;
struct LayerRec;

// Option bits of a run: overlapping texts allowed, duplicate texts allowed.
enum : std::uint32_t { kAutolabelOverlap = 0x1, kAutolabelDuplicates = 0x2 };
// Set by the statement handler just before the run (absent clauses: 0).
void AutolabelSetOptions(std::uint32_t options);
std::uint32_t AutolabelOptions();

// layer null: every layer; selectionOnly: the selected rows instead of the visible objects.
Flag16 AutolabelRun(MapWinRec* map, LayerRec* layer, int selectionOnly);
