// Pictures recorded into windows, bitmaps drawn into windows, and bitmaps as
// memory images. A bitmap picture redirects the window's drawing into a
// memory DC until it is closed; a metafile picture (kinds 2 and 3) into a DC
// that keeps the drawing calls as a display list. The imaging kit's bitmaps
// (kind 4) are not offered: opening one gives 0.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_gdi_state.h"
#include "pwlwin/src/pwl_res.h"

namespace {

PwlNativeDrawDriver* drv() {
    return pwl_gdi_drv();
}

void* gLocked = nullptr;  // the one locked memory image (a movable block)
std::vector<void*> gEarlierLocks;

int32_t kind() {
    PwlAttrValue k = pwl_attr_get(nullptr, kPwlAttrPictureKind);
    return k == 2 || k == 3 || k == 4 ? static_cast<int32_t>(k) : 1;
}

void setKind(int32_t k) {
    pwl_attr_set(nullptr, kPwlAttrPictureKind, k);
}

constexpr size_t kMaxImageBytes = size_t{256} << 20;

}  // namespace

PwlFlag pwl_pict_open(PwlWindow* w, const PwlRect* frame) {
    if (!pwl_win_check_kind(w, kPwlMaskDraw)) {
        pwl_err_raise(kPwlErrPictOpen);
        return 0;
    }
    return pwl_pict_open_ex(w, frame, nullptr, nullptr);
}

PwlFlag pwl_pict_open_ex(PwlWindow* w, const PwlRect* frame, const PwlRect*, const char*) {
    if (!pwl_win_is_valid(w) || w->override_dc || !frame) return 0;
    int32_t k = kind();
    PwlNdc wdc = pwl_gdi_get_window_dc(pwl_app_get_instance(), w);
    if (!wdc) return 0;
    if (k == 2 || k == 3) {
        // Files of the metafile formats are not written: the recording stays in memory.
        PwlNdc rec = drv()->record_dc(frame->left, frame->top, frame->right, frame->bottom);
        if (!rec) {
            if (k == 3) setKind(1);
            return 0;
        }
        drv()->save_dc(rec);
        w->override_dc = rec;
        return 1;
    }
    if (k != 1) {
        setKind(1);
        return 0;
    }
    int width = frame->right - frame->left, height = frame->bottom - frame->top;
    PwlNdc mem = drv()->memory_dc(wdc);
    if (!mem) return 0;
    drv()->set_window_origin(mem, frame->left, frame->top);
    PwlNobj bmp = drv()->create_bitmap(width, height, 32, nullptr, 0);
    if (!bmp || !drv()->select(mem, bmp)) {
        drv()->delete_dc(mem);
        if (bmp) drv()->delete_object(bmp);
        return 0;
    }
    w->override_dc = mem;
    w->picture = bmp;
    drv()->fill_rect(mem, frame->left, frame->top, frame->right, frame->bottom,
                     drv()->stock(PWLN_STOCK_WHITE_BRUSH));
    return 1;
}

void* pwl_pict_close(PwlWindow* w) {
    if (!pwl_win_check_kind(w, kPwlMaskDraw)) {
        pwl_err_raise(kPwlErrPictClose);
        return nullptr;
    }
    int32_t k = kind();
    if (k == 2 || k == 3) {
        PwlNobj picture = drv()->close_record(static_cast<PwlNdc>(w->override_dc));
        w->override_dc = nullptr;
        return picture;
    }
    void* picture = w->picture;
    w->picture = nullptr;
    if (w->override_dc) {
        auto* mem = static_cast<PwlNdc>(w->override_dc);
        drv()->delete_dc(mem);
        w->override_dc = nullptr;
    }
    setKind(1);
    return picture;
}

void pwl_pict_destroy(void* picture) {
    int32_t k = kind();
    if (k != 1) {
        if (picture) drv()->delete_object(static_cast<PwlNobj>(picture));
        setKind(1);
        return;
    }
    if (gLocked) {
        char text[128];
        pwl_res_get_string(31021, text, sizeof text);
        pwl_alert_warning(text[0] ? text : "Picture still locked.");
        pwl_pict_unlock();
    }
    if (picture) drv()->delete_object(static_cast<PwlNobj>(picture));
}

PwlFlag pwl_pict_draw(PwlWindow* w, PwlNobj bitmap, const PwlRect* dest) {
    if (!pwl_win_check_kind(w, kPwlMaskDraw)) {
        pwl_err_raise(kPwlErrPictDraw);
        return 0;
    }
    PwlNdc dc = pwl_gdi_get_window_dc(pwl_app_get_instance(), w);
    int width = 0, height = 0, bpp = 0;
    if (!dc || !dest || !drv()->bitmap_info(bitmap, &width, &height, &bpp)) return 0;
    // Every window surface holds 32 bits a pixel, so 32-bit and monochrome bitmaps always match.
    PwlNdc mem = drv()->memory_dc(dc);
    if (!mem) return 0;
    PwlFlag ok = 0;
    if (drv()->select(mem, bitmap))
        ok = drv()->stretch_blt(dc, dest->left, dest->top, dest->right - dest->left, dest->bottom - dest->top,
                                mem, 0, 0, width, height, 0x00CC0020)
                 ? 1
                 : 0;
    drv()->delete_dc(mem);
    return ok;
}

PwlNdc pwl_pict_get_offscreen_dc(PwlWindow* w) {
    if (!pwl_win_is_valid(w) || kind() != 3) return nullptr;
    return static_cast<PwlNdc>(w->offscreen_dc);
}

PwlFlag pwl_pict_swap_dc(PwlWindow* w) {
    if (!pwl_win_is_valid(w) || !w->offscreen_dc) return 0;
    std::swap(w->override_dc, w->offscreen_dc);
    setKind(kind() == 3 ? 1 : 3);
    return 1;
}

PwlNdc pwl_pict_make_offscreen(PwlWindow* w, int) {
    // Only enhanced metafiles carry an off-screen bitmap, and they are not offered.
    if (!pwl_win_is_valid(w) || kind() != 3) return nullptr;
    return static_cast<PwlNdc>(w->offscreen_dc);
}

// ---------------------------------------------------------------------------
// Memory images: the 24-byte description followed by the bits.

void* pwl_bitmap_to_memory(PwlNobj bitmap) {
    int width = 0, height = 0, bpp = 0;
    if (!drv()->bitmap_info(bitmap, &width, &height, &bpp)) return nullptr;
    int bytes = drv()->bitmap_bits(bitmap, nullptr, 0);
    if (bytes <= 0) return nullptr;
    void* block = pwl_gmem_alloc(sizeof(PwlBitmapDesc) + static_cast<size_t>(bytes));
    if (!block) return nullptr;
    auto* p = static_cast<uint8_t*>(pwl_gmem_lock(block));
    PwlBitmapDesc desc{0, width, height, bytes / height, 1, static_cast<int16_t>(bpp), 0};
    std::memcpy(p, &desc, sizeof desc);
    bool ok = drv()->bitmap_bits(bitmap, p + sizeof desc, bytes) == bytes;
    pwl_gmem_unlock(block);
    if (!ok) {
        pwl_gmem_free(block);
        return nullptr;
    }
    return block;
}

// A memory image read from outside is checked against its own sizes before a
// bitmap is made of it.
PwlNobj pwl_bitmap_from_memory(const void* image, size_t size) {
    if (!image || size < sizeof(PwlBitmapDesc)) return nullptr;
    PwlBitmapDesc d;
    std::memcpy(&d, image, sizeof d);
    if (d.type != 0 || d.planes != 1 || (d.bpp != 1 && d.bpp != 32)) return nullptr;
    if (d.width < 1 || d.height < 1 || d.width > 30000 || d.height > 30000) return nullptr;
    int64_t row = d.bpp == 1 ? (int64_t{d.width} + 7) / 8 : int64_t{d.width} * 4;
    if (d.stride < row || d.stride > row + 64) return nullptr;
    int64_t need = int64_t{d.stride} * d.height;
    if (need > static_cast<int64_t>(kMaxImageBytes) || static_cast<int64_t>(size - sizeof d) < need)
        return nullptr;
    return drv()->create_bitmap(d.width, d.height, d.bpp, static_cast<const uint8_t*>(image) + sizeof d,
                                d.stride);
}

void* pwl_pict_lock(PwlNobj bitmap, uint32_t* size) {
    if (gLocked) pwl_err_raise(kPwlErrPictLocked);
    if (!bitmap) return nullptr;
    void* block = pwl_bitmap_to_memory(bitmap);
    if (!block) return nullptr;
    // An earlier locked image stays usable by its owner until the layer ends.
    if (gLocked) gEarlierLocks.push_back(gLocked);
    gLocked = block;
    auto* p = static_cast<uint8_t*>(pwl_gmem_lock(block));
    uint32_t bits = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p + sizeof(PwlBitmapDesc)));
    std::memcpy(p + offsetof(PwlBitmapDesc, bits), &bits, sizeof bits);
    if (size) *size = static_cast<uint32_t>(pwl_gmem_size(block));
    return p;
}

PwlNobj pwl_pict_from_image(void* image, PwlRect* out) {
    if (!image) return nullptr;
    // The caller's image carries no block size; the description's own sizes
    // are what the bits are read by.
    PwlBitmapDesc d;
    std::memcpy(&d, image, sizeof d);
    int64_t bits = int64_t{d.stride} * d.height;
    size_t size =
        sizeof d + static_cast<size_t>(std::max<int64_t>(0, std::min<int64_t>(bits, kMaxImageBytes)));
    PwlNobj bmp = pwl_bitmap_from_memory(image, size);
    if (bmp && out) *out = PwlRect{0, 0, static_cast<int16_t>(d.height), static_cast<int16_t>(d.width)};
    return bmp;
}

// The layer's end: the locked images go.
void pwl_pict_release() {
    pwl_pict_unlock();
    for (void* block : gEarlierLocks) {
        pwl_gmem_unlock(block);
        pwl_gmem_free(block);
    }
    gEarlierLocks.clear();
}

void pwl_pict_unlock() {
    if (!gLocked) return;
    pwl_gmem_unlock(gLocked);
    pwl_gmem_free(gLocked);
    gLocked = nullptr;
}
