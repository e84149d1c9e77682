// The operations of the message window, as the frame calls them.
#include "frame/msgwin.h"
#include "frame/wssave.h"
#include "winkinds/winkind.h"

namespace {
const WinKindOps kMessageKindOps = [] {
    WinKindOps ops{};
    // ---- Events, tools and the status bar ----
    ops.handler = &MessageWinEventHandler;

    // ---- Layers, coordinate systems, objects and saving ----
    ops.workspace = WsToolWindowWriter();

    // ---- Printing and export ----

    return ops;
}();
}  // namespace

void MessageKindInstall(int on) {
    WinKindRegister(kWinKindMessage, on ? &kMessageKindOps : nullptr);
}
