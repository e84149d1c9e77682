// The operations of the frame's status bar, its panes' popup list and the
// toolbar manager, as the frame calls them.
#include "frame/chrome.h"
#include "frame/statusbar.h"
#include "frame/toolbarmgr.h"
#include "frame/wssave.h"
#include "winkinds/winkind.h"

namespace {
WinKindOps ChromeKindOps(void (*handler)(PwlWindow*, PwlEvent*, void*), const WsKindWriter* workspace) {
    WinKindOps ops{};
    // ---- Events, tools and the status bar ----
    ops.handler = handler;

    // ---- Layers, coordinate systems, objects and saving ----
    ops.workspace = workspace;

    // ---- Printing and export ----

    return ops;
}
// The status bar's line is written for either of its windows.
const WinKindOps kStatusBarKindOps = ChromeKindOps(&StatusBarWindowEvents, WsStatusBarWriter());
const WinKindOps kStatusPopupKindOps = ChromeKindOps(&StatusPopupEventHandler, WsStatusBarWriter());
const WinKindOps kToolbarManagerKindOps = ChromeKindOps(&ToolbarManagerEventHandler, nullptr);
}  // namespace

void ChromeKindInstall(int on) {
    WinKindRegister(kWinKindStatusBar, on ? &kStatusBarKindOps : nullptr);
    WinKindRegister(kWinKindStatusPopup, on ? &kStatusPopupKindOps : nullptr);
    WinKindRegister(kWinKindToolbarManager, on ? &kToolbarManagerKindOps : nullptr);
}
