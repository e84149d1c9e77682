// The map drawing pipeline: every layer bottom-up through a search cursor on
// the view rectangle, each object with the style its layer gives it, then the
// cosmetic layer; drawn into the window's off-screen picture with progressive
// copies to the screen, and stopped early by the user break.
#include "mapwin/mappipeline.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "coordsys/xform.h"
#include "core/errors.h"
#include "core/messages.h"
#include "frame/drawbusy.h"
#include "frame/offscreen.h"
#include "geometry/mapobject.h"
#include "mapwin/labelpass.h"
#include "mapwin/maprec.h"
#include "mapwin/mapsys.h"
#include "mapwin/mapview.h"
#include "mapwin/objdraw.h"
#include "res/msgids.h"
#include "tables/searchcursor.h"
#include "tables/tablerec.h"

namespace {

// Layers whose table has gone leave the map with a word to the user.
void DropClosedLayers(PwlWindow* window, MapWinRec* rec) {
    int number = 1;
    for (LayerRec* l = rec->layers.first; l; ++number) {
        LayerRec* next = l->next;
        if (l->table && !LayerTableStillOpen(l)) {
            char name[16];
            std::snprintf(name, sizeof name, "%d", number);
            ReportError(kSevError, kMsgMapLayerTableClosed, name);
            LayerListRemove(&rec->layers, l);
            l->table = nullptr;
            l->baseTable = nullptr;
            MapWinFreeLayer(window, &l);
        }
        l = next;
    }
    rec->layerCount = static_cast<std::int16_t>(LayerListCount(&rec->layers));
}

void FillBackground(PwlWindow* window, const IntRect& r) {
    MapSysFill(window, r.x1, r.y1, r.x2, r.y2, 0xFFFFFF);
}

ObjDrawStyle LayerStyle(const LayerRec* layer, const MapObject* o) {
    if (layer->displayMode == kLayerDisplayGlobal && !(layer->flags & kLayerCosmetic)) {
        ObjDrawStyle s{};
        s.linePen = layer->globalLinePen;
        s.borderPen = layer->globalBorderPen;
        s.brush = layer->globalBrush;
        s.font = layer->globalFont;
        s.symbol = layer->globalSymbol;
        return s;
    }
    return ObjDrawStyleOf(o);
}

}  // namespace

Flag16 MapWinDrawLayer(MapDrawCtx* ctx, LayerRec* layer, int cosmetic, int partial) {
    if (!layer || !layer->table || !LayerTableStillOpen(layer)) return 1;
    if (!cosmetic && (layer->flags & kLayerNotDrawn)) return 1;
    if (!cosmetic && !LayerVisibleAtZoom(layer, ctx->rec)) {
        LayerLabelSkipPass(layer);  // label hook
        return 1;
    }
    if (LayerIsImageLike(layer)) return 1;  // images are drawn by the raster engine, not built here
    const BaseTableRec* base = layer->baseTable;
    if (!base || base->mapPart.storageKind == 0) return 1;
    IntRect client{};
    MapWinClientRect(ctx->window, &client);
    // The client area widened by a margin, in the layer's data coordinates.
    IntRect view{client.x1 - 8, client.y1 - 8, client.x2 + 8, client.y2 + 8};
    IntRect data{};
    XformViewToDataRect(&layer->mapTransform, &view, &data);
    if (data.x1 > data.x2) std::swap(data.x1, data.x2);
    if (data.y1 > data.y2) std::swap(data.y1, data.y2);
    if (UserBreakPending(0)) return 0;
    SearchCursor cursor;
    if (!SearchCursorOpenArea(&cursor, layer->table, &data, nullptr, 0, &layer->mapTransform)) {
        SearchCursorClose(&cursor);
        return 1;  // a table without objects draws nothing
    }
    Flag16 result = 1;
    std::int32_t count = 0;
    // Label hook: the layer's label pass begins; drawn objects become candidates.
    const int collect = cosmetic ? 0 : LayerLabelBeginPass(layer);
    MapObject o;
    InitMapObject(&o, kObjNone);
    const int arrows = layer->flags & kLayerArrows ? 1 : 0;
    (void)arrows;
    while (SearchCursorNext(&cursor, 1, &o, nullptr)) {
        if ((count & 63) == 0 && UserBreakPending(0)) {
            result = 0;
            break;
        }
        ObjDrawStyle style = LayerStyle(layer, &o);
        if (ObjDraw(ctx->window, &o, &layer->mapTransform, &style, (layer->flags & kLayerNodes) ? 1 : 0,
                    (layer->flags & kLayerCentroids) ? 1 : 0, 0, 0)) {
            ++count;
            if (collect) LayerLabelCollect(layer, &o);  // label hook
        }
        // The object's data block is kept for the next one.
        if ((count & 255) == 0) WinDrawTick();
    }
    ObjFreeData(&o);
    SearchCursorReset(&cursor);
    SearchCursorClose(&cursor);
    ctx->drawn += count;
    if (!partial && count > layer->drawnRowHint) layer->drawnRowHint = count;
    return result;
}

Flag16 MapWinDrawLayers(PwlWindow* window, MapWinRec* rec, const std::int16_t* rect, int partial,
                        int fromLayer, int labels) {
    if (UserBreakPending(0)) return 0;
    DropClosedLayers(window, rec);
    int top = rec->layerCount - 1;
    if (fromLayer > top) fromLayer = top;
    MapDrawCtx ctx{window, rec, 0, 0, 0};
    ObjSetOutputScale(ObjGetOutputScale());
    // Label hook: the label pass of this redraw.
    if (labels) MapLabelBeginRedraw(rec, window, rect, fromLayer == top ? 1 : 0);
    int labelFrom = fromLayer;
    Flag16 result = 1;
    for (int i = fromLayer; i >= 0 && result; --i) {
        ctx.layerIndex = i;
        LayerRec* layer = LayerListNth(&rec->layers, i);
        result = MapWinDrawLayer(&ctx, layer, 0, partial);
        // Label hook: labels of the layers so far, right above them.
        if (labels && result && layer && (layer->flags & kLayerLabelsHere)) {
            MapWinDrawLabels(rec, &ctx, labelFrom, i, 0);
            labelFrom = i - 1;
        }
    }
    if (result && rec->cosmeticLayer) result = MapWinDrawLayer(&ctx, rec->cosmeticLayer, 1, partial);
    // Label hook: the remaining labels, and the end of the pass (also after a break).
    if (labels) {
        if (result)
            MapWinDrawLabels(rec, &ctx, labelFrom, 0, 1);
        else
            MapWinDrawLabels(rec, &ctx, -1, 0, 1);
    }
    return result;
}

Flag16 MapWinDrawContent(PwlWindow* window, MapWinRec* rec, PwlEvent*, const std::int16_t* rect,
                         int deviceOutput, int labels) {
    IntRect c{};
    MapWinClientRect(window, &c);
    if (c.x2 <= c.x1 || c.y2 <= c.y1) return 0;
    FillBackground(window, c);
    Flag16 result = MapWinDrawLayers(window, rec, rect, deviceOutput, rec->layerCount - 1, labels);
    if (!deviceOutput && rec->nothingToShow) {
        // An empty map is not left blank without a word.
        std::string names;
        for (LayerRec* l = rec->layers.first; l; l = l->next)
            if (LayerTableStillOpen(l)) names += (names.empty() ? "" : ", ") + std::string(l->table->alias);
        std::string text = LoadResString(kMsgMapNoObjects);
        std::size_t at = text.find("^0");
        if (at != std::string::npos) text.replace(at, 2, names);
        MapSysText(window, c.x1 + 8, (c.y1 + c.y2) / 2, text.c_str(), 0x808080);
    }
    if (deviceOutput && rec->captionText) {
        // The caption of one window export, at the bottom left.
        MapSysText(window, c.x1 + 4, c.y2 - 16, rec->captionText, rec->captionFont.foreColour);
        std::free(rec->captionText);
        rec->captionText = nullptr;
    }
    return result;
}

Flag16 MapWinPaint(PwlWindow* window, MapWinRec* rec, PwlEvent* event) {
    if (!rec->layers.first) return 1;
    if (WinOffscreenHasBuffer(window) && !WinOffscreenHasDirty(window) && WinOffscreenPaint(window)) return 1;
    UserBreakPending(1);
    WinDrawBegin(window, 1);
    Flag16 r = MapWinDrawContent(window, rec, event, nullptr, 0, 1);
    WinDrawEnd(window, 1);
    return r;
}

Flag16 MapWinRedrawNow(PwlWindow* window) {
    MapWinRec* rec = MapWinFromWindow(window);
    if (!rec) return 0;
    UserBreakPending(1);
    WinOffscreenFit(window);
    WinOffscreenAddDirty(window, nullptr);
    WinDrawBegin(window, 1);
    Flag16 r = MapWinDrawContent(window, rec, nullptr, nullptr, 0, 1);
    WinDrawEnd(window, 1);
    return r;
}

void MapWinRedraw(PwlWindow* window) {
    MapWinRec* rec = MapWinFromWindow(window);
    if (!rec) {
        ReportError(kSevError, kMsgWindowNotMapOrLayout);
        return;
    }
    if (rec->redrawSuspended) {
        rec->pendingRedraw = 1;
        return;
    }
    DRect v = rec->view;
    MapWinSetView(window, rec, &v, 1, 0);
}

void MapWinRefreshOrRedraw(PwlWindow* window, MapWinRec*, int) {
    MapWinRedraw(window);
}
