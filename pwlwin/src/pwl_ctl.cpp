// Controls: records over native child controls, their classification and
// adoption from dialog templates, check states and text selection, the
// routing of their input and the control events of their notifications.
#include "pwlwin/src/pwl_ctl.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "pwlwin/src/pwl_alert.h"
#include "pwlwin/src/pwl_class.h"
#include "pwlwin/src/pwl_res.h"
#include "pwlwin/src/pwl_sysmetrics.h"
#include "pwlwin/src/pwl_views.h"
#include "pwlwin/src/pwl_winstate.h"

namespace {

// Sets the ignore-notifications flag for a scope: native changes made by the
// layer itself give no control events.

constexpr uint32_t kHoldsControls =
    kPwlKindDrawTask | kPwlKindDetDoc | kPwlKindDoc | kPwlKindMdiDoc | kPwlKindChild;

// The native class and style bits for one control type, before the caller's own style bits and the
// creation hook are applied.
struct NativeForm {
    const char* cls;
    uint32_t style;
};

// Class and style of a control type; cls null for an unknown type.
NativeForm nativeStyle(int32_t type, uint32_t flags) {
    // Starts with a null class, which the default case returns untouched; createNative takes that
    // as an unknown type and raises an error.
    NativeForm f{nullptr, 0};
    switch (type) {
        case kPwlCtlPushButton:
            f = {"Button", (flags & kPwlCtlDefault) ? 1u : 0u};
            break;
        case kPwlCtlRadio:
            f = {"Button", 4};
            break;
        case kPwlCtlCheckBox:
            f = {"Button", 2};
            break;
        case kPwlCtlHScroll:
            f = {"Scrollbar", 0};
            break;
        case kPwlCtlVScroll:
            f = {"Scrollbar", 1};
            break;
        case kPwlCtlEdit:
            // The bits add up: a read-only field of several lines gets 0x880 | 0x1004 = 0x1884.
            // The 0x4 in 0x1004 later makes createNative switch to the rich edit class, and
            // editOfLines tests for the whole 0x1004.
            f = {"Edit", ((flags & kPwlCtlReadOnly) ? 0x880u : 0x80u) |
                             ((flags & kPwlCtlPassword) ? 0x20u : 0u) |
                             ((flags & kPwlCtlMultiple) ? 0x1004u : 0u)};
            break;
        case kPwlCtlText:
            f = {"Static", (flags & kPwlCtlCentre) ? 0x81u : (flags & kPwlCtlRight) ? 0x82u : 0x80u};
            break;
        case kPwlCtlListBox:
            // A selectable, owner-drawn list gets 0xA00000 | 1 | 0x50 = 0xA00051; kPwlCtlReadOnly
            // takes away the 1.
            f = {"Listbox", 0xA00000u | ((flags & kPwlCtlReadOnly) ? 0u : 1u) |
                                ((flags & kPwlCtlMultiple) ? 0x800u : 0u) |
                                ((flags & kPwlCtlOwnerDraw) ? 0x50u : 0u)};
            break;
        case kPwlCtlListButton:
            f = {"Combobox", 0x200003};
            break;
        case kPwlCtlListEdit:
            f = {"Combobox", 0x2000C2};
            break;
        case kPwlCtlListView:
            // Report view with a border; one selection unless several are asked for.
            f = {"SysListView32", 0x800000u | 0x9u | ((flags & kPwlCtlMultiple) ? 0u : 0x4u)};
            break;
        case kPwlCtlTreeView:
            f = {"SysTreeView32", 0x800027u};
            break;
        case kPwlCtlGroupBox:
            f = {"Button", 7};
            break;
        case kPwlCtlIcon:
            f = {"Static", 3};
            break;
        case kPwlCtlBitmapView:
            f = {"OVBitvuvUrir", 0x10000};
            break;
        default:
            return f;
    }
    f.style |= 0x40000000u;  // child
    if (!(flags & kPwlCtlInvisible)) f.style |= PWLN_CS_VISIBLE;
    if (flags & kPwlCtlDisabled) f.style |= PWLN_CS_DISABLED;
    // The numbers are those pwl_ctl_classify gives out. From its table, scroll bars (13, 14),
    // static text (16), group boxes (22) and icons (24) are left out, so they are no tab stops and
    // start no group.
    switch (type) {
        case 10:
        case 11:
        case 12:
        case 15:
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
        case 26:
            f.style |= PWLN_CS_GROUP | PWLN_CS_TABSTOP;
            break;
        default:
            break;
    }
    return f;
}

// Declared ahead because newRecord calls it before its definition.
void linkRecord(PwlWindow* w);

// Makes a zeroed record and puts it in the window list; null when memory runs out. The native
// handle is still null and is the caller's to fill in. top is the parent's top, or the parent
// itself when it has none, so a control deep inside nested windows still points at the outermost
// one.
PwlWindow* newRecord(uint16_t kind, int32_t type, PwlWindow* parent, PwlAttrValue data, int32_t id) {
    auto* w = static_cast<PwlWindow*>(pwl_mem_alloc_zeroed(sizeof(PwlWindow)));
    if (!w) return nullptr;
    w->kind = kind;
    w->type = type;
    w->parent = parent;
    w->top = parent ? (parent->top ? parent->top : parent) : nullptr;
    w->data = data;
    w->control_id = id;
    linkRecord(w);
    return w;
}

// The record list belongs to the window side; these go through its own maker.
void linkRecord(PwlWindow* w) {
    PwlWinState& s = pwl_ws();
    w->serial = ++s.serial;
    // New records go to the front, so a walk from head meets the newest first.
    w->next = s.head;
    s.head = w;
    // A new record can land at the address of a freed one; a valid_ptr left over from the old
    // record must not speak for the new one.
    if (s.valid_ptr == w) s.valid_ptr = nullptr;
}

PwlNwnd focusNative() {
    return pwl_drv()->get_focus();
}

// Tells whether the focus stays within one parent: true when other is the parent itself, or a
// control or edit part with the same parent. A null handle counts as outside. The focus cases of
// pwl_win_call_native_proc use it to spare the parent messages about moves between its own
// controls.
bool sameParentControl(PwlWindow* w, PwlNwnd other) {
    if (!other) return false;
    if (w->parent && other == w->parent->native) return true;
    PwlWindow* o = pwl_win_from_native(other);
    return o && (o->kind & (kPwlKindControl | kPwlKindListEdit)) && o->parent == w->parent;
}

// Moves the focus to the control's parent unless it is already inside the same top-level window.
void focusParentUnlessInside(PwlWindow* w) {
    PwlWindow* f = pwl_win_from_native(focusNative());
    // When the focus is on no window of ours, f is null and the parent takes the focus.
    if (f && f->top == w->top) return;
    if (w->parent && w->parent->native) pwl_drv()->set_focus(w->parent->native);
}

bool isArrow(uintptr_t vk) {
    return vk == PWLK_LEFT || vk == PWLK_UP || vk == PWLK_RIGHT || vk == PWLK_DOWN;
}

// Clears what still refers to a control whose native window is ending, then releases its record.
// The release comes last because the steps before it read w; callers must not touch w afterwards.
void released(PwlWindow* w) {
    PwlWinState& s = pwl_ws();
    pwl_timer_kill_window(w->native);
    pwl_win_forget_focus(w);
    if (s.open_dropdown == w->native) s.open_dropdown = nullptr;
    // The list edit that owns this edit part can outlive it, so its edit_part is reset before it
    // would dangle.
    if (w->kind == kPwlKindListEdit) {
        for (PwlWindow* o = s.head; o; o = o->next)
            if (o->edit_part == w) o->edit_part = nullptr;
    }
    pwl_win_release(w);
}

}  // namespace

// ---------------------------------------------------------------------------
// Creation.

static PwlWindow* createNative(int32_t type, const PwlRect* rect, const char* title, uint32_t flags,
                               uint32_t native_style, PwlAttrValue data, int32_t id, PwlWindow* parent) {
    // Shared by pwl_ctl_create and pwl_ctl_create_from_def, which check the parent and rect first.
    // The record is made before the native window and gets its handle once that exists; on failure
    // the record is released again and null returned.
    PwlWinState& s = pwl_ws();
    PwlNativeDriver* d = pwl_drv();
    NativeForm form = nativeStyle(type, flags);
    if (!form.cls) {
        pwl_err_raise(30807);
        return nullptr;
    }
    PwlWindow* w = newRecord(kPwlKindControl, type, parent, data, id);
    if (!w) return nullptr;
    PwlRect r = *rect;
    if (type == kPwlCtlHScroll || type == kPwlCtlVScroll) {
        // A scroll bar given no width or height gets the system's thickness: with left = right =
        // 100 and a metric of 17, right becomes 117. The work is done on a copy, so the caller's
        // rect is unchanged.
        if (r.left == r.right) r.right = static_cast<int16_t>(r.left + pwl_sys_metric(kPwlSmVScrollWidth));
        if (r.top == r.bottom) r.bottom = static_cast<int16_t>(r.top + pwl_sys_metric(kPwlSmHScrollHeight));
    }
    char iconText[16];
    if (type == kPwlCtlIcon) {
        // An icon's title is its id in text form, so id 128 becomes "#128", and any title passed
        // in is replaced. Sixteen bytes hold the sign, the longest 32-bit number and the ending
        // zero.
        std::snprintf(iconText, sizeof iconText, "#%d", id);
        title = iconText;
    }
    // Lasts to the end of the function, so creation, the initial check state and the first show
    // cause no control events.
    PwlQuietNotifications quiet;
    const char* cls = form.cls;
    uint32_t style = form.style;
    // The extra style is added to the type's own bits and cannot clear any of them.
    if (flags & kPwlCtlNativeStyle) style |= native_style;
    // Looks at the combined style, so the 0x4 bit may come from kPwlCtlMultiple or from the
    // caller's native style. pwl_ctl_classify maps the rich edit class back to an edit field.
    if (type == kPwlCtlEdit && (style & 0x4)) cls = "RICHEDIT";
    // The creation hook may change the parameters, as for every native window.
    uint32_t exstyle = 0;
    int x = r.left, y = r.top, cw = r.right - r.left, ch = r.bottom - r.top;
    PwlNwnd natParent = parent->native;
    void* menu = reinterpret_cast<void*>(static_cast<intptr_t>(id));
    void* instance = s.owner ? s.owner->instance : nullptr;
    void* param = nullptr;
    // The hook runs only if the owner also has call_create_hook set. It gets addresses, so the
    // class, title, style, position, size and parent it leaves behind are what the control is made
    // with.
    void* hook = reinterpret_cast<void*>(pwl_attr_get_internal(nullptr, kPwlAttrCreateHook));
    if (hook && s.owner && s.owner->call_create_hook)
        s.owner->call_create_hook(hook, &exstyle, &cls, &title, &style, &x, &y, &cw, &ch, &natParent, &menu,
                                  &instance, &param);
    PwlNativeControl c{cls, title, style, x, y, cw, ch, natParent, id};
    PwlNwnd native = pwl_class_create_control(&c);
    // The hook and a class procedure may have run in between and released the record, so w is
    // tested again before it is used or released.
    if (!native || !pwl_win_is_valid(w)) {
        if (pwl_win_is_valid(w)) pwl_win_release(w);
        return nullptr;
    }
    w->native = native;
    // A handle now belongs to a new record, so the remembered handle-to-window pair is dropped and
    // the next lookup starts afresh.
    s.cache_native = nullptr;
    s.cache_win = nullptr;
    // Keeps the height asked for in rect, whatever the hook made of the control's size.
    if (type == kPwlCtlListButton) w->list_height = rect->bottom - rect->top;
    if (type == kPwlCtlListEdit) {
        w->list_height = rect->bottom - rect->top;
        // The edit field inside a list edit is a native window of its own and gets its own record.
        // Its parent is the control's parent, not the control, so sameParentControl sees a focus
        // move between the two as staying inside. If that record cannot be made, the control is
        // still returned, without an edit_part.
        if (PwlNwnd part = d->control_edit_part(native)) {
            PwlWindow* pr = newRecord(kPwlKindListEdit, kPwlTypeEditPart, parent, 0, 0);
            if (pr) {
                pr->native = part;
                w->edit_part = pr;
            }
        }
    }
    if (flags & kPwlCtlChecked) pwl_ctl_set_checked(w, 1);
    if (!(flags & kPwlCtlInvisible)) d->show_window(native, PWLN_SW_SHOWNA);
    return w;
}

PwlWindow* pwl_ctl_create(int32_t type, const PwlRect* rect, const char* title, PwlWindow* parent,
                          uint32_t flags, PwlAttrValue data, int32_t id) {
    if (!pwl_win_check_kind(parent, kHoldsControls)) {
        pwl_err_raise(30804);
        return nullptr;
    }
    if (!rect) {
        pwl_err_raise(30805);
        return nullptr;
    }
    if (type == kPwlCtlIcon) pwl_err_raise(30806);
    return createNative(type, rect, title, flags, 0, data, id, parent);
}

// Creates a control from a template definition. The rect is copied first, so converting its
// corners from the definition's units leaves the definition reusable.
PwlWindow* pwl_ctl_create_from_def(const PwlControlDef* def, PwlWindow* parent, PwlAttrValue data) {
    if (!def) {
        pwl_err_raise(30801);
        return nullptr;
    }
    if (!pwl_win_check_kind(parent, kHoldsControls)) {
        pwl_err_raise(30802);
        return nullptr;
    }
    PwlRect r = def->rect;
    if (def->units != 0) {
        pwl_units_convert(&r.left, &r.top, def->units, 0);
        pwl_units_convert(&r.right, &r.bottom, def->units, 0);
    }
    // For an icon the resource number takes the place of the control id, since createNative builds
    // the "#n" title from the id.
    int32_t id = def->type == kPwlCtlIcon ? def->icon_id : def->word5;
    return createNative(def->type, &r, def->title, static_cast<uint32_t>(def->flags),
                        static_cast<uint32_t>(def->native_style), data, id, parent);
}

PwlFlag pwl_ctl_is_checked(PwlWindow* control) {
    if (!pwl_win_check_kind(control, kPwlKindControl) ||
        (control->type != kPwlCtlRadio && control->type != kPwlCtlCheckBox)) {
        pwl_err_raise(30809);
        return 0;
    }
    // Only a native state of exactly 1 counts as checked; any other answer gives 0.
    return pwl_drv()->control_op(control->native, PWLN_CT_CHECK_GET, 0, 0, nullptr, 0) == 1 ? 1 : 0;
}

void pwl_ctl_set_checked(PwlWindow* control, int16_t state) {
    if (!pwl_win_is_valid(control)) return;
    // Keeps the change from coming back to the program as a control event.
    PwlQuietNotifications quiet;
    pwl_drv()->control_op(control->native, PWLN_CT_CHECK_SET, static_cast<intptr_t>(state), 0, nullptr, 0);
}

// Checks selected and unchecks the rest of the array. If selected is null or not in the array,
// every valid control in it ends up unchecked.
void pwl_ctl_check_radio(PwlWindow* selected, PwlWindow* const* controls, int count) {
    if (!controls) return;
    for (int i = 0; i < count; ++i) {
        PwlWindow* c = controls[i];
        if (!pwl_win_is_valid(c)) {
            // An element that is no window is reported and left alone.
            pwl_err_raise(33202);
            continue;
        }
        pwl_ctl_set_checked(c, c == selected ? 1 : 0);
    }
}

void pwl_ctl_set_text_sel(PwlWindow* control, int32_t first, int32_t last) {
    if (!pwl_win_is_valid(control)) return;
    PwlNativeDriver* d = pwl_drv();
    // Read before anything moves the focus. In a list edit the focus may sit on the inner edit
    // part, which counts as the control having it.
    bool hadFocus = d->get_focus() == control->native ||
                    (control->edit_part && d->get_focus() == control->edit_part->native);
    {
        // Ends with this block, before the event below is sent. The native focus notification is
        // silenced here, and the event built by hand takes its place, so the parent hears of the
        // gain once.
        PwlQuietNotifications quiet;
        if (control->type == kPwlCtlListButton) {
            // A list button has no text to select: the error is raised and the control still gets
            // the focus, but no event follows.
            pwl_err_raise(33203);
            d->set_focus(control->native);
            return;
        }
        if (control->type == kPwlCtlEdit) {
            d->control_op(control->native, PWLN_CT_TEXT_SELECT, first, last, nullptr, 0);
        } else if (control->type == kPwlCtlListEdit) {
            // A list edit takes both positions as 16-bit values, so positions up to 32767 arrive
            // unchanged.
            d->control_op(control->native, PWLN_CT_TEXT_SELECT, static_cast<int16_t>(first),
                          static_cast<int16_t>(last), nullptr, 0);
        } else {
            return;
        }
        if (!hadFocus) d->set_focus(control->native);
    }
    // Setting the focus can run other code, so the control is checked again before its parent is
    // used.
    if (hadFocus || !pwl_win_is_valid(control) || !control->parent) return;
    PwlEvent ev{};
    ev.kind = kPwlEvControl;
    ev.control.id = static_cast<int16_t>(control->control_id);
    ev.control.type = control->type;
    ev.control.control = control;
    // The same pair pwl_ev_control sends for a focus gain: a = 1 for a focus change, b = 1 for
    // gained.
    ev.control.a = 1;
    ev.control.b = 1;
    pwl_win_dispatch_event(control->parent, &ev);
}

PwlWindow* pwl_ctl_get(PwlWindow* window, int32_t id) {
    if (!pwl_win_is_valid(window)) return nullptr;
    // If two controls of a window share an id, the newer one is returned, as new records stand
    // first. Edit parts are passed over because their kind differs.
    for (PwlWindow* o = pwl_ws().head; o; o = o->next)
        if (o->parent == window && o->kind == kPwlKindControl && o->control_id == id) return o;
    return nullptr;
}

int32_t pwl_ctl_get_id(PwlNwnd native) {
    int id = 0;
    // A failed query gives 0, which cannot be told from a control whose id is 0.
    return pwl_drv()->control_info(native, nullptr, 0, nullptr, &id) ? id : 0;
}

PwlFlag pwl_ctl_click(PwlWindow* control) {
    if (!pwl_win_check_kind(control, kPwlKindControl)) return 0;
    return pwl_drv()->control_op(control->native, PWLN_CT_CLICK, 0, 0, nullptr, 0) == 1 ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Classification and adoption.

int32_t pwl_ctl_classify(PwlNwnd native) {
    struct Row {
        const char* cls;
        uint32_t style;
        int32_t type;
    };
    // The first matching row wins, and a row with style 0 matches any style, so it must come after
    // the specific rows of its class. A button with low bits 9 gives 11; one with low bits 1
    // matches none of the specific rows and falls to the style 0 row, type 10.
    static const Row kRows[] = {
        {"button", 4, 11}, {"button", 9, 11},  {"button", 2, 12},        {"button", 3, 12},
        {"button", 7, 22}, {"button", 0, 10},  {"scrollbar", 1, 14},     {"scrollbar", 0, 13},
        {"edit", 0, 15},   {"listbox", 0, 17}, {"combobox", 3, 18},      {"combobox", 2, 19},
        {"static", 3, 24}, {"static", 0, 16},  {"syslistview32", 0, 20}, {"systreeview32", 0, 21},
    };
    char cls[40];
    uint32_t style = 0;
    if (!pwl_drv()->control_info(native, cls, sizeof cls, &style, nullptr)) return -1;
    for (const Row& r : kRows) {
        if (strcasecmp(r.cls, cls) != 0) continue;
        // Only the low four bits are compared, so visibility, group and other higher bits do not
        // affect the type.
        if (r.style == 0 || (style & 15) == r.style) return r.type;
    }
    // The editable multi-line edit field made for a template is an edit field too.
    if (strcasecmp(cls, "richedit") == 0) return kPwlCtlEdit;
    // A class the table does not know goes to the program's classifier, if one is set and the
    // owner can call it.
    PwlAttrValue data = pwl_attr_get_internal(nullptr, kPwlAttrClassifierHook);
    PwlInstance* inst = pwl_ws().owner;
    if (data && inst && inst->call_control_classifier) {
        // The classifier's own calling word: the value of attribute 10035 and the class name.
        struct Call {
            PwlAttrValue data;
            const char* cls;
        } call{data, cls};
        int32_t r =
            inst->call_control_classifier(reinterpret_cast<void*>(data), reinterpret_cast<intptr_t>(&call));
        // The classifier's numbers are moved past the table's highest type, 24: its 0 becomes 25
        // and its 1 becomes 26. -1 stays as it is, for no known control.
        return r == -1 ? -1 : r + 25;
    }
    return -1;
}

// Wraps a native control that already exists in a record, with the id read from the control
// itself. The adopted mark makes pwl_win_call_native_proc leave nearly all its messages to the
// native side.
PwlWindow* pwl_ctl_adopt_native(int32_t type, PwlNwnd native, PwlWindow* parent) {
    PwlWindow* w = newRecord(kPwlKindControl, type, parent, 0, pwl_ctl_get_id(native));
    if (!w) return nullptr;
    w->native = native;
    w->adopted = 1;
    pwl_ws().cache_native = nullptr;
    return w;
}

// ---------------------------------------------------------------------------
// Control events.

PwlFlag pwl_ev_control(PwlNwnd parent, int32_t id, PwlNwnd control, uint32_t code) {
    PwlWinState& s = pwl_ws();
    // Set while the layer itself changes a control; the notifications this causes end here. The
    // result is 1 only when an event was dispatched.
    if (s.ignore_notifications) return 0;
    PwlWindow* p = pwl_win_from_native(parent);
    PwlWindow* c = pwl_win_from_native(control);
    // Id 2 with code 0 and no control behind it is credited to the control with id 1. The event
    // still carries id 2, so the handler can tell it from a click on control 1.
    if (!c && id == 2 && code == 0 && p) c = pwl_ctl_get(p, 1);
    if (!c || c->kind != kPwlKindControl) return 0;
    PwlEvent ev{};
    ev.kind = kPwlEvControl;
    ev.control.id = static_cast<int16_t>(id);
    ev.control.type = c->type;
    ev.control.control = c;
    // Picks the notifications that matter for each type and drops the rest. For edit fields and
    // list edits, a = 1 is a focus change with b telling gained (1) or lost (0), and a = 0 is a
    // change of content.
    switch (c->type) {
        case kPwlCtlPushButton:
        case kPwlCtlRadio:
        case kPwlCtlCheckBox:
            if (code != PWLN_BN_CLICKED) return 0;
            break;
        case kPwlCtlEdit:
            if (code == PWLN_EN_SETFOCUS)
                ev.control.a = 1, ev.control.b = 1;
            else if (code == PWLN_EN_KILLFOCUS)
                ev.control.a = 1, ev.control.b = 0;
            else if (code == PWLN_EN_CHANGE)
                ev.control.a = 0, ev.control.b = 0;
            else if (code == PWLN_EN_ERRSPACE) {
                pwl_alert_warning("Edit control memory overflow");
                return 0;
            } else
                return 0;
            break;
        case kPwlCtlText:
            return 0;
        case kPwlCtlListBox:
            // For list boxes a tells a new selection (0) from a double click (1).
            if (code == PWLN_LBN_SELCHANGE)
                ev.control.a = 0;
            else if (code == PWLN_LBN_DBLCLK)
                ev.control.a = 1;
            else
                return 0;
            break;
        case kPwlCtlListButton:
            if (code == PWLN_CBN_DROPDOWN) {
                // Remembered without an event; released clears it again if the control goes away.
                s.open_dropdown = c->native;
                return 0;
            }
            if (code != PWLN_LBN_SELCHANGE && code != PWLN_LBN_DBLCLK) return 0;
            break;
        case kPwlCtlListEdit:
            if (code == PWLN_LBN_SELCHANGE || code == PWLN_LBN_DBLCLK) {
                char text[256];
                // The chosen item's text is put into the edit field before the event, so a handler
                // reading the control sees the new choice. The title change is silenced, or it
                // could come back as a second event.
                if (pwl_list_find_selected(c, text, sizeof text, nullptr)) {
                    PwlQuietNotifications quiet;
                    pwl_drv()->set_title(c->native, text);
                }
                ev.control.a = 0;
            } else if (code == PWLN_CBN_EDITCHANGE) {
                ev.control.a = 0;
            } else if (code == PWLN_CBN_SETFOCUS) {
                ev.control.a = 1, ev.control.b = 1;
            } else if (code == PWLN_CBN_KILLFOCUS) {
                ev.control.a = 1, ev.control.b = 0;
            } else if (code == PWLN_CBN_DROPDOWN) {
                s.open_dropdown = c->native;
                return 0;
            } else {
                return 0;
            }
            break;
        // Types without a case of their own pass every code on, with a and b left at 0.
        default:
            break;
    }
    // The parent in the record is preferred; the window that received the notification serves only
    // when there is none.
    PwlWindow* target = c->parent ? c->parent : p;
    if (!target) return 0;
    pwl_win_dispatch_event(target, &ev);
    return 1;
}

// Turns a notification of a list view or tree view into a control event and returns the handler's
// answer. Other controls give 0.
intptr_t pwl_ev_notify(PwlNwnd parent, const PwlNativeNotify* n) {
    PwlWinState& s = pwl_ws();
    if (!n || s.ignore_notifications) return 0;
    PwlWindow* c = pwl_win_from_native(n->from);
    if (!c || c->kind != kPwlKindControl || (c->type != kPwlCtlListView && c->type != kPwlCtlTreeView))
        return 0;
    PwlWindow* target = c->parent ? c->parent : pwl_win_from_native(parent);
    if (!target) return 0;
    // The label travels in a copy of our own, which the handler may trim in place.
    std::string label = n->text ? n->text : "";
    // The record and the label live on this stack frame, so a handler must copy whatever it wants
    // to keep after returning.
    PwlNotify record{};
    record.control = c;
    record.id = c->control_id;
    record.code = n->code;
    record.item = n->item;
    record.handle = n->handle;
    record.old_handle = n->old_handle;
    record.new_state = n->new_state;
    record.old_state = n->old_state;
    record.action = n->action;
    record.key = n->key;
    record.h = static_cast<int16_t>(n->x);
    record.v = static_cast<int16_t>(n->y);
    // Null stays null, so a handler can tell a missing label from an empty one.
    record.text = n->text ? label.data() : nullptr;
    record.data = n->data;
    PwlEvent ev{};
    ev.kind = kPwlEvControl;
    ev.control.id = static_cast<int16_t>(c->control_id);
    ev.control.type = c->type;
    ev.control.control = c;
    ev.control.a = static_cast<int32_t>(n->code);
    ev.control.notify = &record;
    return pwl_win_dispatch_event(target, &ev);
}

// ---------------------------------------------------------------------------
// The window procedures of controls.

static bool editOfLines(PwlWindow* w) {
    char cls[40] = "";
    uint32_t style = 0;
    // Without a native window or an answer about it the result is false, and Return then goes to
    // the parent like Tab and Escape.
    if (!w->native || !pwl_drv()->control_info(w->native, cls, sizeof cls, &style, nullptr)) return false;
    // Several lines that want Return for themselves (a statement window's
    // edit passes it on to run its statement).
    return (style & 0x1004) == 0x1004 && (strcasecmp(cls, "edit") == 0 || strcasecmp(cls, "richedit") == 0);
}

static intptr_t editPartProc(PwlWindow* w, uint32_t msg, uintptr_t wp, intptr_t lp) {
    PwlWindow* owner = nullptr;
    // The part has no pointer back to its list edit, so the list is searched for the record that
    // names it. With no owner found, the cases below answer 0.
    for (PwlWindow* o = pwl_ws().head; o; o = o->next)
        if (o->edit_part == w) owner = o;
    switch (msg) {
        case PWLM_SETFOCUS:
        case PWLM_KILLFOCUS:
            // Passed on in the owner's name, so the list edit's type rules and any replaced
            // procedure apply as if it had the focus itself.
            if (owner) return pwl_ctl_proc(owner, msg, wp, lp);
            return 0;
        case PWLM_CHAR:
            // Tab (9), Return (13) and Escape (27) are keys for the dialog; other characters stay
            // with the native edit field.
            if (owner && (wp == 9 || wp == 13 || wp == 27)) return pwl_ctl_proc(owner, msg, wp, lp);
            return 0;
        case PWLM_KEYDOWN:
            if (owner) return pwl_ctl_proc(owner, msg, wp, lp);
            return 0;
        case PWLM_NCDESTROY:
            released(w);
            return 0;
        default:
            return 0;
    }
}

// Entry point for a control's messages. Edit parts are split off first. PWLM_NCDESTROY bypasses a
// replaced procedure, so the record is released whatever that procedure does.
intptr_t pwl_ctl_proc(PwlWindow* w, uint32_t msg, uintptr_t wp, intptr_t lp) {
    if (w->kind == kPwlKindListEdit) return editPartProc(w, msg, wp, lp);
    // A control whose procedure the program replaced sees every message first.
    if (w->saved_proc && msg != PWLM_NCDESTROY)
        return reinterpret_cast<PwlCtlProc>(w->saved_proc)(w, msg, wp, lp);
    return pwl_win_call_native_proc(w, msg, wp, lp);
}

// The layer's own handling of a control's messages. 1 means the message has been dealt with here;
// 0 leaves it to the native control.
intptr_t pwl_win_call_native_proc(PwlWindow* w, uint32_t msg, uintptr_t wp, intptr_t lp) {
    if (w->kind == kPwlKindListEdit) return editPartProc(w, msg, wp, lp);
    PwlNativeDriver* d = pwl_drv();
    PwlWindow* parent = w->parent;
    PwlNwnd pn = parent ? parent->native : nullptr;
    int32_t t = w->type;
    // Keys still go through, so an adopted control can pass function keys, Tab, Return and Escape
    // to its parent. Its focus messages stop here and do not update top->focus.
    if (w->adopted && msg != PWLM_NCDESTROY && msg != PWLM_KEYDOWN && msg != PWLM_CHAR) {
        // Controls of dialog templates keep their native behaviour.
        return 0;
    }
    switch (msg) {
        case PWLM_LBUTTONDOWN:
        case PWLM_LBUTTONDBLCLK:
        case PWLM_MBUTTONDOWN:
        case PWLM_MBUTTONDBLCLK:
            if (t == kPwlCtlIcon) return 1;
            // A click on a scroll bar brings the focus into its window, but a field of the same
            // top-level window that already has it keeps it.
            if (t == kPwlCtlHScroll || t == kPwlCtlVScroll) focusParentUnlessInside(w);
            return 0;
        case PWLM_RBUTTONDOWN:
        case PWLM_RBUTTONDBLCLK:
            if (t == kPwlCtlIcon) return 1;
            if (t == kPwlCtlHScroll || t == kPwlCtlVScroll || t == kPwlCtlEdit) focusParentUnlessInside(w);
            if (t == kPwlCtlEdit && pwl_win_is_valid(parent)) {
                PwlEvent ev{};
                ev.kind = kPwlEvMouseDown;
                // The position is packed in lp, h in the low half and v in the high half:
                // 0x00200010 gives h = 16 and v = 32.
                ev.mouse.h = static_cast<int16_t>(lp & 0xffff);
                ev.mouse.v = static_cast<int16_t>((lp >> 16) & 0xffff);
                ev.mouse.button = 1;
                pwl_win_dispatch_event(parent, &ev);
                return 1;
            }
            return 0;
        case PWLM_KEYDOWN: {
            bool toParent = wp == 3 || (wp >= PWLK_F1 && wp <= PWLK_F15);
            // Scroll bars, edit fields, lists and trees use the arrow keys themselves; for the
            // other types, such as buttons, the arrows go to the parent.
            if (isArrow(wp) && t != kPwlCtlHScroll && t != kPwlCtlVScroll && t != kPwlCtlEdit &&
                t != kPwlCtlListBox && t != kPwlCtlListButton && t != kPwlCtlListEdit &&
                t != kPwlCtlListView && t != kPwlCtlTreeView)
                toParent = true;
            // Replaces the choice made above: arrows stay with an adopted control, while key 3 and
            // the function keys still go to the parent.
            if (w->adopted) toParent = wp == 3 || (wp >= PWLK_F1 && wp <= PWLK_F15);
            if (!toParent || !pn) return 0;
            pwl_win_proc(pn, msg, wp, lp);
            return 1;
        }
        case PWLM_CHAR:
            // An edit of several lines takes Return as a line break; Ctrl+Return
            // is the dialog's default button still.
            if (wp == 13 && t == kPwlCtlEdit && !(pwl_msg_mods() & PWLN_MOD_CONTROL) && editOfLines(w))
                return 0;
            // These go to the parent's window procedure and are reported as handled. Without a
            // native parent they stay with the control.
            if ((wp == 9 || wp == 13 || wp == 27) && pn) {
                pwl_win_proc(pn, msg, wp, lp);
                return 1;
            }
            return 0;
        case PWLM_SETFOCUS: {
            PwlNwnd from = reinterpret_cast<PwlNwnd>(wp);
            // The top window records which of its controls has the focus; released has this undone
            // through pwl_win_forget_focus.
            if (w->top) w->top->focus = w;
            // The parent is told only when the focus comes from outside it. Moving from one of its
            // controls to another sends it nothing.
            if (pn && from != pn && !sameParentControl(w, from)) pwl_win_proc(pn, PWLM_SETFOCUS, wp, 0);
            return 0;
        }
        case PWLM_KILLFOCUS: {
            // Here wp names the window gaining the focus, where PWLM_SETFOCUS has the one losing
            // it. The parent's message is posted to the queue and not run at once, unlike the gain
            // above.
            PwlNwnd to = reinterpret_cast<PwlNwnd>(wp);
            if (pn && to != pn && !sameParentControl(w, to))
                pwl_queue_post(pn, PWLM_KILLFOCUS, wp, 0, pwl_ws().mods);
            return 0;
        }
        case PWLM_NCDESTROY:
            // Frees the record, so w must not be used after this call.
            released(w);
            return 0;
        default:
            (void)d;
            return 0;
    }
}
