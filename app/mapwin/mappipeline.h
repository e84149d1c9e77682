#pragma once
// Drawing a map: every layer bottom-up, then the cosmetic layer, into the
// window's off-screen picture (or the device being drawn for output).
#include <cstdint>

#include "core/types.h"
#include "geometry/rect.h"

struct PwlWindow;
struct PwlEvent;
struct MapWinRec;
struct LayerRec;

// One drawing pass.
struct MapDrawCtx {
    PwlWindow* window;
    MapWinRec* rec;
    int layerIndex;
    std::int16_t themesOnly;
    std::int32_t drawn;  // objects drawn in this pass
};

Flag16 MapWinPaint(PwlWindow* window, MapWinRec* rec, PwlEvent* event);
// rect {top, left, bottom, right} or null (the client area).
Flag16 MapWinDrawContent(PwlWindow* window, MapWinRec* rec, PwlEvent* event, const std::int16_t* rect,
                         int deviceOutput, int labels);
Flag16 MapWinDrawLayers(PwlWindow* window, MapWinRec* rec, const std::int16_t* rect, int partial,
                        int fromLayer, int labels);
Flag16 MapWinDrawLayer(MapDrawCtx* ctx, LayerRec* layer, int cosmetic, int partial);
void MapWinRedraw(PwlWindow* window);
void MapWinRefreshOrRedraw(PwlWindow* window, MapWinRec* rec, int fromLayer);
// Draws at once what is owed (paint pending or not): the headless redraw.
Flag16 MapWinRedrawNow(PwlWindow* window);
