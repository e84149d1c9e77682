// Pictures recorded into windows, bitmaps drawn into windows, and bitmaps as
// memory images. A bitmap picture redirects the window's drawing into a
// memory DC until it is closed; a metafile picture (kinds 2 and 3) into a DC
// that keeps the drawing calls as a display list, written to its file as a
// Windows or enhanced metafile when it closes. An enhanced metafile can keep
// an off-screen bitmap beside it. The imaging kit's bitmaps (kind 4) are not
// offered: opening one gives 0.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_emf.h"
#include "pwlwin/src/pwl_gdi_state.h"
#include "pwlwin/src/pwl_res.h"

namespace {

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

// The enhanced metafile's names: the one asked for and the one written to.
constexpr size_t kNameChars = 288;
std::string gRequested, gInUse;

// What a recording was opened with, for the off-screen bitmap: the window
// origin and extent of its logical space.
struct Recording {
    int32_t wx, wy, ww, wh;
};
std::map<PwlWindow*, Recording> gRecordings;

// A file of the process's own, made exclusively in a private folder.
std::string tempMetafileName() {
    static std::string folder;
    if (folder.empty()) {
        const char* base = std::getenv("TMPDIR");
        std::string t = std::string(base && *base ? base : "/tmp") + "/orvane-pict-XXXXXX";
        std::vector<char> buf(t.begin(), t.end());
        buf.push_back(0);
        if (!mkdtemp(buf.data())) return "";
        folder = buf.data();
    }
    std::string t = folder + "/~MAPXXXXXX";
    std::vector<char> buf(t.begin(), t.end());
    buf.push_back(0);
    int fd = mkstemp(buf.data());
    if (fd < 0) return "";
    close(fd);
    return buf.data();
}

// Moves a file, copying it when the folders lie on different file systems.
bool moveFile(const std::string& from, const std::string& to) {
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    FILE* in = std::fopen(from.c_str(), "rb");
    if (!in) return false;
    const std::string part = to + ".part";
    FILE* out = std::fopen(part.c_str(), "wb");
    bool ok = out != nullptr;
    char buf[65536];
    size_t n = 0;
    while (ok && (n = std::fread(buf, 1, sizeof buf, in)) > 0) ok = std::fwrite(buf, 1, n, out) == n;
    ok = ok && !std::ferror(in);
    std::fclose(in);
    if (out) ok = std::fclose(out) == 0 && ok;
    if (ok) ok = std::rename(part.c_str(), to.c_str()) == 0;
    if (!ok) {
        std::remove(part.c_str());
        return false;
    }
    std::remove(from.c_str());
    return true;
}

}  // namespace

PwlFlag pwl_pict_open(PwlWindow* w, const PwlRect* frame) {
    if (!pwl_win_check_kind(w, kPwlMaskDraw)) {
        pwl_err_raise(kPwlErrPictOpen);
        return 0;
    }
    return pwl_pict_open_ex(w, frame, nullptr, nullptr);
}

PwlFlag pwl_pict_open_ex(PwlWindow* w, const PwlRect* frame, const PwlRect* logical, const char* name) {
    if (!pwl_win_is_valid(w) || w->override_dc || !frame) return 0;
    int32_t k = kind();
    PwlNdc wdc = pwl_gdi_get_window_dc(pwl_app_get_instance(), w);
    if (!wdc) return 0;
    if (k == 2 || k == 3) {
        // A name that does not fit the name buffers is refused rather than cut.
        if (name && std::strlen(name) >= kNameChars) {
            if (k == 3) setKind(1);
            return 0;
        }
        PwlNdc rec = pwl_gdi_drv()->record_dc(frame->left, frame->top, frame->right, frame->bottom);
        if (!rec) {
            if (k == 3) setKind(1);
            return 0;
        }
        gRequested = gInUse = name ? name : "";
        Recording r{frame->left, frame->top, frame->right - frame->left, frame->bottom - frame->top};
        // A logical rectangle is scaled onto the frame.
        if (k == 3 && logical && logical->right != logical->left && logical->bottom != logical->top) {
            r = Recording{logical->left, logical->top, logical->right - logical->left,
                          logical->bottom - logical->top};
            const int32_t m[8] = {r.wx,
                                  r.wy,
                                  r.ww,
                                  r.wh,
                                  frame->left,
                                  frame->top,
                                  frame->right - frame->left,
                                  frame->bottom - frame->top};
            pwl_gdi_drv()->record_mapping(rec, m);
        }
        gRecordings[w] = r;
        pwl_gdi_drv()->save_dc(rec);
        w->override_dc = rec;
        return 1;
    }
    if (k != 1) {
        setKind(1);
        return 0;
    }
    int width = frame->right - frame->left, height = frame->bottom - frame->top;
    PwlNdc mem = pwl_gdi_drv()->memory_dc(wdc);
    if (!mem) return 0;
    pwl_gdi_drv()->set_window_origin(mem, frame->left, frame->top);
    PwlNobj bmp = pwl_gdi_drv()->create_bitmap(width, height, 32, nullptr, 0);
    if (!bmp || !pwl_gdi_drv()->select(mem, bmp)) {
        pwl_gdi_drv()->delete_dc(mem);
        if (bmp) pwl_gdi_drv()->delete_object(bmp);
        return 0;
    }
    w->override_dc = mem;
    w->picture = bmp;
    pwl_gdi_drv()->fill_rect(mem, frame->left, frame->top, frame->right, frame->bottom,
                             pwl_gdi_drv()->stock(PWLN_STOCK_WHITE_BRUSH));
    return 1;
}

void* pwl_pict_close(PwlWindow* w) {
    if (!pwl_win_check_kind(w, kPwlMaskDraw)) {
        pwl_err_raise(kPwlErrPictClose);
        return nullptr;
    }
    int32_t k = kind();
    if (k == 2 || k == 3) {
        if (w->offscreen_dc) {
            auto* off = static_cast<PwlNdc>(w->offscreen_dc);
            auto* bmp = static_cast<PwlNobj>(w->picture);
            if (w->displaced && w->displaced != bmp) {
                PwlNobj out = pwl_gdi_drv()->select(off, static_cast<PwlNobj>(w->displaced));
                pwl_assert_text("win_picture_close: (EMF) Bitmap not selected object in memory DC",
                                out == bmp, __FILE__, __LINE__);
            }
            pwl_gdi_drv()->delete_dc(off);
            pwl_gdi_drv()->delete_object(bmp);
            w->offscreen_dc = nullptr;
            w->picture = nullptr;
            w->displaced = nullptr;
        }
        PwlNobj picture = pwl_gdi_drv()->close_record(static_cast<PwlNdc>(w->override_dc));
        w->override_dc = nullptr;
        gRecordings.erase(w);
        // A recording on a named file is written to it now.
        if (picture && !gInUse.empty()) {
            int ok = k == 3 ? pwl_emf_write_file(picture, gInUse.c_str())
                            : pwl_wmf_write_file(picture, gInUse.c_str());
            if (!ok) pwl_err_set_state(kPwlSoftBadArg);
        }
        return picture;
    }
    void* picture = w->picture;
    w->picture = nullptr;
    if (w->override_dc) {
        auto* mem = static_cast<PwlNdc>(w->override_dc);
        pwl_gdi_drv()->delete_dc(mem);
        w->override_dc = nullptr;
    }
    setKind(1);
    return picture;
}

void pwl_pict_destroy(void* picture) {
    int32_t k = kind();
    if (k != 1) {
        if (picture) pwl_gdi_drv()->delete_object(static_cast<PwlNobj>(picture));
        // A recording continued in a file of its own takes the asked-for name now.
        if (k == 3 && !gRequested.empty() && !gInUse.empty() && gRequested != gInUse) {
            struct stat st;
            if (stat(gRequested.c_str(), &st) == 0) std::remove(gRequested.c_str());
            if (!moveFile(gInUse, gRequested)) pwl_err_set_state(kPwlSoftBadArg);
        }
        gRequested.clear();
        gInUse.clear();
        setKind(1);
        return;
    }
    if (gLocked) {
        char text[128];
        pwl_res_get_string(31021, text, sizeof text);
        pwl_alert_warning(text[0] ? text : "Picture still locked.");
        pwl_pict_unlock();
    }
    if (picture) pwl_gdi_drv()->delete_object(static_cast<PwlNobj>(picture));
}

PwlFlag pwl_pict_draw(PwlWindow* w, PwlNobj bitmap, const PwlRect* dest) {
    if (!pwl_win_check_kind(w, kPwlMaskDraw)) {
        pwl_err_raise(kPwlErrPictDraw);
        return 0;
    }
    PwlNdc dc = pwl_gdi_get_window_dc(pwl_app_get_instance(), w);
    int width = 0, height = 0, bpp = 0;
    if (!dc || !dest || !pwl_gdi_drv()->bitmap_info(bitmap, &width, &height, &bpp)) return 0;
    // Every window surface holds 32 bits a pixel, so 32-bit and monochrome bitmaps always match.
    PwlNdc mem = pwl_gdi_drv()->memory_dc(dc);
    if (!mem) return 0;
    PwlFlag ok = 0;
    if (pwl_gdi_drv()->select(mem, bitmap))
        ok = pwl_gdi_drv()->stretch_blt(dc, dest->left, dest->top, dest->right - dest->left,
                                        dest->bottom - dest->top, mem, 0, 0, width, height, 0x00CC0020)
                 ? 1
                 : 0;
    pwl_gdi_drv()->delete_dc(mem);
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

// The vector drawing so far is played into the off-screen DC; the recording
// goes on, in a temporary file of its own when it was named.
PwlNdc pwl_pict_flatten_emf(PwlWindow* w, PwlNdc dc) {
    if (!pwl_win_is_valid(w) || !w->override_dc) return nullptr;
    auto* rec = static_cast<PwlNdc>(w->override_dc);
    auto it = gRecordings.find(w);
    if (kind() != 3 || it == gRecordings.end()) return rec;
    const Recording r = it->second;
    PwlNobj so_far = pwl_gdi_drv()->record_snapshot(rec);
    if (!so_far) return nullptr;
    pwl_gdi_drv()->fill_rect(dc, r.wx, r.wy, r.wx + r.ww, r.wy + r.wh,
                             pwl_gdi_drv()->stock(PWLN_STOCK_WHITE_BRUSH));
    pwl_gdi_drv()->play_picture_into(dc, so_far, r.wx, r.wy, r.wx + r.ww, r.wy + r.wh);
    pwl_gdi_drv()->delete_object(so_far);
    if (!gInUse.empty()) {
        std::string temp = tempMetafileName();
        if (!temp.empty()) gInUse = temp;
    }
    return rec;
}

PwlNdc pwl_pict_make_offscreen(PwlWindow* w, int flatten) {
    if (!pwl_win_is_valid(w) || kind() != 3) return nullptr;
    if (w->offscreen_dc) return static_cast<PwlNdc>(w->offscreen_dc);
    auto it = gRecordings.find(w);
    if (!w->override_dc || it == gRecordings.end()) return nullptr;
    const Recording r = it->second;
    if (r.ww <= 0 || r.wh <= 0) return nullptr;
    PwlNdc screen = static_cast<PwlNdc>(w->dc);
    PwlNdc mem = pwl_gdi_drv()->memory_dc(screen);
    if (!mem) return nullptr;
    pwl_gdi_drv()->set_window_origin(mem, r.wx, r.wy);
    if (w->picture) pwl_gdi_drv()->delete_object(static_cast<PwlNobj>(w->picture));
    w->picture = pwl_gdi_drv()->create_bitmap(r.ww, r.wh, 32, nullptr, 0);
    if (!w->picture) {
        pwl_gdi_drv()->delete_dc(mem);
        return nullptr;
    }
    PwlNobj displaced = pwl_gdi_drv()->select(mem, static_cast<PwlNobj>(w->picture));
    if (!displaced) {
        pwl_gdi_drv()->delete_dc(mem);
        pwl_gdi_drv()->delete_object(static_cast<PwlNobj>(w->picture));
        w->picture = nullptr;
        return nullptr;
    }
    w->offscreen_dc = mem;
    w->displaced = displaced;
    PwlRect area{static_cast<int16_t>(r.wy), static_cast<int16_t>(r.wx), static_cast<int16_t>(r.wy + r.wh),
                 static_cast<int16_t>(r.wx + r.ww)};
    pwl_gdi_drv()->fill_rect(mem, area.left, area.top, area.right, area.bottom,
                             pwl_gdi_drv()->stock(PWLN_STOCK_WHITE_BRUSH));
    pwl_gdi_set_dc_clip(mem, &area, nullptr, PWLN_RGN_COPY);
    pwl_gdi_drv()->save_dc(mem);
    if (flatten) {
        if (PwlNdc next = pwl_pict_flatten_emf(w, mem)) w->override_dc = next;
    }
    return mem;
}

// ---------------------------------------------------------------------------
// Memory images: the 24-byte description followed by the bits.

void* pwl_bitmap_to_memory(PwlNobj bitmap) {
    int width = 0, height = 0, bpp = 0;
    if (!pwl_gdi_drv()->bitmap_info(bitmap, &width, &height, &bpp)) return nullptr;
    int bytes = pwl_gdi_drv()->bitmap_bits(bitmap, nullptr, 0);
    if (bytes <= 0) return nullptr;
    void* block = pwl_gmem_alloc(sizeof(PwlBitmapDesc) + static_cast<size_t>(bytes));
    if (!block) return nullptr;
    auto* p = static_cast<uint8_t*>(pwl_gmem_lock(block));
    PwlBitmapDesc desc{0, width, height, bytes / height, 1, static_cast<int16_t>(bpp), 0};
    std::memcpy(p, &desc, sizeof desc);
    bool ok = pwl_gdi_drv()->bitmap_bits(bitmap, p + sizeof desc, bytes) == bytes;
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
    return pwl_gdi_drv()->create_bitmap(d.width, d.height, d.bpp,
                                        static_cast<const uint8_t*>(image) + sizeof d, d.stride);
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
