// The default window event handler.
#include "commands/defhandler.h"

#include <cstring>

#include "commands/dispatch.h"
#include "core/strings.h"
#include "draw/bitmap.h"
#include "draw/text.h"
#include "frame/appinit.h"
#include "frame/chrome.h"
#include "frame/dispatch.h"
#include "frame/menus.h"
#include "frame/notify.h"
#include "frame/statusbar.h"
#include "frame/winreg.h"
#include "frame/winwrap.h"
#include "geometry/styles.h"
#include "pwlwin/src/pwl_window.h"

namespace {

constexpr int kFrameBackgroundColour = 17;

// The attribute is read with a null window, so it belongs to no single window. Each call asks the
// window layer again, and the handler compares or checks the result instead of keeping it.
PwlWindow* TaskWindow() {
    return reinterpret_cast<PwlWindow*>(pwl_attr_get(nullptr, kPwlAttrTaskWindow));
}

}  // namespace

std::uint32_t FontUseMask(std::int32_t use) {
    switch (use) {
        case 0:
            return 0xB800u;
        case 1:
            return 0x200u;
        case 2:
            return 0x400u;
        default:
            return 0;
    }
}

void CommandsDefaultEventHandler(PwlWindow* window, PwlEvent* event, void*) {
    if (!event) return;
    // An internal event carries its real kind as a subtype. Writing it back into the event lets
    // one switch serve both sorts, and a command passed on below goes out with the rewritten kind.
    if (event->kind == kEvInternal) event->kind = EventSubtype(event);
    switch (event->kind) {
        case kPwlEvDestroy:
            if (window) WinUnregister(window);
            break;
        case kPwlEvSize:
            // Only the frame's own size moves the status bar.
            if (window && window == TaskWindow()) FrameChromeLayout();
            break;
        case kPwlEvUpdate:
            // The validity test comes before the type query; windows of other types get no
            // background here.
            if (window && pwl_win_is_valid(window) && pwl_win_get_type(window) == kPwlTypeTask) {
                PwlRect r{};
                pwl_win_get_client_rect(window, &r);
                WinFillRectSolid(window, &r, SysColourGet(kFrameBackgroundColour));
            }
            break;
        case kPwlEvFont: {
            if (!window) break;
            // The font is not made current here. A kEvStyleChange event goes to the same window,
            // and when this handler receives one, its case below calls CurrentFontSet. A use code
            // outside 0 to 2 gives mask 0, which that case ignores.
            StyleChangePayload change{};
            FontRecApplyScaled(window, &event->font.font, &change.font);
            change.mask = FontUseMask(event->font.part);
            PwlEvent style{};
            EventMakeInternal(&style, kEvStyleChange, &change);
            DispatchWindowEvent(window, &style);
            break;
        }
        case kPwlEvQuit:
            FrameAppExit(0);
            break;
        case kEvNotify:
            if (NotifyEvent* n = EventNotify(event); n && n->code == kNotifyMenusRebuilt) {
                MenuStatesAfterClose();
                StatusBarUpdateFor(nullptr);
            }
            break;
        case kEvStyleChange:
            if (auto* change = static_cast<StyleChangePayload*>(EventPayload(event)); change && change->mask)
                CurrentFontSet(change->font);
            break;
        case kEvCommand: {
            // A command that comes from the front window itself is not sent to it again, which
            // could bring it straight back here. That command, like one with no front window or an
            // unregistered one, becomes a CommandRecord for DispatchCommand.
            PwlWindow* front = GetFrontWindow();
            // The front window's own handler sent it here: the dispatcher takes it.
            if (front && front != window && WinIsRegistered(front)) {
                DispatchWindowEvent(front, event);
            } else {
                CommandRecord record{EventCommand(event), 0};
                DispatchCommand(&record);
            }
            break;
        }
        default:
            break;
    }
}
