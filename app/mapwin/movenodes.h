#pragma once
// The Move Nodes setting of a map: whether a node moved or deleted in
// reshape mode takes the coincident nodes of other objects along. 0 none;
// 1 and 2 the objects of the edited layer; any other value every layer's.
// A map without a value of its own follows the preference.
#include <cstdint>

#include "core/types.h"

struct MapContent;

// Set Map Move Nodes Default (the preference again).
constexpr int kMoveNodesDefault = -2;

// With own nonzero the value becomes the map's own; with own 0 the map
// follows the preference again. 0 without a map.
Flag16 MapWinSetMoveNodes(MapContent* map, int own, int value);
// The map's own value, or the preference's.
Flag16 MapWinGetMoveNodes(const MapContent* map, std::int16_t* value);
// Whether the map has a value of its own.
Flag16 MapWinMoveNodesSet(const MapContent* map);
