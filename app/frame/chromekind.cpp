// The operations of the frame's status bar, its panes and the toolbar
// manager, as the frame calls them.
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
const WinKindOps kStatusPaneKindOps = ChromeKindOps(&StatusPaneEventHandler);
const WinKindOps kToolbarManagerKindOps = ChromeKindOps(&ToolbarManagerEventHandler);
}  // namespace

void ChromeKindInstall(int on) {
    WinKindRegister(kWinKindStatusPane, on ? &kStatusBarKindOps : nullptr);
    WinKindRegister(kWinKindStatusBar, on ? &kStatusPaneKindOps : nullptr);
    WinKindRegister(kWinKindToolbarManager, on ? &kToolbarManagerKindOps : nullptr);
}
