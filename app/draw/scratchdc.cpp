#include "draw/scratchdc.h"

#include <algorithm>

#include "draw/bitmap.h"
#include "draw/drawdither.h"
#include "pwlwin/src/pwl_draw.h"

namespace {

constexpr int kStripWidth = 1024;

// Each context holds a 1 x 1 bitmap of its own while no user's is selected,
// so that selecting the one a user displaced lets the user's bitmap go.
struct ScratchDc {
    PwlNdc dc = nullptr;
    PwlNobj resting = nullptr;
};
ScratchDc gScratchDcs[kScratchDcCount];

void ScratchDcFree(ScratchDc& s) {
    // A run that never drew (headless) must not load the drawing driver here.
    if (!s.dc && !s.resting) return;
    PwlNativeDrawDriver* d = pwl_gdi_drv();
    if (s.dc && d->is_dc(s.dc)) d->delete_dc(s.dc);
    if (s.resting) d->delete_object(s.resting);
    s = ScratchDc{};
}

}  // namespace

Flag16 ScratchDcsCreate() {
    bool all = true;
    for (int i = 0; i < kScratchDcCount; ++i) all = ScratchDcGet(i) && all;
    // Disabled button images are dithered in the face colour and white.
    return all && DitherBrushGet(SysColourGet(0), 0xFFFFFF) ? 1 : 0;
}

void ScratchDcsDelete() {
    for (ScratchDc& s : gScratchDcs) ScratchDcFree(s);
    DitherBrushFree();
}

PwlNdc ScratchDcGet(int index) {
    if (index < 0 || index >= kScratchDcCount) return nullptr;
    ScratchDc& s = gScratchDcs[index];
    PwlNativeDrawDriver* d = pwl_gdi_drv();
    if (s.dc && d->is_dc(s.dc)) return s.dc;
    ScratchDcFree(s);
    s.dc = d->memory_dc(nullptr);
    s.resting = d->create_bitmap(1, 1, 1, nullptr, 0);
    if (!s.dc || !s.resting || !d->select(s.dc, s.resting)) ScratchDcFree(s);
    return s.dc;
}

Flag16 BitBltStrips(int width, int x, PwlNdc destination, int y, int height, PwlNdc source, int sx, int sy,
                    std::uint32_t rop) {
    PwlNativeDrawDriver* d = pwl_gdi_drv();
    Flag16 ok = 1;
    for (int done = 0; done < width; done += kStripWidth) {
        const int strip = std::min(kStripWidth, width - done);
        if (!d->bit_blt(destination, x + done, y, strip, height, source, sx + done, sy, rop)) ok = 0;
    }
    return ok;
}

Flag16 GdiDeleteObject(void* object) {
    if (!object) return 0;
    return pwl_gdi_drv()->delete_object(static_cast<PwlNobj>(object)) ? 1 : 0;
}
