// Drawing primitives of layer windows: lines with arrowheads, shapes with
// their fills, polygons, icons and text, and text measuring.
#include "pwlwin/src/pwl_draw.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "pwlwin/src/pwl_gdi_state.h"
#include "pwlwin/src/pwl_print.h"
#include "pwlwin/src/pwl_res.h"

namespace {

// The drawing DC of a checked window, or null (after reporting a bad window).
PwlNdc drawDc(PwlWindow* w, int32_t code) {
    if (!pwl_win_check_kind(w, kPwlMaskDraw)) {
        pwl_err_raise(code);
        return nullptr;
    }
    PwlNdc dc = pwl_gdi_get_window_dc(pwl_app_get_instance(), w);
    // Smoothing belongs to the window while the DC it draws through can change, so it is given to
    // the DC at each fetch.
    pwl_gdi_apply_smooth(w, dc);
    return dc;
}

bool isPrint(PwlWindow* w) {
    return (w->kind & kPwlKindPrint) != 0;
}

// Fills a band on a printer in one colour; the stand-in for the printer's
// pattern rectangle until printing exists.
int printBand(PwlNdc dc, int l, int t, int r, int b, PwlColor color) {
    // The brush lives for this one fill only. Returning 0 when it can't be made lets
    // pwl_draw_line_to and the fill step of pwl_draw_rect fall back to the native calls.
    PwlNobj brush = pwl_gdi_drv()->create_brush(PWLN_BS_SOLID, 0, pwl_color_native(color), nullptr);
    if (!brush) return 0;
    int ok = pwl_gdi_drv()->fill_rect(dc, l, t, r, b, brush);
    pwl_gdi_drv()->delete_object(brush);
    return ok;
}

enum ShapeKind { kRect, kRoundRect, kOval, kPie, kPolygon };

// One record for all shapes, so that the fill code can draw the same shape several times under
// different raster operations. A polygon uses only xy and count and leaves the box at 0. xy is
// borrowed from the shared buffer of pwl_points_to_native, so no other points may be converted
// while the record is in use.
struct ShapeArgs {
    ShapeKind shape;
    int l, t, r, b;
    int a1, a2, a3, a4;  // corner size, or the radial points
    const int32_t* xy;
    int count;
};

// Draws with whatever pen, brush and raster operation the DC holds at the moment, so callers set
// these first.
int nativeShape(PwlNdc dc, const ShapeArgs& s) {
    switch (s.shape) {
        case kRect:
            return pwl_gdi_drv()->rectangle(dc, s.l, s.t, s.r, s.b);
        case kRoundRect:
            return pwl_gdi_drv()->round_rect(dc, s.l, s.t, s.r, s.b, s.a1, s.a2);
        case kOval:
            return pwl_gdi_drv()->ellipse(dc, s.l, s.t, s.r, s.b);
        case kPie:
            return pwl_gdi_drv()->pie(dc, s.l, s.t, s.r, s.b, s.a1, s.a2, s.a3, s.a4);
        case kPolygon:
            return pwl_gdi_drv()->polygon(dc, s.xy, s.count);
    }
    return 0;
}

// A pattern's background left transparent: the foreground is masked to
// black, then merged with the brush colour, then the outline drawn.
int fillTransparent(PwlWindow* w, PwlNdc dc, const ShapeArgs& s) {
    PwlDrawContext* ctx = pwl_dctx_of(w);
    PwlNativeDrawDriver* d = pwl_gdi_drv();
    // No pen during the two fill passes, or the outline would be masked and merged along with the
    // interior.
    d->select(dc, d->stock(PWLN_STOCK_NULL_PEN));
    if (PwlNobj brush = pwl_gdi_get_brush(w, &ctx->brush)) d->select(dc, brush);
    // This operation keeps the destination where the brush is black and clears it where it is
    // white. With a black background and white foreground, only the pattern's foreground pixels
    // turn black.
    d->set_rop2(dc, PWLN_R2_MASKNOTPEN);
    d->set_bk_color(dc, 0);
    d->set_text_color(dc, 0xffffff);
    nativeShape(dc, s);
    // Merging ORs the brush into the destination. The cleared foreground pixels take on exactly
    // the brush colour, and the background, still black in the brush, leaves what lies beneath
    // unchanged.
    d->set_rop2(dc, PWLN_R2_MERGEPEN);
    d->set_text_color(dc, pwl_color_native(ctx->brush.color));
    nativeShape(dc, s);
    if (PwlNobj pen = pwl_gdi_get_pen(w, &ctx->pen, nullptr)) {
        d->select(dc, pen);
        // The null brush keeps this last pass to the outline; with the pattern brush still
        // selected it would paint over the transparent fill. Copy mode then gives the pen its own
        // colour.
        d->select(dc, d->stock(PWLN_STOCK_NULL_BRUSH));
        d->set_rop2(dc, PWLN_R2_COPYPEN);
        nativeShape(dc, s);
    }
    return 1;
}

// Tries the layer's own printer fill first, then the transparent fill, then the plain native
// shape. Pen and brush must already be selected, because the native shape uses them as they are.
// Hollow and solid brushes (patterns 1 and 2) go straight to the native shape.
int fillChain(PwlWindow* w, PwlNdc dc, const ShapeArgs& s) {
    PwlDrawContext* ctx = pwl_dctx_of(w);
    PwlAttrValue transparent = pwl_attr_get(nullptr, 105);
    bool patterned = ctx->brush.pattern > 8 && ctx->mode == 0;
    // On a printer the layer paints pattern fills itself when the program asks (attribute 10043).
    if (pwl_attr_get(nullptr, 10043) && isPrint(w) && ctx->brush.pattern >= 9 && ctx->mode == 0) {
        int flag = transparent ? 1 : 0;
        // PwlRect has 16-bit sides in the order top, left, bottom, right, so the box is reordered
        // here. For a polygon it is all zeros and not passed on.
        PwlRect r{static_cast<int16_t>(s.t), static_cast<int16_t>(s.l), static_cast<int16_t>(s.b),
                  static_cast<int16_t>(s.r)};
        int done = 0;
        switch (s.shape) {
            case kRect:
                done = pwl_print_fill_rect(w, dc, &r, flag);
                break;
            case kRoundRect:
                done = pwl_print_fill_round_rect(w, dc, &r, s.a1, s.a2, flag);
                break;
            case kOval:
                done = pwl_print_fill_ellipse(w, dc, &r, flag);
                break;
            case kPie:
                done = pwl_print_fill_pie(
                    w, dc, &r, pwl_point_make(static_cast<int16_t>(s.a1), static_cast<int16_t>(s.a2)),
                    pwl_point_make(static_cast<int16_t>(s.a3), static_cast<int16_t>(s.a4)), flag);
                break;
            case kPolygon:
                done = pwl_print_fill_polygon(w, dc, s.xy, s.count, flag);
                break;
        }
        // A result of 0 means the printer fill was not done, and the shape is drawn natively
        // below. The transparent fill is not tried then, since it needs attribute 10043 to be off.
        if (done) return 1;
    }
    if (!pwl_attr_get(nullptr, 10043) && transparent && patterned) return fillTransparent(w, dc, s);
    return nativeShape(dc, s);
}

// Common path of the oval, pie, round rectangle and polygon calls. It reports a bad window under
// the caller's error code and selects the context's pen and brush before the fill is chosen.
int shapeDraw(PwlWindow* w, int32_t code, const ShapeArgs& s) {
    PwlNdc dc = drawDc(w, code);
    if (!dc) return 0;
    pwl_gdi_select_pen(w, dc);
    pwl_gdi_select_brush(w, dc);
    return fillChain(w, dc, s);
}

}  // namespace

// ---------------------------------------------------------------------------
// Points.

int32_t* pwl_points_to_native(int32_t count, const PwlPoint* points) {
    // The result is one shared buffer of h, v pairs: the next call overwrites it, and callers must
    // not free it. A negative count is reported as an error; a positive count with null points
    // just gives null.
    if (count < 0) {
        pwl_err_raise(kPwlErrDrawCount);
        return nullptr;
    }
    if (count > 0 && !points) return nullptr;
    PwlGdiState& g = pwl_gdi();
    // Room for at least one point, so that a count of 0 still yields a buffer and isn't taken for
    // a failure. Three points take 3 * 2 * 4 = 24 bytes.
    size_t bytes = static_cast<size_t>(count > 0 ? count : 1) * 2 * sizeof(int32_t);
    if (!g.points) {
        g.points = static_cast<int32_t*>(pwl_mem_alloc(bytes));
        if (!g.points) return nullptr;
        g.point_capacity = count;
    } else if (g.point_capacity < count) {
        // The new address goes into a local first: if growing fails, the old buffer and its
        // capacity stay valid for later calls.
        auto* grown = static_cast<int32_t*>(pwl_mem_realloc(g.points, bytes));
        if (!grown) return nullptr;
        g.points = grown;
        g.point_capacity = count;
    }
    for (int32_t i = 0; i < count; ++i) {
        g.points[2 * i] = pwl_point_h(points[i]);
        g.points[2 * i + 1] = pwl_point_v(points[i]);
    }
    return g.points;
}

void pwl_points_free() {
    PwlGdiState& g = pwl_gdi();
    if (g.points) pwl_mem_free(g.points);
    // With both fields reset, a second call does nothing and a later conversion allocates afresh.
    g.points = nullptr;
    g.point_capacity = 0;
}

// ---------------------------------------------------------------------------
// Lines and arrowheads.

int32_t pwl_draw_move_to(PwlWindow* w, PwlPoint p) {
    PwlNdc dc = drawDc(w, kPwlErrDrawMoveTo);
    if (!dc) return 0;
    // The position is kept in the DC, not in the draw context. pwl_draw_line_to and
    // pwl_draw_line_arrows start from it.
    pwl_gdi_drv()->move_to(dc, pwl_point_h(p), pwl_point_v(p));
    return 1;
}

void pwl_draw_line_to(PwlWindow* w, PwlPoint end) {
    PwlNdc dc = drawDc(w, kPwlErrDrawLineTo);
    if (!dc) return;
    PwlDrawContext* ctx = pwl_dctx_of(w);
    int eh = pwl_point_h(end), ev = pwl_point_v(end);
    // On a printer, with attribute 10022 set, solid horizontal and vertical lines are filled as
    // bands. Slanting lines, broken pens and a failed band take the native line below.
    if (isPrint(w) && ctx->pen.pattern == kPwlPatSolid && ctx->pen.style == 0 &&
        pwl_attr_get(nullptr, 10022)) {
        int pw = static_cast<int16_t>(ctx->pen.width);
        if (pw == 0) pw = 1;
        int sh = 0, sv = 0;
        pwl_gdi_drv()->current_pos(dc, &sh, &sv);
        bool band = false;
        int l = 0, t = 0, r = 0, b = 0;
        if (sh == eh) {
            // Centres the band on the line. Width 3 at h = 100 covers 99 up to 102, and width 4
            // covers 98 up to 102; an odd width puts its extra pixel on the right or lower side.
            l = eh - pw / 2, r = eh + (pw + 1) / 2, t = std::min(sv, ev), b = std::max(sv, ev);
            band = true;
        } else if (sv == ev) {
            t = ev - pw / 2, b = ev + (pw + 1) / 2, l = std::min(sh, eh), r = std::max(sh, eh);
            band = true;
        }
        if (band && printBand(dc, l, t, r, b, ctx->pen.color)) {
            // Filling a band does not move the pen, so the position is set by hand as line_to
            // would leave it. Otherwise the next line would start from the old point.
            pwl_gdi_drv()->move_to(dc, eh, ev);
            return;
        }
    }
    pwl_gdi_select_pen(w, dc);
    pwl_gdi_drv()->line_to(dc, eh, ev);
}

// Square root in sixteenths by Newton's method: x and the result both count 1/16 units, hence the
// factor 16. For x = 64 (4.0), n is 1024 and the guesses run 16, 40, 32, 32, giving 32 (2.0). It
// stops once two guesses differ by 2 or less, so the result can be slightly off.
int32_t pwl_isqrt16(int32_t x) {
    int64_t n = 16LL * x;
    int64_t g = 16, next = 0;
    for (int i = 0; i < 64; ++i) {
        next = std::llabs(n / 2 / g + g / 2);
        if (next == 0) next = 2;  // the square root of 0 comes out as 2, never a division by 0
        if (std::llabs(next - g) <= 2) break;
        g = next;
    }
    return static_cast<int32_t>(next);
}

// Works in sixteenths of a pixel. The base lies 4 * k back from the tip and reaches 27/16 * k to
// each side, where k is the pen width plus 1. With width 1, from (0, 50) to the tip (100, 50), k
// is 2, the base centre is at h = 92, and the other corners come out as (92, 47) and (92, 53).
void pwl_arrowhead_points(int width, PwlPoint from, PwlPoint tip, int32_t out[6]) {
    int fh = pwl_point_h(from), fv = pwl_point_v(from);
    int th = pwl_point_h(tip), tv = pwl_point_v(tip);
    int w = width == 0 ? 1 : width;
    int k = w + 1;
    int64_t nh, nv;
    // A level line must be caught here because the slope below divides by tv - fv. Two equal
    // points also land here: the direction then becomes 0 and the base centre stays at the tip.
    if (fv == tv) {
        nh = 0, nv = 16;
    } else if (fh == th) {
        nh = 16, nv = 0;
    } else {
        // (c, s) is at right angles to the line, with c standing for 1.0. Halving both keeps the
        // direction while holding s within 1000, so that the squares stay small.
        int64_t s = static_cast<int64_t>(fh - th) * 16 / (tv - fv), c = 16;
        while (s < -1000 || s > 1000) {
            c >>= 1;
            s /= 2;
        }
        int64_t len = pwl_isqrt16(static_cast<int32_t>(s * s / 16 + c * c / 16));
        nh = c * 16 / len;
        nv = s * 16 / len;
    }
    int64_t dh = static_cast<int64_t>(th - fh) * 16, dv = static_cast<int64_t>(tv - fv) * 16;
    // Only the direction matters, so both parts are halved together until they fit. In the example
    // above, 1600 becomes 800, the root is 800, and uh is 16, one whole pixel per step.
    while (dh < -1000 || dh > 1000 || dv < -1000 || dv > 1000) {
        dh /= 2;
        dv /= 2;
    }
    int64_t len = pwl_isqrt16(static_cast<int32_t>(dh * dh / 16 + dv * dv / 16));
    int64_t uh = len ? dh * 16 / len : 0, uv = len ? dv * 16 / len : 0;
    int64_t ch = 16LL * th - uh * 64 * k / 16, cv = 16LL * tv - uv * 64 * k / 16;
    int64_t oh = nh * 27 * k / 16, ov = nv * 27 * k / 16;
    out[0] = th;
    out[1] = tv;
    // Adding 8, half a pixel in sixteenths, rounds positive values to the nearest pixel: 1472 + 8
    // over 16 gives 92.
    out[2] = static_cast<int32_t>((ch - oh + 8) / 16);
    out[3] = static_cast<int32_t>((cv - ov + 8) / 16);
    out[4] = static_cast<int32_t>((ch + oh + 8) / 16);
    out[5] = static_cast<int32_t>((cv + ov + 8) / 16);
}

void pwl_draw_arrowhead(PwlWindow* w, PwlNdc dc, PwlPoint from, PwlPoint tip) {
    PwlDrawContext* ctx = pwl_dctx_of(w);
    if (!ctx || !dc) return;
    int32_t pts[6];
    pwl_arrowhead_points(static_cast<int16_t>(ctx->pen.width), from, tip, pts);
    // Copies are needed because ctx is the window's own context, which pwl_dctx_set changes. The
    // pen and brush selection reads the window's context, so the head's look is put there for the
    // one polygon and then taken back.
    PwlDrawContext saved = *ctx, fill = *ctx;
    // A broken or dashed pen still gets a solid head, filled in the pen's colour. A hollow pen
    // gets a hollow brush too, so a line that isn't seen has no visible head.
    if (fill.pen.pattern != kPwlPatHollow) {
        fill.pen.pattern = kPwlPatSolid;
        fill.pen.style = 0;
        fill.brush = PwlBrush{kPwlPatSolid, fill.pen.color};
    } else {
        fill.brush.pattern = kPwlPatHollow;
    }
    pwl_dctx_set(w, &fill);
    pwl_gdi_select_pen(w, dc);
    pwl_gdi_select_brush(w, dc);
    pwl_gdi_drv()->polygon(dc, pts, 3);
    pwl_dctx_set(w, &saved);
}

void pwl_draw_line_arrows(PwlWindow* w, PwlPoint end, int at_start, int at_end) {
    PwlNdc dc = drawDc(w, kPwlErrDrawLineArrows);
    if (!dc) return;
    pwl_gdi_select_pen(w, dc);
    int sh = 0, sv = 0;
    // The start must be read before line_to moves the position. It is needed only for heads;
    // without one it stays at 0, 0 and is not used.
    if (at_start || at_end) pwl_gdi_drv()->current_pos(dc, &sh, &sv);
    PwlPoint start = pwl_point_make(static_cast<int16_t>(sh), static_cast<int16_t>(sv));
    pwl_gdi_drv()->line_to(dc, pwl_point_h(end), pwl_point_v(end));
    // The tip is the last argument, so the head at the start points from end back to start. Both
    // heads come after the line because each selects a pen of its own.
    if (at_start) pwl_draw_arrowhead(w, dc, end, start);
    if (at_end) pwl_draw_arrowhead(w, dc, start, end);
    pwl_gdi_drv()->move_to(dc, pwl_point_h(end), pwl_point_v(end));
}

void pwl_draw_polyline(PwlWindow* w, const PwlPoint* points, int32_t count) {
    PwlNdc dc = drawDc(w, kPwlErrDrawPolyline);
    if (!dc) return;
    int32_t* xy = pwl_points_to_native(count, points);
    if (!xy) return;
    pwl_gdi_select_pen(w, dc);
    pwl_gdi_drv()->polyline(dc, xy, count);
}

int32_t pwl_draw_arc(PwlWindow* w, const PwlRect* r, int sh, int sv, int eh, int ev) {
    PwlNdc dc = drawDc(w, kPwlErrDrawArc);
    // The window is checked before the rectangle, so a bad window is reported even when r is null.
    // A null rectangle alone returns 0 silently.
    if (!dc || !r) return 0;
    pwl_gdi_select_pen(w, dc);
    return pwl_gdi_drv()->arc(dc, r->left, r->top, r->right, r->bottom, sh, sv, eh, ev);
}

// ---------------------------------------------------------------------------
// Shapes.

void pwl_draw_polygon(PwlWindow* w, const PwlPoint* points, int32_t count) {
    // The window is checked before the points are converted, so a bad window is reported whatever
    // the points are. shapeDraw repeats the check when it fetches the DC.
    if (!pwl_win_check_kind(w, kPwlMaskDraw)) {
        pwl_err_raise(kPwlErrDrawPolygon);
        return;
    }
    int32_t* xy = pwl_points_to_native(count, points);
    if (!xy) return;
    ShapeArgs s{kPolygon, 0, 0, 0, 0, 0, 0, 0, 0, xy, count};
    shapeDraw(w, kPwlErrDrawPolygon, s);
}

int32_t pwl_draw_oval(PwlWindow* w, const PwlRect* r) {
    // A null rectangle returns 0 either way, but a bad window is still reported, as shapeDraw
    // would do. The pie and round rectangle calls follow the same rule.
    if (!r) return pwl_win_check_kind(w, kPwlMaskDraw) ? 0 : (pwl_err_raise(kPwlErrDrawOval), 0);
    return shapeDraw(w, kPwlErrDrawOval,
                     ShapeArgs{kOval, r->left, r->top, r->right, r->bottom, 0, 0, 0, 0, nullptr, 0});
}

int32_t pwl_draw_pie(PwlWindow* w, const PwlRect* r, int sh, int sv, int eh, int ev) {
    if (!r) return pwl_win_check_kind(w, kPwlMaskDraw) ? 0 : (pwl_err_raise(kPwlErrDrawPie), 0);
    return shapeDraw(w, kPwlErrDrawPie,
                     ShapeArgs{kPie, r->left, r->top, r->right, r->bottom, sh, sv, eh, ev, nullptr, 0});
}

int32_t pwl_draw_round_rect(PwlWindow* w, const PwlRect* r, int cw, int ch) {
    if (!r) return pwl_win_check_kind(w, kPwlMaskDraw) ? 0 : (pwl_err_raise(kPwlErrDrawRoundRect), 0);
    return shapeDraw(w, kPwlErrDrawRoundRect,
                     ShapeArgs{kRoundRect, r->left, r->top, r->right, r->bottom, cw, ch, 0, 0, nullptr, 0});
}

int32_t pwl_draw_rect(PwlWindow* w, PwlRect* r) {
    PwlNdc dc = drawDc(w, kPwlErrDrawRect);
    if (!dc) return 0;
    if (!r) {
        pwl_err_raise(kPwlErrDrawRectNull);
        return 0;
    }
    PwlDrawContext* ctx = pwl_dctx_of(w);
    const PwlPen& pen = ctx->pen;
    const PwlBrush& brush = ctx->brush;
    // On a printer, with attribute 10022 set, a rectangle whose pen and brush are each hollow or
    // solid is built from bands. The fill comes first so the outline lies on top; if the fill
    // fails, the ordinary path below draws the whole shape.
    if (isPrint(w) && pen.style == 0 && (pen.pattern == 1 || pen.pattern == 2) &&
        (brush.pattern == 1 || brush.pattern == 2) && pwl_attr_get(nullptr, 10022)) {
        bool filled = true;
        if (brush.pattern == 2)
            filled = printBand(dc, r->left, r->top, r->right, r->bottom, brush.color) != 0;
        if (filled) {
            if (pen.pattern == 1) return 1;
            int pw = static_cast<int16_t>(pen.width);
            if (pw == 0) pw = 1;
            // Each outline band is centred on its edge. With width 3, lo is 1 and hi is 2, so a
            // left edge at 10 is covered from 9 up to 12. The bands overlap at the corners,
            // leaving no gap there.
            int lo = pw / 2, hi = (pw + 1) / 2;
            int ol = r->left - lo, ot = r->top - lo, orr = r->right + hi, ob = r->bottom + hi;
            int il = r->left + hi, it = r->top + hi, ir = r->right - lo, ib = r->bottom - lo;
            printBand(dc, ol, ot, orr, it, pen.color);
            printBand(dc, ol, ot, il, ob, pen.color);
            printBand(dc, ol, ib, orr, ob, pen.color);
            printBand(dc, ir, ot, orr, ob, pen.color);
            return 1;
        }
    }
    // A solid black brush without an outline in mode 2 inverts the area directly. The mask drops
    // the colour's top byte, so kPwlBlack (0x07000000) counts as black.
    if (pen.pattern == kPwlPatHollow && brush.pattern == kPwlPatSolid && (brush.color & 0xffffff) == 0 &&
        ctx->mode == 2)
        return pwl_gdi_drv()->invert_rect(dc, r->left, r->top, r->right, r->bottom);
    int width = pwl_gdi_select_pen(w, dc);
    pwl_gdi_select_brush(w, dc);
    // Without an outline the native rectangle fills one pixel less.
    int grow = width == 0 && ctx->mode == 0 ? 1 : 0;
    return fillChain(
        w, dc, ShapeArgs{kRect, r->left, r->top, r->right + grow, r->bottom + grow, 0, 0, 0, 0, nullptr, 0});
}

// ---------------------------------------------------------------------------
// Icons.

void pwl_draw_icon(PwlWindow* w, int h, int v, int32_t icon_id) {
    PwlNdc dc = drawDc(w, kPwlErrDrawIcon);
    if (!dc) return;
    PwlDrawContext* ctx = pwl_dctx_of(w);
    pwl_gdi_set_mode_opaque(w, dc, ctx->mode);
    // A resource of any other size than the icons' is not drawn.
    const int32_t size = kPwlIconSide * kPwlIconSide * 4;
    // pwl_res_load_icon is given no buffer length, so this check is what ensures that the resource
    // fits the buffer allocated below.
    if (pwl_res_size(kPwlResIcon, icon_id, nullptr) != size) return;
    auto* bits = static_cast<uint32_t*>(pwl_mem_alloc(size));
    if (!bits) return;
    if (pwl_res_load_icon(icon_id, bits)) {
        // Side, depth and row length are written out here while the buffer is sized from
        // kPwlIconSide, so they have to agree.
        PwlNobj bmp = pwl_gdi_drv()->create_bitmap(32, 32, 32, bits, 32 * 4);
        PwlNdc mem = bmp ? pwl_gdi_drv()->memory_dc(dc) : nullptr;
        if (mem) {
            pwl_gdi_drv()->select(mem, bmp);
            pwl_gdi_drv()->bit_blt(dc, h, v, 32, 32, mem, 0, 0, 0x00CC0020);
            // The memory DC goes before the bitmap, because GDI does not delete a bitmap that is
            // still selected into a DC.
            pwl_gdi_drv()->delete_dc(mem);
        }
        pwl_gdi_drv()->delete_object(bmp);
    }
    pwl_mem_free(bits);
}

// ---------------------------------------------------------------------------
// Text.

int16_t pwl_font_text_extent(PwlNdc dc, const char* text, int32_t length) {
    // Measures in the font now selected in dc. length must be the real count, since the callers
    // turn a negative one into the string's length beforehand.
    int width = 0;
    if (!pwl_gdi_drv()->text_extent(dc, text, length, &width, nullptr)) return 0;
    if (length >= 1) {
        int c = pwl_gdi_drv()->char_trailing(dc, static_cast<unsigned char>(text[length - 1]));
        // A negative trailing space means that the last glyph reaches past its advance. That part
        // is added so it isn't cut off: an extent of 50 with -3 gives 53.
        if (c < 0) width += -c;
    }
    return static_cast<int16_t>(width);
}

void pwl_draw_text(PwlWindow* w, int h, int v, const char* text, int32_t length) {
    if (!pwl_win_check_kind(w, kPwlMaskDraw)) {
        pwl_err_raise(kPwlErrDrawText);
        return;
    }
    // Empty or null text is no error, but it comes after the window check, so a bad window is
    // still reported.
    if (length == 0 || !text) return;
    PwlInstance* inst = pwl_app_get_instance();
    PwlNdc dc = pwl_gdi_get_window_dc(inst, w);
    PwlNdc tdc = pwl_gdi_get_text_dc(inst, w);
    if (!dc || !tdc) return;
    if (length < 0) length = static_cast<int32_t>(std::strlen(text));
    PwlDrawContext* ctx = pwl_dctx_of(w);
    // A native font's rotation is set aside while the metrics are read.
    PwlNativeLogFont* lf =
        reinterpret_cast<PwlNativeLogFont*>(reinterpret_cast<char*>(&ctx->font) + kPwlFontDescOffset);
    int32_t esc = lf->escapement, ori = lf->orientation;
    if (ctx->font.size == kPwlFontNative) lf->escapement = lf->orientation = 0;
    pwl_gdi_select_font(w, tdc);
    PwlNativeTextMetrics tm{};
    pwl_gdi_drv()->text_metrics(tdc, &tm);
    if (ctx->font.size == kPwlFontNative) {
        lf->escapement = esc;
        lf->orientation = ori;
    }
    // v is the baseline while the native call takes the top of the text: v = 100 with an ascent of
    // 12 gives y = 88.
    int y = v - tm.ascent;
    // The font goes into the drawing DC when that is not the DC measured above, or when a rotation
    // was set aside: the selection made for measuring would otherwise draw the text upright.
    if ((ctx->font.size == kPwlFontNative && ori != 0) || dc != tdc) pwl_gdi_select_font(w, dc);
    pwl_gdi_apply_smooth(w, dc);
    if (ctx->mode == 0) {
        pwl_gdi_drv()->text_out(dc, h, y, text, length);
        return;
    }
    // The other modes draw the text into a bitmap of its own size and then combine that with the
    // window through the mode's raster operation, which plain text output does not apply.
    int width = pwl_font_text_extent(dc, text, length);
    int height = tm.ascent + tm.descent;
    if (width <= 0 || height <= 0) return;
    PwlNobj bmp = pwl_gdi_drv()->create_bitmap(width, height, 32, nullptr, 0);
    PwlNdc mem = bmp ? pwl_gdi_drv()->memory_dc(dc) : nullptr;
    if (mem) {
        pwl_gdi_drv()->select(mem, bmp);
        pwl_gdi_drv()->fill_rect(mem, 0, 0, width, height, pwl_gdi_drv()->stock(PWLN_STOCK_WHITE_BRUSH));
        // A new memory DC has none of the window's settings, so font, colours and background mode
        // are carried over before the text is drawn.
        pwl_gdi_drv()->select(mem, pwl_gdi_drv()->selected(dc, PWLN_OBJ_FONT));
        pwl_gdi_drv()->set_text_color(mem, pwl_color_native(ctx->fore));
        pwl_gdi_drv()->set_bk_color(mem, pwl_color_native(ctx->back));
        pwl_gdi_drv()->set_bk_mode(mem, ctx->opaque_text ? 1 : 0);
        pwl_gdi_drv()->text_out(mem, 0, 0, text, length);
        pwl_gdi_drv()->bit_blt(dc, h, y, width, height, mem, 0, 0, pwl_gdi_transfer_rop(ctx->mode));
        pwl_gdi_drv()->delete_dc(mem);
    }
    if (bmp) pwl_gdi_drv()->delete_object(bmp);
}

void pwl_font_get_metrics(PwlWindow* w, int32_t* leading, int32_t* ascent, int32_t* descent) {
    if (!pwl_win_check_kind(w, kPwlMaskDraw)) {
        pwl_err_raise(kPwlErrFontMetrics);
        return;
    }
    PwlNdc dc = pwl_gdi_get_text_dc(pwl_app_get_instance(), w);
    if (!dc) return;
    pwl_gdi_select_font(w, dc);
    PwlNativeTextMetrics tm{};
    // If the metrics can't be read, the outputs keep their old values, so callers should set them
    // beforehand. A null output pointer is skipped.
    if (!pwl_gdi_drv()->text_metrics(dc, &tm)) return;
    if (leading) *leading = tm.external_leading;
    if (ascent) *ascent = tm.ascent;
    if (descent) *descent = tm.descent;
}

int16_t pwl_font_text_width(PwlWindow* w, const char* text, int32_t length) {
    if (!pwl_win_check_kind(w, kPwlMaskDraw)) {
        pwl_err_raise(kPwlErrFontWidth);
        return 0;
    }
    if (!text) return 0;
    PwlNdc dc = pwl_gdi_get_text_dc(pwl_app_get_instance(), w);
    if (!dc) return 0;
    // The extent is measured in the DC's selected font, so the window's font must be selected
    // first. A negative length means the whole string.
    pwl_gdi_select_font(w, dc);
    if (length < 0) length = static_cast<int32_t>(std::strlen(text));
    return pwl_font_text_extent(dc, text, length);
}
