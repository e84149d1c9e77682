// The render entry: a map's content drawn with a view onto a target. The
// pass holds what a drawing of the map asks besides the content: the view
// system and its layer transforms, the target rectangle and the device, and
// for a content of its own the labels it places. It hangs on the content for
// the time of the drawing (MapContent::pass), so the drawing code finds it
// through the layer's map and never through the map's window.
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

struct MapRenderPass {
    MapRenderView view;
    PwlWindow* draw = nullptr;
    int kind = kMapOutputScreen;
    bool ownScreen = false;      // the content's own window, its own view, for the screen
    bool ownTransforms = false;  // the layers' own transforms serve
    DrawSurfaceInfo device{};
    std::vector<std::pair<const LayerRec*, CoordTransform>> transforms;
    MapLabelState* labels = nullptr;  // a content of its own: the labels of this render
    MapRenderPass* outer = nullptr;
};

namespace {

DRect ViewOfDevice(const CoordSysRec& c, const IntRect& d) {
    const double x1 = (d.x1 - c.offsetX) / c.scaleX, x2 = (d.x2 - c.offsetX) / c.scaleX;
    const double y1 = (d.y2 - c.offsetY) / c.scaleY, y2 = (d.y1 - c.offsetY) / c.scaleY;
    return DRect{x1 < x2 ? x1 : x2, y1 < y2 ? y1 : y2, x1 < x2 ? x2 : x1, y1 < y2 ? y2 : y1};
}

bool IsOutput(int kind) {
    return kind == kMapOutputExport || kind == kMapOutputPrint;
}

void AddTransform(MapRenderPass* pass, const MapContent* content, const LayerRec* layer) {
    if (!layer) return;
    CoordTransform t{};
    MapWinLayerTransform(content, layer, &pass->view.sys, &t);
    XformSetOutputRange(&t, IsOutput(pass->kind) ? 1 : 0);
    pass->transforms.emplace_back(layer, t);
}

// The frame the print options ask for: one device pixel inside the rectangle.
void DrawFrame(PwlWindow* w, const IntRect& r) {
    if (r.x2 - r.x1 < 3 || r.y2 - r.y1 < 3) return;
    MapSysFill(w, r.x1, r.y1, r.x2, r.y1 + 1, 0);
    MapSysFill(w, r.x1, r.y2 - 1, r.x2, r.y2, 0);
    MapSysFill(w, r.x1, r.y1, r.x1 + 1, r.y2, 0);
    MapSysFill(w, r.x2 - 1, r.y1, r.x2, r.y2, 0);
}

// Everything the content shows, into the pass's rectangle.
// The content is read only; the caption of one export and the empty-map note
// are the window record's (rec, null for a content of its own).
Flag16 DrawContent(const MapContent* content, MapWinRec* rec, const MapRenderPass& pass,
                   const MapRenderOptions& o) {
    PwlWindow* w = pass.draw;
    const IntRect& c = pass.view.device;
    if (c.x2 <= c.x1 || c.y2 <= c.y1) return 0;
    MapSysFill(w, c.x1, c.y1, c.x2, c.y2, 0xFFFFFF);
    const bool screen = pass.kind == kMapOutputScreen;
    const bool output = IsOutput(pass.kind);
    Flag16 result = MapWinDrawLayers(w, content, o.update, screen ? 0 : 1, content->layerCount - 1, o.labels);
    if (pass.ownScreen && rec->nothingToShow) {
        // An empty map is not left blank without a word.
        std::string names;
        for (LayerRec* l = content->layers.first; l; l = l->next)
            if (LayerTableStillOpen(l)) names += (names.empty() ? "" : ", ") + std::string(l->table->alias);
        std::string text = LoadResString(kMsgMapNoObjects);
        std::size_t at = text.find("^0");
        if (at != std::string::npos) text.replace(at, 2, names);
        MapSysText(w, c.x1 + 8, (c.y1 + c.y2) / 2, text.c_str(), 0x808080);
    }
    if (output && rec && rec->captionText) {
        // The caption of one window export, at the bottom left.
        MapSysText(w, c.x1 + 4, c.y2 - 16, rec->captionText, content->captionFont.foreColour);
        std::free(rec->captionText);
        rec->captionText = nullptr;
    }
    // An output carries the overlay; the screen gets it over the shown picture (WinDrawEnd).
    if (output && content->overlayLayer) {
        PwlRect r = o.update ? PwlRect{o.update[0], o.update[1], o.update[2], o.update[3]}
                             : PwlRect{static_cast<std::int16_t>(c.y1), static_cast<std::int16_t>(c.x1),
                                       static_cast<std::int16_t>(c.y2), static_cast<std::int16_t>(c.x2)};
        MapWinDrawOverlayLayer(content->overlayLayer, &r, w);
    }
    // The frame goes over the map's edge, after the drawing.
    if (o.framed) DrawFrame(w, c);
    return result;
}

const MapRenderPass* PassOf(const MapContent* content) {
    return content ? content->pass : nullptr;
}

}  // namespace

// ---- views ------------------------------------------------------------------

Flag16 MapRenderViewOfContent(const MapContent* content, MapRenderView* out) {
    if (!content || !out) return 0;
    out->sys = content->coordSys;
    MapWinClientRect(content->owner ? MapWinWindowOf(content->owner) : nullptr, &out->device);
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

// ---- options ----------------------------------------------------------------

MapRenderOptions MapRenderOptionsFor(int outputKind) {
    MapRenderOptions o{};
    o.outputKind = outputKind;
    o.resolution = 0;
    o.scaleFactor = -1;
    o.styleScale = 1.0;
    o.labels = 1;
    o.framed = 0;
    o.update = nullptr;
    o.legends = nullptr;
    return o;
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

Flag16 MapRender(const MapContent* content, const MapRenderView* view, MapRenderTarget* target,
                 const MapRenderOptions* options) {
    if (!content || !view || !target || !target->draw) return 0;
    // What the render keeps for a window (the labels placed, the caption
    // used) goes to the window record that owns the content; a content of its
    // own keeps nothing.
    MapWinRec* rec = content->owner;
    const MapRenderOptions o = options ? *options : MapRenderOptionsFor(kMapOutputScreen);
#if ORV_TEST_HOOKS
    NoteDrawForTests(o.outputKind, view->device);
#endif
    PwlWindow* own = rec ? MapWinWindowOf(rec) : nullptr;
    MapRenderPass pass;
    pass.view = *view;
    pass.draw = target->draw;
    pass.kind = o.outputKind;
    pass.ownScreen = view->own && own && target->draw == own && o.outputKind == kMapOutputScreen;
    // The layers' own transforms are those of their window's view.
    pass.ownTransforms = view->own && own && !IsOutput(o.outputKind);
    if (IsOutput(o.outputKind)) {
        pass.device = DrawOutputSurface(o.resolution);
    } else {
        pass.device = DrawScreenSurface();
        if (o.resolution > 0) pass.device.resolution = o.resolution;
    }
    if (o.scaleFactor >= 0) pass.device.scaleFactor = o.scaleFactor;
    pass.device.styleScale = o.styleScale > 0 ? o.styleScale : 1.0;
    if (!pass.ownTransforms) {
        pass.transforms.reserve(static_cast<std::size_t>(content->layerCount) + 2);
        for (LayerRec* l = content->layers.first; l; l = l->next) AddTransform(&pass, content, l);
        AddTransform(&pass, content, content->cosmeticLayer);
        AddTransform(&pass, content, content->overlayLayer);
    }
    if (!rec && o.labels &&
        !MapLabelStateCreate(&pass.labels, content, pass.draw, static_cast<int>(content->distanceUnits.unit)))
        return 0;
    pass.outer = content->pass;
    content->pass = &pass;
    const DrawSurfaceInfo* before = DrawSurfaceAttach(pass.draw, &pass.device);
    const bool output = IsOutput(o.outputKind);
    // Glyphs and fonts measured for another device are not reused.
    const bool otherDevice = !pass.ownScreen;
    if (otherDevice) SymbolCachesReset(pass.draw);
    if (output) OutputDrawingAdjust(1);
    UserBreakPending(1);
    const bool window = target->kind == kMapTargetWindow;
    Flag16 result = 0;
    {
        MapToolFeedbackHold hold(window ? pass.draw : nullptr);
        if (window) WinDrawBegin(pass.draw, 1);
        result = DrawContent(content, rec, pass, o);
        // Drawn on the output's own device, so that they keep their size on paper.
        if (o.legends && own && MapWinGetHooks()->legendsRender)
            MapWinGetHooks()->legendsRender(&o.legends->tileOrigin, own, pass.draw, &o.legends->picture);
        if (window) WinDrawEnd(pass.draw, 1);
    }
    if (output) OutputDrawingAdjust(0);
    if (otherDevice) SymbolCachesReset(pass.draw);
    DrawSurfaceAttach(pass.draw, before);
    content->pass = pass.outer;
    MapLabelStateFree(&pass.labels);
    return result;
}

// ---- inside a render --------------------------------------------------------

const CoordTransform* MapLayerXform(const LayerRec* layer) {
    if (!layer) return nullptr;
    const MapRenderPass* pass = PassOf(layer->map);
    if (pass && !pass->ownTransforms)
        for (const auto& e : pass->transforms)
            if (e.first == layer) return &e.second;
    return &layer->mapTransform;
}

const CoordSysRec* MapRenderSys(const MapContent* content) {
    const MapRenderPass* pass = PassOf(content);
    return pass ? &pass->view.sys : &content->coordSys;
}

void MapRenderDeviceRect(const MapContent* content, PwlWindow* w, IntRect* out) {
    const MapRenderPass* pass = PassOf(content);
    if (pass && pass->draw == w) {
        *out = pass->view.device;
        return;
    }
    MapWinClientRect(w, out);
}

DRect MapRenderViewRect(const MapContent* content) {
    const MapRenderPass* pass = PassOf(content);
    return pass ? pass->view.view : content->view;
}

Flag16 MapRenderIsOwnScreen(const MapContent* content) {
    const MapRenderPass* pass = PassOf(content);
    return !pass || pass->ownScreen ? 1 : 0;
}

Flag16 MapRenderOwnRedrawUnderWay(const MapContent* content) {
    for (const MapRenderPass* p = PassOf(content); p; p = p->outer)
        if (p->ownScreen) return 1;
    return 0;
}

MapLabelState* MapRenderLabelState(const MapContent* content) {
    const MapRenderPass* pass = PassOf(content);
    return pass ? pass->labels : nullptr;
}

int MapRenderOutputKind(const MapContent* content) {
    const MapRenderPass* pass = PassOf(content);
    return pass ? pass->kind : kMapOutputScreen;
}
