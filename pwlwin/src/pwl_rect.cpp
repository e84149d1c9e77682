/*
 * Treats rectangles as half-open ranges of 16-bit edges: left and top lie inside, right and bottom
 * outside. The functions keep no state and work on the caller's storage, so crossed edges are
 * stored as they come and simply count as empty.
 */
#include "pwlwin/src/pwl_rect.h"

#include <algorithm>

PwlFlag pwl_rect_is_empty(const PwlRect* r) {
    if (!r) {
        pwl_err_raise(kPwlErrRectEmpty);
        return 0;
    }
    return r->left >= r->right || r->bottom <= r->top ? 1 : 0;
}

void pwl_rect_offset(PwlRect* r, int dh, int dv) {
    if (!r) {
        pwl_err_raise(kPwlErrRectOffset);
        return;
    }
    // Sums wrap at 16 bits.
    r->top = static_cast<int16_t>(static_cast<uint16_t>(r->top + dv));
    // The edges wrap separately, so a bottom of 32760 moved by 10 is stored as -32766 and can land
    // above its top.
    r->bottom = static_cast<int16_t>(static_cast<uint16_t>(r->bottom + dv));
    r->left = static_cast<int16_t>(static_cast<uint16_t>(r->left + dh));
    r->right = static_cast<int16_t>(static_cast<uint16_t>(r->right + dh));
}

PwlFlag pwl_rect_contains(const PwlRect* r, PwlPoint p) {
    if (!r) {
        pwl_err_raise(kPwlErrRectContains);
        return 0;
    }
    int16_t h = pwl_point_h(p), v = pwl_point_v(p);
    return r->left <= h && h < r->right && r->top <= v && v < r->bottom ? 1 : 0;
}

// The result is built aside, so out may be a or b, or null. It is written even without an overlap:
// 0..10 and 20..30 give left 20, right 10 and a return of 0.
PwlFlag pwl_rect_intersect(PwlRect* out, const PwlRect* a, const PwlRect* b) {
    if (!a || !b) {
        pwl_err_raise(kPwlErrRectIntersect);
        return 0;
    }
    PwlRect x;
    x.top = std::max(a->top, b->top);
    x.left = std::max(a->left, b->left);
    x.bottom = std::min(a->bottom, b->bottom);
    x.right = std::min(a->right, b->right);
    if (out) *out = x;
    return x.left < x.right && x.top < x.bottom ? 1 : 0;
}

void pwl_rect_set(PwlRect* r, int left, int top, int right, int bottom) {
    if (!r) {
        pwl_err_raise(kPwlErrRectSet);
        return;
    }
    r->top = static_cast<int16_t>(top);
    r->left = static_cast<int16_t>(left);
    r->bottom = static_cast<int16_t>(bottom);
    r->right = static_cast<int16_t>(right);
}

void pwl_rect_clear(PwlRect* r) {
    if (!r) {
        pwl_err_raise(kPwlErrRectClear);
        return;
    }
    *r = PwlRect{0, 0, 0, 0};
}
