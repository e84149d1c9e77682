// The operations of browser windows, as the frame and the
// interpreter call them.
#include "docwins/browser.h"
#include "docwins/browsersys.h"
#include "docwins/printoptsdlg.h"
#include "tables/tablerec.h"
#include "winkinds/winkind.h"

namespace {
void BrowserInfoSubject(PwlWindow* window, std::string* table, PwlWindow**) {
    if (BrowserRec* b = BrowserFromWindow(window); b && b->table) *table = b->table->alias;
}

const WinKindOps kBrowserKindOps = [] {
    WinKindOps ops{};
    // ---- Events, tools and the status bar ----
    ops.handler = &BrowserSysEventHandler;
    ops.release = &BrowserClose;
    ops.wheelScrollsFromFrame = 1;

    // ---- Layers, coordinate systems, objects and saving ----
    ops.workspace = BrowserWsWriter();
    ops.windowOption = BrowserWindowOption;
    ops.infoSubject = BrowserInfoSubject;

    // ---- Printing and export ----
    ops.print = BrowserPrintKindOps();
    ops.printOptionsDialog = BrowserPrintOptionsDialog;

    return ops;
}();
}  // namespace

void BrowserKindInstall(int on) {
    WinKindRegister(kWinKindBrowser, on ? &kBrowserKindOps : nullptr);
}
