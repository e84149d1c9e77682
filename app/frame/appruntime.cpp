// Compiled programs as the frame sees them.
#include "frame/appruntime.h"

#include "draw/drawbusy.h"
#include "frame/dispatch.h"
#include "frame/hooks.h"
#include "frame/menus.h"
#include "frame/menustmts.h"
#include "frame/pads.h"
#include "frame/winreg.h"
#include "kestrel/apphandlers.h"
#include "kestrel/hooks.h"
#include "kestrel/menustmt.h"
#include "kestrel/program.h"
#include "pwlwin/src/pwl_window.h"

namespace {

void IdleEvents() {
    // A busy section lets events through on its own terms.
    if (FrameDisabledByBusy())
        BusyIdleCheck();
    else
        pwl_app_process_pending();
}

void DispatchCommand(int32_t* command) {
    PwlEvent e{};
    EventMakeCommand(&e, command);
    PwlWindow* front = GetFrontWindow();
    DispatchWindowEvent(front ? front : FrameWindow(), &e);
}

}  // namespace

Flag16 FrameAppsAnyLoaded() {
    return FirstLoadedApp() ? 1 : 0;
}

Flag16 FrameAppsCommandsRegistered() {
    return AppCommandTableSize() > 0 ? 1 : 0;
}

void FrameAppsFrontWindow(PwlWindow* window) {
    NotifyAppsFrontWindow(pwl_win_is_valid(window) ? window->serial : 0);
}

Flag16 FramePostMenuCommand(int command) {
    int32_t number = command;
    PwlEvent e{};
    EventMakeInternal(&e, kEvCommand, &number);
    DispatchWindowEvent(pwl_win_get_focus(), &e);
    return 1;
}

Flag16 MenuRunItemByKey(int id) {
    // A greyed item does nothing when run by its id, as it does when clicked.
    MenuRec* menu = nullptr;
    int index = 0;
    if (MenuItemInfoFind(2, id, &menu, &index)) {
        const MenuItemRec& item = menu->items[static_cast<std::size_t>(index)];
        if (!(item.flags & (kMenuItemSeparator | kMenuItemSubmenu)) && item.command) {
            int32_t command = item.command;
            if ((item.flags & kMenuItemEnabled) && CommandIsEnabled(command)) DispatchCommand(&command);
            return 1;
        }
    }
    // The items of the programs' own menus are kept by the interpreter.
    int command = 0, disabled = 0;
    if (MenuModelItemById(id, &command, &disabled)) {
        int32_t c = command;
        if (!disabled && CommandIsEnabled(c)) DispatchCommand(&c);
        return 1;
    }
    return ButtonPadRunById(id);
}

Flag16 FrameProgramToolEvent(PwlWindow* window, PwlEvent* event) {
    if (!event) return 0;
    if (event->kind == kEvCommand) {
        int32_t command = EventCommand(event);
        return command >= kAppCommandBase ? RunAppCommand(command) : 0;
    }
    int command = ButtonCurrentWord();
    if (event->kind != kPwlEvMouseDown || command < kPadCustomCommand) return 0;
    int32_t kind = 0;
    void* record = nullptr;
    GetWindowKind(window, &kind, &record);
    if (kind < kWinKindMap || kind > kWinKindLayout) return 0;
    // A tool that draws a shape in a map or layout leaves the events to the
    // window's tools, which hand the finished shape to the handler.
    const int mode = ButtonCurrentDrawMode();
    if ((kind == kWinKindMap || kind == kWinKindLayout) && mode >= 30 && mode <= 36) return 0;
    PwlRect client{};
    pwl_win_get_client_rect(window, &client);
    int h = event->mouse.h, v = event->mouse.v;
    // A click outside the window's area is taken and goes no further.
    if (h < client.left || h >= client.right || v < client.top || v >= client.bottom) return 1;
    double a = 0, b = 0;
    const WinKindOps* ops = WinKindGetOps(kind);
    int hasPoint = ops && ops->toolPointFacts && ops->toolPointFacts(window, record, h, v, &a, &b) ? 1 : 0;
    return NotifyAppsToolClick(kind, event->mouse.shift, event->mouse.control, hasPoint, a, b, command);
}

void FrameProgramRunTimeInstall(int install) {
    KestrelHooks up = *KestrelGetHooks();
    up.userCancel = install ? UserCancelCheck : nullptr;
    up.idleEvents = install ? IdleEvents : nullptr;
    up.postMenuCommand = install ? FramePostMenuCommand : nullptr;
    up.runMenuItemById = install ? MenuRunItemByKey : nullptr;
    KestrelSetHooks(&up);
    MenuStatementsUseMenus(install);
}
