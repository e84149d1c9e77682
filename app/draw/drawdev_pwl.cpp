// The drawing layer's device over the window layer: each entry is one window
// layer call. The point and rectangle layouts are the window layer's own, so
// they pass through unchanged.
#include <cstring>
#include <vector>

#include "draw/drawdev.h"
#include "draw/drawstate.h"
#include "draw/scratchdc.h"
#include "platform/native/native.h"
#include "pwlwin/src/pwl_draw.h"

// The casts in Polyline and Polygon and the copy in SelectFont rest on these sizes; a layout that
// grew would make them read or write the wrong bytes.
static_assert(sizeof(PwlPoint) == sizeof(std::uint32_t));
static_assert(sizeof(PwlRect) == 4 * sizeof(std::int16_t));
static_assert(sizeof(DrawLogFont) == sizeof(PwlNativeLogFont));

namespace {

// The four values go over in the order top, left, bottom, right, the same order GetClip writes
// back.
PwlRect R(const std::int16_t r[4]) {
    return PwlRect{r[0], r[1], r[2], r[3]};
}

void MoveTo(PwlWindow* w, std::int16_t h, std::int16_t v) {
    pwl_draw_move_to(w, pwl_point_make(h, v));
}
void LineTo(PwlWindow* w, std::int16_t h, std::int16_t v) {
    pwl_draw_line_to(w, pwl_point_make(h, v));
}
// The words are the drawing layer's window points, passed in plain types.
void Polyline(PwlWindow* w, const std::uint32_t* p, std::int32_t n) {
    pwl_draw_polyline(w, reinterpret_cast<const PwlPoint*>(p), n);
}
void Polygon(PwlWindow* w, const std::uint32_t* p, std::int32_t n) {
    pwl_draw_polygon(w, reinterpret_cast<const PwlPoint*>(p), n);
}
void Rectangle(PwlWindow* w, const std::int16_t r[4]) {
    PwlRect x = R(r);
    pwl_draw_rect(w, &x);
}
void Oval(PwlWindow* w, const std::int16_t r[4]) {
    PwlRect x = R(r);
    pwl_draw_oval(w, &x);
}
void Arc(PwlWindow* w, const std::int16_t r[4], int sh, int sv, int eh, int ev) {
    PwlRect x = R(r);
    pwl_draw_arc(w, &x, sh, sv, eh, ev);
}
void Pie(PwlWindow* w, const std::int16_t r[4], int sh, int sv, int eh, int ev) {
    PwlRect x = R(r);
    pwl_draw_pie(w, &x, sh, sv, eh, ev);
}
void RoundRect(PwlWindow* w, const std::int16_t r[4], int cw, int ch) {
    PwlRect x = R(r);
    pwl_draw_round_rect(w, &x, cw, ch);
}
void Text(PwlWindow* w, int h, int v, const char* t, std::int32_t n) {
    pwl_draw_text(w, h, v, t, n);
}
void Metrics(PwlWindow* w, std::int32_t* l, std::int32_t* a, std::int32_t* d) {
    // The window layer fills locals, so a caller may pass null for a value it does not want, and
    // gets zeros where the call leaves them untouched.
    std::int32_t l0 = 0, a0 = 0, d0 = 0;
    pwl_font_get_metrics(w, &l0, &a0, &d0);
    if (l) *l = l0;
    if (a) *a = a0;
    if (d) *d = d0;
}
std::int32_t Width(PwlWindow* w, const char* t, std::int32_t n) {
    return pwl_font_text_width(w, t, n);
}

void GetPen(PwlWindow* w, DrawDevPen* out) {
    // The context starts zeroed, so a read that leaves it untouched yields a zero pen. Colours are
    // cut to 24 bits here and in SetPen, which keeps a pen that is read and put back later equal
    // to itself.
    PwlDrawContext c{};
    pwl_dctx_get(w, &c);
    *out = DrawDevPen{c.pen.width, c.pen.pattern, c.pen.style, c.pen.color & 0xFFFFFF};
}
void SetPen(PwlWindow* w, const DrawDevPen* p) {
    PwlPen x{p->width, p->pattern, p->style, p->colour & 0xFFFFFF};
    pwl_dctx_set_pen(w, &x);
}
void GetBrush(PwlWindow* w, DrawDevBrush* out) {
    PwlDrawContext c{};
    pwl_dctx_get(w, &c);
    *out = DrawDevBrush{c.brush.pattern, c.brush.color & 0xFFFFFF};
}
void SetBrush(PwlWindow* w, const DrawDevBrush* b) {
    PwlBrush x{b->pattern, b->colour & 0xFFFFFF};
    pwl_dctx_set_brush(w, &x);
}
void SetTextColours(PwlWindow* w, std::uint32_t fore, std::uint32_t back, int opaque) {
    PwlDrawContext c{};
    // The whole context is read, changed in three fields and written back, so pen, brush and font
    // settings survive. Without a successful read the write would replace them with zeros, hence
    // the early return.
    if (!pwl_dctx_get(w, &c)) return;
    c.fore = fore & 0xFFFFFF;
    c.back = back & 0xFFFFFF;
    c.opaque_text = opaque;
    pwl_dctx_set(w, &c);
}
void GetTextColours(PwlWindow* w, std::uint32_t* fore, std::uint32_t* back, int* opaque) {
    PwlDrawContext c{};
    pwl_dctx_get(w, &c);
    if (fore) *fore = c.fore & 0xFFFFFF;
    if (back) *back = c.back & 0xFFFFFF;
    if (opaque) *opaque = c.opaque_text;
}
void SetMode(PwlWindow* w, std::int32_t mode) {
    pwl_dctx_set_mode(w, mode);
}
void SelectFont(PwlWindow* w, const DrawLogFont* lf) {
    // The size field is set to kPwlFontNative and the 60-byte description is copied in at
    // kPwlFontDescOffset; the rest of the font stays zero.
    PwlFont f{};
    f.size = kPwlFontNative;
    std::memcpy(reinterpret_cast<char*>(&f) + kPwlFontDescOffset, lf, sizeof *lf);
    pwl_dctx_set_font(w, &f, 0);
}
void GetClip(PwlWindow* w, std::int16_t r[4]) {
    PwlRect x{};
    pwl_win_get_clip(w, &x);
    r[0] = x.top;
    r[1] = x.left;
    r[2] = x.bottom;
    r[3] = x.right;
}
void SetClip(PwlWindow* w, const std::int16_t r[4]) {
    // A null rectangle is handed on as null rather than being read through R.
    if (!r) {
        pwl_win_set_clip(w, nullptr);
        return;
    }
    PwlRect x = R(r);
    pwl_win_set_clip(w, &x);
}
std::int32_t Save(PwlWindow* w) {
    return pwl_gdi_save_dc(w);
}
void Restore(PwlWindow* w, std::int32_t id) {
    pwl_gdi_restore_dc(w, id);
}
void Families(void (*each)(const char*, int, void*), void* ctx) {
    PwlNativeDriver* d = pwl_native_driver();
    // Without a driver, or one that cannot list fonts, the callback is not called at all.
    if (d && d->font_families) d->font_families(each, ctx);
}
int Stretch(PwlWindow* w, int x, int y, int width, int height, const std::uint32_t* px, int pw, int ph,
            int sx, int sy, int sw, int sh) {
    PwlNativeDrawDriver* d = pwl_gdi_drv();
    PwlNdc dc = pwl_gdi_get_window_dc(pwl_app_get_instance(), w);
    if (!d || !dc || !px || pw <= 0 || ph <= 0) return 0;
    // The pixels become a temporary 32-bit bitmap of pw by ph with rows of pw * 4 bytes; a picture
    // 10 wide has 40-byte rows.
    PwlNobj bmp = d->create_bitmap(pw, ph, 32, px, pw * 4);
    if (!bmp) return 0;
    // The window's own memory context: a picture stretched onto another
    // window meanwhile never shares it.
    PwlNdc mem = static_cast<PwlNdc>(DrawStateMemoryDc(DrawStateOf(w)));
    int ok = 0;
    if (mem) {
        // The previous bitmap goes back into the memory context before the new one is deleted,
        // since a bitmap must not be deleted while a context still has it selected. Without a
        // memory context nothing is copied, yet the bitmap is still freed and 0 is returned.
        PwlNobj old = d->select(mem, bmp);
        ok = d->stretch_blt(dc, x, y, width, height, mem, sx, sy, sw, sh, 0x00CC0020) ? 1 : 0;
        d->select(mem, old);
    }
    GdiDeleteObject(bmp);
    return ok;
}
std::uint32_t Nearest(PwlWindow*, std::uint32_t c) {
    return c & 0xFFFFFF;  // the window images hold 24-bit colour
}
void SetPatternsTransparent(std::int32_t transparent) {
    // The attribute is set and read with a null window, so it belongs to no single window and a
    // caller that changes it should put the earlier value back.
    pwl_attr_set(nullptr, 105, transparent);
}
std::int32_t PatternsTransparent() {
    return static_cast<std::int32_t>(pwl_attr_get(nullptr, 105));
}

// The entries are matched to the fields of DrawDevice by position alone. Neighbours such as MoveTo
// and LineTo, Polyline and Polygon, or Arc and Pie have the same signature, so swapping them would
// still compile and draw the wrong shape.
const DrawDevice kPwlDevice = {MoveTo,
                               LineTo,
                               Polyline,
                               Polygon,
                               Rectangle,
                               Oval,
                               Arc,
                               Pie,
                               RoundRect,
                               Text,
                               Metrics,
                               Width,
                               GetPen,
                               SetPen,
                               GetBrush,
                               SetBrush,
                               SetTextColours,
                               GetTextColours,
                               SetMode,
                               SelectFont,
                               GetClip,
                               SetClip,
                               Save,
                               Restore,
                               Families,
                               Stretch,
                               Nearest,
                               SetPatternsTransparent,
                               PatternsTransparent};

// Null stands for the window layer's device, so drawing works before any call to DrawSetDevice.
const DrawDevice* gCurrentDrawDevice = nullptr;

}  // namespace

const DrawDevice* DrawWindowLayerDevice() {
    return &kPwlDevice;
}

const DrawDevice* DrawDev() {
    return gCurrentDrawDevice ? gCurrentDrawDevice : &kPwlDevice;
}

void DrawSetDevice(const DrawDevice* device) {
    // Just the pointer is kept, so the device must stay alive until another one, or null, is set.
    gCurrentDrawDevice = device;
}
