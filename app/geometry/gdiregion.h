#pragma once
// Clip and update regions of the drawing code: a union of window rectangles
// with its bounding box. The native layer turns one into its own region type
// when it draws.
#include <cstdint>

#include "core/types.h"
#include "geometry/rect.h"

struct GdiRegion {
    std::int32_t count;
    std::int32_t capacity;
    PwlRect bounds;
    PwlRect rects[1];  // count of them
};

// A region stops growing at this many rectangles and degrades to its bounding box.
constexpr std::int32_t kGdiRegionMaxRects = 4096;

GdiRegion* WRectToRegion(const PwlRect* rect);
void GdiObjectDelete(GdiRegion* object);
GdiRegion* RegionAddWRect(GdiRegion* region, const PwlRect* rect);
void RegionToWRect(const GdiRegion* region, PwlRect* out);
