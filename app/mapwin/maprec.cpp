// The map window record: creation for the Map statement, the creation event,
// the cosmetic layer, teardown, and the window kind's event handler.
#include "mapwin/maprec.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "coordsys/xform.h"
#include "core/basics.h"
#include "core/errors.h"
#include "core/memory.h"
#include "frame/dispatch.h"
#include "frame/notify.h"
#include "frame/offscreen.h"
#include "frame/placement.h"
#include "frame/tile.h"
#include "frame/winreg.h"
#include "kestrel/hooks.h"
#include "mapwin/cartleg.h"
#include "mapwin/hooks.h"
#include "mapwin/labellists.h"
#include "mapwin/labelpass.h"
#include "mapwin/mapclip.h"
#include "mapwin/mapdlgs.h"
#include "mapwin/mapevents.h"
#include "mapwin/mapexport.h"
#include "mapwin/mapfns.h"
#include "mapwin/maphost.h"
#include "mapwin/mappipeline.h"
#include "mapwin/mapstmts.h"
#include "mapwin/mapsys.h"
#include "mapwin/mapuisys.h"
#include "mapwin/mapupdate.h"
#include "mapwin/mapview.h"
#include "mapwin/symbolsvc.h"
#include "mapwin/themelayer.h"
#include "mapwin/winstmts_map.h"
#include "mapwin/wsmap.h"
#include "remotedb/hooks.h"
#include "res/msgids.h"
#include "selection/hooks.h"
#include "tables/observe.h"
#include "tables/tablerec.h"
#include "themes/theme.h"

namespace {

// The first view of a map leaves room beyond its objects' extent, so that a
// symbol or a wide line on the extent's edge is drawn whole, not cut by the
// window's edge: so many pixels on each side of the window.
constexpr int kFirstViewMargin = 12;

void MapWinLeaveRoomAtEdges(PwlWindow* window, DRect* view) {
    int width = 0, height = 0;
    MapSysClientSize(window, &width, &height);
    if (width <= 4 * kFirstViewMargin || height <= 4 * kFirstViewMargin) return;
    const double dx = (view->x2 - view->x1) * kFirstViewMargin / (width - 2 * kFirstViewMargin);
    const double dy = (view->y2 - view->y1) * kFirstViewMargin / (height - 2 * kFirstViewMargin);
    view->x1 -= dx;
    view->x2 += dx;
    view->y1 -= dy;
    view->y2 += dy;
}

// How far (in the layers' extents, each way) the cosmetic objects of a planar map may lie.
constexpr double kCosmeticRoom = 50;

// The handle of a record is kept in front of it, as for layers.
// A record with the handle of its own block after it.
struct MapBlock : MapWinRec {
    MemHandle self;
};

void FreeLayerList(LayerList* list) {
    while (list->first) {
        LayerRec* l = list->first;
        list->first = l->next;
        // A new layer owns the grid theme it took.
        if (l->theme) ThmFreeHandle(&l->theme);
        LayerFree(nullptr, l);
    }
    list->last = nullptr;
}

// A zero-filled record of its own block with a content of its own, or null.
MapBlock* NewBlock() {
    MemHandle h = nullptr;
    MapBlock* block = nullptr;
    if (!AllocHandle(static_cast<std::uint32_t>(sizeof(MapBlock)), &h, &block)) return nullptr;
    std::memset(block, 0, sizeof *block);
    block->self = h;
    block->content = MapContentCreate();
    if (!block->content) {
        FreeHandle(&h);
        return nullptr;
    }
    block->viewport = MapViewportOfSize(1, 1);
    return block;
}

}  // namespace

void MapWinEventHandler(PwlWindow* window, PwlEvent* event, void* record) {
    auto* rec = static_cast<MapWinRec*>(record);
    if (!rec || !event) return;
    switch (MapSysEventKind(event)) {
        case kMapEvCreate:
            // A failed creation leaves the cosmetic layer null; MapWinCreate closes the window.
            MapWinOnCreate(window, rec);
            break;
        case kMapEvUpdate:
            if (rec->content->layers.first) MapWinPaint(rec, event);
            break;
        case kMapEvSize:
            if (rec->content->cosmeticLayer) MapWinOnSize(event, rec);
            // Legends inside the map stay within it.
            if (MapWinGetHooks()->legendNotify) MapWinGetHooks()->legendNotify(window, 4);
            break;
        case kMapEvClose:
            // Destroy events reach no kind handler: the record goes with the close.
            MapWinReleaseRecord(window);
            MapSysDestroy(window);
            break;
        default:
            break;
    }
}

namespace {

// A table goes: the maps showing it let its layers go, and a map left
// without layers closes (with its record).
void TableGoing(void*, TableRec* table, int code) {
    if (!table || table->tableClass == kClassCosmetic) return;
    std::vector<const MapContent*> shown;
    for (PwlWindow* w : MapSysWindowsOfKind(kWinKindMap)) {
        MapWinRec* rec = MapSysIsValid(w) ? MapWinFromWindow(w) : nullptr;
        if (!rec) continue;
        shown.push_back(rec->content);
        NotifyEvent n{};
        n.code = code;
        n.table = table;
        MapWinInternalEvent(&n, rec);
    }
    // A content that no map window shows (the map generator's) lets the table's layers go itself.
    for (int i = 0; i < MapContentLiveCount(); ++i) {
        MapContent* c = MapContentLiveAt(i);
        if (c && !c->cartLegend && std::find(shown.begin(), shown.end(), c) == shown.end())
            MapContentDropTable(c, table);
    }
}

const TableObserverOps kMapTableObserver = {.tableGoing = TableGoing};

}  // namespace

MapWinRec* MapWinFromWindow(PwlWindow* window) {
    int kind = 0;
    void* data = MapSysKindData(window, &kind);
    if (kind != kWinKindMap && kind != kWinKindCartLegend) return nullptr;
    return static_cast<MapWinRec*>(data);
}

MapContent* MapContentOfWindow(PwlWindow* window) {
    MapWinRec* rec = MapWinFromWindow(window);
    return rec ? rec->content : nullptr;
}

PwlWindow* MapWinWindowOf(const MapWinRec* rec) {
    if (!rec) return nullptr;
    return rec->window ? rec->window : MapSysWindowOfRecord(rec);
}

const MapViewport& MapWinViewport(MapWinRec* rec) {
    // The window's client area as it is now: the window layer tells of a
    // new size before the size event reaches the map.
    if (rec->window && MapSysIsValid(rec->window)) {
        IntRect client{};
        MapWinClientRect(rec->window, &client);
        rec->viewport.device = client;
    }
    return rec->viewport;
}

const CoordSysRec* MapWinStatementCoordSys(const MapWinRec* rec) {
    if (!rec) return nullptr;
    const LayerRec* cosmetic = rec->content->cosmeticLayer;
    if (const BaseTableRec* base = cosmetic && cosmetic->table ? BaseTableOf(cosmetic->table) : nullptr)
        return &base->mapPart.coordsys;
    return &rec->content->coordSys;
}

PwlWindow* MapWinFromId(std::int32_t id) {
    return MapSysFromId(id);
}

std::int32_t MapWinIdOf(PwlWindow* window) {
    return MapSysIdOf(window);
}

PwlWindow* MapWinLastWindow() {
    return MapSysLastOfKind(kWinKindMap);
}

MapWinRec* MapWinRecAlloc() {
    return NewBlock();
}

Flag16 MapWinCreate(LayerList* layerList, const std::int16_t* initialRect, PwlWindow** window) {
    if (window) *window = nullptr;
    if (!layerList || !layerList->first) return 0;
    if (!MapWinHostEnsure()) {
        FreeLayerList(layerList);
        ReportError(kSevError, kMsgNotAvailable, "Map");
        return 0;
    }
    std::int16_t rect[4] = {0, 0, 0, 0};
    if (initialRect && initialRect[2] > initialRect[0] && initialRect[3] > initialRect[1]) {
        std::memcpy(rect, initialRect, sizeof rect);
    } else {
        // A map given no place takes the next default one, a step further down
        // and right than the last new window, at the size new maps have.
        WinDefaultDocumentRect(rect, 400, 600);
    }
    MapBlock* block = NewBlock();
    if (!block) {
        FreeLayerList(layerList);
        return 0;
    }
    MapWinRec* rec = block;
    rec->content->layers = *layerList;
    *layerList = LayerList{};
    rec->pendingLayer = -1;
    // New maps show their scroll bars as the preferences ask.
    std::int16_t scrollBars = 0;
    PrefsGet(&scrollBars, 4, 44, sizeof scrollBars);
    rec->scrollBars = static_cast<std::int16_t>(scrollBars ? 1 : 0);
    LayerListSetMap(&rec->content->layers, rec->content);
    PwlWindow* w = MapSysCreateWindow(rect, rec, rec->scrollBars);
    if (!w || !MapSysIsValid(w) || !rec->content->cosmeticLayer) {
        // The creation event failed (and reported) or the window never came.
        bool live = w && MapSysIsValid(w);
        if (live) MapSysSetKindData(w, nullptr);
        MapWinRec* r = rec;
        MapWinDestroy(&r);
        if (live) MapSysDestroy(w);
        return 0;
    }
    WinOffscreenMark(w);
    // The window comes up and takes its place without drawing; the first paint
    // after the statement draws, so a view set right after it is the first one drawn.
    rec->paintHeld = 1;
    MapSysShow(w);
    MapSysProcessPending();
    rec->paintHeld = 0;
    // The focus came while the window was being made, before it had its
    // record: the map's menu and legends hear now that it is in front.
    if (MapUiFrontWindow() == w) MapWinBecameFront(rec);
    MapWinInvalidate(MapWinFromWindow(w));
    if (window) *window = w;
    return 1;
}

Flag16 MapWinOnCreate(PwlWindow* window, MapWinRec* rec) {
    rec->window = window;
    MapContent* c = rec->content;
    MapWinUpdateTitle(rec);
    c->zoom = 1.0;
    rec->closing = 0;
    rec->smartPan = 0;
    c->viewFlag = 0;
    rec->tools = kMapLayoutToolStateDefault;
    WinSetToolState(window, &rec->tools);
    MapWinResetDrawState(rec);
    std::int16_t keepScale = 0, distanceType = 0, autoscroll = 0;
    PrefsGet(&keepScale, 4, 0, sizeof keepScale);
    PrefsGet(&distanceType, 4, 54, sizeof distanceType);
    PrefsGet(&autoscroll, 4, 338, sizeof autoscroll);
    rec->resizeKeepsZoom = keepScale ? 0 : 1;
    rec->autoscroll = static_cast<std::uint8_t>(autoscroll & 0xFF);
    rec->statusMode = 1;
    rec->editMode = 0;
    c->editableLayer = nullptr;
    c->imageLayer = nullptr;
    MapViewInit(c);
    MapDefaultUnitsArgs units{&c->coordSys, &c->xyUnits.unit, &c->distanceUnits.unit, &c->areaUnits.unit};
    MapWinDefaultUnits(&units);
    c->xyUnits.significant = 10;
    c->distanceUnits.significant = c->areaUnits.significant = 4;
    c->xyUnits.maxDecimals = c->distanceUnits.maxDecimals = c->areaUnits.maxDecimals = 50;
    // The coordinate display the preferences give new maps: decimal (0),
    // degrees, minutes and seconds (1), any other word a grid reference.
    std::int16_t coordDisplay = 0;
    PrefsGet(&coordDisplay, 4, 56, sizeof coordDisplay);
    c->xyUnits.display = static_cast<std::uint8_t>(coordDisplay == 1 ? 1 : coordDisplay == 0 ? 0 : 2);
    c->distanceUnits.display = c->areaUnits.display = 0;
    // The preferred distance type where the system allows it (planar maps measure Cartesian).
    distanceType = distanceType == 1 ? 1 : 0;
    Flag16 spherical = 0, cartesian = 0;
    DistanceTypeCheck(&distanceType, &c->coordSys, &spherical, &cartesian, 1);
    c->distanceType = static_cast<std::uint16_t>(distanceType);
    if (!c->clip) MapWinClipAlloc(&c->clip);
    DRect initial{};
    MapWinComputeBounds(rec, &initial, 0);
    MapWinLeaveRoomAtEdges(window, &initial);
    c->cosmeticLayer = MapWinCreateCosmeticLayer(rec);
    if (!c->cosmeticLayer) {
        ReportError(kSevError, kMsgCosmeticLayerFailed);
        return 0;
    }
    MapWinRegisterTables(rec);
    // Label hook: the map's placed labels and pass context.
    if (!rec->labelState) {
        MapLabelState* labels = nullptr;
        MapLabelStateCreate(&labels, c, window, c->distanceUnits.unit);
        rec->labelState = labels;
    }
    MapWinSetView(rec, &initial, 0, 0);
    c->savedView = c->view;
    rec->recording.last = 0;
    return 1;
}

LayerRec* MapWinCreateCosmeticLayer(MapWinRec* win) {
    if (!win) return nullptr;
    PwlWindow* window = win->window;
    MapContent* rec = win->content;
    MemHandle h = nullptr;
    LayerRec* layer = nullptr;
    if (!LayerAllocBare(&h, &layer)) return nullptr;
    TableRec* table = CreatePrivateTable(kClassCosmetic, window);
    if (!table) {
        LayerFree(&h, layer);
        return nullptr;
    }
    table->hidden = 1;
    // The cosmetic objects keep the map's system of this moment, so that a
    // later change of the map's projection carries them along.
    if (BaseTableRec* base = BaseTableOf(table)) {
        CoordSysRec cs;
        if (CSysGetType(&rec->coordSys) == 0) {
            // A planar map's bounds are its layers'; the cosmetic objects may lie
            // anywhere the view goes, so they get room far beyond them.
            DRect b{};
            MapViewComputeBounds(rec, &b, 1);
            double half = std::max(b.x2 - b.x1, b.y2 - b.y1) * kCosmeticRoom;
            if (!(half > 0) || !std::isfinite(half)) half = 1e6;
            DPoint c{(b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2};
            DRect room{c.x - half, c.y - half, c.x + half, c.y + half};
            CSysCopyWithBounds(&cs, &rec->coordSys, &room);
        } else {
            MapWinSetCoordSysFromTable(rec, &cs);
        }
        base->mapPart.coordsys = cs;
    }
    LayerInit(layer, table);
    layer->flags &= ~(kLayerEditable | kLayerSelectable | kLayerZoomLayering);
    layer->flags |= kLayerCosmetic;
    layer->displayMode = kLayerDisplayGraphic;
    layer->map = rec;
    return layer;
}

void LayerGetCoordSys(const LayerRec* layer, CoordSysRec* out) {
    const BaseTableRec* base = layer && LayerTableStillOpen(layer) ? layer->baseTable : nullptr;
    if (base && base->mapPart.storageKind != 0 && base->mapPart.coordsys.forward &&
        base->mapPart.coordsys.inverse)
        *out = base->mapPart.coordsys;
    else
        CSysInitPlain(out);
}

void MapWinSetCoordSysFromTable(MapContent* rec, CoordSysRec* out) {
    if (CSysGetType(&rec->coordSys) == 0) {
        DRect bounds{};
        MapViewComputeBounds(rec, &bounds, 1);
        CSysCopyWithBounds(out, &rec->coordSys, &bounds);
    } else {
        CSysCopyWithBounds(out, &rec->coordSys, nullptr);
    }
}

Flag16 MapWinDestroy(MapWinRec** recPtr) {
    if (!recPtr || !*recPtr) return 0;
    MapWinRec* rec = *recPtr;

    if (rec->closing) return 1;
    rec->closing = 1;
    // A legend's frames take their hidden tables with them.
    if (rec->content && rec->content->cartLegend) CartLegendReleaseFrames(rec);
    CartLegendFreeDefaults(rec);
    // The content with its layers (unless another holder keeps it: the map generator's).
    MapContentFree(&rec->content);
    // Label hook: after the layers, whose label states leave its lists.
    if (rec->labelState) {
        auto* labels = static_cast<MapLabelState*>(rec->labelState);
        MapLabelStateFree(&labels);
        rec->labelState = nullptr;
    }
    std::free(rec->captionText);
    rec->captionText = nullptr;
    MapWinExportKeepFree(rec);
    auto* block = static_cast<MapBlock*>(rec);
    MemHandle h = block->self;
    FreeHandle(&h);
    *recPtr = nullptr;
    return 1;
}

void MapWinReleaseRecord(PwlWindow* window) {
    // The legend windows hear that the map goes for good.
    if (MapWinGetHooks()->legendNotify) MapWinGetHooks()->legendNotify(window, 0);
    MapWinRec* rec = MapWinFromWindow(window);
    // A map's cartographic legends close before it.
    if (rec && !rec->content->cartLegend) CartLegendsMapClosing(window);
    if (rec) {
        MapSysSetKindData(window, nullptr);
        MapWinDestroy(&rec);
    }
    OffscreenRelease(window);
}

void MapWinCloseAll() {
    // Collected first: each close takes a window out of the registry.
    for (PwlWindow* w : MapSysWindowsOfKind(kWinKindMap)) {
        if (!MapSysIsValid(w)) continue;
        MapWinReleaseRecord(w);
        MapSysDestroy(w);
    }
}

void MapWinSetCaption(MapWinRec* rec, const char* text) {
    if (!rec) return;
    std::free(rec->captionText);
    rec->captionText = text && *text ? strdup(text) : nullptr;
}

double MapWinStyleScale(const MapWinRec* rec) {
    return MapContentStyleScale(rec ? rec->content : nullptr);
}
void MapWinSetStyleScale(MapWinRec* rec, double scale) {
    if (rec) MapContentSetStyleScale(rec->content, scale);
}

Flag16 MapWinOpenTables(TableRec* const* tables, int count, const std::int16_t* initialRect,
                        PwlWindow** window) {
    LayerList list{};
    for (int i = 0; i < count; ++i) {
        MemHandle h = nullptr;
        LayerRec* layer = nullptr;
        if (!LayerAlloc(&h, &layer)) {
            FreeLayerList(&list);
            return 0;
        }
        LayerInit(layer, tables[i]);
        LayerAttachGridTheme(layer);
        LayerListInsert(&list, layer, 0);
    }
    return MapWinCreate(&list, initialRect, window);
}

namespace {

// The most recent map window's view in another coordinate system: its
// corners and the middles of its sides carried over, bounded.
Flag16 RecentMapWindowArea(const CoordSysRec* coordSys, DRect* area) {
    const MapWinRec* win = MapWinFromWindow(WinLastOfKind(kWinKindMap));
    const MapContent* rec = win ? win->content : nullptr;
    if (!rec || !coordSys || !area) return 0;
    DRect v = rec->view;
    DRectNormalize(&v);
    if (!(v.x2 > v.x1) || !(v.y2 > v.y1)) return 0;
    const double mx = (v.x1 + v.x2) / 2, my = (v.y1 + v.y2) / 2;
    DPoint p[8] = {{v.x1, v.y1}, {mx, v.y1}, {v.x2, v.y1}, {v.x2, my},
                   {v.x2, v.y2}, {mx, v.y2}, {v.x1, v.y2}, {v.x1, my}};
    DPoint internal[8], moved[8];
    CSysCoordsToInternalD(p, internal, &rec->coordSys, 8);
    CoordTransform t{};
    MakeTransform(&t, &rec->coordSys, coordSys);
    if (!XformDoubles(&t, internal, moved, 8)) return 0;
    CSysInternalToCoordsD(moved, p, coordSys, 8);
    DRect r{p[0].x, p[0].y, p[0].x, p[0].y};
    for (const DPoint& q : p) {
        if (!std::isfinite(q.x) || !std::isfinite(q.y)) return 0;
        r.x1 = std::min(r.x1, q.x);
        r.y1 = std::min(r.y1, q.y);
        r.x2 = std::max(r.x2, q.x);
        r.y2 = std::max(r.y2, q.y);
    }
    *area = r;
    return 1;
}

}  // namespace

void MapWinStart() {
    TableObserve(&kMapTableObserver, nullptr);
    // The label engine hears of every selection change first.
    SelectionHooks selection = *SelectionGetHooks();
    selection.labelsChanged = &LabelSelectionChanged;
    SelectionSetHooks(&selection);
    RemoteDbHooks remote = *RemoteDbGetHooks();
    remote.mapWindowArea = &RecentMapWindowArea;
    RemoteDbSetHooks(&remote);
    MapKindInstall(1);
    WinStmtsMapInstall(1);
    MapFnsInstall(1);
    MapStmtsInstall(1);
    ThemeStatementsInstall(1);
    MapWinDialogsInstall(1);
    MapWinSymbolServicesInstall(1);
    CartLegendInstall(1);
}

void MapWinStop() {
    // The windows go with their records while the kind still answers for them.
    for (PwlWindow* w : CartLegendWindows()) CartLegendClose(w);
    MapWinCloseAll();
    // A content held beyond its window (the map generator's) lets its layers
    // go while the map layer still hears of its tables.
    for (int i = 0; i < MapContentLiveCount(); ++i) MapContentReleaseLayers(MapContentLiveAt(i));
    TableUnobserve(&kMapTableObserver, nullptr);
    SelectionHooks selection = *SelectionGetHooks();
    if (selection.labelsChanged == &LabelSelectionChanged) selection.labelsChanged = nullptr;
    SelectionSetHooks(&selection);
    RemoteDbHooks remote = *RemoteDbGetHooks();
    if (remote.mapWindowArea == &RecentMapWindowArea) remote.mapWindowArea = nullptr;
    RemoteDbSetHooks(&remote);
    MapKindInstall(0);
    WinStmtsMapInstall(0);
    MapFnsInstall(0);
    MapStmtsInstall(0);
    ThemeStatementsInstall(0);
    MapWinDialogsInstall(0);
    MapWinSymbolServicesInstall(0);
    CartLegendInstall(0);
    MapWinHostEnd();
}
