// The window-layer side of the map window's metafile outputs: recording a
// picture on the window, destroying it, and the metafile-picture block.
// Kept apart from the map side, which works in the geometry's rectangles.
#include <cstring>

#include "mapwin/mapmeta.h"
#include "mapwin/mapmeta_int.h"
#include "pwlwin/src/pwl_draw.h"

// Wraps the window layer's picture recording and builds the metafile-picture block. The picture
// kind attribute is set with a null window and shared by these functions: it is set to 3 before a
// picture is opened or destroyed, and to 1 when opening fails or a block has been made. A
// successful MapMetaOpen leaves it at 3 for the recording that MapMetaClose ends.
Flag16 MapMetaOpen(PwlWindow* window, std::int32_t frameWidth, std::int32_t frameHeight, std::int32_t width,
                   std::int32_t height) {
    if (frameWidth <= 0 || frameHeight <= 0 || width <= 0 || height <= 0 || width > 32767 || height > 32767)
        return 0;
    pwl_attr_set(nullptr, kPwlAttrPictureKind, 3);
    // PwlRect takes top, left, bottom, right, so the height comes before the width.
    PwlRect frame{0, 0, static_cast<int16_t>(frameHeight), static_cast<int16_t>(frameWidth)};
    PwlRect logical{0, 0, static_cast<int16_t>(height), static_cast<int16_t>(width)};
    const bool scaled = frameWidth != width || frameHeight != height;
    if (pwl_pict_open_ex(window, &frame, scaled ? &logical : nullptr, nullptr)) return 1;
    pwl_attr_set(nullptr, kPwlAttrPictureKind, 1);
    return 0;
}

void* MapMetaClose(PwlWindow* window) {
    return pwl_pict_close(window);
}

void MapMetaDestroy(void* picture) {
    pwl_attr_set(nullptr, kPwlAttrPictureKind, 3);
    pwl_pict_destroy(picture);
}

void* MetafilePictAlloc(void* handle, const MetaSizeRect* size, int xres, int yres) {
    if (!size) return nullptr;
    void* block = pwl_gmem_alloc(sizeof(MetafilePict));
    auto* p = block ? static_cast<MetafilePict*>(pwl_gmem_lock(block)) : nullptr;
    if (!p) {
        // A block that was allocated but could not be locked is freed; the metafile handle stays
        // the caller's.
        if (block) pwl_gmem_free(block);
        return nullptr;
    }
    std::memset(p, 0, sizeof *p);
    p->mapMode = 8;
    // The size is inclusive, hence the + 1: left 0 and right 959 make 960 pixels.
    MetafilePictExtents(size->right - size->left + 1, size->bottom - size->top + 1, xres, yres, &p->xExt,
                        &p->yExt);
    p->handle = handle;
    pwl_gmem_unlock(block);
    pwl_attr_set(nullptr, kPwlAttrPictureKind, 1);
    return block;
}
