// The operations of map windows, as the frame and the interpreter call them.
// A cartographic legend is a map record of its own: its table is the map's,
// with its own saving and printing.
#include "kestrel/winkind.h"
#include "mapwin/cartleg.h"
#include "mapwin/mapprint.h"
#include "mapwin/maprec.h"
#include "mapwin/mapsaveneeds.h"
#include "mapwin/winstmts_map.h"
#include "mapwin/wsmap.h"

namespace {
const WinKindOps kMapKindOps = [] {
    WinKindOps ops{};
    // ---- Events, tools and the status bar ----

    // ---- Layers, coordinate systems, objects and saving ----
    ops.open = MapKindOpen;
    ops.layerCount = MapKindLayerCount;
    ops.layerName = MapKindLayerName;
    ops.coordSys = MapKindCoordSys;
    ops.workspace = WsMapWriter();
    ops.saveNeeds = MapWinSaveNeeds;
    ops.windowOption = MapWindowOption;

    // ---- Printing and export ----
    ops.print = MapPrintKindOps(0);

    return ops;
}();

// A cartographic legend answers as the map it is, but saves and prints as a legend.
const WinKindOps kCartLegendKindOps = [] {
    WinKindOps ops = kMapKindOps;
    // ---- Layers, coordinate systems, objects and saving ----
    ops.open = nullptr;  // the Map statement opens maps
    ops.workspace = CartLegendWsWriter();

    // ---- Printing and export ----
    ops.print = MapPrintKindOps(1);

    return ops;
}();
}  // namespace

void MapKindInstall(int on) {
    WinKindRegister(kWinKindMap, on ? &kMapKindOps : nullptr);
    WinKindRegister(kWinKindCartLegend, on ? &kCartLegendKindOps : nullptr);
}
