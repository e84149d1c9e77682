// Running the standard handler procedures of the loaded applications.
#include "kestrel/apphandlers.h"

#include "kestrel/cmdinfo.h"
#include "kestrel/hooks.h"
#include "kestrel/menustmt.h"
#include "kestrel/program.h"
#include "kestrel/runstate.h"
#include "kestrel/testhooks.h"
#include "values/value.h"
#include "winkinds/winkind.h"

namespace {

// Turns events of the system into calls of handler procedures in the loaded applications. A
// notifier stores the event's data in the command info slots, then RunAppHandlers walks the
// applications through the gApps function table and reads the handler disposition after each call.
// Tool clicks go another way: RunToolHandler looks up the owner of one command and calls its
// procedure directly. The slots must be filled before the run, because the called program reads
// them while it runs.
const LoadedAppHooks kProgramApps{LoadedAppFirst, LoadedAppNext, LoadedAppHandlerOffset,
                                  LoadedAppHandlerEnabled, LoadedAppCall};
LoadedAppHooks gApps = kProgramApps;

// The hook is optional. Calls come in pairs, 1 before a procedure and 0 after it, so a return
// placed between them would leave the adjustment open.
void BusySuppress(int enter) {
    if (const KestrelHooks* up = KestrelGetHooks(); up->busySuppressAdjust) up->busySuppressAdjust(enter);
}
// A repeat of this window is not reported again. NotifyAppsWindowClose sets it back to 0, so a
// later window with the same number counts as new.
std::int32_t gLastFrontWindow = 0;

bool AnyAppLoaded() {
    return gApps.first && gApps.first();
}

// The query evaluator's interruption flag, read by selection handlers.
Flag16 QueryInterrupted() {
    return 0;
}

}  // namespace

#if ORV_TEST_HOOKS
void SetLoadedAppHooks(const LoadedAppHooks* hooks) {
    gApps = hooks ? *hooks : kProgramApps;
    gLastFrontWindow = 0;
}
#endif

Flag16 RunAppHandlers(int slot) {
    SetHandlerDisposition(kDispositionNone);
    Flag16 result = 0;
    // handlerEnabled is not among the required entries: without it, a handler counts as enabled as
    // soon as its offset is not 0.
    if (!gApps.first || !gApps.next || !gApps.handlerOffset || !gApps.callProcedure) return 0;
    for (AppRec* app = gApps.first(); app; app = gApps.next(app)) {
        std::int32_t offset = gApps.handlerOffset(app, slot);
        if (!offset || (gApps.handlerEnabled && !gApps.handlerEnabled(app, slot))) continue;
        BusySuppress(1);
        gApps.callProcedure(app, offset);
        BusySuppress(0);
        // The disposition is not reset between applications.
        std::uint8_t d = HandlerDisposition();
        // Clear ends the walk, so the applications after this one do not see the event.
        if (d == kDispositionClear) return 1;
        // The last handler that ran decides: if the first leaves no disposition (1) and the second
        // passes (0), the result is 0.
        result = d == kDispositionPass ? 0 : 1;
    }
    return result;
}

Flag16 AnyAppHasHandler(int slot) {
    if (!gApps.first || !gApps.next || !gApps.handlerOffset) return 0;
    for (AppRec* app = gApps.first(); app; app = gApps.next(app))
        if (gApps.handlerOffset(app, slot) && (!gApps.handlerEnabled || gApps.handlerEnabled(app, slot)))
            return 1;
    return 0;
}

Flag16 NotifyAppsSelection(int kind, std::int32_t row) {
    if (!AnyAppLoaded()) return 0;
    ClearCommandInfo();
    SetCommandInfo(1, kValSmallInt, kind);
    SetCommandInfo(2, kValInteger, (kind == 1 || kind == 2) ? row : 0);
    SetCommandInfo(3, kValLogical, QueryInterrupted());
    return RunAppHandlers(kHandlerSelection);
}

Flag16 NotifyAppsWindowChange(std::int32_t window, int changeKind) {
    // Programs hear only of change kind 1, while the automation hook below gets each change, even
    // with no application loaded. The result comes from that hook, not from the handlers.
    if (AnyAppLoaded() && changeKind == 1) {
        ClearCommandInfo();
        SetCommandInfo(1, kValInteger, window);
        RunAppHandlers(kHandlerWindowChanged);
    }
    const KestrelHooks* up = KestrelGetHooks();
    return up->automationNotifyWindow ? up->automationNotifyWindow(window) : 0;
}

Flag16 NotifyAppsWindowClose(std::int32_t window) {
    // Done before the test for loaded applications, so a remembered window is forgotten even when
    // no program is there to be told.
    if (window == gLastFrontWindow) gLastFrontWindow = 0;
    if (!AnyAppLoaded()) return 0;
    ClearCommandInfo();
    SetCommandInfo(1, kValInteger, window);
    return RunAppHandlers(kHandlerWindowClosed);
}

Flag16 NotifyAppsFrontWindow(std::int32_t window) {
    if (!AnyAppLoaded() || window == gLastFrontWindow) return 0;
    // Stored before the test for 0, so the sequence 5, 0, 5 runs the handlers twice for window 5.
    gLastFrontWindow = window;
    if (!window) return 0;
    ClearCommandInfo();
    SetCommandInfo(1, kValInteger, window);
    return RunAppHandlers(kHandlerFrontWindow);
}

Flag16 NotifyAppsActivation(int state) {
    if (!AnyAppLoaded()) return 0;
    ClearCommandInfo();
    SetCommandInfo(1, kValLogical, state ? 1 : 0);
    return RunAppHandlers(kHandlerActivation);
}

Flag16 NotifyAppsMessage(const char* text) {
    if (!AnyAppLoaded()) return 0;
    ClearCommandInfo();
    SetCommandInfo(1, kValString, text ? text : "");
    return RunAppHandlers(kHandlerMessage);
}

Flag16 NotifyAppsToolClick(int windowKind, int shift, int control, int hasPoint, double a, double b,
                           int command) {
    if (windowKind < kWinKindMap || windowKind > kWinKindLayout) return 0;
    ClearCommandInfo();
    SetCommandInfo(3, kValLogical, shift ? 1 : 0);
    SetCommandInfo(4, kValLogical, control ? 1 : 0);
    if (hasPoint) {
        if (windowKind == kWinKindBrowser) {
            // Browser positions are a column and a row, so the cast to whole numbers suits them
            // and no conversion of coordinates is put off.
            SetCommandInfo(1, kValInteger, static_cast<std::int32_t>(a));
            SetCommandInfo(2, kValInteger, static_cast<std::int32_t>(b));
            SetCommandInfo(0, kValInteger, 0);
        } else {
            // The point waits in the window's coordinates until the program reads it.
            CommandInfoSetPendingPoints(1, a, b, 0, 0, nullptr);
        }
    }
    return RunToolHandler(command);
}

Flag16 RunToolHandler(int command) {
    SetHandlerDisposition(kDispositionNone);
    AppRec* owner = nullptr;
    std::intptr_t target = 0;
    // A command held by either of the two marker owners has no application record to call into, so
    // it gives 0 like an unknown command.
    if (!AppCommandLookup(command, &owner, &target) || owner == kCallbackOwner || owner == kMenuOwner ||
        !gApps.callProcedure)
        return 0;
    BusySuppress(1);
    gApps.callProcedure(owner, static_cast<std::int32_t>(target));
    BusySuppress(0);
    return HandlerDisposition() == kDispositionPass ? 0 : 1;
}
