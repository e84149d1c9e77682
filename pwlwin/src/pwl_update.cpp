// Updates, clipping and scrolling: the paint DC and its update area, the
// application's invalidations, the clip rectangle of a window and the
// scrolling of its pixels.
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_gdi_state.h"
#include "pwlwin/src/pwl_rect.h"

namespace {

bool isWhole(const PwlRect& r) {
    return r.top == 0 && r.left == 0 && r.bottom == 30000 && r.right == 30000;
}

// Takes ownership of the region: the one held before is deleted here, so callers must neither
// delete what they hand in nor keep a copy of the old handle. Storing it as kPwlAttrUpdateRegion
// as well keeps the attribute and g.update_region in step; null clears both.
void setUpdateRegion(PwlNobj region) {
    PwlGdiState& g = pwl_gdi();
    if (g.update_region) pwl_gdi_drv()->delete_object(g.update_region);
    g.update_region = region;
    pwl_attr_store(kPwlAttrUpdateRegion, nullptr, reinterpret_cast<PwlAttrValue>(region), 1);
}

}  // namespace

PwlRect pwl_update_rect() {
    return pwl_gdi().update_rect;
}

void pwl_gdi_set_dc_clip(PwlNdc dc, const PwlRect* r, PwlNobj extra, int mode) {
    if (!dc || !r) return;
    PwlNativeDrawDriver* d = pwl_gdi_drv();
    // Picture kind 2 on a DC that belongs to no window marks a recording; a window DC used
    // meanwhile still takes the ordinary path below.
    if (pwl_attr_get(nullptr, kPwlAttrPictureKind) == 2 && !d->dc_window(dc)) {
        // A recording takes no regions: back to its frame clip, then narrowed.
        d->restore_dc(dc, -1);
        // Saved again at once, so that the next clip change finds a state to restore; without it
        // the restore above would have nothing to go back to.
        d->save_dc(dc);
        if (!isWhole(*r)) {
            int ox = 0, oy = 0;
            d->get_window_origin(dc, &ox, &oy);
            PwlNobj rect = d->create_rect_region(r->left - ox, r->top - oy, r->right - ox, r->bottom - oy);
            d->select_clip(dc, rect, PWLN_RGN_AND);
            d->delete_object(rect);
        }
        return;
    }
    int ox = 0, oy = 0;
    d->get_window_origin(dc, &ox, &oy);
    // The rectangle is moved by the DC's window origin before it becomes a region: with ox 10, a
    // left of 50 and a right of 110 become 40 and 100.
    PwlNobj rect = d->create_rect_region(r->left - ox, r->top - oy, r->right - ox, r->bottom - oy);
    if (!rect) return;
    // The intersection is written into the temporary region, so extra stays unchanged and remains
    // the caller's.
    if (extra) d->combine_region(rect, rect, extra, PWLN_RGN_AND);
    // When the region cannot be selected, the clip is taken off altogether and drawing goes on
    // unclipped.
    if (d->select_clip(dc, rect, mode) == PWLN_CLIP_ERROR) d->select_clip(dc, nullptr, PWLN_RGN_COPY);
    d->delete_object(rect);
}

PwlNdc pwl_gdi_begin_paint(PwlInstance* inst, PwlWindow* w, const PwlRect* paint) {
    if (!pwl_win_is_valid(w)) return nullptr;
    // A DC the window already holds is released first, because w->dc is about to be overwritten
    // with the paint DC.
    pwl_gdi_release_window_dc(inst, w);
    PwlRect area = paint ? *paint : kPwlWholeRect;
    // The native update area comes as one rectangle.
    setUpdateRegion(pwl_gdi_drv()->create_rect_region(area.left, area.top, area.right, area.bottom));
    PwlNdc dc = pwl_gdi_drv()->window_dc(w->native);
    if (!dc) return nullptr;
    pwl_gdi_drv()->set_system_clip(dc, pwl_gdi().update_region);
    PwlGdiState& g = pwl_gdi();
    // One window at a time is the DC owner, so another window's DC is given back before w takes
    // its place; an owner that is no longer a valid record is simply replaced.
    if (g.dc_owner && g.dc_owner != w && pwl_win_is_valid(g.dc_owner))
        pwl_gdi_release_window_dc(inst, g.dc_owner);
    g.dc_owner = w;
    w->dc = dc;
    pwl_gdi_set_dc_clip(dc, &kPwlWholeRect, nullptr, PWLN_RGN_COPY);
    g.update_rect = area;
    ++w->paint_nesting;
    return dc;
}

void pwl_gdi_end_paint(PwlInstance*, PwlWindow* w) {
    if (!pwl_win_is_valid(w) || !w->dc) return;
    PwlGdiState& g = pwl_gdi();
    --w->paint_nesting;
    // Outside a paint the update rectangle is the whole rectangle, which makes
    // pwl_win_needs_update answer from an unrestricted area again.
    g.update_rect = kPwlWholeRect;
    auto* dc = static_cast<PwlNdc>(w->dc);
    // The stock objects go back in before the DC is deleted, so that none of the program's own
    // drawing objects is still selected into it.
    pwl_gdi_select_stock(dc, 1, 1, 1);
    pwl_gdi_drv()->delete_dc(dc);
    w->dc = nullptr;
    if (g.dc_owner == w) g.dc_owner = nullptr;
    setUpdateRegion(nullptr);
    // An invalidation noted during painting is issued only when the nesting count is back at 0.
    // The flag is cleared before the call, so a request noted during it is kept.
    if (w->paint_nesting == 0 && w->invalidate_pending) {
        w->invalidate_pending = 0;
        pwl_gdi_drv()->invalidate_rect(w->native, 0, 0, 0, 0, 0);
    }
}

// The window is ignored: the answer concerns the paint under way. The exact region decides while
// there is one, otherwise overlap with the update rectangle does.
int32_t pwl_win_needs_update(PwlWindow*, const PwlRect* r) {
    if (!r) return 0;
    PwlGdiState& g = pwl_gdi();
    if (g.update_region)
        return pwl_gdi_drv()->rect_in_region(g.update_region, r->left, r->top, r->right, r->bottom);
    return pwl_rect_intersect(nullptr, r, &g.update_rect) ? 1 : 0;
}

int32_t pwl_win_invalidate_rect(PwlWindow* w, const PwlRect* r) {
    if (!pwl_win_is_valid(w) || !w->native) return 0;
    if (r)
        pwl_gdi_drv()->invalidate_rect(w->native, 1, r->left, r->top, r->right, r->bottom);
    else
        pwl_gdi_drv()->invalidate_rect(w->native, 0, 0, 0, 0, 0);
    return 1;
}

int32_t pwl_win_validate_rect(PwlWindow* w, const PwlRect* r) {
    if (!pwl_win_is_valid(w) || !w->native) return 0;
    if (r)
        pwl_gdi_drv()->validate_rect(w->native, 1, r->left, r->top, r->right, r->bottom);
    else
        pwl_gdi_drv()->validate_rect(w->native, 0, 0, 0, 0, 0);
    return 1;
}

int32_t pwl_win_has_update(PwlWindow* w) {
    if (!pwl_win_is_valid(w) || !w->native) return 0;
    // With a null region the driver only reports the kind of the update area; an empty area and a
    // failure both give 0.
    int kind = pwl_gdi_drv()->update_region(w->native, nullptr);
    return kind == PWLN_CLIP_SIMPLE || kind == PWLN_CLIP_COMPLEX ? 1 : 0;
}

// The caller owns the region returned. A window with nothing to update gives an empty region, not
// null; null means a bad window or a failure.
PwlNobj pwl_win_update_region(PwlWindow* w) {
    if (!pwl_win_is_valid(w) || !w->native) return nullptr;
    PwlNobj region = pwl_gdi_drv()->create_rect_region(0, 0, 0, 0);
    if (region && pwl_gdi_drv()->update_region(w->native, region) == PWLN_CLIP_ERROR) {
        pwl_gdi_drv()->delete_object(region);
        return nullptr;
    }
    return region;
}

int32_t pwl_win_update_now(PwlWindow* w) {
    if (!pwl_win_is_valid(w) || !w->native) return 0;
    pwl_gdi_drv()->update_now(w->native);
    return 1;
}

int32_t pwl_win_scroll_rect(PwlWindow* w, const PwlRect* r, int dh, int dv) {
    if (!pwl_win_check_kind(w, kPwlMaskDraw)) {
        pwl_err_raise(kPwlErrScrollWindow);
        return 0;
    }
    if (!r) {
        pwl_err_raise(kPwlErrScrollRectNull);
        return 0;
    }
    // Outstanding painting is done first, so that the pixels about to be moved are current and no
    // old update area is left describing their former place.
    pwl_gdi_drv()->update_now(w->native);
    PwlRect client{}, area{};
    pwl_win_get_client_rect(w, &client);
    // Only the part inside the client area scrolls: a right edge of 500 in a client 300 wide is
    // cut to 300. No overlap at all counts as success.
    if (!pwl_rect_intersect(&area, r, &client)) return 1;
    int ok = pwl_gdi_drv()->scroll(w->native, area.left, area.top, area.right, area.bottom, dh, dv);
    pwl_gdi_drv()->update_now(w->native);
    return ok;
}

PwlRect* pwl_win_get_clip(PwlWindow* w, PwlRect* out) {
    if (!pwl_win_check_kind(w, kPwlMaskDraw)) {
        pwl_err_raise(kPwlErrGetClipWindow);
        return out;
    }
    if (!out) {
        pwl_err_raise(kPwlErrGetClipNull);
        return nullptr;
    }
    pwl_dctx_of(w);  // a window's clip rectangle starts as the whole rectangle
    PwlNdc dc = pwl_gdi_get_window_dc(pwl_app_get_instance(), w);
    int l = 0, t = 0, r = 0, b = 0;
    // The DC's own clip box is preferred to the record, as it may have been narrowed since; an
    // empty box falls back to w->clip_rect.
    if (dc && pwl_gdi_drv()->has_clip(dc) &&
        pwl_gdi_drv()->get_clip_box(dc, &l, &t, &r, &b) > PWLN_CLIP_NONE && r > l && b > t) {
        *out = PwlRect{static_cast<int16_t>(t), static_cast<int16_t>(l), static_cast<int16_t>(b),
                       static_cast<int16_t>(r)};
    } else {
        *out = w->clip_rect;
    }
    return out;
}

void pwl_win_set_clip(PwlWindow* w, const PwlRect* r) {
    if (!pwl_win_check_kind(w, kPwlMaskDraw)) {
        pwl_err_raise(kPwlErrSetClipWindow);
        return;
    }
    pwl_dctx_of(w);
    PwlNdc dc = pwl_gdi_get_window_dc(pwl_app_get_instance(), w);
    if (!dc) return;
    int mode = PWLN_RGN_COPY;
    if (!r) {
        w->clip_rect = kPwlWholeRect;
    } else {
        int l = 0, t = 0, rr = 0, b = 0;
        // Without a clip on the DC the new rectangle replaces it; with one it can only narrow it.
        // If 0 to 100 is in force, setting 50 to 200 leaves 50 to 100 on the DC, while the record
        // says 50 to 200. A null rectangle is the way to widen again.
        if (!pwl_gdi_drv()->has_clip(dc) ||
            pwl_gdi_drv()->get_clip_box(dc, &l, &t, &rr, &b) <= PWLN_CLIP_NONE) {
            w->clip_rect = *r;
        } else {
            PwlRect cut{};
            pwl_rect_intersect(&cut, r, &kPwlWholeRect);
            w->clip_rect = cut;
            mode = PWLN_RGN_AND;
        }
    }
    // Drawing that is redirected to the override DC is held to the update region too.
    PwlNobj extra = dc == static_cast<PwlNdc>(w->override_dc) ? pwl_gdi().update_region : nullptr;
    pwl_gdi_set_dc_clip(dc, &w->clip_rect, extra, mode);
}
