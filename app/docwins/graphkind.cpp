// The operations of graph windows, as the frame and the
// interpreter call them.
#include "docwins/graph.h"
#include "docwins/printoptsdlg.h"
#include "tables/tablerec.h"
#include "winkinds/winkind.h"

namespace {
void GraphInfoSubject(PwlWindow* window, std::string* table, PwlWindow**) {
    if (TableRec* t = GraphWinTable(GraphFromWindow(window))) *table = t->alias;
}

const WinKindOps kGraphKindOps = [] {
    WinKindOps ops{};
    // ---- Events, tools and the status bar ----
    ops.handler = &GraphEventHandler;
    ops.release = &GraphRelease;
    ops.wheelScrollsFromFrame = 1;
    // Engine graphs have a shortcut menu of their own.
    ops.shortcutVariant = [](PwlWindow* window) -> std::int16_t {
        GraphRec* g = GraphFromWindow(window);
        return g && !g->builtIn ? 1 : 0;
    };

    // ---- Layers, coordinate systems, objects and saving ----
    ops.workspace = GraphWsWriter();
    ops.windowOption = GraphWindowOption;
    ops.showsLegend = GraphShowsLegend;
    ops.infoSubject = GraphInfoSubject;

    // ---- Printing and export ----
    ops.print = GraphPrintKindOps();
    ops.printOptionsDialog = GraphPrintOptionsDialog;

    return ops;
}();
}  // namespace

void GraphKindInstall(int on) {
    WinKindRegister(kWinKindGraph, on ? &kGraphKindOps : nullptr);
}
