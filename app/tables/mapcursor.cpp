/*
 * Manages the working memory of a cursor that walks the tree of a map file: a block buffer and a
 * stack of tree levels, plus an object buffer and three scratch objects. MapCursorInit sizes the
 * first two from the file header and puts the root on the stack, after which MapCursorPush adds
 * levels. The object half is set up separately by MapCursorBufferAlloc, and each half has its own
 * release function. A stack top of -1 means empty. Allocation failures of the buffers and the
 * stack are reported and returned as 0.
 */
#include "tables/mapcursor.h"

#include <algorithm>
#include <new>

#include "core/errors.h"
#include "geometry/mapobject.h"
#include "res/msgids.h"
#include "tables/mapfile.h"

namespace {

// At least one level, even with no file or a depth of 0, so there is room for a root.
std::int32_t MapCursorLevelsFor(const MapFileState* file) {
    return std::max<std::int32_t>(file ? file->header.depth : 0, 1);
}

// Drops whatever was on the stack and leaves the root alone on it, or nothing if the file has no
// root.
void MapCursorRoot(MapCursorState* state, const MapFileState* file) {
    state->top = -1;
    if (!file || !file->header.root || state->capacity < 1) return;
    state->stack[0] = MapTreeLevel{file->header.bounds, file->header.root, 0};
    state->top = 0;
}

}  // namespace

// file must not be null here, although the stack functions below accept that.
Flag16 MapCursorInit(MapCursorState* state, const MapFileState* file) {
    *state = MapCursorState{};
    try {
        state->block.assign(static_cast<std::size_t>(std::max<std::int16_t>(file->header.blockSize, 1)), 0);
    } catch (const std::bad_alloc&) {
        *state = MapCursorState{};
        ReportError(kSevError, kMsgOutOfMemory);
        return 0;
    }
    if (!MapCursorStackAlloc(state, file)) {
        MapCursorFree(state);
        return 0;
    }
    return 1;
}

Flag16 MapCursorStackAlloc(MapCursorState* state, const MapFileState* file) {
    const std::int32_t n = MapCursorLevelsFor(file);
    try {
        state->stack.assign(static_cast<std::size_t>(n), MapTreeLevel{});
    } catch (const std::bad_alloc&) {
        state->stack.clear();
        state->capacity = 0;
        ReportError(kSevError, kMsgOutOfMemory);
        return 0;
    }
    state->capacity = n;
    MapCursorRoot(state, file);
    return 1;
}

Flag16 MapCursorStackInit(MapCursorState* state, const MapFileState* file) {
    const std::int32_t n = MapCursorLevelsFor(file);
    // The stack only grows: a depth of 5 widens a capacity of 3, a depth of 2 leaves it. If
    // growing fails, the old levels and top stay as they were.
    if (n > state->capacity) {
        try {
            state->stack.resize(static_cast<std::size_t>(n));
        } catch (const std::bad_alloc&) {
            ReportError(kSevError, kMsgOutOfMemory);
            return 0;
        }
        state->capacity = n;
    }
    MapCursorRoot(state, file);
    return 1;
}

void MapCursorStackReset(MapCursorState* state, const MapFileState* file) {
    MapCursorRoot(state, file);
}

Flag16 MapCursorPush(MapCursorState* state, const MapTreeLevel& level) {
    // The file's depth is only a starting size. With top 2 and capacity 3 the stack grows to 4 and
    // the new level goes to index 3.
    if (state->top + 1 >= state->capacity) {
        try {
            state->stack.resize(static_cast<std::size_t>(state->top) + 2);
        } catch (const std::bad_alloc&) {
            ReportError(kSevError, kMsgOutOfMemory);
            return 0;
        }
        state->capacity = state->top + 2;
    }
    state->stack[static_cast<std::size_t>(++state->top)] = level;
    return 1;
}

void MapCursorFree(MapCursorState* state) {
    state->block.clear();
    // clear alone would keep the memory reserved.
    state->block.shrink_to_fit();
    state->stack.clear();
    state->stack.shrink_to_fit();
    state->capacity = 0;
    state->top = -1;
}

// ---- the object buffer and the scratch objects ----

MapCursorObject::MapCursorObject(MapCursorObject&& other) noexcept
    : handle(other.handle), object(other.object) {
    // The source gives up its handle, otherwise both destructors would free the same object.
    other.handle = nullptr;
    other.object = nullptr;
}

MapCursorObject& MapCursorObject::operator=(MapCursorObject&& other) noexcept {
    // Without this test a move onto itself would free the object it is meant to keep.
    if (this != &other) {
        if (handle) FreeMapObject(&handle);
        handle = other.handle;
        object = other.object;
        other.handle = nullptr;
        other.object = nullptr;
    }
    return *this;
}

MapCursorObject::~MapCursorObject() {
    if (handle) FreeMapObject(&handle);
}

namespace {

// The position here is also the index into scratch, so both loops below depend on this order.
const ObjectKind kMapCursorPartKinds[3] = {kObjRegion, kObjPolyline, kObjMultipoint};

// A negative size becomes 0 and one above kMapCursorBufferMax becomes that limit, so objectSize
// can be less than was asked for.
std::int32_t MapCursorCapped(std::int32_t size) {
    return std::clamp<std::int32_t>(size, 0, kMapCursorBufferMax);
}

}  // namespace

Flag16 MapCursorBufferAlloc(MapCursorState* state, std::int32_t size) {
    const std::int32_t n = MapCursorCapped(size);
    Flag16 ok = 1;
    try {
        state->objectBytes.assign(static_cast<std::size_t>(n), 0);
        state->objectSize = n;
    } catch (const std::bad_alloc&) {
        state->objectBytes.clear();
        state->objectSize = 0;
        ReportError(kSevError, kMsgOutOfMemory);
        ok = 0;
    }
    // Runs even if the buffer failed, and keeps objects made earlier. A scratch object that cannot
    // be made does not change the result; MapCursorScratchPart then returns null for its kind.
    for (int k = 0; k < 3; ++k) {
        MapCursorObject& s = state->scratch[k];
        if (s.handle) continue;
        if (!NewMapObject(&s.handle, &s.object, kMapCursorPartKinds[k], 0)) {
            if (s.handle) FreeMapObject(&s.handle);
            s.object = nullptr;
        }
    }
    return ok;
}

// Never shrinks the buffer, and growing keeps the bytes already in it. On failure the old buffer
// and size remain valid.
Flag16 MapCursorBufferResize(MapCursorState* state, std::int32_t size) {
    const std::int32_t n = MapCursorCapped(size);
    if (state->objectSize >= n) return 1;
    try {
        state->objectBytes.resize(static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
        ReportError(kSevError, kMsgOutOfMemory);
        return 0;
    }
    state->objectSize = n;
    return 1;
}

void MapCursorFreeObjects(MapCursorState* state) {
    state->objectBytes.clear();
    state->objectBytes.shrink_to_fit();
    state->objectSize = 0;
    for (MapCursorObject& s : state->scratch) {
        if (s.handle) FreeMapObject(&s.handle);
        s.object = nullptr;
    }
}

// The object stays the cursor's own and is reused by the next call for the same kind, so a caller
// must finish with one part before asking for another of that kind. Other kinds give null.
MapObject* MapCursorScratchPart(MapCursorState* state, int kind) {
    if (!state) return nullptr;
    for (int k = 0; k < 3; ++k) {
        if (kMapCursorPartKinds[k] != kind) continue;
        MapObject* o = state->scratch[k].object;
        if (!o) return nullptr;
        // Its data block stays for the next part to fill; only the counts go.
        ObjDataRef keep;
        ObjSaveDataRef(o, &keep);
        InitObjectKind(o, static_cast<ObjectKind>(kind));
        ObjRestoreDataRef(o, &keep);
        return o;
    }
    return nullptr;
}
