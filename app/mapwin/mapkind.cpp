// The operations of map windows (a cartographic legend is a map record of its own and shares the table), as
// the frame and the interpreter call them.
#include "kestrel/winkind.h"
#include "mapwin/cartleg.h"
#include "mapwin/drawoverlay.h"
#include "mapwin/mapevents.h"
#include "mapwin/mapkindevents.h"
#include "mapwin/maprec.h"
#include "mapwin/ruler.h"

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

    // ---- Printing and export ----

    return ops;
}();

// A cartographic legend shares the map's table but for its events: its own
// handler and release, its overlay, and the wheel over the frame scrolls it.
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
    return ops;
}();
}  // namespace

void MapKindInstall(int on) {
    WinKindRegister(kWinKindMap, on ? &kMapKindOps : nullptr);
    WinKindRegister(kWinKindCartLegend, on ? &kCartLegendKindOps : nullptr);
}
