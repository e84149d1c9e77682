// The operations of button pads and toolbars, as the frame calls them.
#include "frame/pads.h"
#include "winkinds/winkind.h"

namespace {
const WinKindOps kButtonPadKindOps = [] {
    WinKindOps ops{};
    // ---- Events, tools and the status bar ----
    ops.handler = &ButtonPadEventHandler;

    // ---- Layers, coordinate systems, objects and saving ----

    // ---- Printing and export ----

    return ops;
}();
}  // namespace

void ButtonPadKindInstall(int on) {
    WinKindRegister(kWinKindButtonPad, on ? &kButtonPadKindOps : nullptr);
    WinKindRegister(kWinKindToolbar, on ? &kButtonPadKindOps : nullptr);
}
