#pragma once
// The memory contexts that bitmap drawing borrows instead of making its own
// for every copy, the strip copy between contexts, and object deletion.
#include <cstdint>

#include "core/types.h"
#include "platform/native/native_draw.h"

constexpr int kScratchDcCount = 4;

// Makes the four memory contexts and the dither brush (face and white) at
// start; 1 when they all exist. Calling it again keeps what is there.
Flag16 ScratchDcsCreate();
// Deletes the contexts and the dither brush.
void ScratchDcsDelete();
// Context 0..kScratchDcCount-1, made first when missing; null when it cannot
// be. A user selects its bitmap in and, before it returns, selects back the
// bitmap its own displaced, so that its bitmap can be deleted.
PwlNdc ScratchDcGet(int index);
// Copies width x height from (sx, sy) of `source` to (x, y) of `destination`
// in vertical strips at most 1,024 pixels wide; 0 when a strip fails.
Flag16 BitBltStrips(int width, int x, PwlNdc destination, int y, int height, PwlNdc source, int sx, int sy,
                    std::uint32_t rop);
// Deletes a pen, brush, font, bitmap, region or picture; null is nothing.
// 0 when the object is still selected somewhere (it then stays).
Flag16 GdiDeleteObject(void* object);
