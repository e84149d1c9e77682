// The operations of map windows (a cartographic legend is a map record of its own and shares the table), as
// the frame and the interpreter call them.
#include "kestrel/winkind.h"
#include "mapwin/maprec.h"

namespace {
const WinKindOps kMapKindOps = [] {
    WinKindOps ops{};
    // ---- Events, tools and the status bar ----

    // ---- Layers, coordinate systems, objects and saving ----

    // ---- Printing and export ----

    return ops;
}();
}  // namespace

void MapKindInstall(int on) {
    WinKindRegister(kWinKindMap, on ? &kMapKindOps : nullptr);
    WinKindRegister(kWinKindCartLegend, on ? &kMapKindOps : nullptr);
}
