// The operations of the ruler window, as the frame calls them.
#include "kestrel/winkind.h"
#include "mapwin/ruler.h"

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
