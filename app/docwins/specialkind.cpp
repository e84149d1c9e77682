// The operations of the floating special windows (Info, theme legend and
// statistics), as the frame and the interpreter call them.
#include "docwins/specialwins.h"
#include "kestrel/winkind.h"

namespace {
const WinKindOps kSpecialKindOps = [] {
    WinKindOps ops{};
    // ---- Events, tools and the status bar ----

    // ---- Layers, coordinate systems, objects and saving ----
    ops.workspace = SpecialWinsWsWriter();

    // ---- Printing and export ----

    return ops;
}();
}  // namespace

void SpecialKindInstall(int on) {
    for (int kind : {kWinKindInfo, kWinKindLegend, kWinKindStatistics})
        WinKindRegister(kind, on ? &kSpecialKindOps : nullptr);
}
