// The operations of map windows, as the frame and the interpreter call them.
// A cartographic legend is a map record of its own: its table is the map's,
// with its own saving and printing.
#include "kestrel/winkind.h"
#include "mapwin/cartleg.h"
#include "mapwin/drawoverlay.h"
#include "mapwin/mapevents.h"
#include "mapwin/mapkindevents.h"
#include "mapwin/mapprint.h"
#include "mapwin/maprec.h"
#include "mapwin/mapsaveneeds.h"
#include "mapwin/ruler.h"
#include "mapwin/winstmts_map.h"
#include "mapwin/wsmap.h"

namespace {
const WinKindOps kMapKindOps = [] {
    WinKindOps ops{};
    // ---- Events, tools and the status bar ----
    ops.handler = &MapKindEventHandler;
    ops.release = &MapWinReleaseRecord;
    ops.statusPanes = &MapKindStatusPanes;
    ops.displayMode = &MapKindDisplayMode;
    ops.layerCount = &MapKindLayerCount;
    ops.layerName = &MapKindLayerName;
    ops.layerEditable = &MapKindLayerEditable;
    ops.editableLayer = &MapKindEditableLayer;
    ops.viewWidth = &MapKindViewWidth;
    ops.panBy = &MapKindPanBy;
    ops.wheel = &MapKindWheel;
    // A repaint from the off-screen buffer loses the ruler's marks: they go back on top.
    ops.redrawExtras = &RulerWindowRedraw;
    ops.overlayRedraw = &MapWinOverlayRedraw;
    ops.toolPointFacts = &MapKindToolPointFacts;

    // ---- Layers, coordinate systems, objects and saving ----
    ops.open = MapKindOpen;
    ops.layerRefCount = MapKindRefLayerCount;
    ops.layerRefName = MapKindRefLayerName;
    ops.insertObject = MapKindInsertObject;
    ops.coordSys = MapKindCoordSys;
    ops.workspace = WsMapWriter();
    ops.saveNeeds = MapWinSaveNeeds;
    ops.windowOption = MapWindowOption;

    // ---- Printing and export ----
    ops.print = MapPrintKindOps(0);

    return ops;
}();

// A cartographic legend shares the map's table but for its events (its own
// handler and release, its overlay, and the wheel over the frame scrolls it),
// its saving and its printing.
const WinKindOps kCartLegendKindOps = [] {
    WinKindOps ops = kMapKindOps;
    ops.handler = &CartLegendEventHandler;
    ops.release = &CartLegendReleaseRecord;
    ops.statusPanes = nullptr;
    ops.displayMode = nullptr;
    ops.layerCount = nullptr;
    ops.layerName = nullptr;
    ops.layerEditable = nullptr;
    ops.editableLayer = nullptr;
    ops.viewWidth = nullptr;
    ops.panBy = nullptr;
    ops.wheel = nullptr;
    ops.wheelScrollsFromFrame = 1;
    ops.redrawExtras = nullptr;
    ops.toolPointFacts = nullptr;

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
