// The native caret: one per process, owned by the window with the keyboard
// focus. Windows keep their caret in their record; this realises it.
#include "pwlwin/src/pwl_winstate.h"

namespace {

// Until windows carry fonts, a caret without a set height takes the default
// text line of the layer.
constexpr int kDefaultAscent = 13;
constexpr int kDefaultDescent = 3;

// A window with no native handle yet counts as unfocused; without that test its null handle would
// match a null focus.
bool hasFocus(PwlWindow* w) {
    return w->native && pwl_drv()->get_focus() == w->native;
}

}  // namespace

// Builds the native caret anew from w->caret. A window without the focus gets 0 and no error: its
// record keeps the caret, and pwl_caret_focus_in realises it later.
PwlFlag pwl_caret_show(PwlWindow* w) {
    if (!pwl_win_is_valid(w) || !hasFocus(w)) return 0;
    if (w->caret.height < 1) {
        pwl_err_raise(30600);
        return 0;
    }
    PwlWinState& s = pwl_ws();
    PwlNativeDriver* d = pwl_drv();
    d->caret_create(w->native, w->caret.width, w->caret.height);
    d->caret_move(w->caret.x, w->caret.y);
    // During a paint the caret is created and placed but left unshown.
    if (w->paint_nesting < 1) d->caret_show(1);
    s.caret_owner = w->native;
    // This copy is what pwl_caret_refresh compares the record with to skip needless work.
    s.caret_shown = w->caret;
    return 1;
}

void pwl_caret_refresh(int force) {
    PwlWinState& s = pwl_ws();
    if (!s.caret_owner || pwl_drv()->get_focus() != s.caret_owner) return;
    PwlWindow* w = pwl_win_from_native(s.caret_owner);
    if (!w || w->caret.height < 1) return;
    if (!force && w->caret.x == s.caret_shown.x && w->caret.y == s.caret_shown.y &&
        w->caret.height == s.caret_shown.height)
        return;
    pwl_caret_show(w);
}

void pwl_caret_focus_in(PwlWindow* w) {
    if (!pwl_win_is_valid(w)) {
        pwl_err_raise(30601);
        return;
    }
    if (w->caret.height >= 1) pwl_caret_show(w);
}

void pwl_caret_focus_out(PwlWindow* w) {
    if (!pwl_win_is_valid(w)) {
        pwl_err_raise(30602);
        return;
    }
    if (w->caret.height >= 1) pwl_caret_destroy();
}

void pwl_caret_destroy() {
    pwl_drv()->caret_destroy();
    pwl_ws().caret_owner = nullptr;
}

void pwl_caret_hide(PwlWindow* w) {
    if (!pwl_win_is_valid(w)) {
        pwl_err_raise(kPwlErrCaretHideWindow);
        return;
    }
    if (!(w->kind & kPwlMaskCreated)) {
        pwl_err_raise(34514);
        return;
    }
    if (w->caret.height >= 1) {
        // Another window's native caret is left alone. The height of 0 set below marks the record
        // as having no caret, so focus_in and refresh pass it by.
        if (pwl_ws().caret_owner == w->native) pwl_caret_destroy();
        w->caret.height = 0;
    }
}

void pwl_caret_set_pos(PwlWindow* w, int h, int v) {
    if (!pwl_win_check_kind(w, kPwlMaskCreated)) {
        pwl_err_raise(34512);
        return;
    }
    PwlWinState& s = pwl_ws();
    if (s.caret_height > 0) {
        w->caret.height = static_cast<int16_t>(s.caret_height);
        // With a set height the caret ends at v; with the default it straddles v. For v = 100, a
        // set height of 20 gives y = 80, while the default gives height 16 and y = 87, reaching
        // down to 103.
        w->caret.y = static_cast<int16_t>(v - s.caret_height);
    } else {
        w->caret.height = kDefaultAscent + kDefaultDescent;
        w->caret.y = static_cast<int16_t>(v - kDefaultAscent);
    }
    w->caret.x = static_cast<int16_t>(h);
    // The fallback width is stored, so the metric is not asked for again on the next move.
    if (s.caret_width <= 0) s.caret_width = pwl_drv()->metric(PWLN_SM_CXBORDER);
    w->caret.width = static_cast<int16_t>(s.caret_width);
    pwl_caret_show(w);
}

void pwl_caret_set_size(PwlWindow* w, int width, int height) {
    if (!pwl_win_is_valid(w)) {
        pwl_err_raise(kPwlErrCaretSizeWindow);
        return;
    }
    if (!(w->kind & kPwlMaskCaret)) {
        pwl_err_raise(kPwlErrCaretSizeKind);
        return;
    }
    if (width < 0 || height < 0) pwl_err_raise(kPwlErrCaretSizeNegative);
    PwlWinState& s = pwl_ws();
    // A height of 0 selects the default text line in pwl_caret_set_pos; a negative one is stored
    // as 0 too.
    s.caret_height = height > 0 ? height : 0;
    s.caret_width = width > 0 ? width : pwl_drv()->metric(PWLN_SM_CXBORDER);
}
