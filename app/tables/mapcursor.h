#pragma once
// The state a search of a map file's spatial tree carries: the block buffer
// the walk reads into and the stack of tree levels from the root down, sized
// by the tree's depth and grown when a walk needs more.
#include <cstdint>
#include <vector>

#include "core/types.h"
#include "geometry/rect.h"

struct MapFileState;
struct MapObject;

// The object byte buffer never grows beyond this (a multipoint of the most
// nodes a map file stores fits).
constexpr std::int32_t kMapCursorBufferMax = 8388607;

// A scratch map object the cursor owns: made once, refilled for every object
// the search decodes, freed with the cursor.
struct MapCursorObject {
    void* handle = nullptr;
    MapObject* object = nullptr;
    MapCursorObject() = default;
    MapCursorObject(const MapCursorObject&) = delete;
    MapCursorObject& operator=(const MapCursorObject&) = delete;
    MapCursorObject(MapCursorObject&& other) noexcept;
    MapCursorObject& operator=(MapCursorObject&& other) noexcept;
    ~MapCursorObject();
};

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
    // When objects are fetched: the byte buffer their coordinates are
    // gathered in, and a region, a polyline and a multipoint to decode
    // collection parts into.
    std::vector<unsigned char> objectBytes;
    std::int32_t objectSize = 0;
    MapCursorObject scratch[3];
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
// The object byte buffer of min(size, kMapCursorBufferMax) bytes, then the
// three scratch objects; the result is the buffer's (0 when memory runs out).
Flag16 MapCursorBufferAlloc(MapCursorState* state, std::int32_t size);
// Grows the buffer to min(size, kMapCursorBufferMax) bytes; 1 at once when it
// holds that many already.
Flag16 MapCursorBufferResize(MapCursorState* state, std::int32_t size);
// Frees the object byte buffer (its size back to 0) and the scratch objects.
void MapCursorFreeObjects(MapCursorState* state);
// The scratch object of a collection part's kind (region, polyline or
// multipoint), emptied for the next part; null without one.
MapObject* MapCursorScratchPart(MapCursorState* state, int kind);
