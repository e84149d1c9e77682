/*
 * Offers two families of calls over one heap. The handle calls answer with a flag and give the
 * address through `ptr`, while the Block allocation calls return the address itself, uncleared, or
 * null. The templates take a typed pointer and pass the work to the void** functions.
 */
#pragma once
// The program's one allocator: zero-filled blocks handed out as handles.
#include "core/types.h"

Flag16 AllocHandle(std::uint32_t size, MemHandle* handle, void** ptr);
Flag16 AllocHandleEx(std::uint32_t size, MemHandle* handle, void** ptr, int, int);
Flag16 AllocHandleB(std::uint32_t size, MemHandle* handle, void** ptr);
Flag16 AllocHandleC(std::uint32_t size, MemHandle* handle, void** ptr);
Flag16 ResizeHandle(std::uint32_t size, MemHandle* handle, void** ptr);
Flag16 ResizeHandleEx(std::uint32_t size, MemHandle* handle, void** ptr, int, int);
Flag16 ResizeHandleB(std::uint32_t size, MemHandle* handle, void** ptr);
Flag16 FreeHandle(MemHandle* handle);
std::uint32_t GetHandleSize(const MemHandle* handle);
std::uint32_t GetHandleSizeRaw(const MemHandle* handle);
void* LockHandle(MemHandle handle);
Flag16 UnlockHandle(MemHandle handle);

void* BlockAlloc(std::size_t size);
void* BlockRealloc(void* block, std::size_t size);
Flag16 BlockFree(void* block);
void BlockFreeRaw(void* block);

int ConstantFiveThousand();

// Typed conveniences over the documented entry points.
template <class T>
inline Flag16 AllocHandle(std::uint32_t size, MemHandle* handle, T** ptr) {
    void* p = nullptr;
    // `&p` is a void**, so the plain function is chosen over this template and the call does not
    // recurse.
    Flag16 ok = AllocHandle(size, handle, &p);
    if (ptr) *ptr = static_cast<T*>(p);
    return ok;
}
template <class T>
inline Flag16 ResizeHandle(std::uint32_t size, MemHandle* handle, T** ptr) {
    void* p = nullptr;
    // When the resize fails for lack of memory, `p` comes back as the old block; with a null
    // `handle` it stays null.
    Flag16 ok = ResizeHandle(size, handle, ptr ? &p : nullptr);
    if (ptr) *ptr = static_cast<T*>(p);
    return ok;
}

// Test hook: makes the next `count` heap requests fail (0 restores normal service).
#if ORV_TEST_HOOKS
void MemFailNextRequests(int count);
#endif
