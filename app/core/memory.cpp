/*
 * Hands out heap memory in two ways: handle blocks, which are zero-filled and report an error when
 * memory runs out, and plain blocks, which do neither. A handle is the block's own address, so
 * locking gives it back unchanged and unlocking has nothing to undo. The handle variants all end
 * in AllocHandleEx or ResizeHandleEx, which ignore their last two arguments. Allocation passes
 * through three small heap wrappers that share one countdown of requests to be refused.
 */
#include "core/memory.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>

#include "core/errors.h"
#include "res/msgids.h"

namespace {
int gFailRequests = 0;

void* HeapAlloc(std::size_t size) {
    if (gFailRequests > 0) {
        --gFailRequests;
        return nullptr;
    }
    // A size of 0 becomes 1, so a null result means failure and not an empty block.
    return std::malloc(size ? size : 1);
}

// A zero-filled block: fresh pages from the system are not written again.
void* HeapAllocZero(std::size_t size) {
    if (gFailRequests > 0) {
        --gFailRequests;
        return nullptr;
    }
    return std::calloc(1, size ? size : 1);
}

void* HeapRealloc(void* block, std::size_t size) {
    if (gFailRequests > 0) {
        --gFailRequests;
        return nullptr;
    }
    // realloc with size 0 may free the block and return null, which callers would read as a
    // failure with the block still alive; asking for 1 byte avoids that.
    return std::realloc(block, size ? size : 1);
}
}  // namespace

#if ORV_TEST_HOOKS
void MemFailNextRequests(int count) {
    gFailRequests = count < 0 ? 0 : count;
}
#endif

Flag16 AllocHandleEx(std::uint32_t size, MemHandle* handle, void** ptr, int, int) {
    void* block = HeapAllocZero(size);
    if (!block) {
        if (handle) *handle = nullptr;
        if (ptr) *ptr = nullptr;
        ReportError(kSevError, kMsgOutOfMemory, nullptr, nullptr);
        return 0;
    }
    // The whole usable size reads as zeros, past the size asked for too.
    const std::size_t asked = size ? size : 1;
    const std::size_t usable = malloc_usable_size(block);
    if (usable > asked) std::memset(static_cast<unsigned char*>(block) + asked, 0, usable - asked);
    if (handle) *handle = block;
    if (ptr) *ptr = block;
    return 1;
}

Flag16 AllocHandle(std::uint32_t size, MemHandle* handle, void** ptr) {
    return AllocHandleEx(size, handle, ptr, 0, 0);
}
Flag16 AllocHandleB(std::uint32_t size, MemHandle* handle, void** ptr) {
    return AllocHandleEx(size, handle, ptr, 0, 0);
}
Flag16 AllocHandleC(std::uint32_t size, MemHandle* handle, void** ptr) {
    return AllocHandleEx(size, handle, ptr, 0, 0);
}

Flag16 ResizeHandleEx(std::uint32_t size, MemHandle* handle, void** ptr, int, int) {
    // Without a handle there is nowhere to store a moved block; a null block behind a handle makes
    // this a first allocation.
    if (!handle) return 0;
    if (!*handle) return AllocHandleEx(size, handle, ptr, 0, 0);
    std::size_t want = size ? size : 1;
    std::size_t oldSize = malloc_usable_size(*handle);
    void* block = HeapRealloc(*handle, want);
    if (!block) {
        // A failed realloc leaves the old block intact, so the handle keeps it and ptr still gets
        // a usable address.
        if (ptr) *ptr = *handle;
        ReportError(kSevError, kMsgOutOfMemoryEnlarge, nullptr, nullptr);
        return 0;
    }
    std::size_t newSize = malloc_usable_size(block);
    auto* bytes = static_cast<unsigned char*>(block);
    // Growth clears only what lies past the old usable size, because everything before it may hold
    // the caller's data. Otherwise the tail beyond the wanted size is cleared, so bytes dropped by
    // shrinking do not show up again later.
    if (newSize > oldSize)
        std::memset(bytes + oldSize, 0, newSize - oldSize);
    else if (newSize > want)
        std::memset(bytes + want, 0, newSize - want);
    *handle = block;
    if (ptr) *ptr = block;
    return 1;
}

Flag16 ResizeHandle(std::uint32_t size, MemHandle* handle, void** ptr) {
    return ResizeHandleEx(size, handle, ptr, 0, 0);
}
Flag16 ResizeHandleB(std::uint32_t size, MemHandle* handle, void** ptr) {
    return ResizeHandleEx(size, handle, ptr, 0, 0);
}

Flag16 FreeHandle(MemHandle* handle) {
    if (handle && *handle) {
        std::free(*handle);
        *handle = nullptr;
    }
    return 1;
}

std::uint32_t GetHandleSize(const MemHandle* handle) {
    if (!handle || !*handle) return 0;
    // This is the usable size, which may be larger than the size asked for.
    return static_cast<std::uint32_t>(malloc_usable_size(*handle));
}
std::uint32_t GetHandleSizeRaw(const MemHandle* handle) {
    return GetHandleSize(handle);
}

void* LockHandle(MemHandle handle) {
    return handle;
}
Flag16 UnlockHandle(MemHandle) {
    return 1;
}

void* BlockAlloc(std::size_t size) {
    return HeapAlloc(size);
}
void* BlockRealloc(void* block, std::size_t size) {
    // On null the old block still belongs to the caller, so the result must be checked before the
    // old pointer is overwritten.
    return HeapRealloc(block, size);
}
Flag16 BlockFree(void* block) {
    std::free(block);
    return 1;
}
void BlockFreeRaw(void* block) {
    std::free(block);
}

int ConstantFiveThousand() {
    return 5000;
}
