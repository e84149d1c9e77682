// The operations of the ruler window, as the frame calls them.
#include "mapwin/ruler.h"
#include "winkinds/winkind.h"

namespace {
const WinKindOps kRulerKindOps = [] {
    WinKindOps ops{};
    // ---- Events, tools and the status bar ----
    ops.handler = &RulerWindowEventHandler;

    // ---- Layers, coordinate systems, objects and saving ----

    // ---- Printing and export ----

    return ops;
}();
}  // namespace

void RulerKindInstall(int on) {
    WinKindRegister(kWinKindRuler, on ? &kRulerKindOps : nullptr);
}
