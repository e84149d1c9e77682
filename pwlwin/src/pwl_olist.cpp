// Owner-drawn lists: the draw-item event of the list's parent, the control
// procedure the program may put in place of the layer's, and the list
// operations that owner-drawn lists need (top row, item height, an item's
// text replaced in place, redrawing one item, the list's own mouse handling).
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_winstate.h"

namespace {

// Passes draw requests for list boxes up to the program as events and sends list operations down
// to the native control. The list calls share one path: this check accepts a valid window of
// control kind that has a native counterpart, then ListOp sends a single operation code to the
// driver. The capture and timer calls need only a valid window with a native handle. Capture also
// records its holder in the window state shared with the rest of the layer.
bool IsList(PwlWindow* list) {
    return pwl_win_is_valid(list) && list->kind == kPwlKindControl && list->native;
}

intptr_t ListOp(PwlWindow* list, int op, intptr_t a = 0, intptr_t b = 0, char* text = nullptr) {
    return pwl_drv()->control_op(list->native, op, a, b, text, 0);
}

}  // namespace

intptr_t pwl_ev_draw_item(PwlWindow* parent, const PwlNativeDrawItem* item) {
    if (!item || !pwl_win_is_valid(parent)) return 0;
    PwlWindow* c = pwl_win_from_native(item->from);
    if (!c || c->kind != kPwlKindControl || c->type != kPwlCtlListBox) return 0;
    PwlDrawItem record{};
    record.control = c;
    record.id = c->control_id;
    record.item = item->item;
    record.state = item->state;
    // PwlRect takes top, left, bottom, right, while the native item gives x, y, w, h: x 10, y 20,
    // w 100, h 16 becomes {20, 10, 36, 110}.
    record.rect = PwlRect{static_cast<int16_t>(item->y), static_cast<int16_t>(item->x),
                          static_cast<int16_t>(item->y + item->h), static_cast<int16_t>(item->x + item->w)};
    PwlEvent ev{};
    ev.kind = kPwlEvProgram;
    ev.program.code = kPwlProgramDrawItem;
    // The record lives in this stack frame, so a handler may use the pointer only until the
    // dispatch returns.
    ev.program.data = &record;
    return pwl_win_dispatch_event(c->parent ? c->parent : parent, &ev) != 0 ? 1 : 0;
}

// Null means either that the window is no control or that no procedure was set before.
PwlCtlProc pwl_ctl_set_proc(PwlWindow* control, PwlCtlProc proc) {
    if (!pwl_win_is_valid(control) || control->kind != kPwlKindControl) return nullptr;
    auto old = reinterpret_cast<PwlCtlProc>(control->saved_proc);
    control->saved_proc = reinterpret_cast<void*>(proc);
    return old;
}

PwlFlag pwl_list_native_input(PwlWindow* list, uint32_t msg, intptr_t lparam) {
    if (!IsList(list)) return 0;
    // The message keeps its low 16 bits and the modifiers go above them: message 0x0201 with
    // modifiers 8 is sent as 0x80201.
    const intptr_t withMods = static_cast<intptr_t>((msg & 0xFFFF) | (pwl_msg_mods() << 16));
    return ListOp(list, PWLN_CT_NATIVE_INPUT, withMods, lparam) > 0 ? 1 : 0;
}

// A window that is no list gives -1, because 0 is a real top row.
int32_t pwl_list_top_index(PwlWindow* list) {
    if (!IsList(list)) return -1;
    return static_cast<int32_t>(ListOp(list, PWLN_CT_TOP_INDEX));
}

PwlFlag pwl_list_set_top_index(PwlWindow* list, int32_t index) {
    if (!IsList(list)) return 0;
    return ListOp(list, PWLN_CT_SET_TOP_INDEX, index) > 0 ? 1 : 0;
}

int32_t pwl_list_item_height(PwlWindow* list) {
    if (!IsList(list)) return -1;
    return static_cast<int32_t>(ListOp(list, PWLN_CT_ITEM_HEIGHT, 0));
}

PwlFlag pwl_list_set_text(PwlWindow* list, int32_t index, const char* text) {
    if (!IsList(list)) return 0;
    // Must stay in scope until the operation below has returned.
    PwlQuietNotifications quiet;
    return ListOp(list, PWLN_CT_SET_ITEM_TEXT, index, 0, const_cast<char*>(text ? text : "")) > 0 ? 1 : 0;
}

PwlFlag pwl_list_redraw_item(PwlWindow* list, int32_t index) {
    if (!IsList(list)) return 0;
    return ListOp(list, PWLN_CT_REDRAW_ITEM, index) > 0 ? 1 : 0;
}

void pwl_ctl_capture(PwlWindow* control) {
    if (!pwl_win_is_valid(control) || !control->native) return;
    PwlWinState& s = pwl_ws();
    s.captured = control->native;
    pwl_drv()->capture(control->native);
}

void pwl_ctl_release_capture() {
    PwlWinState& s = pwl_ws();
    pwl_drv()->release_capture();
    // With capture_flag set the recorded holder stays, although the driver's capture has been
    // released.
    if (!s.capture_flag) s.captured = nullptr;
}

PwlFlag pwl_ctl_set_timer(PwlWindow* control, int32_t id, int32_t interval_ms) {
    // A negative interval has to stop here: cast to unsigned, -1 would become a wait of 4294967295
    // ms.
    if (!pwl_win_is_valid(control) || !control->native || interval_ms < 0) return 0;
    return pwl_drv()->set_timer(control->native, id, static_cast<unsigned>(interval_ms)) ? 1 : 0;
}

void pwl_ctl_kill_timer(PwlWindow* control, int32_t id) {
    if (!pwl_win_is_valid(control) || !control->native) return;
    pwl_drv()->kill_timer(control->native, id);
}
