// The operations of the frame's status bar, its panes' popup list and the
// toolbar manager, as the frame calls them.
#include "frame/chrome.h"
#include "frame/statusbar.h"
#include "frame/toolbarmgr.h"
#include "winkinds/winkind.h"

namespace {
WinKindOps ChromeKindOps(void (*handler)(PwlWindow*, PwlEvent*, void*)) {
    WinKindOps ops{};
    // ---- Events, tools and the status bar ----
    ops.handler = handler;

    // ---- Layers, coordinate systems, objects and saving ----

    // ---- Printing and export ----

    return ops;
}
const WinKindOps kStatusBarKindOps = ChromeKindOps(&StatusBarWindowEvents);
const WinKindOps kStatusPopupKindOps = ChromeKindOps(&StatusPopupEventHandler);
const WinKindOps kToolbarManagerKindOps = ChromeKindOps(&ToolbarManagerEventHandler);
}  // namespace

void ChromeKindInstall(int on) {
    WinKindRegister(kWinKindStatusBar, on ? &kStatusBarKindOps : nullptr);
    WinKindRegister(kWinKindStatusPopup, on ? &kStatusPopupKindOps : nullptr);
    WinKindRegister(kWinKindToolbarManager, on ? &kToolbarManagerKindOps : nullptr);
}
