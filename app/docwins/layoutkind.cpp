// The operations of layout windows, as the frame and the
// interpreter call them.
#include "docwins/layout.h"
#include "kestrel/winkind.h"

namespace {
const WinKindOps kLayoutKindOps = [] {
    WinKindOps ops{};
    // ---- Events, tools and the status bar ----

    // ---- Layers, coordinate systems, objects and saving ----
    ops.coordSys = LayoutKindCoordSys;
    ops.workspace = LayoutWsWriter();
    ops.forEachMap = LayoutForEachMap;

    // ---- Printing and export ----
    ops.print = LayoutPrintKindOps();

    return ops;
}();
}  // namespace

void LayoutKindInstall(int on) {
    WinKindRegister(kWinKindLayout, on ? &kLayoutKindOps : nullptr);
}
