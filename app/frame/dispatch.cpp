// The application event handler and the frame's own event hook.
#include "frame/dispatch.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "core/basics.h"
#include "core/errors.h"
#include "core/utils.h"
#include "draw/wingeom.h"
#include "frame/appinit.h"
#include "frame/appruntime.h"
#include "frame/chrome.h"
#include "frame/gridpicker.h"
#include "frame/menus.h"
#include "frame/placement.h"
#include "frame/testhooks.h"
#include "frame/winreg.h"
#include "frame/winwrap.h"
#include "kestrel/cmdinfo.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_window.h"
#include "winkinds/winkind.h"

namespace {

// Carries window events from the window layer to the code that acts on them. DispatchWindowEvent
// gives the frame's events to FrameEventHook first, rewrites menu choices and scroll bar controls,
// lets loaded programs take the event, then calls the handler of the window's kind or the default
// one. The hook in turn dispatches commands and characters again to the front window, so dispatch
// nests, and the counters here follow that nesting. The screen metrics kept alongside start from
// the display's values and can be overridden by a measured screen size.
FrameKindHandler gDefaultHandler = nullptr;
FrameCommandHandler gCommandHandler = nullptr;
const FrameAppHooks kProgramApps{FrameAppsAnyLoaded, FrameAppsCommandsRegistered, FrameProgramToolEvent,
                                 FrameAppsFrontWindow};
// A working copy that can be replaced. Each hook is tested for null before it is called, so a set
// with some hooks left out still works.
FrameAppHooks gFrameAppHooks = kProgramApps;
Flag16 gPaintSuppressed = 0;
int gPaintNesting = 0;
int gDispatchDepth = 0;  // window events being dispatched
ScreenMetrics gScreenMetrics{};

bool AppsLoaded() {
    return gFrameAppHooks.anyLoaded && gFrameAppHooks.anyLoaded();
}

// Input events: what the user did; the errors they queued are shown after them.
bool IsInputKind(int32_t kind) {
    // Menu choices need no entry here, because dispatch has turned them into commands before it
    // asks.
    return kind == kPwlEvMouseDown || kind == kPwlEvMouseUp || kind == kPwlEvMouseMove ||
           kind == kPwlEvMouseDouble || kind == kPwlEvChar || kind == kPwlEvControl || kind == kEvCommand;
}

void FillBackground(PwlWindow* window, WindowRec* record) {
    PwlRect r{};
    pwl_win_get_client_rect(window, &r);
    // A negative background means that no colour is set, and white is used.
    PwlColor colour = record->background >= 0 ? static_cast<PwlColor>(record->background) : 0xFFFFFFu;
    WinFillRectSolid(window, &r, colour);
}

void FrameCommand(PwlWindow* window, int32_t command) {
    if (gCommandHandler) {
        gCommandHandler(window, command);
        return;
    }
    FrameOwnCommand(window, command);
}

}  // namespace

const WinKindOps* FrameWindowKindOps(PwlWindow* window) {
    int32_t kind = 0;
    if (window) GetWindowKind(window, &kind, nullptr);
    return WinKindGetOps(kind);
}
void FrameSetDefaultHandler(FrameKindHandler handler) {
    gDefaultHandler = handler;
}
void FrameSetCommandHandler(FrameCommandHandler handler) {
    gCommandHandler = handler;
}
#if ORV_TEST_HOOKS
void FrameSetAppHooks(const FrameAppHooks* hooks) {
    gFrameAppHooks = hooks ? *hooks : kProgramApps;
}
#endif
void FrameSetPaintSuppressed(Flag16 suppressed) {
    gPaintSuppressed = suppressed;
}
Flag16 FramePaintSuppressed() {
    return gPaintSuppressed;
}
int FramePaintNesting() {
    return gPaintNesting;
}

int FrameDispatchDepth() {
    return gDispatchDepth;
}

// An installed default handler takes over entirely: commands then reach FrameCommand only if that
// handler passes them on itself. Without one, everything but a command is ignored.
void DefaultWindowEventHandler(PwlWindow* window, PwlEvent* event, void* record) {
    if (gDefaultHandler) {
        gDefaultHandler(window, event, record);
        return;
    }
    if (event->kind == kEvCommand) FrameCommand(window, EventCommand(event));
}

int32_t DispatchWindowEvent(PwlWindow* window, PwlEvent* event) {
    if (!event) return 0;
    // Unwrapped in place and before anything tests the kind, so an internal update counts as a
    // paint and the caller's event is changed too.
    if (event->kind == kEvInternal) event->kind = EventSubtype(event);
    const bool paint = event->kind == kPwlEvUpdate;
    if (paint) ++gPaintNesting;
    ++gDispatchDepth;
    // The destructor undoes both counters on every return below. It keeps the paint flag from
    // entry, because the event's kind may be rewritten before the function ends.
    struct PaintGuard {
        bool on;
        ~PaintGuard() {
            if (on) --gPaintNesting;
            --gDispatchDepth;
        }
    } guard{paint};

    PwlWindow* frame = reinterpret_cast<PwlWindow*>(pwl_attr_get(nullptr, kPwlAttrTaskWindow));
    // Compared before a null window is replaced by the focus window, so only events addressed to
    // the frame itself run the hook. Kinds the hook does not finish, such as create, size and
    // close, go on through the common steps.
    if (window && window == frame) {
        FrameEventHook(window, event);
        // The hook hands commands, style changes and characters on itself.
        if (event->kind == kEvCommand || event->kind == kEvStyleChange || event->kind == kPwlEvChar) return 0;
    }

    // Only buttons 0 to 2 are handled; a press, release or double click of another button stops
    // here, before programs or handlers see it.
    if ((event->kind == kPwlEvMouseDown || event->kind == kPwlEvMouseUp ||
         event->kind == kPwlEvMouseDouble) &&
        (event->mouse.button < 0 || event->mouse.button > 2))
        return 0;

    // Declared at function level, so the address given to EventMakeCommand stays valid until
    // dispatch returns.
    int32_t command = 0;
    if (event->kind == kPwlEvMenu) {
        // A menu command closes an open grid picker first.
        PickerReleaseCurrent();
        int32_t itemId = 0;
        command = MenuTagToCommand(event->menu.id, &itemId);
        SetCommandInfo(8, kValSmallInt, static_cast<int>(itemId));
        SetCommandInfo(0, kValInteger, 0);
        EventMakeCommand(event, &command);
    }
    // Tested after the menu conversion, so a disabled command is dropped whether it came from a
    // menu or was sent directly.
    if (event->kind == kEvCommand && !CommandIsEnabled(EventCommand(event))) return 0;

    if (!window) window = pwl_win_get_focus();

    int32_t kind = 0;
    void* record = nullptr;
    // For these three kinds the window is not looked up: kind stays 0 and record stays null, and
    // the later steps run with those values.
    if (event->kind != kPwlEvDestroy && event->kind != kPwlEvFont && event->kind != kPwlEvQuit)
        GetWindowKind(window, &kind, &record);

    // Holds the rewritten event for the size and scroll cases below. It must outlive both
    // branches, since event may point at it until the function returns.
    PwlEvent scroll{};
    if (event->kind == kPwlEvSize) {
        if (pwl_win_is_valid(window) && window->native && pwl_native_driver()->is_minimized(window->native))
            return 0;
        // Comes after the minimised test, so the size of a minimised window never replaces the
        // stored placement.
        WinSavePlacement(window);
        WindowRec* own = WinGetRecord(window);
        if (kind != kWinKindTextEditor && own && (own->flags & (kWinRecHBar | kWinRecVBar))) {
            // The handler lays out what the window's own scroll bars leave.
            WinLayoutScrollBars(window, nullptr);
            PwlRect client{};
            WinGetClientRect(window, &client);
            // A copy carries the reduced size, so the caller's event keeps the full one.
            scroll = *event;
            scroll.size.height = static_cast<int16_t>(client.bottom - client.top);
            scroll.size.width = static_cast<int16_t>(client.right - client.left);
            event = &scroll;
        }
    } else if (event->kind == kPwlEvControl && (event->control.id == 1 || event->control.id == 2)) {
        if (event->control.a == 6 && kind != kWinKindGridPicker) return 0;
        // The window's own scroll bars become scroll events.
        scroll.kind = event->control.id == 1 ? kPwlEvHScroll : kPwlEvVScroll;
        scroll.scroll.code = event->control.a;
        scroll.scroll.position = event->control.b;
        event = &scroll;
    }

    // The status bar's drawing waits on nothing: it says what the wait is.
    if (gPaintSuppressed && event->kind == kPwlEvUpdate && kind != kWinKindStatusBar &&
        kind != kWinKindStatusPopup) {
        // An unregistered window has no record to hold the colour or the flag, so its paint is
        // simply dropped. For the others the background is filled and the flag notes that the real
        // drawing is still due.
        WindowRec* r = WinGetRecord(window);
        if (!r) return 0;
        FillBackground(window, r);
        r->flags |= kWinRecRepaintOwed;
        return 0;
    }

    if (event->kind == kPwlEvClose) {
        // A nonzero result ends the close here, before programs hear of it. Otherwise they get
        // frontWindow(nullptr) first and the close event after it.
        if (WinTestSetClosing(window, 0)) return 0;
        if (AppsLoaded() && gFrameAppHooks.frontWindow) gFrameAppHooks.frontWindow(nullptr);
    }
    // Programs see events while one is loaded; registered commands alone are enough for command
    // events only. A nonzero answer from toolEvent ends dispatch before the kind's handler runs.
    if ((AppsLoaded() || (event->kind == kEvCommand && gFrameAppHooks.commandsRegistered &&
                          gFrameAppHooks.commandsRegistered())) &&
        gFrameAppHooks.toolEvent && gFrameAppHooks.toolEvent(window, event))
        return 0;

    if (event->kind == kPwlEvFocus && event->focus.active && kind != kWinKindStatusPopup)
        WinRegisteredNotify(window, kind);

    // Kinds without a table, or whose table names no handler, fall through to the default handler,
    // apart from those consumed just below.
    const WinKindOps* ops = WinKindGetOps(kind);
    FrameKindHandler handler = ops ? ops->handler : nullptr;
    if (kind == kWinKindTextEditor || (kind == kWinKindStatement && !handler)) {
        // Kinds whose events are consumed.
    } else {
        // The frame and none kinds go to the default handler even if their table names one, which
        // keeps FrameSetDefaultHandler in charge of them.
        if (handler && kind != kWinKindFrame && kind != kWinKindNone) {
            handler(window, event, record);
            // Programs hear of the new front window only after its own handler has dealt with the
            // focus event.
            if (AppsLoaded() && event->kind == kPwlEvFocus && event->focus.active &&
                gFrameAppHooks.frontWindow && kind != kWinKindToolbarManager)
                gFrameAppHooks.frontWindow(window);
        } else {
            DefaultWindowEventHandler(window, event, nullptr);
        }
    }

    // A window the layer destroyed (with its parent, say) leaves the registry with it.
    if (event->kind == kPwlEvDestroy && window && WinIsRegistered(window)) WinUnregister(window);

    if (IsInputKind(event->kind)) {
        if (ErrCount() > 0) {
            ErrSetDisplayMode(1);
            ErrFlush(0);
        }
        if (event->kind == kEvCommand) LocForceNumericC();
    }
    return 0;
}

void FrameEventHook(PwlWindow* window, PwlEvent* event) {
    switch (event->kind) {
        case kPwlEvCreate:
            // The metrics come before InitApplication, so start-up code already finds them filled.
            ScreenMetricsInit();
            if (!InitApplication()) FrameCloseAfterFailedStart(window);
            break;
        case kPwlEvClose:
            FrameAppExit(1);
            break;
        case kPwlEvSize:
            FrameChromeLayout();
            break;
        case kEvCommand:
        case kEvStyleChange:
        case kPwlEvChar: {
            PwlWindow* front = GetFrontWindow();
            // The test against window prevents endless recursion: dispatching to the frame again
            // would run this hook again.
            if (front && front != window) {
                DispatchWindowEvent(front, event);
            } else {
                // With no document window, a program's own command still reaches it.
                bool taken = event->kind == kEvCommand && EventCommand(event) > 31999 &&
                             gFrameAppHooks.toolEvent && gFrameAppHooks.toolEvent(window, event);
                if (!taken) DefaultWindowEventHandler(nullptr, event, nullptr);
                // Dispatch returns right after the hook for these kinds, so errors queued on this
                // path have to be shown here. The other path shows them in the nested dispatch.
                if (IsInputKind(event->kind) && ErrCount() > 0) {
                    ErrSetDisplayMode(1);
                    ErrFlush(0);
                }
            }
            break;
        }
        default:
            break;
    }
}

ScreenMetrics* FrameScreenMetrics() {
    return &gScreenMetrics;
}

// Restores the screen's own values first and only then applies the measured size, so repeated
// calls start from the same pixels. Note the order of the arguments: height before width.
void ScreenResolutionSet(int apply, double heightInches, double widthInches) {
    ScreenMetrics& m = gScreenMetrics;
    const bool sized = apply && widthInches > 0 && heightInches > 0;
    // On a first call nothing is saved yet, and without this there would be no pixel size to
    // divide.
    if (sized && !m.savedWidth) ScreenMetricsInit();
    if (m.savedWidth) {
        m.width = m.savedWidth;
        m.height = m.savedHeight;
        m.ppiX = m.savedPpiX;
        m.ppiY = m.savedPpiY;
    }
    ScreenTransformSetResolution(0, 0);
    if (!sized) return;
    // A screen 1920 pixels wide and 20 inches across gives 96. The cap of 32767 keeps the result
    // of a tiny size within the int16_t fields.
    const std::int32_t x = RoundToInt(std::min(m.width / widthInches, 32767.0));
    const std::int32_t y = RoundToInt(std::min(m.height / heightInches, 32767.0));
    // Reached with the screen's own values already restored, so a result of 0, as from 1920 pixels
    // over 5000 inches, leaves those in force.
    if (x <= 0 || y <= 0) return;
    m.ppiX = static_cast<int16_t>(x);
    m.ppiY = static_cast<int16_t>(y);
    ScreenTransformSetResolution(x, y);
}

void ScreenResolutionFromPrefs() {
    std::int16_t measured = 0;
    double width = 0, height = 0;
    PrefsGet(&measured, 0, 24, sizeof measured);
    PrefsGet(&width, 0, 16, sizeof width);
    PrefsGet(&height, 0, 8, sizeof height);
    // Without the measured flag the metrics are left alone. With it, a stored width or height of 0
    // counts as not given and brings back the screen's own values.
    if (measured) ScreenResolutionSet(measured, height, width);
}

void ScreenMetricsInit() {
    auto width = static_cast<int16_t>(pwl_attr_get(nullptr, kPwlAttrScreenWidth));
    auto height = static_cast<int16_t>(pwl_attr_get(nullptr, kPwlAttrScreenHeight));
    gScreenMetrics.width = gScreenMetrics.width2 = width;
    gScreenMetrics.height = gScreenMetrics.height2 = height;
    gScreenMetrics.ppiX = static_cast<int16_t>(pwl_attr_get(nullptr, kPwlAttrDpiX));
    gScreenMetrics.ppiY = static_cast<int16_t>(pwl_attr_get(nullptr, kPwlAttrDpiY));
    // Only the first call saves the screen's own values; a savedWidth of 0 marks them as not yet
    // taken. Later calls refresh the working fields but keep what ScreenResolutionSet goes back
    // to.
    if (!gScreenMetrics.savedWidth) {
        gScreenMetrics.savedWidth = gScreenMetrics.width;
        gScreenMetrics.savedHeight = gScreenMetrics.height;
        gScreenMetrics.savedPpiX = gScreenMetrics.ppiX;
        gScreenMetrics.savedPpiY = gScreenMetrics.ppiY;
    }
    FrameMetricsMeasure();
    // Decoration sizes are read only where the layer keeps them.
    if (pwl_attr_row_index(409) >= 0)
        gScreenMetrics.decorationV = static_cast<int16_t>(pwl_attr_get(nullptr, 409));
    if (pwl_attr_row_index(408) >= 0)
        gScreenMetrics.decorationH = static_cast<int16_t>(pwl_attr_get(nullptr, 408));
}
