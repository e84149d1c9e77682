#pragma once
// Shared nodes: when nodes of an object are moved or deleted (or the corner
// of a single line or rectangle is dragged), the nodes of other objects that
// lay exactly on them follow, as the map's Move Nodes setting asks.
#include <cstdint>

#include "core/types.h"
#include "geometry/rect.h"
#include "selection/selection.h"

struct PwlWindow;
struct MapObject;
struct LayerRec;
struct TableRec;

// Moves (move nonzero) by (dx, dy) or deletes the nodes of other objects that
// coincide with the range's nodes of `edited` (as it was before the edit); 1
// when an object was stored. The first stored object carries the edit code.
Flag16 ReshapeEditSharedNodes(PwlWindow* window, const MapObject* edited, LayerRec* layer, TableRec* table,
                              const NodeRange* range, int move, int editCode, std::int32_t dx,
                              std::int32_t dy);
// The same for the one node of `edited` at oldPoint, moved to newPoint.
Flag16 ReshapeMoveSharedNodeAt(PwlWindow* window, const MapObject* edited, LayerRec* layer, TableRec* table,
                               int move, int editCode, const IntPoint* oldPoint, const IntPoint* newPoint);
