// The operations of the statement window, as the frame calls them.
#include "frame/stmtwin.h"
#include "frame/wssave.h"
#include "winkinds/winkind.h"

namespace {
const WinKindOps kStatementKindOps = [] {
    WinKindOps ops{};
    // ---- Events, tools and the status bar ----
    ops.handler = &StatementWinEventHandler;

    // ---- Layers, coordinate systems, objects and saving ----
    ops.workspace = WsStatementWindowWriter();

    // ---- Printing and export ----

    return ops;
}();
}  // namespace

void StatementKindInstall(int on) {
    WinKindRegister(kWinKindStatement, on ? &kStatementKindOps : nullptr);
}
