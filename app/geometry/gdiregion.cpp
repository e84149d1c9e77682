/*
 * Collects rectangles in one heap block whose array runs on past its single declared element.
 * Adding may move the block, so a caller must go on with the returned pointer and drop the old
 * one. The bounding box is updated with each addition, so reading it needs no walk over the list.
 */
#include "geometry/gdiregion.h"

#include <cstddef>
#include <cstdlib>

namespace {
std::size_t BytesFor(std::int32_t capacity) {
    return offsetof(GdiRegion, rects) + sizeof(PwlRect) * static_cast<std::size_t>(capacity);
}

GdiRegion* NewRegion(std::int32_t capacity) {
    auto* r = static_cast<GdiRegion*>(std::calloc(1, BytesFor(capacity)));
    if (r) r->capacity = capacity;
    return r;
}

// Unites a rectangle into the region; false when the region cannot take it.
bool Combine(GdiRegion** region, const PwlRect* rect) {
    GdiRegion* r = *region;
    if (r->count >= kGdiRegionMaxRects) return false;
    if (r->count == r->capacity) {
        std::int32_t cap = r->capacity * 2;
        if (cap > kGdiRegionMaxRects) cap = kGdiRegionMaxRects;
        auto* grown = static_cast<GdiRegion*>(std::realloc(r, BytesFor(cap)));
        // A failed realloc leaves the old block valid, and *region still points to it.
        if (!grown) return false;
        grown->capacity = cap;
        *region = r = grown;
    }
    if (r->count == 0)
        r->bounds = *rect;
    else
        WRectUnion(&r->bounds, rect);
    r->rects[r->count++] = *rect;
    return true;
}
}  // namespace

GdiRegion* WRectToRegion(const PwlRect* rect) {
    GdiRegion* r = NewRegion(4);
    if (!r) return nullptr;
    r->count = 1;
    r->bounds = *rect;
    r->rects[0] = *rect;
    return r;
}

void GdiObjectDelete(GdiRegion* object) {
    std::free(object);
}

GdiRegion* RegionAddWRect(GdiRegion* region, const PwlRect* rect) {
    if (!region) return WRectToRegion(rect);
    if (Combine(&region, rect)) return region;
    // Too complex: keep the region as its own bounding box, then add the rectangle.
    PwlRect box = region->bounds;
    // Capacity is at least 4, so with the count back at 1 the next Combine needs no allocation and
    // cannot fail.
    region->count = 1;
    region->rects[0] = box;
    Combine(&region, rect);
    return region;
}

void RegionToWRect(const GdiRegion* region, PwlRect* out) {
    if (!region || region->count == 0) {
        *out = PwlRect{0, 0, 0, 0};
        return;
    }
    *out = region->bounds;
}
