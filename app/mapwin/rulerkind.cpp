// The operations of the ruler window, as the frame calls them.
#include "frame/wssave.h"
#include "mapwin/ruler.h"
#include "winkinds/winkind.h"

namespace {
const WinKindOps kRulerKindOps = [] {
    WinKindOps ops{};
    // ---- Events, tools and the status bar ----
    ops.handler = &RulerWindowEventHandler;

    // ---- Layers, coordinate systems, objects and saving ----
    ops.workspace = WsToolWindowWriter();

    // ---- Printing and export ----

    return ops;
}();
}  // namespace

void RulerKindInstall(int on) {
    WinKindRegister(kWinKindRuler, on ? &kRulerKindOps : nullptr);
}
