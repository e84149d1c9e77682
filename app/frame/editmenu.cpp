// The Edit menu kept in step with the native edit control that has the
// keyboard focus, and the small window helpers of the custom controls.
#include <cstdint>
#include <string>

#include "dialogs/customctl.h"
#include "frame/menus.h"
#include "frame/notify.h"
#include "frame/winreg.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_window.h"
#include "tables/rowedit.h"

namespace {

enum : int32_t { kUndo = 201, kCut = 202, kCopy = 203, kPaste = 204, kClear = 205 };
constexpr int32_t kNotifyEditCommands = 4;

Flag16 gEditFocus = 0;

// A modal dialog's edit controls keep to their dialog.
bool IsModalFrame(PwlNwnd native) {
    PwlWindow* w = native ? pwl_win_from_native(native) : nullptr;
    return w && w->kind == kPwlKindDialog && w->type == kPwlTypeModal;
}

}  // namespace

Flag16 FocusIsEditControlNative(PwlNwnd focus) {
    if (!focus) return 0;
    PwlNativeDriver* d = pwl_native_driver();
    char cls[48] = "";
    uint32_t style = 0;
    int id = 0;
    if (!d->control_info(focus, cls, sizeof cls, &style, &id)) return 0;
    PwlNwnd parent = d->get_parent(focus);
    return FocusIsEditControl(cls, parent != nullptr, IsModalFrame(parent) ? 1 : 0);
}

void EditMenuStateUpdate() {
    PwlNativeDriver* d = pwl_native_driver();
    PwlNwnd focus = d->get_focus();
    if (FocusIsEditControlNative(focus)) {
        int first = 0, last = 0;
        d->control_op(focus, PWLN_CT_SEL_GET, reinterpret_cast<intptr_t>(&first),
                      reinterpret_cast<intptr_t>(&last), nullptr, 0);
        const int canUndo = d->control_op(focus, PWLN_CT_CAN_UNDO, 0, 0, nullptr, 0) > 0 ? 1 : 0;
        const int clipText = pwl_clip_has_format(0, nullptr) ? 1 : 0;
        gEditFocus = 1;
        const int selected = first != last ? 1 : 0;
        MenuEnableCommand(kUndo, canUndo);
        MenuEnableCommand(kCut, selected);
        MenuEnableCommand(kCopy, selected);
        MenuEnableCommand(kClear, selected);
        MenuEnableCommand(kPaste, clipText);
        return;
    }
    if (!gEditFocus) return;
    gEditFocus = 0;
    char text[128];
    if (!UndoMenuState(text, sizeof text)) UndoDiscard(nullptr);
    MenuUndoFollow();
    if (PwlWindow* front = GetFrontWindow()) {
        // The document window sets the Edit commands for itself.
        WinSendNotify(front, kNotifyEditCommands);
        return;
    }
    MenuEnableCommand(kCut, 0);
    MenuEnableCommand(kCopy, 0);
    MenuEnableCommand(kClear, 0);
    MenuEnableCommand(kPaste, 0);
}

void MenuUndoFollow() {
    if (gEditFocus) return;
    char text[128] = {};
    const Flag16 on = UndoMenuState(text, sizeof text);
    // The first letter stays the item's key in the menu.
    MenuSetCommandText(kUndo, (std::string("&") + text).c_str());
    MenuEnableCommand(kUndo, on);
}

Flag16 EditMenuHasEditFocus() {
    return gEditFocus;
}

void SysMenuDisableClose(PwlWindow* window) {
    // The window manager draws the frames here: the window's close box is
    // marked disabled, which greys Close in the program's caption menus and
    // refuses the close.
    if (window) WinEnableCloseBox(window, 0);
}

void CursorSetWithOwner(PwlWindow* window, int32_t cursorId, void* owner) {
    if (!owner) {
        pwl_cursor_set(window, static_cast<int>(cursorId));
        return;
    }
    // A script tool's cursor: the resource module is the tool's library while the cursor is set.
    const PwlAttrValue saved = pwl_attr_get(nullptr, kPwlAttrResourceModule);
    pwl_attr_set(nullptr, kPwlAttrResourceModule, reinterpret_cast<PwlAttrValue>(owner));
    pwl_cursor_set(window, static_cast<int>(cursorId));
    pwl_attr_set(nullptr, kPwlAttrResourceModule, saved);
}
