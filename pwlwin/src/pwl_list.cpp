// List controls (list box, list button, list edit) addressed by record and
// item index, and the scroll records of windows and scroll-bar controls.
#include <cstring>

#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_slist.h"
#include "pwlwin/src/pwl_winstate.h"

namespace {

// The longest item the whole-list reads take, terminator included.
constexpr int kItemBuffer = 300;

// Asks the native control for its class instead of trusting the type in the record; -1 for an
// invalid window matches none of the classes the callers test.
int32_t nativeClass(PwlWindow* list) {
    if (!pwl_win_is_valid(list)) return -1;
    return pwl_ctl_classify(list->native);
}

// Reads list->native without a check, so callers must have validated the record first, directly or
// through nativeClass.
intptr_t op(PwlWindow* list, int o, intptr_t a = 0, intptr_t b = 0, char* text = nullptr, int size = 0) {
    return pwl_drv()->control_op(list->native, o, a, b, text, size);
}

// Either of the two bits, 0x008 or 0x800, is enough. The style starts at 0, so a query that fills
// in nothing reads as single selection.
bool multiple(PwlWindow* list) {
    uint32_t style = 0;
    pwl_drv()->control_info(list->native, nullptr, 0, &style, nullptr);
    return (style & 0x808) != 0;
}

// The cast is needed because op has one text parameter for both reading and writing. The quiet
// guard covers the insertion and lasts until the return.
PwlFlag insertOne(PwlWindow* list, int32_t index, const char* text) {
    PwlQuietNotifications quiet;
    intptr_t r = op(list, PWLN_CT_INSERT, index, 0, const_cast<char*>(text), 0);
    if (r < 0) {
        pwl_err_set_state(kPwlSoftBadLength);
        return 0;
    }
    return 1;
}

}  // namespace

// Takes one string or a whole string list, told apart by pwl_slist_is_list. When a list fails part
// way, the strings inserted before the failure stay in the control.
PwlFlag pwl_list_insert(PwlWindow* list, int32_t index, const void* text_or_list) {
    if (!text_or_list) {
        pwl_err_raise(32311);
        return 0;
    }
    if (!pwl_win_is_valid(list)) return 0;
    if (pwl_slist_is_list(text_or_list)) {
        auto* sl = static_cast<const PwlStringList*>(text_or_list);
        for (PwlStringElem* e = pwl_slist_first(sl); e; e = pwl_slist_next(sl, e)) {
            const char* t = pwl_slist_get(sl, e, nullptr);
            if (!t) return 0;
            if (!insertOne(list, index, t)) return 0;
            // Stepping the index keeps the strings in their order: three strings at index 3 land
            // at 3, 4 and 5. The value -1 is no position to count from and is passed on unchanged.
            if (index != -1) ++index;
        }
        return 1;
    }
    if (!insertOne(list, index, static_cast<const char*>(text_or_list))) return 0;
    // The count is read after the insertion, so 1 means the button was empty before; its first
    // item becomes the selection.
    if (list->type == kPwlCtlListButton && op(list, PWLN_CT_COUNT) == 1) pwl_list_select(list, 0, 1);
    return 1;
}

PwlFlag pwl_list_clear(PwlWindow* list) {
    if (!pwl_win_is_valid(list)) return 1;
    PwlQuietNotifications quiet;
    op(list, PWLN_CT_RESET);
    return 1;
}

int32_t pwl_list_count(PwlWindow* list) {
    if (!pwl_win_is_valid(list)) return -1;
    intptr_t n = op(list, PWLN_CT_COUNT);
    if (n < 0) {
        pwl_err_set_state(kPwlSoftBadLength);
        return -1;
    }
    return static_cast<int32_t>(n);
}

PwlFlag pwl_list_delete(PwlWindow* list, int32_t index) {
    if (!pwl_win_is_valid(list)) return 0;
    {
        // The inner block ends the guard right after the deletion, before the list button is
        // looked at again.
        PwlQuietNotifications quiet;
        if (op(list, PWLN_CT_DELETE, index) < 0) {
            pwl_err_set_state(kPwlSoftBadLength);
            return 0;
        }
    }
    if (list->type == kPwlCtlListButton) {
        intptr_t n = op(list, PWLN_CT_COUNT);
        if (n < 0)
            pwl_err_set_state(kPwlSoftBadLength);
        else if (n == 0)
            pwl_list_clear(list);
    }
    return 1;
}

// An index past the end returns 0 without setting an error state, while a failed read sets one.
// readAll relies on that difference to tell the end of the list from an error.
PwlFlag pwl_list_get_text(PwlWindow* list, int32_t index, char* buffer, int32_t size) {
    if (index < 0 || !pwl_win_is_valid(list) || !buffer || size <= 0) return 0;
    if (list->type != kPwlCtlListBox && list->type != kPwlCtlListButton && list->type != kPwlCtlListEdit)
        return 0;
    intptr_t n = op(list, PWLN_CT_COUNT);
    if (n < 0) {
        pwl_err_set_state(kPwlSoftBadLength);
        return 0;
    }
    if (index >= n) return 0;
    intptr_t len = op(list, PWLN_CT_TEXT_LEN, index);
    // The length leaves out the terminator, so equality is already too long: a buffer of 300 takes
    // 299 bytes of text.
    if (len < 0 || len >= size) {
        pwl_err_set_state(kPwlSoftBadLength);
        return 0;
    }
    if (op(list, PWLN_CT_TEXT, index, 0, buffer, size) < 0) {
        pwl_err_set_state(kPwlSoftBadArg);
        return 0;
    }
    return 1;
}

// A list box is scanned from the top for its first selected item; the other two classes are asked
// for their current one. No selection gives 0 with kPwlSoftNoStream. The index is stored before
// the text is read, so it is set even when the text does not fit.
PwlFlag pwl_list_find_selected(PwlWindow* list, char* buffer, int32_t size, int32_t* index) {
    int32_t cls = nativeClass(list);
    int32_t found = -1;
    if (cls == kPwlCtlListBox) {
        intptr_t n = op(list, PWLN_CT_COUNT);
        if (n < 0) {
            pwl_err_set_state(kPwlSoftBadLength);
            return 0;
        }
        for (int32_t i = 0; i < n; ++i) {
            intptr_t sel = op(list, PWLN_CT_GET_SEL, i);
            if (sel < 0) {
                pwl_err_set_state(kPwlSoftBadLength);
                return 0;
            }
            if (sel > 0) {
                found = i;
                break;
            }
        }
    } else if (cls == kPwlCtlListButton || cls == kPwlCtlListEdit) {
        found = static_cast<int32_t>(op(list, PWLN_CT_CUR_SEL));
    } else {
        pwl_err_set_state(kPwlSoftBadLength);
        return 0;
    }
    if (found < 0) {
        pwl_err_set_state(kPwlSoftNoStream);
        return 0;
    }
    if (index) *index = found;
    if (buffer && !pwl_list_get_text(list, found, buffer, size)) return 0;
    return 1;
}

// Raising the error for a list edit does not end the function: if the raise returns, the lookup
// still runs.
int32_t pwl_list_first_selected(PwlWindow* list) {
    if (pwl_win_is_valid(list) && list->type == kPwlCtlListEdit) pwl_err_raise(32303);
    int32_t index = -1;
    return pwl_list_find_selected(list, nullptr, 0, &index) ? index : -1;
}

PwlFlag pwl_list_get_selected_text(PwlWindow* list, char* buffer, int32_t size) {
    if (pwl_win_is_valid(list) && list->type == kPwlCtlListEdit) pwl_err_raise(32301);
    return pwl_list_find_selected(list, buffer, size, nullptr);
}

// Clears the error state first, so a 0 for a control of the wrong class can be told from a plain
// "not selected" by the state it leaves. Callers that need the earlier state must save it, as
// readAll does.
PwlFlag pwl_list_is_selected(PwlWindow* list, int32_t index) {
    pwl_err_set_state(kPwlSoftNone);
    if (pwl_win_is_valid(list) && list->type == kPwlCtlListEdit) pwl_err_raise(32304);
    int32_t cls = nativeClass(list);
    if (cls == kPwlCtlListBox) return op(list, PWLN_CT_GET_SEL, index) > 0 ? 1 : 0;
    if (cls == kPwlCtlListButton || cls == kPwlCtlListEdit) return op(list, PWLN_CT_CUR_SEL) == index ? 1 : 0;
    pwl_err_set_state(kPwlSoftBadLength);
    return 0;
}

int32_t pwl_list_count_selected(PwlWindow* list) {
    if (pwl_win_is_valid(list) && list->type == kPwlCtlListEdit) pwl_err_raise(32300);
    int32_t n = pwl_list_count(list);
    if (n < 0) return -1;
    int32_t count = 0;
    for (int32_t i = 0; i < n; ++i)
        if (pwl_list_is_selected(list, i) == 1) ++count;
    return count;
}

// With several selections allowed, only the given item changes. Otherwise a zero flag selects -1,
// which drops the current selection whatever index was passed.
PwlFlag pwl_list_select(PwlWindow* list, int32_t index, int16_t flag) {
    if (!pwl_win_is_valid(list)) return 1;
    if (list->type == kPwlCtlListEdit) pwl_err_raise(32305);
    PwlQuietNotifications quiet;
    int32_t cls = nativeClass(list);
    if (cls == kPwlCtlListBox) {
        if (multiple(list))
            op(list, PWLN_CT_SET_SEL, index, flag ? 1 : 0);
        else
            op(list, PWLN_CT_SET_CUR_SEL, flag ? index : -1);
    } else if (cls == kPwlCtlListButton || cls == kPwlCtlListEdit) {
        op(list, PWLN_CT_SET_CUR_SEL, flag ? index : -1);
    }
    return 1;
}

// Uses the error state as its failure signal, so it sets the caller's state aside, starts from
// kPwlSoftNone and restores the old one on success. Null means failure; a list with no matching
// items comes back empty. The caller owns the result.
static PwlStringList* readAll(PwlWindow* list, bool selectedOnly) {
    int32_t remembered = pwl_err_get_state();
    pwl_err_set_state(kPwlSoftNone);
    PwlStringList* out = pwl_slist_create();
    if (!out) return nullptr;
    char* buffer = static_cast<char*>(pwl_mem_alloc(kItemBuffer));
    if (!buffer) {
        pwl_slist_destroy(out);
        pwl_err_set_state(kPwlSoftNoMemory);
        return nullptr;
    }
    // Ends at the first item that cannot be read, be it past the end or an error; the state check
    // after the loop decides which. One item of 300 bytes or more therefore makes the whole read
    // fail.
    for (int32_t i = 0; pwl_list_get_text(list, i, buffer, kItemBuffer); ++i) {
        if (selectedOnly) {
            int32_t state = pwl_err_get_state();
            bool sel = pwl_list_is_selected(list, i) == 1;
            // pwl_list_is_selected has just cleared the state, so the earlier value is put back
            // unless the call reported an error of its own.
            if (pwl_err_get_state() == kPwlSoftNone) pwl_err_set_state(state);
            if (!sel) continue;
        }
        if (!pwl_slist_add(out, nullptr, buffer, i)) {
            pwl_slist_destroy(out);
            out = nullptr;
            break;
        }
    }
    pwl_mem_free(buffer);
    if (!out) return nullptr;
    if (pwl_err_get_state() != kPwlSoftNone) {
        pwl_slist_destroy(out);
        return nullptr;
    }
    pwl_err_set_state(remembered);
    return out;
}

PwlStringList* pwl_list_get_all(PwlWindow* list) {
    return readAll(list, false);
}

PwlStringList* pwl_list_get_selected(PwlWindow* list) {
    if (pwl_win_is_valid(list) && list->type == kPwlCtlListEdit) pwl_err_raise(32302);
    return readAll(list, true);
}

// Redrawing stays off until pwl_list_resume, so the two calls belong in pairs around a run of
// changes. Other control types are left alone.
void pwl_list_suspend(PwlWindow* list) {
    if (pwl_win_is_valid(list) && list->type == kPwlCtlListBox) op(list, PWLN_CT_SET_REDRAW, 0);
}

void pwl_list_resume(PwlWindow* list) {
    if (pwl_win_is_valid(list) && list->type == kPwlCtlListBox) op(list, PWLN_CT_SET_REDRAW, 1);
}

// ---------------------------------------------------------------------------
// Scroll bars.

namespace {

bool isScrollControl(PwlWindow* w) {
    return w->kind == kPwlKindControl && (w->type == kPwlCtlHScroll || w->type == kPwlCtlVScroll);
}

// The scroll record of a (window, bar) pair, or null after its error.
PwlScrollRec* resolve(PwlWindow* w, int bar) {
    if (bar < 0 || bar > 2) {
        pwl_err_raise(33900);
        return nullptr;
    }
    if (!pwl_win_is_valid(w) || (bar == 2 && !isScrollControl(w))) {
        pwl_err_raise(33901);
        return nullptr;
    }
    // Bars 0 and 2 share the hscroll record, so a scroll-bar control keeps its values there even
    // when it is vertical.
    return bar == 1 ? &w->vscroll : &w->hscroll;
}

// Layer window, and of a kind that has bars; the second failure still serves.
bool checked(PwlWindow* w, int32_t notWindow, int32_t badKind) {
    if (!pwl_win_is_valid(w)) {
        pwl_err_raise(notWindow);
        return false;
    }
    if (!(w->kind & 0x7f) && !isScrollControl(w)) pwl_err_raise(badKind);
    return true;
}

// Brings the native bar in line with the record. The native range ends at max less the proportion:
// 0 to 100 with proportion 20 gives 0 to 80, and a position of 95 moves to 80. The record keeps
// its full max of 100.
void apply(PwlWindow* w, int bar, PwlScrollRec* r) {
    PwlNativeDriver* d = pwl_drv();
    // Read before the range changes, so the old position is what gets clamped.
    int pos = d->scroll_get_pos(w->native, bar);
    // Keeps the highest position from falling below min: for 0 to 10 a proportion of 20 is cut to
    // 10, leaving 0 as the one position.
    if (r->max - r->min < r->proportion) r->proportion = r->max - r->min;
    int highest = r->max - r->proportion;
    d->scroll_set_range(w->native, bar, r->min, highest, 1);
    if (pos < r->min) pos = r->min;
    if (pos > highest) pos = highest;
    d->scroll_set_pos(w->native, bar, pos, 1);
}

}  // namespace

// The position comes from the native bar, not from the record; resolve is called here only to
// check the bar number and window.
int32_t pwl_scroll_get_pos(PwlWindow* window, int bar) {
    if (!checked(window, 33903, 33904)) return 0;
    if (!resolve(window, bar)) return 0;
    return pwl_drv()->scroll_get_pos(window->native, bar);
}

int32_t pwl_scroll_get_proportion(PwlWindow* window, int bar) {
    if (!checked(window, 33912, 33913)) return 0;
    PwlScrollRec* r = resolve(window, bar);
    return r ? r->proportion : 0;
}

// Gives the record's full range, not the shortened one the native bar has. Both values are 0 when
// the pair does not resolve.
void pwl_scroll_get_range(PwlWindow* window, int bar, int32_t* min, int32_t* max) {
    PwlScrollRec* r = resolve(window, bar);
    if (min) *min = r ? r->min : 0;
    if (max) *max = r ? r->max : 0;
}

// Clamps to min and to max less the proportion, the same limits apply uses, so 95 in a range of 0
// to 100 with proportion 20 becomes 80.
void pwl_scroll_set_pos(PwlWindow* window, int bar, int32_t position) {
    if (!checked(window, 33905, 33906)) return;
    PwlScrollRec* r = resolve(window, bar);
    if (!r) return;
    if (position < r->min) position = r->min;
    if (position > r->max - r->proportion) position = r->max - r->proportion;
    // A scroll-bar control is moved with the last argument 0 and then invalidated as a whole,
    // where a window's bar gets 1 instead.
    if (bar == 2) {
        pwl_drv()->scroll_set_pos(window->native, bar, position, 0);
        pwl_drv()->invalidate(window->native);
    } else {
        pwl_drv()->scroll_set_pos(window->native, bar, position, 1);
    }
}

// apply may cut the stored value, and the cut lasts: 20 set on a range of 0 to 10 stays 10 when
// the range later grows. Set the range first, then the proportion.
void pwl_scroll_set_proportion(PwlWindow* window, int bar, int32_t proportion) {
    if (!checked(window, 33914, 33915)) return;
    PwlScrollRec* r = resolve(window, bar);
    if (!r) return;
    r->proportion = proportion;
    apply(window, bar, r);
}

void pwl_scroll_set_range(PwlWindow* window, int bar, int32_t min, int32_t max) {
    if (!checked(window, 33908, 33909)) return;
    PwlScrollRec* r = resolve(window, bar);
    if (!r) return;
    if (min > max) pwl_err_raise(33911);
    r->min = min;
    r->max = max;
    apply(window, bar, r);
}
