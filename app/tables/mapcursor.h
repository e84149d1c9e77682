#pragma once
// The state a search of a map file's spatial tree carries: the block buffer
// the walk reads into and the stack of tree levels from the root down, sized
// by the tree's depth and grown when a walk needs more.
#include <cstdint>
#include <vector>

#include "core/types.h"
#include "geometry/rect.h"

struct MapFileState;

// One level of the walk: the node's rectangle and block, and the next entry
// to visit in it (or the entry chosen on the way down).
struct MapTreeLevel {
    IntRect rect;
    std::int32_t pos;
    int index;
};

struct MapCursorState {
    std::vector<unsigned char> block;  // the block the walk reads
    std::vector<MapTreeLevel> stack;   // `capacity` entries
    std::int32_t top = -1;             // the current level; -1: nothing left to visit
    std::int32_t capacity = 0;
};

// Zeroes the state, sizes the block buffer for the file's blocks and makes the
// stack (MapCursorStackAlloc); 0 when memory runs out (nothing is kept then).
Flag16 MapCursorInit(MapCursorState* state, const MapFileState* file);
// max(tree depth, 1) entries, the top at the root: the file's bounds and root
// block, index 0 (an empty tree leaves nothing to visit).
Flag16 MapCursorStackAlloc(MapCursorState* state, const MapFileState* file);
// The same over an existing stack, which only grows.
Flag16 MapCursorStackInit(MapCursorState* state, const MapFileState* file);
// Back to the root without allocating.
void MapCursorStackReset(MapCursorState* state, const MapFileState* file);
// One more level below the top; the stack grows when it is full. 0 when memory runs out.
Flag16 MapCursorPush(MapCursorState* state, const MapTreeLevel& level);
void MapCursorFree(MapCursorState* state);
