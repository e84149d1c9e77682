// The render entry: a map's content drawn with the settings of one drawing
// onto a target. Its context holds what the drawing asks besides the content
// (the view system and its layer transforms, the target rectangle and the
// device, the labels) and is handed down to the drawing code, which never
// reaches for the map's window.
#include "mapwin/maprender.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "coordsys/xform.h"
#include "core/errors.h"
#include "core/messages.h"
#include "draw/drawbusy.h"
#include "draw/drawsurface.h"
#include "draw/text.h"
#include "frame/offscreen.h"
#include "frame/winprint.h"
#include "mapwin/drawoverlay.h"
#include "mapwin/hooks.h"
#include "mapwin/labellists.h"
#include "mapwin/labelpass.h"
#include "mapwin/mapmeta_int.h"
#include "mapwin/mappipeline.h"
#include "mapwin/maprec.h"
#include "mapwin/mapsys.h"
#include "mapwin/mapview.h"
#include "mapwin/symbol.h"
#include "res/msgids.h"
#include "tables/tablerec.h"

namespace {

DRect ViewOfDevice(const CoordSysRec& c, const IntRect& d) {
    const double x1 = (d.x1 - c.offsetX) / c.scaleX, x2 = (d.x2 - c.offsetX) / c.scaleX;
    const double y1 = (d.y2 - c.offsetY) / c.scaleY, y2 = (d.y1 - c.offsetY) / c.scaleY;
    return DRect{x1 < x2 ? x1 : x2, y1 < y2 ? y1 : y2, x1 < x2 ? x2 : x1, y1 < y2 ? y2 : y1};
}

bool IsOutput(int kind) {
    return kind == kMapOutputExport || kind == kMapOutputPrint;
}

void AddTransform(MapRenderCtx* rc, const MapContent* content, const LayerRec* layer) {
    if (!layer) return;
    CoordTransform t{};
    MapWinLayerTransform(content, layer, &rc->view.sys, &t);
    XformSetOutputRange(&t, IsOutput(rc->kind) ? 1 : 0);
    rc->transforms.emplace_back(layer, t);
}

// The frame the print options ask for: one device pixel inside the rectangle.
void DrawFrame(PwlWindow* w, const IntRect& r) {
    if (r.x2 - r.x1 < 3 || r.y2 - r.y1 < 3) return;
    MapSysFill(w, r.x1, r.y1, r.x2, r.y1 + 1, 0);
    MapSysFill(w, r.x1, r.y2 - 1, r.x2, r.y2, 0);
    MapSysFill(w, r.x1, r.y1, r.x1 + 1, r.y2, 0);
    MapSysFill(w, r.x2 - 1, r.y1, r.x2, r.y2, 0);
}

// Everything the content shows, into the context's rectangle; the content is read only.
Flag16 DrawContent(const MapContent* content, const MapRenderCtx& rc, const MapRenderSettings& o) {
    PwlWindow* w = rc.draw;
    const IntRect& c = rc.view.device;
    if (c.x2 <= c.x1 || c.y2 <= c.y1) return 0;
    MapSysFill(w, c.x1, c.y1, c.x2, c.y2, 0xFFFFFF);
    const bool screen = rc.kind == kMapOutputScreen;
    const bool output = IsOutput(rc.kind);
    Flag16 result = MapWinDrawLayers(rc, o.update, screen ? 0 : 1, content->layerCount - 1, o.labels);
    if (rc.ownScreen && o.emptyNote) {
        // An empty map is not left blank without a word.
        std::string names;
        for (LayerRec* l = content->layers.first; l; l = l->next)
            if (LayerTableStillOpen(l)) names += (names.empty() ? "" : ", ") + std::string(l->table->alias);
        std::string text = LoadResString(kMsgMapNoObjects);
        std::size_t at = text.find("^0");
        if (at != std::string::npos) text.replace(at, 2, names);
        MapSysText(w, c.x1 + 8, (c.y1 + c.y2) / 2, text.c_str(), 0x808080);
    }
    // The caption of one export, at the bottom left.
    if (output && o.caption && *o.caption)
        MapSysText(w, c.x1 + 4, c.y2 - 16, o.caption, content->captionFont.foreColour);
    // An output carries the overlay; the screen gets it over the shown picture (WinDrawEnd).
    if (output && content->overlayLayer) {
        PwlRect r = o.update ? PwlRect{o.update[0], o.update[1], o.update[2], o.update[3]}
                             : PwlRect{static_cast<std::int16_t>(c.y1), static_cast<std::int16_t>(c.x1),
                                       static_cast<std::int16_t>(c.y2), static_cast<std::int16_t>(c.x2)};
        MapWinDrawOverlayLayer(&rc, content->overlayLayer, &r);
    }
    // The frame goes over the map's edge, after the drawing.
    if (o.framed) DrawFrame(w, c);
    return result;
}

}  // namespace

// ---- views ------------------------------------------------------------------

Flag16 MapRenderViewOfContent(const MapContent* content, const MapViewport& viewport, MapRenderView* out) {
    if (!content || !out) return 0;
    out->sys = content->coordSys;
    out->device = viewport.device;
    out->view = content->view;
    out->own = 1;
    return 1;
}

Flag16 MapRenderViewFit(const MapContent* content, const IntRect* device, MapRenderView* out) {
    if (!content || !device || !out) return 0;
    out->sys = content->coordSys;
    DRect view = content->view;
    CSysSetViewMapping(&out->sys, device, &view);
    out->device = *device;
    out->view = ViewOfDevice(out->sys, *device);
    out->own = 0;
    return 1;
}

Flag16 MapRenderViewOfSystem(const CoordSysRec* sys, const IntRect* device, MapRenderView* out) {
    if (!sys || !device || !out) return 0;
    out->sys = *sys;
    out->device = *device;
    out->view = ViewOfDevice(*sys, *device);
    out->own = 0;
    return 1;
}

// ---- targets ----------------------------------------------------------------

MapRenderTarget MapTargetOfWindow(PwlWindow* window) {
    MapRenderTarget t{};
    t.kind = kMapTargetWindow;
    t.draw = window;
    int w = 0, h = 0;
    if (window) MapSysClientSize(window, &w, &h);
    t.width = w;
    t.height = h;
    return t;
}

MapRenderTarget MapTargetOfPrinter(PwlWindow* page) {
    MapRenderTarget t = MapTargetOfWindow(page);
    t.kind = kMapTargetPrinter;
    return t;
}

Flag16 MapTargetImageBegin(MapRenderTarget* target, std::int32_t width, std::int32_t height) {
    if (!target) return 0;
    *target = MapRenderTarget{};
    target->kind = kMapTargetImage;
    target->draw = DrawImageSurfaceCreate(width, height);
    if (!target->draw) return 0;
    target->width = width;
    target->height = height;
    return 1;
}

Flag16 MapTargetImageEnd(MapRenderTarget* target, std::vector<std::uint32_t>* pixels) {
    if (!target || target->kind != kMapTargetImage || !target->draw) return 0;
    Flag16 read = 0;
    if (pixels) {
        pixels->assign(static_cast<std::size_t>(target->width) * target->height, 0);
        read =
            DrawImageSurfacePixels(target->draw, pixels->data(), static_cast<std::int32_t>(pixels->size()));
    }
    FontWindowGone(target->draw);
    // The options the drawing read from the surface go with it.
    WinFreePrintSetup(target->draw);
    DrawImageSurfaceDestroy(target->draw);
    target->draw = nullptr;
    return read;
}

Flag16 MapTargetMetafileBegin(MapRenderTarget* target, std::int32_t width, std::int32_t height) {
    if (!target) return 0;
    *target = MapRenderTarget{};
    target->kind = kMapTargetMetafile;
    // The calls are recorded on a surface of their own, which the picture leaves untouched.
    target->host = DrawImageSurfaceCreate(width, height);
    if (!target->host) return 0;
    // The frame is the output's own size: the map is drawn at it, unscaled.
    if (!MapMetaOpen(target->host, width, height, width, height)) {
        DrawImageSurfaceDestroy(target->host);
        target->host = nullptr;
        return 0;
    }
    target->draw = target->host;
    target->width = width;
    target->height = height;
    return 1;
}

void* MapTargetMetafileEnd(MapRenderTarget* target) {
    if (!target || target->kind != kMapTargetMetafile || !target->host) return nullptr;
    void* picture = MapMetaClose(target->host);
    FontWindowGone(target->host);
    WinFreePrintSetup(target->host);
    DrawImageSurfaceDestroy(target->host);
    target->host = target->draw = nullptr;
    return picture;
}

// ---- settings and results ----------------------------------------------------

MapRenderSettings MapRenderSettingsFor(int outputKind, const MapRenderView& view) {
    MapRenderSettings o{};
    o.view = view;
    o.outputKind = outputKind;
    o.resolution = 0;
    o.scaleFactor = -1;
    o.styleScale = 1.0;
    o.labels = 1;
    o.framed = 0;
    o.update = nullptr;
    o.legends = nullptr;
    o.caption = nullptr;
    o.emptyNote = 0;
    o.editMode = 0;
    return o;
}

void MapRenderResultFree(MapRenderResult* result) {
    if (!result) return;
    if (result->madeLabels) MapLabelStateFree(&result->labels);
    result->labels = nullptr;
    result->madeLabels = 0;
}

// ---- the entry --------------------------------------------------------------

namespace {
#if ORV_TEST_HOOKS
// ORVANE_TEST_DRAW_LOG names a file that gets one line a drawing of a map
// ("KIND WIDTH HEIGHT"), so that tests and benchmarks outside the process
// count the draws.
void NoteDrawForTests(int kind, const IntRect& device) {
    static const char* const log = std::getenv("ORVANE_TEST_DRAW_LOG");
    if (!log || !*log) return;
    if (FILE* f = std::fopen(log, "a")) {
        std::fprintf(f, "%d %d %d\n", kind, device.x2 - device.x1, device.y2 - device.y1);
        std::fclose(f);
    }
}
#endif
}  // namespace

namespace {

void DeviceOf(MapRenderCtx* rc, const MapRenderSettings& o) {
    if (IsOutput(o.outputKind)) {
        rc->device = DrawOutputSurface(o.resolution);
    } else {
        rc->device = DrawScreenSurface();
        if (o.resolution > 0) rc->device.resolution = o.resolution;
    }
    if (o.scaleFactor >= 0) rc->device.scaleFactor = o.scaleFactor;
    rc->device.styleScale = o.styleScale > 0 ? o.styleScale : 1.0;
}

}  // namespace

Flag16 MapRender(const MapContent* content, const MapRenderSettings& o, MapRenderTarget* target,
                 MapRenderResult* result) {
    if (!content || !target || !target->draw) return 0;
#if ORV_TEST_HOOKS
    NoteDrawForTests(o.outputKind, o.view.device);
#endif
    MapRenderCtx rc;
    rc.content = content;
    rc.view = o.view;
    rc.draw = target->draw;
    rc.kind = o.outputKind;
    // The content's own view drawn on a window for the screen is that window's own drawing.
    rc.ownScreen = o.view.own && target->kind == kMapTargetWindow && o.outputKind == kMapOutputScreen;
    // The layers' own transforms are those of the content's own view.
    rc.ownTransforms = o.view.own && !IsOutput(o.outputKind);
    rc.editMode = o.editMode;
    DeviceOf(&rc, o);
    if (!rc.ownTransforms) {
        rc.transforms.reserve(static_cast<std::size_t>(content->layerCount) + 2);
        for (LayerRec* l = content->layers.first; l; l = l->next) AddTransform(&rc, content, l);
        AddTransform(&rc, content, content->cosmeticLayer);
        AddTransform(&rc, content, content->overlayLayer);
    }
    // The labels go where the caller keeps them, or into a state of this render's.
    MapRenderResult own{};
    MapRenderResult* r = result ? result : &own;
    if (o.labels && !r->labels) {
        if (!MapLabelStateCreate(&r->labels, content, rc.draw, static_cast<int>(content->distanceUnits.unit)))
            return 0;
        r->madeLabels = 1;
    }
    rc.labels = o.labels ? r->labels : nullptr;
    const DrawSurfaceInfo* before = DrawSurfaceAttach(rc.draw, &rc.device);
    const bool output = IsOutput(o.outputKind);
    // Glyphs and fonts measured for another device are not reused.
    const bool otherDevice = !rc.ownScreen;
    if (otherDevice) SymbolCachesReset(rc.draw);
    if (output) OutputDrawingAdjust(1);
    UserBreakPending(1);
    const bool window = target->kind == kMapTargetWindow;
    Flag16 drawn = 0;
    {
        MapToolFeedbackHold hold(window ? rc.draw : nullptr);
        if (window) WinDrawBegin(rc.draw, 1);
        drawn = DrawContent(content, rc, o);
        // Drawn on the output's own device, so that they keep their size on paper.
        if (o.legends && o.legends->window && MapWinGetHooks()->legendsRender)
            MapWinGetHooks()->legendsRender(&o.legends->tileOrigin, o.legends->window, rc.draw,
                                            &o.legends->picture);
        if (window) WinDrawEnd(rc.draw, 1);
    }
    if (output) OutputDrawingAdjust(0);
    if (otherDevice) SymbolCachesReset(rc.draw);
    DrawSurfaceAttach(rc.draw, before);
    MapRenderResultFree(&own);
    return drawn;
}

// ---- inside a render --------------------------------------------------------

MapRenderCtx MapRenderCtxOwnScreen(const MapContent* content, const MapViewport& viewport, PwlWindow* window,
                                   MapLabelState* labels) {
    MapRenderCtx rc;
    rc.content = content;
    if (content) MapRenderViewOfContent(content, viewport, &rc.view);
    rc.draw = window;
    rc.kind = kMapOutputScreen;
    rc.ownScreen = true;
    rc.ownTransforms = true;
    rc.device = DrawSurfaceOf(window);
    rc.labels = labels;
    return rc;
}

const CoordTransform* MapLayerXform(const MapRenderCtx* rc, const LayerRec* layer) {
    if (!layer) return nullptr;
    if (rc && !rc->ownTransforms)
        for (const auto& e : rc->transforms)
            if (e.first == layer) return &e.second;
    return &layer->mapTransform;
}

const CoordSysRec* MapRenderSys(const MapRenderCtx* rc, const MapContent* content) {
    return rc ? &rc->view.sys : &content->coordSys;
}

void MapRenderDeviceRect(const MapRenderCtx* rc, PwlWindow* w, IntRect* out) {
    if (rc && rc->draw == w) {
        *out = rc->view.device;
        return;
    }
    MapWinClientRect(w, out);
}

int MapRenderOutputKind(const MapRenderCtx* rc) {
    return rc ? rc->kind : kMapOutputScreen;
}
