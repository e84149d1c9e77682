// Events: the layer's own queue, the window procedure that turns native
// messages into PwlEvent records, focus bookkeeping, the deferral of events
// while a window is being created, and the keyboard translation.
#include <algorithm>

#include "pwlwin/src/pwl_class.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_winstate.h"

namespace {

// Messages the layer posts to its own queue, mostly to put off a native message that arrives while
// a window's creating flag is set. When one comes back through pwl_win_proc, the normal handling
// runs. kPrivateEndWait is acted on for the utility window alone.
enum : uint32_t {
    kPrivateCreated = 2025,
    kPrivateSize = 2026,
    kPrivateFocusIn = 2027,
    kPrivateFocusOut = 2028,
    kPrivateMove = 2029,
    kPrivateRepaint = 2030,
    kPrivateEndWait = 2035,
    kPrivateMdiActivate = 2036,
};

// Kinds are bit flags, so one mask tests four of them. kPwlKindMdiDoc is not among them, which is
// why the callers test it separately.
bool isDocClass(uint16_t k) {
    return k & (kPwlKindDrawTask | kPwlKindDetDoc | kPwlKindDoc | kPwlKindChild);
}

// The top window that last gained the focus. pwl_focus_gained compares against it to raise the
// window and switch menus just when the top changes; destroyed() clears it so that it never points
// at a released record.
PwlWindow* gLastFocusTop = nullptr;

// The cast keeps the sign: a low word of 0xFFFF gives -1, so points left of or above the client
// area come out negative.
int16_t lo16(intptr_t v) {
    return static_cast<int16_t>(v & 0xffff);
}
int16_t hi16(intptr_t v) {
    return static_cast<int16_t>((v >> 16) & 0xffff);
}

// For events whose kind says everything; the payload stays zero. The result is the handler's
// answer, or -1 when the event was not delivered.
int32_t send(PwlWindow* w, int32_t kind) {
    PwlEvent ev{};
    ev.kind = kind;
    return pwl_win_dispatch_event(w, &ev);
}

void sendSize(PwlWindow* w) {
    // A window already marked by destroyed() gets no more size events, for instance from a
    // kPrivateSize still in the queue.
    if (w->flags & kPwlWinFlagDestroyed) return;
    int cw = 0, ch = 0;
    // The size is asked for now rather than taken from the message, so a deferred size event
    // reports the current client area and not the one at posting time.
    pwl_drv()->get_client_size(w->native, &cw, &ch);
    PwlEvent ev{};
    ev.kind = kPwlEvSize;
    ev.size.height = static_cast<int16_t>(ch);
    ev.size.width = static_cast<int16_t>(cw);
    pwl_win_dispatch_event(w, &ev);
}

void sendFocus(PwlWindow* w, int active) {
    PwlEvent ev{};
    ev.kind = kPwlEvFocus;
    ev.focus.active = static_cast<int16_t>(active);
    pwl_win_dispatch_event(w, &ev);
}

// A control or list-edit part whose parent is this window.
bool ownControl(PwlWindow* w, PwlNwnd other) {
    PwlWindow* o = pwl_win_from_native(other);
    return o && (o->kind & (kPwlKindControl | kPwlKindListEdit)) && o->parent == w;
}

// Button numbers are 0 left, 1 right and 2 middle. A message outside the ten cases raises an error
// and sends nothing, even if it lies within the mouse range tested by pwl_win_proc.
void mouseEvent(PwlWindow* w, uint32_t msg, intptr_t lp) {
    PwlWinState& s = pwl_ws();
    PwlNativeDriver* d = pwl_drv();
    PwlEvent ev{};
    int button = 0;
    switch (msg) {
        case PWLM_MOUSEMOVE:
            ev.kind = kPwlEvMouseMove;
            break;
        case PWLM_LBUTTONDOWN:
            ev.kind = kPwlEvMouseDown;
            break;
        case PWLM_LBUTTONUP:
            ev.kind = kPwlEvMouseUp;
            break;
        case PWLM_LBUTTONDBLCLK:
            ev.kind = kPwlEvMouseDouble;
            break;
        case PWLM_RBUTTONDOWN:
            ev.kind = kPwlEvMouseDown, button = 1;
            break;
        case PWLM_RBUTTONUP:
            ev.kind = kPwlEvMouseUp, button = 1;
            break;
        case PWLM_RBUTTONDBLCLK:
            ev.kind = kPwlEvMouseDouble, button = 1;
            break;
        case PWLM_MBUTTONDOWN:
            ev.kind = kPwlEvMouseDown, button = 2;
            break;
        case PWLM_MBUTTONUP:
            ev.kind = kPwlEvMouseUp, button = 2;
            break;
        case PWLM_MBUTTONDBLCLK:
            ev.kind = kPwlEvMouseDouble, button = 2;
            break;
        default:
            pwl_err_raise(kPwlErrMouseMessage);
            return;
    }
    pwl_cursor_unobscure();
    // A press moves the focus here before the handler sees it, so focus events come ahead of the
    // mouse event. Their handlers may destroy the window, hence the validity check before going
    // on.
    if ((ev.kind == kPwlEvMouseDown || ev.kind == kPwlEvMouseDouble) && d->get_focus() != w->native) {
        d->set_focus(w->native);
        d->raise_window(w->native);
        if (!pwl_win_is_valid(w)) return;
    }
    // The position is packed with h in the low word and v in the high one: 0x0014000A is h 10, v
    // 20.
    ev.mouse.h = lo16(lp);
    ev.mouse.v = hi16(lp);
    ev.mouse.shift = static_cast<int16_t>(pwl_ev_mods_shift());
    ev.mouse.control = static_cast<int16_t>(pwl_ev_mods_control());
    ev.mouse.button = static_cast<int16_t>(button);
    // Stored before the dispatch because timerTick replays this record as mouse moves while
    // capture_flag is set.
    s.last_mouse = ev;
    pwl_win_dispatch_event(w, &ev);
}

void charEvents(PwlWindow* w, uint32_t msg, uintptr_t wp, intptr_t lp) {
    PwlEvent ev{};
    ev.kind = kPwlEvChar;
    // Keys without a code, and messages the translation does not take, end here without an event.
    if (!pwl_key_translate(w->native, msg, wp, lp, &ev.key)) return;
    pwl_cursor_unobscure();
    // The low word of lp is the repeat count: 3 sends three events, 0 sends none.
    int repeat = static_cast<int>(lp & 0xffff);
    for (int i = 0; i < repeat && pwl_win_is_valid(w); ++i) {
        // Every repeat gets a fresh copy, so what a handler writes into its event does not reach
        // the next one. The loop ends early if a handler destroys the window.
        PwlEvent copy = ev;
        pwl_win_dispatch_event(w, &copy);
    }
}

// Font-menu commands change a copy of the window's font.
void fontCommand(PwlWindow* w, uint32_t id, PwlFont* current) {
    // These two ids change nothing and send no event.
    if (id == 32024 || id == 32028) return;
    PwlEvent ev{};
    ev.kind = kPwlEvFont;
    // Without a current font the event starts from an all-zero record, and the changes below apply
    // to that.
    if (current) ev.font.font = *current;
    PwlFont& f = ev.font.font;
    static const int16_t sizes[] = {6, 8, 9, 10, 12, 14, 16, 18, 20, 24, 36, 48, 54, 60, 72};
    // ev.font.part tells the handler what changed: 0 the style bits, 2 the size, 1 the family,
    // character set or options.
    if (id == 32001) {
        f.style &= ~(1 | 2 | 4);
        ev.font.part = 0;
    } else if (id >= 32002 && id <= 32004) {
        // Toggles one style bit: 32002 flips 1, 32003 flips 2 and 32004 flips 4. 32001 above
        // clears all three.
        f.style ^= static_cast<int16_t>(1 << (id - 32002));
        ev.font.part = 0;
    } else if (id >= 32007 && id <= 32021) {
        // The table has exactly one entry per id: 32007 gives 6, 32011 gives 12 and 32021 gives
        // 72. Changing the id range means changing the table with it.
        f.size = sizes[id - 32007];
        ev.font.part = 2;
    } else {
        ev.font.part = 1;
        switch (id) {
            case 32000:
                break;
            case 32005:
                f.options |= 2;
                break;
            case 32006:
                f.options &= ~2;
                break;
            case 32022:
            case 32029:
                f.options |= 1, f.family = 48, f.charset = 0;
                break;
            case 32023:
            case 32030:
                f.options &= ~1, f.family = 32, f.charset = 0;
                break;
            case 32031:
                f.options &= ~1, f.family = 16, f.charset = 0;
                break;
            case 32025:
                f.family = 48, f.options &= ~1, f.charset = 255;
                break;
            case 32026:
                f.family = 16, f.options &= ~1, f.charset = 255;
                break;
            case 32027:
                f.family = 64, f.options &= ~1, f.charset = 255;
                break;
            case 32032:
                f.family = 0, f.charset = 0;
                break;
            default:
                pwl_err_raise(kPwlErrFontCommand);
                break;
        }
        // The commands of this branch also store the result in the window's font; style and size
        // changes reach the program through the event alone.
        if (current) *current = f;
    }
    pwl_win_dispatch_event(w, &ev);
}

void translateCommand(PwlWindow* w, uint32_t id) {
    PwlInstance* inst = pwl_ws().owner;
    // Ids from 61440 up are dropped without an event.
    if (id >= 61440) return;
    if (id == 32700 || id == 32701) {
        // Help goes to the instance's callback instead of the window's handler, and is ignored
        // when no callback is set.
        if (inst && inst->help_request) inst->help_request();
        return;
    }
    if (id == 32266 || id == 32702) return;  // the about box belongs to the alerts
    // The ids of a font menu; in a window without one they are the
    // application's own commands.
    if (id >= 32001 && id <= 32032) {
        int hasFontMenu = 0;
        PwlFont* current = pwl_menu_font_of(w, &hasFontMenu);
        if (hasFontMenu) {
            fontCommand(w, id, current);
            return;
        }
    }
    PwlEvent ev{};
    ev.kind = kPwlEvMenu;
    ev.menu.id = static_cast<int32_t>(id);
    ev.menu.shift = static_cast<int16_t>(pwl_ev_mods_shift());
    ev.menu.control = static_cast<int16_t>(pwl_ev_mods_control());
    pwl_win_dispatch_event(w, &ev);
}

void command(PwlWindow* w, uintptr_t wp, intptr_t lp) {
    PwlWinState& s = pwl_ws();
    PwlNativeDriver* d = pwl_drv();
    // The low word of wp is the command id, the high word the notification code. A nonzero lp is
    // the control that sent it, which separates control notifications from menu commands.
    uint32_t id = static_cast<uint32_t>(wp & 0xffff);
    uint32_t code = static_cast<uint32_t>((wp >> 16) & 0xffff);
    if (lp) {
        // Control notifications become control events.
        if (!s.ignore_notifications)
            pwl_ev_control(w->native, static_cast<int32_t>(id), reinterpret_cast<PwlNwnd>(lp), code);
        return;
    }
    if (w->kind == kPwlKindDialog) return;
    PwlWindow* target = nullptr;
    if (w->kind == kPwlKindMdiTask) {
        if (id == 32769 || id == 32770 || id == 32771) {
            // The three ids map to arrangement codes 0, 1 and 2 and are carried out here, so the
            // program gets no menu event for them.
            d->mdi_arrange(s.mdi_client, static_cast<int>(id - 32769));
            return;
        }
        PwlWindow* a = pwl_win_from_native(d->mdi_active(s.mdi_client, nullptr));
        // The active document takes the command if it has a menu of its own; otherwise the task
        // window does.
        target = (a && a->menu) ? a : w;
    } else if (w->kind == kPwlKindDoc) {
        // A document without a menu uses its parent's. With neither, target stays null and the
        // command is dropped.
        target = w->menu ? w : (w->parent && w->parent->menu ? w->parent : nullptr);
        // Code 1 marks a command that came from an accelerator key. A key press does not pass
        // through the menu, so the greyed state has to be tested here.
        if (target && code == 1 && pwl_menu_item_greyed(target, id)) return;
    } else if (w->kind & (kPwlKindTask | kPwlKindDrawTask)) {
        // The command goes to the top window holding the focus if it has a menu, since that
        // window's menu may be the one on show; else to the task window's own menu.
        PwlWindow* f = pwl_win_from_native(d->get_focus());
        PwlWindow* t = f ? f->top : nullptr;
        target = (t && t->menu) ? t : (w->menu ? w : nullptr);
    } else {
        target = w;
    }
    if (target) translateCommand(target, id);
}

void timerTick(PwlWindow* w, int id) {
    PwlWinState& s = pwl_ws();
    // Timer 1 belongs to the layer: while capture_flag is set it repeats the last mouse event as a
    // move, so a handler keeps getting moves when the mouse rests. The position is the stored one,
    // the modifier keys are current.
    if (id == 1) {
        if (!s.capture_flag) return;
        PwlEvent ev = s.last_mouse;
        ev.kind = kPwlEvMouseMove;
        ev.mouse.shift = static_cast<int16_t>(pwl_ev_mods_shift());
        ev.mouse.control = static_cast<int16_t>(pwl_ev_mods_control());
        pwl_win_dispatch_event(w, &ev);
        return;
    }
    // Program timers use ids 2 to 16, which are also the indexes into timers and last_delivery.
    if (id < 2 || id > 16) return;
    PwlTimerEntry& e = s.timers[id];
    // The slot may belong to another window by now; a tick for a window that does not own it is
    // ignored.
    if (e.native != w->native) return;
    uint32_t now = pwl_drv()->tick_count();
    uint32_t& last = s.last_delivery[id];
    if (now < last) {
        last = now;  // the clock went backwards: measure afresh
        return;
    }
    // The time since the last delivery must exceed the interval. With an interval of 100 and a
    // delivery at 1000, a tick at 1100 is skipped and one at 1101 goes out.
    if (now - last <= e.interval) return;
    // Set before the dispatch, so a tick handled while the handler runs is measured from this
    // delivery.
    last = now;
    PwlEvent ev{};
    ev.kind = kPwlEvTimer;
    ev.timer.id = id;
    pwl_win_dispatch_event(w, &ev);
}

void scrollEvent(PwlWindow* w, uint32_t msg, uintptr_t wp, intptr_t lp) {
    int code = 0, pos = 0;
    int native = static_cast<int>(wp & 0xffff);
    int thumb = static_cast<int16_t>((wp >> 16) & 0xffff);
    PwlWindow* ctl = lp ? pwl_win_from_native(reinterpret_cast<PwlNwnd>(lp)) : nullptr;
    // With lp set, the message is from a scroll-bar control; a handle that is not one of the
    // layer's controls is dropped.
    if (lp && (!ctl || ctl->kind != kPwlKindControl)) return;
    if (ctl && pwl_ws().ignore_notifications) return;
    // A scroll-bar control keeps its range in hscroll whichever way it lies; a window's own bars
    // are told apart by the message.
    const PwlScrollRec& bar = ctl ? ctl->hscroll : msg == PWLM_HSCROLL ? w->hscroll : w->vscroll;
    // Native codes 0 to 5 become 1 to 6, and just the two thumb codes carry a position. Codes 6
    // and 7, the two ends, become code 5 with the bar's minimum or maximum, so a handler treats
    // them as a drag to that place. Other codes send nothing.
    switch (native) {
        case 0:
            code = 1;
            break;
        case 1:
            code = 2;
            break;
        case 2:
            code = 3;
            break;
        case 3:
            code = 4;
            break;
        case 4:
            code = 5, pos = thumb;
            break;
        case 5:
            code = 6, pos = thumb;
            break;
        case 6:
            code = 5, pos = bar.min;
            break;
        case 7:
            code = 5, pos = bar.max;
            break;
        default:
            return;
    }
    PwlEvent ev{};
    if (ctl) {
        // A scroll-bar control's event goes to its parent as a control event.
        ev.kind = kPwlEvControl;
        ev.control.id = static_cast<int16_t>(ctl->control_id);
        ev.control.type = ctl->type;
        ev.control.control = ctl;
        ev.control.a = code;
        ev.control.b = static_cast<int16_t>(pos);
        pwl_win_dispatch_event(ctl->parent ? ctl->parent : w, &ev);
        return;
    }
    ev.kind = msg == PWLM_HSCROLL ? kPwlEvHScroll : kPwlEvVScroll;
    ev.scroll.code = code;
    ev.scroll.position = static_cast<int16_t>(pos);
    pwl_win_dispatch_event(w, &ev);
}

void paint(PwlWindow* w, intptr_t lp) {
    PwlNativeDriver* d = pwl_drv();
    if (w->creating) {
        // Posted rather than painted: once the queue reaches it, the window is invalidated and a
        // fresh paint follows.
        pwl_queue_post(w->native, kPrivateRepaint, 0, 0, pwl_ws().mods);
        return;
    }
    // A paint arriving inside another is only noted; the outer one invalidates the whole window
    // after it has finished.
    if (w->paint_nesting > 0) {
        w->invalidate_pending = 1;
        return;
    }
    PwlEvent ev{};
    ev.kind = kPwlEvUpdate;
    if (lp) {
        // lp points at four 16-bit values in PwlRect's order: top, left, bottom, right. Without it
        // the whole client area is taken, bottom being the height and right the width.
        const int16_t* r = reinterpret_cast<const int16_t*>(lp);
        ev.update = PwlRect{r[0], r[1], r[2], r[3]};
    } else {
        int cw = 0, ch = 0;
        d->get_client_size(w->native, &cw, &ch);
        ev.update = PwlRect{0, 0, static_cast<int16_t>(ch), static_cast<int16_t>(cw)};
    }
    pwl_gdi_begin_paint(pwl_app_get_instance(), w, &ev.update);
    pwl_win_dispatch_event(w, &ev);
    // The handler may destroy the window. Its record is then no longer valid, so the closing steps
    // must not touch it.
    if (!pwl_win_is_valid(w)) return;
    pwl_gdi_end_paint(pwl_app_get_instance(), w);
    if (w->invalidate_pending) {
        w->invalidate_pending = 0;
        d->invalidate(w->native);
    }
}

void destroyed(PwlWindow* w) {
    PwlWinState& s = pwl_ws();
    // Timers, focus, caret and capture let go of the window before its handler hears of the end,
    // so nothing shared still refers to it afterwards.
    pwl_timer_kill_window(w->native);
    if (w->kind != kPwlKindDialog) pwl_win_forget_focus(w);
    if (gLastFocusTop == w) gLastFocusTop = nullptr;
    if (s.caret_owner == w->native) s.caret_owner = nullptr;
    if (s.captured == w->native) pwl_mouse_release();
    w->flags |= kPwlWinFlagDestroyed;
    // The handle and the kind are read now because w must not be used after pwl_win_release.
    PwlNwnd native = w->native;
    bool quits = pwl_kind_is_task(w->kind);
    // Sent before the release, since pwl_win_dispatch_event refuses a window that is no longer
    // valid.
    send(w, kPwlEvDestroy);
    pwl_win_release(w);
    // Destroying a task window ends the program; the quit message is posted last, after the record
    // has gone.
    if (quits) pwl_queue_post(native, PWLM_QUIT, 0, 0, 0);
}

// The task window passes the focus on to the window it remembers.
void taskFocusForward(PwlWindow* task) {
    PwlNativeDriver* d = pwl_drv();
    // This runs from a posted message, so the focus may have moved on meanwhile; in that case it
    // is left where it is.
    if (d->get_focus() != task->native) return;
    auto usable = [&](PwlWindow* t) {
        return t && t->native && !d->is_minimized(t->native) && d->is_visible(t->native) &&
               d->is_enabled(t->native);
    };
    PwlWindow* r = task->focus;
    // The remembered window counts if it is still valid, is not the task itself, and sits in a top
    // window of this task that is visible, enabled and not minimized.
    if (pwl_win_is_valid(r) && r != task && r->top && r->top->parent == task && usable(r->top)) {
        d->set_focus(r->native);
        return;
    }
    // Otherwise the first usable child of the task in the window list takes the focus, or the
    // window that child remembers. The choice is stored for next time.
    for (PwlWindow* o = pwl_ws().head; o; o = o->next) {
        if (o->parent != task || !usable(o)) continue;
        PwlWindow* target = pwl_win_is_valid(o->focus) ? o->focus : o;
        task->focus = target;
        d->set_focus(target->native);
        return;
    }
    // No window can take the focus, so the task keeps it and shows its own menu.
    pwl_menu_show(task);
}

void mdiActivation(PwlWindow* w, uintptr_t wp, intptr_t lp) {
    // wp names the window losing the activation and lp the one gaining it. Both windows may get
    // the message, so each compares the handles with its own.
    PwlNwnd deactivated = reinterpret_cast<PwlNwnd>(wp);
    PwlNwnd activated = reinterpret_cast<PwlNwnd>(lp);
    if (activated == w->native) {
        pwl_menu_show(w);
        if (pwl_win_is_valid(w)) sendFocus(w, 1);
    } else if (deactivated == w->native) {
        // The task's menu comes back just when no document follows; a document that does follow
        // shows its own menu.
        if (!activated) {
            if (PwlWindow* t = pwl_task_window()) pwl_menu_show(t);
        }
        if (pwl_win_is_valid(w)) sendFocus(w, 0);
    }
}

void mdiFocusIn(PwlWindow* w, PwlNwnd from) {
    PwlWinState& s = pwl_ws();
    // A loss still waiting in the queue cancels against this gain: the program never heard of the
    // loss, so it gets neither event.
    if (pwl_queue_remove(w->native, kPrivateFocusOut)) return;
    // While mdi_default_msg is 34 or 71, or the window is being created, the gain is posted and
    // comes through this function again later.
    if (s.mdi_default_msg == 34 || s.mdi_default_msg == 71 || w->creating) {
        pwl_queue_post(w->native, kPrivateFocusIn, reinterpret_cast<uintptr_t>(from), 0, s.mods);
        return;
    }
    w->top->focus = w;
    if (PwlWindow* t = pwl_task_window(); t && w->top->parent == t && t->native) t->focus = w;
    pwl_caret_focus_in(w);
    if (!ownControl(w, from)) sendFocus(w, 1);
}

void mdiFocusOut(PwlWindow* w, PwlNwnd to) {
    PwlWinState& s = pwl_ws();
    // The mirror of mdiFocusIn: if the gain is still queued, both are dropped and no focus event
    // is sent.
    if (pwl_queue_remove(w->native, kPrivateFocusIn)) return;
    if (w->creating) {
        pwl_queue_post(w->native, kPrivateFocusOut, reinterpret_cast<uintptr_t>(to), 0, s.mods);
        return;
    }
    pwl_caret_focus_out(w);
    if (!ownControl(w, to)) sendFocus(w, 0);
}

}  // namespace

void pwl_ev_scroll(PwlWindow* w, uint32_t msg, uintptr_t wp, intptr_t lp) {
    scrollEvent(w, msg, wp, lp);
}

int pwl_ev_mods_shift() {
    // Reads the stored modifier word, the same one that deferred messages are posted with, rather
    // than asking the driver for the keyboard's state.
    return (pwl_ws().mods & PWLN_MOD_SHIFT) ? 1 : 0;
}
int pwl_ev_mods_control() {
    return (pwl_ws().mods & PWLN_MOD_CONTROL) ? 1 : 0;
}
uint32_t pwl_msg_mods() {
    return pwl_ws().mods;
}

void pwl_focus_gained(PwlWindow* w, PwlNwnd from) {
    // A window without a top counts as its own. The focus is remembered both in the top window and
    // in the task, where taskFocusForward looks for it.
    PwlWindow* top = w->top ? w->top : w;
    top->focus = w;
    PwlWindow* task = pwl_task_window();
    if (task && top->parent == task && task->native) task->focus = w;
    bool topChanged = top != gLastFocusTop;
    // Updated before the raise and the menu change, so a focus gain nested in those calls compares
    // against the new top.
    gLastFocusTop = top;
    if (topChanged && !(top->kind & (kPwlKindTask | kPwlKindMdiTask | kPwlKindDrawTask | kPwlKindDetDoc)))
        pwl_drv()->raise_window(top->native);
    pwl_caret_focus_in(w);
    if (topChanged) pwl_menu_show(top);
    // Focus coming back from one of the window's own controls sends no event: for the program the
    // window was active all along. pwl_focus_lost leaves out the matching loss.
    if (pwl_win_is_valid(w) && !ownControl(w, from)) sendFocus(w, 1);
}

void pwl_focus_lost(PwlWindow* w, PwlNwnd to) {
    pwl_caret_focus_out(w);
    if (!ownControl(w, to)) sendFocus(w, 0);
}

int32_t pwl_win_dispatch_event(PwlWindow* window, PwlEvent* event) {
    // Every event passes these gates; -1 means that the handler was not called.
    if (!event || !pwl_win_is_valid(window)) return -1;
    // One mask bit per event kind. The & 31 keeps the shift in range, so kinds 32 apart would
    // share a bit.
    if (!(window->event_mask & (1u << (static_cast<uint32_t>(event->kind) & 31)))) return -1;
    if (!window->handler) return -1;
    PwlInstance* inst = pwl_ws().owner;
    if (!inst || !inst->call_dispatch) return -1;
    return inst->call_dispatch(window->handler, reinterpret_cast<intptr_t>(window),
                               reinterpret_cast<intptr_t>(event));
}

// ---------------------------------------------------------------------------
// The window procedure of every layer class.

intptr_t pwl_win_proc(PwlNwnd native, uint32_t msg, uintptr_t wp, intptr_t lp) {
    // Order matters here: a new window gets its handle first, then the program's native hook may
    // take the message, then a class procedure, and after that the utility window, controls and
    // dialogs are split off. What is left reaches the switch.
    PwlWinState& s = pwl_ws();
    PwlInstance* inst = s.owner;
    if (msg == PWLM_CREATE && lp) {
        // The record learns its native handle before the native creation call returns.
        PwlWindow* rec = reinterpret_cast<PwlWindow*>(lp);
        // The creating call passes the record in lp. The lookup cache is emptied because the
        // record's handle has just changed.
        if (pwl_win_is_valid(rec) && !rec->native) {
            rec->native = native;
            s.cache_native = nullptr;
            s.cache_win = nullptr;
        }
    }
    void* hook = inst ? reinterpret_cast<void*>(pwl_attr_get_internal(nullptr, kPwlAttrNativeHook)) : nullptr;
    if (hook && inst->call_native_hook) {
        int32_t result = 0;
        // Just the low 16 bits of the hook's answer count. Nonzero means it handled the message,
        // and result is returned in place of the layer's own handling.
        if (static_cast<int16_t>(inst->call_native_hook(hook, reinterpret_cast<intptr_t>(native), msg,
                                                        static_cast<intptr_t>(wp), lp,
                                                        reinterpret_cast<intptr_t>(&result))))
            return result;
    }
    if (PwlClassProc proc = pwl_class_window_proc(native))
        return pwl_class_deliver(native, proc, msg, wp, lp);
    // Windows without a record answer as the default procedure does: the session may end.
    const intptr_t byDefault = msg == PWLM_QUERYENDSESSION ? 1 : 0;
    if (native && native == s.utility) {
        if (msg == kPrivateEndWait) pwl_cursor_end_wait();
        return byDefault;
    }
    PwlWindow* w = pwl_win_from_native(native);
    if (!w) return byDefault;
    if (w->kind & (kPwlKindControl | kPwlKindListEdit)) return pwl_ctl_proc(w, msg, wp, lp);
    if (w->kind == kPwlKindDialog) return pwl_dlg_proc(w, msg, wp, lp);
    PwlNativeDriver* d = pwl_drv();
    uint16_t k = w->kind;
    switch (msg) {
        case PWLM_CREATE:
            // The create event is posted, not sent, so the program's handler does not run inside
            // the native creation call.
            pwl_queue_post(native, kPrivateCreated, 0, 0, s.mods);
            if (pwl_kind_is_task(k))
                pwl_attr_set_privileged(nullptr, kPwlAttrTaskWindow, reinterpret_cast<PwlAttrValue>(w));
            if (k == kPwlKindMdiTask) {
                PwlNativeCreate c{
                    PWLN_MDICLIENT, "mdiclient", "", PWLN_WS_CHILD | PWLN_WS_VISIBLE, 0, 0, 0, 0, native, 0};
                s.mdi_client = d->create_window(&c);
                pwl_attr_set_privileged(nullptr, kPwlAttrMdiClient,
                                        reinterpret_cast<PwlAttrValue>(s.mdi_client));
                d->show_window(s.mdi_client, PWLN_SW_SHOWNA);
            }
            return 0;
        case kPrivateCreated:
            send(w, kPwlEvCreate);
            return 0;
        case PWLM_SIZE:
            if (w->creating)
                pwl_queue_post(native, kPrivateSize, wp, lp, s.mods);
            else if (!d->is_minimized(native))
                sendSize(w);
            return 0;
        case kPrivateSize:
            sendSize(w);
            return 0;
        case PWLM_MOVE:
            if (w->creating) pwl_queue_post(native, kPrivateMove, wp, lp, s.mods);
            return 0;
        case kPrivateMove:
            return 0;
        case PWLM_PAINT:
            // Task windows other than drawing ones have no paint event, so the message ends here
            // for them.
            if (k & (kPwlKindDrawTask | kPwlKindDetDoc | kPwlKindDoc | kPwlKindChild | kPwlKindMdiDoc))
                paint(w, lp);
            return 0;
        case kPrivateRepaint:
            d->invalidate(native);
            return 0;
        case PWLM_CLOSE:
            send(w, kPwlEvClose);
            return 0;
        case PWLM_QUERYENDSESSION: {
            // Cleared before asking: unless the handler sets it, the answer is 0 and the session
            // may not end. That also holds when the event is not delivered.
            s.quit_accepted = 0;
            PwlEvent ev{};
            ev.kind = kPwlEvQuit;
            ev.quit.query = 1;
            pwl_win_dispatch_event(w, &ev);
            return s.quit_accepted;
        }
        case PWLM_ENDSESSION:
            // wp is zero when the ending was called off; then the program hears nothing.
            if (wp) {
                PwlEvent ev{};
                ev.kind = kPwlEvQuit;
                ev.quit.query = 0;
                pwl_win_dispatch_event(w, &ev);
            }
            return 0;
        case PWLM_SETCURSOR:
            pwl_cursor_apply(w, 0);
            pwl_cursor_unobscure();
            return 1;
        case PWLM_NCDESTROY:
            destroyed(w);
            return 0;
        case PWLM_KEYDOWN:
        case PWLM_CHAR:
            if (isDocClass(k) || k == kPwlKindMdiDoc) charEvents(w, msg, wp, lp);
            return 0;
        case PWLM_COMMAND:
            command(w, wp, lp);
            return 0;
        case PWLM_NOTIFY:
            return pwl_ev_notify(native, reinterpret_cast<const PwlNativeNotify*>(lp));
        case PWLM_DRAWITEM:
            return pwl_ev_draw_item(w, reinterpret_cast<const PwlNativeDrawItem*>(lp));
        case PWLM_TIMER:
            timerTick(w, static_cast<int>(wp));
            return 0;
        case PWLM_HSCROLL:
        case PWLM_VSCROLL:
            if (!pwl_kind_is_task(k)) scrollEvent(w, msg, wp, lp);
            return 0;
        case PWLM_SETFOCUS:
        case kPrivateFocusIn:
            // A plain or MDI task window gets no focus events. Its native gain is posted first,
            // and passing the focus on waits until the posted message is handled.
            if (pwl_kind_is_task(k) && k != kPwlKindDrawTask) {
                if (msg == PWLM_SETFOCUS)
                    pwl_queue_post(native, kPrivateFocusIn, wp, 0, s.mods);
                else
                    taskFocusForward(w);
            } else if (k == kPwlKindMdiDoc) {
                mdiFocusIn(w, reinterpret_cast<PwlNwnd>(wp));
            } else if (w->creating) {
                pwl_queue_post(native, kPrivateFocusIn, wp, 0, s.mods);
            } else {
                pwl_focus_gained(w, reinterpret_cast<PwlNwnd>(wp));
            }
            return 0;
        case PWLM_KILLFOCUS:
        case kPrivateFocusOut:
            if (pwl_kind_is_task(k) && k != kPwlKindDrawTask) {
                return 0;
            } else if (k == kPwlKindMdiDoc) {
                mdiFocusOut(w, reinterpret_cast<PwlNwnd>(wp));
            } else if (w->creating) {
                pwl_queue_post(native, kPrivateFocusOut, wp, 0, s.mods);
            } else {
                // A deferred gain still queued is handled before the loss.
                if (pwl_queue_remove(native, kPrivateFocusIn)) pwl_focus_gained(w, nullptr);
                // The late gain above can run a handler that destroys the window.
                if (pwl_win_is_valid(w)) pwl_focus_lost(w, reinterpret_cast<PwlNwnd>(wp));
            }
            return 0;
        case PWLM_MDIACTIVATE:
        case kPrivateMdiActivate:
            if (k != kPwlKindMdiDoc) return 0;
            if (w->creating)
                pwl_queue_post(native, kPrivateMdiActivate, wp, lp, s.mods);
            else
                mdiActivation(w, wp, lp);
            return 0;
        default:
            break;
    }
    if (msg >= PWLM_MOUSEFIRST && msg <= PWLM_MOUSELAST) {
        if (isDocClass(k) || k == kPwlKindMdiDoc) mouseEvent(w, msg, lp);
        return 0;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Keyboard translation.

PwlFlag pwl_key_translate(PwlNwnd native, uint32_t message, uintptr_t wparam, intptr_t lparam,
                          PwlKeyRecord* key) {
    if (!key) return 0;
    PwlInstance* inst = pwl_ws().owner;
    void* hook = inst ? reinterpret_cast<void*>(pwl_attr_get_internal(nullptr, kPwlAttrKeyHook)) : nullptr;
    // The hook comes first and may fill in the key record itself; a nonzero answer ends the
    // translation with success, and the fields below are not touched.
    if (hook && inst->call_key_hook &&
        static_cast<int16_t>(inst->call_key_hook(hook, reinterpret_cast<intptr_t>(native), message,
                                                 static_cast<intptr_t>(wparam), lparam,
                                                 reinterpret_cast<intptr_t>(key))))
        return 1;
    key->shift = static_cast<int16_t>(pwl_ev_mods_shift());
    key->control = static_cast<int16_t>(pwl_ev_mods_control());
    if (message == PWLM_KEYDOWN) {
        uint32_t vk = static_cast<uint32_t>(wparam);
        // Virtual keys outside 12 to 126 give no key-down event.
        if (vk < 12 || vk > 126) return 0;
        int code = 0;
        bool ctl = key->control != 0;
        switch (vk) {
            case PWLK_UP:
                code = 301;
                break;
            case PWLK_DOWN:
                code = 302;
                break;
            case PWLK_RIGHT:
                code = ctl ? 314 : 303;
                break;
            case PWLK_LEFT:
                code = ctl ? 313 : 304;
                break;
            case PWLK_PRIOR:
                code = 305;
                break;
            case PWLK_NEXT:
                code = 306;
                break;
            case PWLK_HOME:
                code = ctl ? 309 : 307;
                break;
            case PWLK_END:
                code = ctl ? 310 : 308;
                break;
            case PWLK_INSERT:
                code = 312;
                break;
            case PWLK_DELETE:
                code = 127;
                break;
            case PWLK_HELP:
                code = 316;
                break;
            case PWLK_CLEAR:
                code = 317;
                break;
            default:
                // F1 gives 331, F2 gives 332 and so on up to 345 for F15.
                if (vk >= PWLK_F1 && vk <= PWLK_F15) code = 331 + static_cast<int>(vk - PWLK_F1);
                break;
        }
        // Other keys, letters among them, give no event at key-down; their text arrives as
        // PWLM_CHAR.
        if (!code) return 0;
        key->key = static_cast<int16_t>(code);
        return 1;
    }
    if (message == PWLM_CHAR) {
        unsigned ch = static_cast<unsigned>(wparam) & 0xff;
        // Tab stays 9, and with Shift it becomes 315, so a handler can tell the two directions
        // apart by the code alone.
        if (ch == 9)
            key->key = static_cast<int16_t>(key->shift ? 315 : 9);
        else
            key->key = static_cast<int16_t>(static_cast<int8_t>(ch));  // 128..255 arrive as 65408..65535
        return 1;
    }
    return 0;
}
