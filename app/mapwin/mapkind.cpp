// The operations of map windows, as the frame and the interpreter call them.
// A cartographic legend has a table of its own that shares the map's answers
// to statements.
#include "mapwin/cartleg.h"
#include "mapwin/drawoverlay.h"
#include "mapwin/mapevents.h"
#include "mapwin/mapkindevents.h"
#include "mapwin/mapprint.h"
#include "mapwin/mapprintopts.h"
#include "mapwin/maprec.h"
#include "mapwin/mapsaveneeds.h"
#include "mapwin/ruler.h"
#include "mapwin/winstmts_map.h"
#include "mapwin/wsmap.h"
#include "winkinds/winkind.h"

namespace {
const WinKindOps kMapKindOps = [] {
    WinKindOps ops{};
    // ---- Events, tools and the status bar ----
    ops.handler = &MapKindEventHandler;
    ops.release = &MapWinReleaseRecord;
    ops.statusPanes = &MapKindStatusPanes;
    ops.displayMode = &MapKindDisplayMode;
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
    ops.printOptionsDialog = MapPrintOptionsDialog;
    ops.printWindowOptions = 1;

    return ops;
}();

// A cartographic legend is a map record of its own: it answers what a
// statement asks of a map (layers, system, objects, settings, what a save
// needs) as a map does, with its own events, saving and printing; the status
// bar, pan and wheel of a map are not its (Ctrl+wheel over the frame scrolls it).
const WinKindOps kCartLegendKindOps = [] {
    WinKindOps ops{};
    // ---- Events, tools and the status bar ----
    ops.handler = &CartLegendEventHandler;
    ops.release = &CartLegendReleaseRecord;
    ops.wheelScrollsFromFrame = 1;
    ops.overlayRedraw = kMapKindOps.overlayRedraw;

    // ---- Layers, coordinate systems, objects and saving ----
    ops.insertObject = kMapKindOps.insertObject;
    ops.layerRefCount = kMapKindOps.layerRefCount;
    ops.layerRefName = kMapKindOps.layerRefName;
    ops.coordSys = kMapKindOps.coordSys;
    ops.workspace = CartLegendWsWriter();
    ops.saveNeeds = kMapKindOps.saveNeeds;
    ops.windowOption = kMapKindOps.windowOption;

    // ---- Printing and export ----
    ops.print = MapPrintKindOps(1);
    ops.printWindowOptions = 1;

    return ops;
}();
}  // namespace

void MapKindInstall(int on) {
    WinKindRegister(kWinKindMap, on ? &kMapKindOps : nullptr);
    WinKindRegister(kWinKindCartLegend, on ? &kCartLegendKindOps : nullptr);
}
