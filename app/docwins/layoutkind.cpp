// The operations of layout windows, as the frame and the
// interpreter call them.
#include "docwins/layout.h"
#include "docwins/layoutsys.h"
#include "mapwin/ruler.h"
#include "tables/tablerec.h"
#include "winkinds/winkind.h"

namespace {
void LayoutInfoSubject(PwlWindow* window, std::string* table, PwlWindow**) {
    if (LayoutRec* l = LayoutFromWindow(window); l && l->table) *table = l->table->alias;
}

const WinKindOps kLayoutKindOps = [] {
    WinKindOps ops{};
    // ---- Events, tools and the status bar ----
    ops.handler = &LayoutEventHandler;
    ops.release = &LayoutSysRelease;
    // The wheel's notches are the layout's, which has no zoom step of its own yet.
    ops.wheel = [](PwlWindow*, void*, std::int32_t, int, int) {};
    // A repaint from the off-screen buffer loses the ruler's marks: they go back on top.
    ops.redrawExtras = &RulerWindowRedraw;

    // ---- Layers, coordinate systems, objects and saving ----
    ops.insertObject = LayoutKindInsertObject;
    ops.coordSys = LayoutKindCoordSys;
    ops.workspace = LayoutWsWriter();
    ops.forEachMap = LayoutForEachMap;
    ops.infoSubject = LayoutInfoSubject;

    // ---- Printing and export ----
    ops.print = LayoutPrintKindOps();
    ops.printWindowOptions = 1;

    return ops;
}();
}  // namespace

void LayoutKindInstall(int on) {
    WinKindRegister(kWinKindLayout, on ? &kLayoutKindOps : nullptr);
}
