// Window object operations: data word, handler, mask, title, enabled and
// shown state, rectangles, focus, point translation and fonts.
#include <cstring>

#include "pwlwin/src/pwl_print.h"
#include "pwlwin/src/pwl_winstate.h"

namespace {

// Tests the record against a mask of kinds and raises the caller's own error code when that fails,
// so each operation below can test and report in one expression. The caller still has to return
// its own neutral value.
bool check(PwlWindow* w, uint32_t mask, int32_t code) {
    bool ok = pwl_win_check_kind(w, mask);
    pwl_err_report_if(!ok, code);
    return ok;
}

// Native coordinates are int while the layer's rectangles and points hold 16 bits. Saturating
// keeps an oversized value on its own side: 40000 becomes 32767, where a bare cast would wrap to
// -25536.
int16_t clamp16(int v) {
    return static_cast<int16_t>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v));
}

}  // namespace

// A failed check yields 0, which looks the same as a stored 0; only the raised error tells them
// apart.
PwlAttrValue pwl_win_get_data(PwlWindow* w) {
    return check(w, kPwlMaskAny, kPwlErrWinGetData) ? w->data : 0;
}

void pwl_win_set_data(PwlWindow* w, PwlAttrValue data) {
    if (check(w, kPwlMaskAny, kPwlErrWinSetData)) w->data = data;
}

// The accessors without a code of their own use the data word's.
void* pwl_win_get_handler(PwlWindow* w) {
    return check(w, kPwlMaskAny, kPwlErrWinGetData) ? w->handler : nullptr;
}

void pwl_win_set_handler(PwlWindow* w, void* handler) {
    if (check(w, kPwlMaskAny, kPwlErrWinSetData)) w->handler = handler;
}

uint32_t pwl_win_get_event_mask(PwlWindow* w) {
    return check(w, kPwlMaskAny, kPwlErrWinGetData) ? w->event_mask : 0;
}

void pwl_win_set_event_mask(PwlWindow* w, uint32_t mask) {
    if (check(w, kPwlMaskAny, kPwlErrWinSetData)) w->event_mask = mask;
}

int32_t pwl_win_get_type(PwlWindow* w) {
    return check(w, kPwlMaskAny, kPwlErrWinGetData) ? w->type : 0;
}

// The field is handed out as stored, without a test that the parent still lives. Code here that
// needs a live parent tests it with pwl_win_is_valid first.
PwlWindow* pwl_win_get_parent(PwlWindow* w) {
    return check(w, kPwlMaskAny, kPwlErrWinGetData) ? w->parent : nullptr;
}

// A null window leaves the buffer unwritten, but a record that is no longer valid leaves an empty
// string, because the terminator is stored before that test. Both raise the same code.
char* pwl_win_get_title(PwlWindow* w, char* buffer, int size) {
    if (!w) {
        pwl_err_raise(kPwlErrWinTitleNullWindow);
        return buffer;
    }
    if (!buffer) {
        pwl_err_raise(kPwlErrWinTitleNullBuffer);
        return nullptr;
    }
    // Without room for even the terminator nothing is written, and no error is raised.
    if (size <= 0) return buffer;
    buffer[0] = 0;
    if (!pwl_win_is_valid(w)) {
        pwl_err_raise(kPwlErrWinTitleNullWindow);
        return buffer;
    }
    pwl_drv()->get_title(w->native, buffer, size);
    return buffer;
}

void pwl_win_set_title(PwlWindow* w, const char* text) {
    if (!check(w, kPwlMaskAny, kPwlErrWinSetTitleWindow)) return;
    if (!text) {
        pwl_err_raise(kPwlErrWinSetTitleNull);
        return;
    }
    // Kinds that cannot be shown have no native text to set, so the call ends quietly once its
    // arguments have passed.
    if (!(w->kind & kPwlMaskShow)) return;
    PwlWinState& s = pwl_ws();
    PwlNativeDriver* d = pwl_drv();
    // The old value is put back at the end instead of 0, so a call made while notifications are
    // already being ignored does not switch them on again.
    int saved = s.ignore_notifications;
    s.ignore_notifications = 1;
    if (w->type == kPwlTypeGroupBox) {
        // Spaces over the old text first, so that it is erased.
        char old[100];
        int n = d->get_title(w->native, old, sizeof old);
        char blanks[260];
        // Two and a half blanks go in for each old character, since a space is narrower than most
        // letters in proportional fonts. The old text is read into 100 bytes, so 99 characters
        // give 247 blanks, which with the terminator fit the 260 bytes.
        int m = n * 5 / 2;
        std::memset(blanks, ' ', static_cast<size_t>(m));
        blanks[m] = 0;
        d->set_title(w->native, blanks);
    }
    d->set_title(w->native, text);
    s.ignore_notifications = saved;
}

void pwl_win_enable(PwlWindow* w, int flag) {
    if (!check(w, kPwlMaskShow, kPwlErrWinShow)) return;
    PwlNativeDriver* d = pwl_drv();
    // This has to run before the window is disabled, while the focus can still be seen to rest on
    // it. The loop does not stop at a match, so the last fitting sibling in list order gets the
    // focus; with none, the focus is left alone.
    if (!flag && (w->kind & kPwlKindControl) && d->get_focus() == w->native && w->parent) {
        // The focus moves on to the next enabled control of the parent.
        PwlWindow* next = nullptr;
        for (PwlWindow* o = pwl_ws().head; o; o = o->next)
            if (o != w && o->parent == w->parent && (o->kind & kPwlKindControl) && d->is_enabled(o->native))
                next = o;
        if (next) d->set_focus(next->native);
    }
    d->enable_window(w->native, flag);
}

void pwl_win_show(PwlWindow* w, int flag) {
    if (!check(w, kPwlMaskShow, kPwlErrWinShow)) return;
    PwlNativeDriver* d = pwl_drv();
    if (!flag) {
        d->show_window(w->native, PWLN_SW_HIDE);
        return;
    }
    // The command follows the window's present state, so showing a maximized or iconized window
    // does not restore it to normal size.
    if (d->is_maximized(w->native))
        d->show_window(w->native, PWLN_SW_MAXIMIZE);
    else if (d->is_minimized(w->native))
        d->show_window(w->native, PWLN_SW_MINIMIZE_NA);
    else
        d->show_window(w->native, PWLN_SW_SHOWNA);
}

void pwl_win_set_front(PwlWindow* w) {
    if (!check(w, kPwlMaskShow, kPwlErrWinSetFront)) return;
    PwlNativeDriver* d = pwl_drv();
    if (d->get_focus() != w->native) d->set_focus(w->native);
    // Controls take the focus but are not raised; only other windows change their stacking order.
    if (!(w->kind & kPwlKindControl) && pwl_win_is_valid(w)) d->raise_window(w->native);
}

// The result starts at 0, 0 and lists height before width, except for a print window: a 640 by 480
// client area gives {0, 0, 480, 640}. When the window fails its check, the rectangle comes back
// untouched, so callers that need defined values must fill it beforehand.
PwlRect* pwl_win_get_client_rect(PwlWindow* w, PwlRect* rect) {
    if (!rect) {
        pwl_err_raise(kPwlErrWinRectNull);
        return nullptr;
    }
    if (!check(w, kPwlMaskAny, kPwlErrWinRectWindow)) return rect;
    if (w->kind & kPwlKindSurface) {
        *rect = PwlRect{0, 0, clamp16(w->surface_height), clamp16(w->surface_width)};
        return rect;
    }
    // A print window's client area is the printable page.
    if (w->kind & kPwlKindPrint) return pwl_print_get_page_rect(w, rect);
    // Neither kind has a client area of its own to measure, so both report the full screen size.
    if (w->kind & (kPwlKindScreen | kPwlKindTaskNoWindow)) {
        *rect = PwlRect{0, 0, clamp16(static_cast<int>(pwl_attr_get_internal(nullptr, kPwlAttrScreenHeight))),
                        clamp16(static_cast<int>(pwl_attr_get_internal(nullptr, kPwlAttrScreenWidth)))};
        return rect;
    }
    int cw = 0, ch = 0;
    pwl_drv()->get_client_size(w->native, &cw, &ch);
    *rect = PwlRect{0, 0, clamp16(ch), clamp16(cw)};
    return rect;
}

// A document of the document area is placed in the area's client
// coordinates, which begin below the bars the frame lays out above it; every
// other window in its parent's. Null when the parent places it.
static PwlNwnd documentArea(PwlWindow* w) {
    // The kind is compared as a whole, not as a bit, so a record with further kind bits is placed
    // by its parent.
    return w->kind == kPwlKindMdiDoc && w->native ? pwl_drv()->get_parent(w->native) : nullptr;
}

// The driver gives a screen position and a size; these become two corner points, which are then
// moved into the coordinates that place the window. A 300 by 200 window at screen 150, 120, in a
// parent whose client area begins at 100, 80, gives top 40, left 50, bottom 240, right 350.
PwlRect* pwl_win_get_outer_rect(PwlWindow* w, PwlRect* rect) {
    if (!rect) {
        pwl_err_raise(kPwlErrWinRectNull);
        return nullptr;
    }
    if (!check(w, kPwlMaskAny, kPwlErrWinRectWindow)) return rect;
    if (w->kind & (kPwlKindScreen | kPwlKindTaskNoWindow)) return pwl_win_get_client_rect(w, rect);
    int x = 0, y = 0, ow = 0, oh = 0;
    pwl_drv()->get_outer_rect(w->native, &x, &y, &ow, &oh);
    PwlPoint pts[2] = {pwl_point_make(clamp16(x), clamp16(y)),
                       pwl_point_make(clamp16(x + ow), clamp16(y + oh))};
    // A missing or stale parent falls back to the screen record, which leaves the points in screen
    // coordinates.
    PwlWindow* parent = pwl_win_is_valid(w->parent) ? w->parent : pwl_ws().screen;
    if (PwlNwnd area = documentArea(w)) {
        int ax = 0, ay = 0;
        pwl_drv()->client_origin(area, &ax, &ay);
        for (PwlPoint& p : pts)
            p = pwl_point_make(clamp16(pwl_point_h(p) - ax), clamp16(pwl_point_v(p) - ay));
    } else if (parent) {
        pwl_win_translate_points(pwl_ws().screen, parent, pts, 2);
    }
    *rect = PwlRect{pwl_point_v(pts[0]), pwl_point_h(pts[0]), pwl_point_v(pts[1]), pwl_point_h(pts[1])};
    return rect;
}

// Where the client origin lies in the coordinates that place the window.
static PwlPoint placedOrigin(PwlWindow* w) {
    // The reference must be chosen exactly as in pwl_win_get_outer_rect: pwl_win_move subtracts
    // one result from the other, and the frame thickness comes out wrong if they differ.
    PwlPoint origin = pwl_point_make(0, 0);
    if (PwlNwnd area = documentArea(w)) {
        int ax = 0, ay = 0, cx = 0, cy = 0;
        pwl_drv()->client_origin(area, &ax, &ay);
        pwl_drv()->client_origin(w->native, &cx, &cy);
        return pwl_point_make(clamp16(cx - ax), clamp16(cy - ay));
    }
    PwlWindow* parent = pwl_win_is_valid(w->parent) ? w->parent : pwl_ws().screen;
    if (parent) pwl_win_translate_points(w, parent, &origin, 1);
    return origin;
}

PwlRect* pwl_win_get_placed_client_rect(PwlWindow* w, PwlRect* rect) {
    if (!rect) {
        pwl_err_raise(kPwlErrWinRectNull);
        return nullptr;
    }
    // Zeroed first because pwl_win_get_client_rect writes nothing for a window that fails its
    // check; the caller then receives an empty rectangle.
    PwlRect c{};
    pwl_win_get_client_rect(w, &c);
    if (!pwl_win_is_valid(w)) {
        *rect = c;
        return rect;
    }
    PwlPoint o = placedOrigin(w);
    *rect = PwlRect{pwl_point_v(o), pwl_point_h(o), clamp16(pwl_point_v(o) + c.bottom - c.top),
                    clamp16(pwl_point_h(o) + c.right - c.left)};
    return rect;
}

// For a control the rectangle is its outer bounds. For other windows it is the wanted client area,
// and the frame is added around it; null makes such a window's outer bounds fill its parent's
// client area.
void pwl_win_move(PwlWindow* w, const PwlRect* rect) {
    if (!check(w, kPwlMaskShow, kPwlErrWinMove)) return;
    PwlNativeDriver* d = pwl_drv();
    if ((w->kind & kPwlKindControl) && !rect) {
        pwl_err_raise(kPwlErrWinMoveNullRect);
        return;
    }
    PwlRect target;
    if (w->kind & kPwlKindControl) {
        target = *rect;
    } else {
        PwlRect outer, client;
        pwl_win_get_outer_rect(w, &outer);
        if (!rect) {
            PwlWindow* parent = pwl_win_is_valid(w->parent) ? w->parent : pwl_ws().screen;
            pwl_win_get_client_rect(parent, &target);
        } else {
            // The frame keeps its thickness on each side.
            pwl_win_get_client_rect(w, &client);
            PwlPoint origin = placedOrigin(w);
            // Example: with outer {40, 50, 240, 350}, client origin h 58, v 70 and a client area
            // 284 wide and 162 high, the frame is 8 left, 30 top, 8 right and 8 bottom. A request
            // for {100, 100, 300, 400} then becomes {70, 92, 308, 408}.
            int left = pwl_point_h(origin) - outer.left, top = pwl_point_v(origin) - outer.top;
            int right = outer.right - (pwl_point_h(origin) + client.right);
            int bottom = outer.bottom - (pwl_point_v(origin) + client.bottom);
            target = PwlRect{clamp16(rect->top - top), clamp16(rect->left - left),
                             clamp16(rect->bottom + bottom), clamp16(rect->right + right)};
        }
    }
    // The driver takes x, y, width and height, so left goes before top here, unlike in PwlRect.
    d->move_window(w->native, target.left, target.top, target.right - target.left,
                   target.bottom - target.top);
    d->invalidate(w->native);
}

// A focused control answers as its parent. Null comes back when the focus lies outside the layer's
// windows or on a kind without a caret.
PwlWindow* pwl_win_get_focus() {
    PwlWindow* w = pwl_win_from_native(pwl_drv()->get_focus());
    if (w && (w->kind & kPwlKindControl)) w = w->parent;
    if (!w || !(w->kind & kPwlMaskCaret)) return nullptr;
    return w;
}

PwlWindow* pwl_win_get_focus_top() {
    PwlWindow* w = pwl_win_get_focus();
    return w ? w->top : nullptr;
}

// Shifts each point in place by the difference of the two client origins. With `from` at 200, 150
// and `to` at 50, 40, the point 10, 10 becomes 160, 120. A record without a native window counts
// as origin 0, 0, which is how the screen takes part.
void pwl_win_translate_points(PwlWindow* from, PwlWindow* to, PwlPoint* points, int count) {
    if (!from || !to || !points || count < 0) {
        pwl_err_raise(kPwlErrWinTranslatePoints);
        return;
    }
    PwlNativeDriver* d = pwl_drv();
    PwlNwnd a = static_cast<PwlNwnd>(pwl_win_native_of(from));
    PwlNwnd b = static_cast<PwlNwnd>(pwl_win_native_of(to));
    PwlWindow* task = reinterpret_cast<PwlWindow*>(pwl_attr_get_internal(nullptr, kPwlAttrTaskWindow));
    PwlNwnd substitute = reinterpret_cast<PwlNwnd>(pwl_attr_get_internal(nullptr, kPwlAttrModalOwner));
    // While a modal owner is set, points given relative to the task window are measured from that
    // owner's client area instead. Only the source side is replaced.
    if (pwl_win_is_valid(task) && a && a == task->native && substitute) a = substitute;
    int ax = 0, ay = 0, bx = 0, by = 0;
    if (a) d->client_origin(a, &ax, &ay);
    if (b) d->client_origin(b, &bx, &by);
    int dh = ax - bx, dv = ay - by;
    for (int i = 0; i < count; ++i)
        points[i] =
            pwl_point_make(clamp16(pwl_point_h(points[i]) + dh), clamp16(pwl_point_v(points[i]) + dv));
}

PwlFont* pwl_font_make(int family, int style, int size, PwlFont* out) {
    if (!out) {
        pwl_err_raise(kPwlErrFontMakeNull);
        return nullptr;
    }
    std::memset(out, 0, sizeof *out);
    out->size = static_cast<int16_t>(size);
    // Only bold and italic pass into the record. Bit 8 is no style of the font: it keeps the proof
    // quality option off, so style 9 gives bold with that option clear.
    out->style = static_cast<int16_t>(style & 3);
    if (!(style & 8)) out->options |= 2;
    switch (family) {
        case 1:
            out->family = 48;
            // Added with OR so that the proof quality option set above survives: family 1 without
            // style bit 8 ends with options 3.
            out->options |= 1;
            break;
        case 2:
            out->family = 16;
            break;
        case 8:
            out->family = 32;
            break;
        default:
            out->family = 0;
            break;
    }
    return out;
}

PwlStringList* pwl_font_list() {
    // Printers come with the print records; until then the display's fonts are listed.
    PwlStringList* list = pwl_slist_create();
    if (!list) return nullptr;
    // The state serves as a marker: it is still -1 after the enumeration only if nothing recorded
    // an error meanwhile. Success resets it to 0 and hands the list to the caller; otherwise the
    // list is destroyed and the error state stays for the caller to read.
    pwl_err_set_state(-1);
    // The callback captures nothing, so it converts to a plain function pointer; the list travels
    // through the context argument.
    pwl_drv()->font_families(
        [](const char* name, int type, void* ctx) {
            pwl_font_name_collect(name, nullptr, type, static_cast<PwlStringList*>(ctx));
        },
        list);
    if (pwl_err_get_state() == -1) {
        pwl_err_set_state(0);
        return list;
    }
    pwl_slist_destroy(list);
    return nullptr;
}

namespace {
// One handler serves all windows, so the latest registration replaces the earlier one whichever
// window it was made for.
PwlDropHandler gDropHandler = nullptr;

// The driver knows native handles only. The record is looked up at delivery time, and a drop for a
// window that has no valid record by then is discarded.
void DeliverDrop(PwlNwnd native, const char* const* paths, int count) {
    PwlWindow* w = pwl_win_from_native(native);
    if (gDropHandler && pwl_win_is_valid(w)) gDropHandler(w, paths, count);
}
}  // namespace

namespace {
PwlDataDropHandler gDataDropHandler = nullptr;

void DeliverDataDrop(PwlNwnd native, const void* bytes, int size, int x, int y) {
    PwlWindow* w = pwl_win_from_native(native);
    if (gDataDropHandler && pwl_win_is_valid(w)) gDataDropHandler(w, bytes, size, x, y);
}
}  // namespace

// The driver entry is optional; without it the call changes nothing, not even the stored handler.
// The driver is given DeliverDataDrop instead of the program's handler, which expects a record,
// and null when drops are to be refused.
void pwl_win_accept_data_drops(PwlWindow* window, const char* mime, PwlDataDropHandler handler) {
    if (!pwl_win_is_valid(window) || !window->native) return;
    PwlNativeDriver* d = pwl_native_driver();
    if (!d->accept_data_drops) return;
    gDataDropHandler = handler;
    d->accept_data_drops(window->native, mime, handler ? DeliverDataDrop : nullptr);
}

void pwl_win_set_grid_access(PwlWindow* window, const PwlNativeGridAccess* access, void* data) {
    if (!pwl_win_is_valid(window) || !window->native) return;
    PwlNativeDriver* d = pwl_native_driver();
    if (d->set_grid_access) d->set_grid_access(window->native, access, data);
}

// The 0 also covers an invalid source and a driver that cannot drag, so it does not prove that a
// drag took place.
PwlFlag pwl_win_drag_data(PwlWindow* source, const char* mime, const void* bytes, int size) {
    if (!pwl_win_is_valid(source) || !source->native) return 0;
    PwlNativeDriver* d = pwl_native_driver();
    if (!d->drag_data) return 0;
    return d->drag_data(source->native, mime, bytes, size) ? 1 : 0;
}

void pwl_win_accept_drops(PwlWindow* window, PwlDropHandler handler) {
    if (!pwl_win_is_valid(window) || !window->native) return;
    PwlNativeDriver* d = pwl_native_driver();
    if (!d->accept_drops) return;
    // Stored before the driver is told, so that a drop arriving at once already finds its handler.
    gDropHandler = handler;
    d->accept_drops(window->native, handler ? DeliverDrop : nullptr);
}
