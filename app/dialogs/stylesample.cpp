// Style samples drawn on off-screen surfaces and handed to picture controls.
#include "dialogs/stylesample.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/messages.h"
#include "core/strings.h"
#include "dialogs/hooks.h"
#include "dialogs/piccontrol.h"
#include "dialogs/styledlg.h"
#include "draw/bitmap.h"
#include "draw/draw.h"
#include "draw/scratchdc.h"
#include "draw/textbox.h"
#include "geometry/styles.h"
#include "pwlwin/src/pwl.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_draw.h"
#include "res/msgids.h"

namespace {

// Renders one style (pen, brush, symbol, font or colour) into an off-screen surface and returns
// the result as a bitmap record. The entry points given a dialog and control id measure the
// control through SampleArea, while the Rect variants take the caller's rectangle and ignore both
// arguments. Either way SampleOf opens the surface, paints the background, runs the drawing lambda
// and closes with StylePictureEnd, which destroys the surface. Text measuring and StylePictureText
// share SampleFontUse, so sizes are taken in the same font that is drawn.
constexpr int kSampleBackground = 15;  // the system colour behind every sample

// Clamps before narrowing, so an oversized coordinate stops at the limit instead of wrapping to a
// negative one: 40000 gives 32000, where a bare cast would give -25536.
std::int16_t SampleS16(int v) {
    return static_cast<std::int16_t>(std::clamp(v, -32000, 32000));
}

// The area of a plain sample: the control's client rectangle less 6 pixels
// at its right and bottom; false without the control.
bool SampleArea(PwlWindow* dialog, std::int32_t id, PwlRect* out) {
    PwlWindow* control = dialog ? pwl_ctl_get(dialog, id) : nullptr;
    if (!control) return false;
    pwl_win_get_client_rect(control, out);
    RectShrinkBy6(out);
    // A control no more than 6 pixels wide or high has nothing left after the shrink; false here
    // makes the callers return null.
    return out->right > out->left && out->bottom > out->top;
}

// The control font selected into a context for text; the old font comes back on End.
struct SampleFontUse {
    PwlNdc dc = nullptr;
    PwlNobj font = nullptr, old = nullptr;
    // True only when the font was created here; the shared control font must not be deleted.
    bool own = false;
    explicit SampleFontUse(PwlNdc context) : dc(context) {
        PwlNativeDrawDriver* d = pwl_native_draw_driver();
        font = reinterpret_cast<PwlNobj>(pwl_attr_get(nullptr, kPwlAttrControlFont));
        // An unset attribute, or a handle the driver no longer recognises as an object, falls back
        // to a private font.
        if (!font || !d->object_kind(font)) {
            PwlNativeLogFont lf{};
            lf.height = -11;
            lf.weight = 400;
            lf.pitch_family = 2 | 0x20;
            StrCopyBounded(lf.face, "Sans", sizeof lf.face);
            font = d->create_font(&lf);
            own = font != nullptr;
        }
        if (dc && font) old = d->select(dc, font);
    }
    // The old font goes back before the delete, because a font should not be deleted while a
    // context still has it selected. The context must therefore outlive this object.
    ~SampleFontUse() {
        PwlNativeDrawDriver* d = pwl_native_draw_driver();
        if (dc && old) d->select(dc, old);
        if (own) GdiDeleteObject(font);
    }
};

// Samples share one shape: the area's picture over the background, drawn by `draw`.
template <typename Draw>
BitmapRec* SampleOf(const PwlRect& area, Draw draw) {
    const int width = area.right - area.left, height = area.bottom - area.top;
    PwlWindow* s = StylePictureBegin(width, height);
    if (!s) return nullptr;
    // PwlRect lists top, left, bottom, right, so height comes before width. The origin is zero
    // wherever the area lay: an area 30 wide and 20 high gives {0, 0, 20, 30}.
    const PwlRect local{0, 0, SampleS16(height), SampleS16(width)};
    StyleSampleFillRect(s, &local, SysColourGet(kSampleBackground));
    draw(s, local);
    return StylePictureEnd(s);
}

// Draws both diagonals between the inset corners, with points given vertical first. In an area 80
// wide and 40 high the insets are 10 and 5, so one line runs from (5, 10) to (35, 70).
void SamplePenCross(PwlWindow* s, const PwlRect& r, const PenStyle& pen) {
    const int fv = (r.bottom - r.top) / 8, fh = (r.right - r.left) / 8;
    const PwlPoint a{SampleS16(r.top + fv), SampleS16(r.left + fh)};
    const PwlPoint b{SampleS16(r.bottom - fv), SampleS16(r.right - fh)};
    const PwlPoint c{SampleS16(r.bottom - fv), SampleS16(r.left + fh)};
    const PwlPoint d{SampleS16(r.top + fv), SampleS16(r.right - fh)};
    auto cross = [&](const PenStyle& p) {
        DrawSetPen(s, &p);
        PwlPoint first[2] = {a, b}, second[2] = {c, d};
        DrawOpenPolyline(s, first, 2);
        DrawOpenPolyline(s, second, 2);
    };
    if (pen.pattern & 0x80) {
        // An interleaved pattern: every sub-line of its pattern drawn in turn.
        PenStyle p = pen;
        // Bit 0x80 is only the interleave flag, so it is stripped before the lookup and the pen
        // see the pattern: 0x85 becomes 5.
        p.pattern = pen.pattern & 0x7F;
        // At least one pass, so the cross is still drawn when the lookup gives zero or less.
        const std::int32_t lines = std::max<std::int32_t>(1, PenPatternInfo(p.pattern));
        for (std::int32_t k = 0; k < lines; ++k) {
            PenPatternSetPhase(s, k);
            cross(p);
        }
        // The phase is set on the surface, not in the pen, so it must not stay at the last
        // sub-line.
        PenPatternSetPhase(s, -1);
    } else {
        cross(pen);
    }
}

// The added 1 keeps the inset at one pixel or more even in areas under 8 pixels.
void SampleBrushShape(PwlWindow* s, const PwlRect& r, const StyleDlgRec& rec) {
    const int fv = (r.bottom - r.top) / 8 + 1, fh = (r.right - r.left) / 8 + 1;
    // The fifth point cuts a notch into the top edge and the sixth repeats the first to close the
    // outline. For 80 by 40 the insets are 11 and 6, which puts the notch at (12, 33).
    const PwlPoint points[6] = {
        {SampleS16(r.top + fv), SampleS16(r.left + fh)},
        {SampleS16(r.bottom - fv), SampleS16(r.left + fh)},
        {SampleS16(r.bottom - fv), SampleS16(r.right - fh)},
        {SampleS16(r.top + fv), SampleS16(r.right - fh)},
        {SampleS16(r.top + 2 * fv), SampleS16(r.left + 3 * fh)},
        {SampleS16(r.top + fv), SampleS16(r.left + fh)},
    };
    DrawSetBrush(s, &rec.brush);
    DrawSetPen(s, &rec.borderPen);
    DrawPolygon(s, points, 6);
}

}  // namespace

// ---- Pictures drawn off the screen ----

PwlWindow* StylePictureBegin(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    return pwl_surface_create(width, height);
}

// Takes ownership of the surface: it is destroyed whether or not a picture results, so the caller
// must not use it afterwards. Null passes through as null.
BitmapRec* StylePictureEnd(PwlWindow* s) {
    if (!s) return nullptr;
    const int w = s->surface_width, h = s->surface_height;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    BitmapRec* r = nullptr;
    // The capacity is passed in pixels, not bytes; the row stride below is in bytes, four to a
    // pixel.
    if (pwl_surface_pixels(s, pixels.data(), static_cast<std::int32_t>(pixels.size()))) {
        PwlNobj bitmap = pwl_native_draw_driver()->create_bitmap(w, h, 32, pixels.data(), w * 4);
        r = bitmap ? GdiObjectToRecord(&bitmap) : nullptr;
        GdiDeleteObject(bitmap);
    }
    pwl_surface_destroy(s);
    return r;
}

void StylePictureText(PwlWindow* s, int x, int y, const char* text) {
    if (!s || !text || !*text) return;
    auto dc = static_cast<PwlNdc>(s->dc);
    if (!dc) return;
    // Puts the old font back on return; the background mode and text colour set below stay changed
    // on the context.
    SampleFontUse use(dc);
    PwlNativeDrawDriver* d = pwl_native_draw_driver();
    d->set_bk_mode(dc, 0);
    d->set_text_color(dc, 0);
    d->text_out(dc, x, y, text, static_cast<int>(std::strlen(text)));
}

// Measures on a temporary memory context, so no surface is needed. The result is 13 when there is
// no context, the metrics fail or their sum is not positive.
int StylePictureLineHeight() {
    PwlNativeDrawDriver* d = pwl_native_draw_driver();
    PwlNdc dc = d->memory_dc(nullptr);
    if (!dc) return 13;
    int height = 13;
    {
        // The inner scope ends before delete_dc, so the old font is selected back while the
        // context still exists.
        SampleFontUse use(dc);
        PwlNativeTextMetrics tm{};
        if (d->text_metrics(dc, &tm)) height = tm.ascent + tm.descent;
    }
    d->delete_dc(dc);
    return height > 0 ? height : 13;
}

int StylePictureTextWidth(const char* text) {
    if (!text || !*text) return 0;
    PwlNativeDrawDriver* d = pwl_native_draw_driver();
    PwlNdc dc = d->memory_dc(nullptr);
    if (!dc) return 0;
    int w = 0, h = 0;
    {
        SampleFontUse use(dc);
        d->text_extent(dc, text, static_cast<int>(std::strlen(text)), &w, &h);
    }
    d->delete_dc(dc);
    return w;
}

// ---- Samples ----

void StyleSampleFillRect(PwlWindow* w, const PwlRect* rect, std::uint32_t rgb) {
    // The window's pen and brush are replaced and not restored, so whatever draws next must set
    // its own.
    if (!w || !rect) return;
    DrawSetHollowPen(w);
    // Both colour fields get the same value with the top byte cleared: 0xFF102030 becomes
    // 0x102030.
    BrushStyle solid{2, rgb & 0xFFFFFF, rgb & 0xFFFFFF, 0};
    DrawSetBrush(w, &solid);
    // The hollow pen leaves the rectangle's right and bottom edges: one more pixel each way.
    PwlRect r{rect->top, rect->left, SampleS16(rect->bottom + 1), SampleS16(rect->right + 1)};
    DrawRectangle(w, &r);
}

BitmapRec* StyleSamplePen(PwlWindow* dialog, std::int32_t id, const PenStyle* pen) {
    PwlRect area{};
    if (!pen || !SampleArea(dialog, id, &area)) return nullptr;
    return StyleSamplePenRect(dialog, id, pen, &area);
}

BitmapRec* StyleSamplePenRect(PwlWindow*, std::int32_t, const PenStyle* pen, const PwlRect* rect) {
    if (!pen || !rect) return nullptr;
    const PenStyle p = *pen;
    // The lambda runs before SampleOf returns, so the local copy it captures by reference is still
    // alive.
    return SampleOf(*rect, [&](PwlWindow* s, const PwlRect& r) { SamplePenCross(s, r, p); });
}

BitmapRec* StyleSampleBrush(PwlWindow* dialog, std::int32_t id, const StyleDlgRec* record) {
    PwlRect area{};
    if (!record || !SampleArea(dialog, id, &area)) return nullptr;
    return StyleSampleBrushRect(dialog, id, record, &area);
}

BitmapRec* StyleSampleBrushRect(PwlWindow*, std::int32_t, const StyleDlgRec* record, const PwlRect* rect) {
    if (!record || !rect) return nullptr;
    const StyleDlgRec rec = *record;
    return SampleOf(*rect, [&](PwlWindow* s, const PwlRect& r) { SampleBrushShape(s, r, rec); });
}

BitmapRec* StyleSampleSymbol(PwlWindow* dialog, std::int32_t id, const SymbolStyle* symbol) {
    PwlRect area{};
    if (!symbol || !SampleArea(dialog, id, &area)) return nullptr;
    return StyleSampleSymbolRect(dialog, id, symbol, &area);
}

BitmapRec* StyleSampleSymbolRect(PwlWindow*, std::int32_t, const SymbolStyle* symbol, const PwlRect* rect) {
    if (!symbol || !rect) return nullptr;
    const SymbolStyle sym = *symbol;
    return SampleOf(*rect, [&](PwlWindow* s, const PwlRect& r) {
        // The hook is optional; without it the result is a picture of plain background, not null.
        if (DialogsGetHooks().symbolDrawInRect) DialogsGetHooks().symbolDrawInRect(s, &r, &sym);
    });
}

BitmapRec* StyleSampleFont(PwlWindow* dialog, std::int32_t id, const FontStyle* font) {
    PwlRect area{};
    if (!font || !SampleArea(dialog, id, &area)) return nullptr;
    FontStyle f = *font;
    // Only the local copy is clamped, so the caller's font keeps its size: 72 points is shown at
    // 18, 4 points at 8.
    f.pointSize = static_cast<std::int16_t>(std::clamp<int>(f.pointSize, 8, 18));
    const std::string text = LoadResString(kStrStyleFontSample);
    return SampleOf(area,
                    [&](PwlWindow* s, const PwlRect& r) { DrawTextBoxLines(s, &r, &f, text.c_str(), 1); });
}

BitmapRec* StyleSampleColorRect(PwlWindow* dialog, std::int32_t id, std::uint32_t rgb) {
    PwlRect area{};
    if (!SampleArea(dialog, id, &area)) return nullptr;
    return SampleOf(area, [&](PwlWindow* s, const PwlRect& r) {
        // The background shows as a frame around the colour: in an area 80 wide and 40 high the
        // fill spans 11 to 69 across and 6 to 34 down.
        const int fv = (r.bottom - r.top) / 8 + 1, fh = (r.right - r.left) / 8 + 1;
        const PwlRect inner{SampleS16(r.top + fv), SampleS16(r.left + fh), SampleS16(r.bottom - fv),
                            SampleS16(r.right - fh)};
        StyleSampleFillRect(s, &inner, rgb);
    });
}

Flag16 SymbolPickerLargeMode() {
    // Read from the attribute on each call, not cached: 96 gives 0, 120 gives 1.
    return pwl_attr_get(nullptr, kPwlAttrDpiX) >= 100 ? 1 : 0;
}
