// Map window events: the window layer's events and the program's
// notifications and commands, routed to the parts of the map window.
#include "mapwin/mapevents.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "coordsys/coordsys.h"
#include "core/basics.h"
#include "core/errors.h"
#include "core/messages.h"
#include "frame/dispatch.h"
#include "frame/exitprompt.h"
#include "frame/menus.h"
#include "frame/notify.h"
#include "frame/tablefacts.h"
#include "frame/winwrap.h"
#include "geometry/mapobject.h"
#include "geometry/objstyle.h"
#include "kestrel/windows.h"
#include "mapwin/hooks.h"
#include "mapwin/labeldrag.h"
#include "mapwin/labeledit.h"
#include "mapwin/labellists.h"
#include "mapwin/labelpass.h"
#include "mapwin/mapcmds.h"
#include "mapwin/maplayer.h"
#include "mapwin/maplists.h"
#include "mapwin/mappipeline.h"
#include "mapwin/maprec.h"
#include "mapwin/mapreshape.h"
#include "mapwin/mapsearch.h"
#include "mapwin/mapstatus.h"
#include "mapwin/mapuisys.h"
#include "mapwin/mapupdate.h"
#include "mapwin/mapview.h"
#include "mapwin/rasterstyle.h"
#include "mapwin/ruler.h"
#include "mapwin/seamlesslayer.h"
#include "mapwin/stylesetlayer.h"
#include "res/msgids.h"
#include "selection/selection.h"
#include "tables/objstore.h"
#include "tables/rowedit.h"
#include "tables/tablerec.h"
#include "themes/thmgrid.h"
#include "winkinds/winkind.h"

namespace {

bool gMapUiOn = false;
// Place of the last mouse event handled, in window coordinates; shared by all map windows and used
// to recognise a move that went nowhere.
int gLastH = 0, gLastV = 0;
// -1 means not read yet, 0 that the resource names no key.
int gHotKey = -1;  // the digitizing hot key, read once

// Event kinds of the window layer the handler looks at.
enum : int {
    kEvCreate = 0,
    kEvFocus = 2,
    kEvSize = 3,
    kEvUpdate = 4,
    kEvClose = 5,
    kEvMouseDown = 6,
    kEvMouseDouble = 9,
    kEvKey = 10,
    kEvVScroll = 11,
    kEvHScroll = 12
};
// Subtypes of the program's own events; both are passed to the tools' mouse hook.
enum : int { kEvDigitizer = 103, kEvToolTimer = 106 };
constexpr int kToolFeedback = 9;
constexpr int kToolSelect = 0;
constexpr std::int32_t kCmdPaste = 204;
// Notification codes as the map reads them.
enum : int {
    kNtSelection = 1,
    kNtTableClosed = 2,
    kNtTableRemoved = 3,
    kNtMenus = 4,
    kNtAddPoint = 5,
    kNtShowPlace = 7,
    kNtTableArea = 8,
    kNtThemeRows = 9,
    kNtRowChanged = 11,
    kNtTitle = 12,
    kNtRedraw = 14,
    kNtUnits = 15,
    kNtLeaveReshape = 17,
    kNtNodesSelected = 18,
    kNtTargetRows = 32,
    kNtThemeAdded = 33,
    kNtGridSettings = 39,
    kNtOptionsReset = 40
};

// The filter is the subcode of a notification and restricts it to maps in a certain edit mode: 1,
// 2 and 3 ask for modes 0, 1 and 2, and 4 for any mode but 0. Other values let every map through.
bool EditFilterPasses(int filter, int editMode) {
    switch (filter) {
        case 1:
            return editMode == 0;
        case 2:
            return editMode == 1;
        case 3:
            return editMode == 2;
        case 4:
            return editMode != 0;
        default:
            return true;
    }
}

void Base(PwlWindow* window, PwlEvent* event, void* record) {
    MapWinEventHandler(window, event, record);
}

int HotKey() {
    if (gHotKey < 0) {
        const char* s = LoadResString(kStrDigitizeHotKey);
        // The cast matters because toupper is undefined for negative char values.
        gHotKey = s && *s ? std::toupper(static_cast<unsigned char>(*s)) : 0;
    }
    return gHotKey;
}

bool LayerShowsTable(MapWinRec* rec, TableRec* table) {
    LayerTableRef ref{};
    return table && MapWinFindTableLayer(rec, table, &ref, 0) && ref.layer;
}

// Unlinks a layer, clears the content's other pointers to it and only then frees it, so that
// neither editableLayer nor imageLayer is left pointing at freed memory. The caller must have read
// l->next beforehand.
void TakeLayerOff(MapWinRec* rec, LayerRec* l) {
    LayerListRemove(&rec->content->layers, l);
    --rec->content->layerCount;
    if (l == rec->content->editableLayer) {
        // Mode 1 works on the editable layer and cannot outlive it; other modes stay.
        if (rec->editMode == 1) rec->editMode = 0;
        rec->content->editableLayer = nullptr;
    }
    if (l == rec->content->imageLayer) rec->content->imageLayer = nullptr;
    MapContentFreeLayer(&l);
}

// Codes 2 and 3: every layer on the table goes; the last one closes the map.
void RemoveTableLayers(PwlWindow* window, MapWinRec* rec, TableRec* table) {
    // Guards against re-entry: while layers are being freed, a nested call for another table
    // returns here at once. The second pass below picks up tables that closed in that time.
    if (rec->closing) return;
    rec->closing = 1;
    bool removed = false;
    for (LayerRec* l = rec->content->layers.first; l;) {
        LayerRec* next = l->next;
        // A sheet that closes takes no seamless layer with it.
        if (LayerMatchesTable(rec, l, table, kMatchSeamlessOwn)) {
            TakeLayerOff(rec, l);
            removed = true;
        }
        l = next;
    }
    // Layers left on the table, or on one that closed meanwhile (while the
    // layers above went), leave the map with a word to the user, so that no
    // drawing meets a layer whose table is gone.
    int number = 1;
    // The number is the layer's place in the list as this pass finds it and counts removed layers
    // too: if the second of three layers goes, the message says 2 and the third is still number 3.
    for (LayerRec* l = rec->content->layers.first; l; ++number) {
        LayerRec* next = l->next;
        if (l->table && (l->table == table || !LayerTableStillOpen(l))) {
            char name[16];
            std::snprintf(name, sizeof name, "%d", number);
            ReportError(kSevError, kMsgMapLayerTableClosed, name);
            // Both table pointers are cleared before the layer is freed, so that the release does
            // not follow them to a table that is gone.
            l->table = nullptr;
            l->baseTable = nullptr;
            TakeLayerOff(rec, l);
            removed = true;
        }
        l = next;
    }
    // The overlay layer is held outside the layer list, so the two passes above do not reach it.
    if (rec->content->overlayLayer && rec->content->overlayLayer->table == table)
        MapContentFreeLayer(&rec->content->overlayLayer);
    // The guard is lifted before the window is closed, and rec must not be used after
    // CloseDocumentWindow.
    rec->closing = 0;
    if (!removed) return;
    if (!rec->content->layers.first) {
        // The close hands the record to the kind's release.
        CloseDocumentWindow(window);
        return;
    }
    DRect bounds{};
    MapWinComputeBounds(rec, &bounds, 0);
    MapWinUpdateTitle(rec);
    MapWinRegisterTables(rec);
    MapWinUpdateMenus(rec);
    MapWinRedraw(MapWinFromWindow(window));
}

// The notification's area as four doubles; copied out, since the record keeps
// them at any alignment.
std::array<double, 4> GeoArea(const NotifyEvent* p) {
    std::array<double, 4> a{};
    std::memcpy(a.data(), p->area, sizeof(double) * 4);
    return a;
}

// Converts n points in place from longitude and latitude to the map's coordinates. False means
// that some point has no finite place in the map's projection; the points are already overwritten
// then and must not be used.
bool GeoToMap(const MapWinRec* rec, DPoint* points, int n) {
    // A non-earth map has no geography: its places come in its own coordinates.
    if (CSysGetType(&rec->content->coordSys) == 0) return true;
    DatumRec datum{};
    CSysDatumOf(&rec->content->coordSys, &datum);
    CSysGeoToRawUnits(points, &datum, points, &rec->content->coordSys, static_cast<std::uint32_t>(n));
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return false;
    return true;
}

}  // namespace

void MapUiLastMouse(int* h, int* v) {
    *h = gLastH;
    *v = gLastV;
}

void MapUiStart() {
    ImageStyleKindInstall(1);
    gMapUiOn = true;
}

// Chooses the handler for each event, so windows that are already open follow MapUiStart and
// MapUiStop at once.
void MapKindEventHandler(PwlWindow* window, PwlEvent* event, void* record) {
    if (gMapUiOn)
        MapWindowEventHandler(window, event, record);
    else
        MapWinEventHandler(window, event, record);
}

void MapUiStop() {
    ImageStyleKindInstall(0);
    gMapUiOn = false;
    // Makes the next HotKey call read the resource again.
    gHotKey = -1;
}

void MapWinFrontChanged(PwlWindow*) {
    MenuFrontWindowChanged(9);
}

// Called when a map gains the focus. It refreshes what depends on the front window: the menus, the
// legends through their hook, and the ruler.
void MapWinBecameFront(MapWinRec* rec) {
    PwlWindow* window = rec ? rec->window : nullptr;
    if (!window || !rec) return;
    MapWinFrontChanged(window);
    if (MapWinGetHooks()->legendNotify) MapWinGetHooks()->legendNotify(window, 2);
    RulerWindowNotify(window, 1);
    MapWinUpdateMenus(rec);
}

void MapWinNotifyLegends(PwlWindow* window) {
    if (MapWinGetHooks()->legendNotify) MapWinGetHooks()->legendNotify(window, 3);
}

// Brings the event to one kind, lets the tool feedback be erased, then routes it to the tools, the
// labels, the digitizer or the notification and command code. Kinds without a case go to the base
// handler, as does everything for a window without a record. Hooks may be unset, so each is tested
// before its call.
void MapWindowEventHandler(PwlWindow* window, PwlEvent* event, void* record) {
    auto* rec = static_cast<MapWinRec*>(record);
    const MapWinHooks* h = MapWinGetHooks();
    // The dispatch hands the program's own events on with their subtype as the kind.
    int kind = MapUiEventKind(event);
    // The program's own events come in two forms, as kEvInternal with a subtype or with the
    // subtype as the kind. Both end up as kEvInternal with the subtype in sub, so the switch needs
    // one case for them; sub stays -1 for the window layer's events.
    const int sub = kind == kEvInternal ? EventSubtype(event) : kind >= kEvNotify ? kind : -1;
    if (sub >= 0) kind = kEvInternal;
    if (h->toolCurrent && h->toolCurrent() == kToolFeedback && h->toolFeedbackErase) {
        bool scroll = kind == kEvVScroll || kind == kEvHScroll;
        // Paste is left out, so its command does not erase the feedback first.
        bool command = sub == kEvCommand && EventCommand(event) != kCmdPaste;
        if (scroll || command) h->toolFeedbackErase(window);
    }
    if (!rec) {
        Base(window, event, record);
        return;
    }
    switch (kind) {
        case kEvFocus:
            if (MapUiEventFocusGained(event)) {
                MapWinBecameFront(rec);
                if (h->digitizerFocus) h->digitizerFocus(window, 1);
            } else {
                MapLabelDragCancel(window);
                if (h->toolAbort) h->toolAbort(window);
                if (h->digitizerFocus) h->digitizerFocus(window, 0);
            }
            return;
        case kEvMouseDown:
        case kEvMouseDown + 1:
        case kEvMouseDown + 2:
        case kEvMouseDouble: {
            int mh = 0, mv = 0;
            MapUiEventMouse(event, &mh, &mv);
            // A move reported at the place of the last mouse event. This must be worked out before
            // gLastH and gLastV are updated below.
            bool repeat = kind == kEvMouseDown + 2 && mh == gLastH && mv == gLastV;
            bool digitizer = h->digitizerActive && h->digitizerActive();
            // The select tool moves placed labels by themselves.
            const bool selectTool = !h->toolCurrent || h->toolCurrent() == kToolSelect;
            int shift = 0, ctrl = 0, button = 0;
            MapUiEventButtons(event, &shift, &ctrl, &button);
            // Placed labels get the event before the tools do, with the select tool in edit mode
            // 0. A label drag already under way keeps receiving events even if the tool or the
            // mode has changed since. A double click skips the labels, and a zero return from
            // MapLabelMouseEvent lets the event go on to the tools.
            if (!digitizer && ((selectTool && rec->editMode == 0) || MapLabelDragActive(window)) &&
                kind != kEvMouseDouble && MapLabelMouseEvent(rec, kind, mh, mv, shift)) {
                gLastH = mh;
                gLastV = mv;
                return;
            }
            // While the digitizer is active, the screen mouse does not reach the tools. With
            // digitizer mode merely switched on, only repeated moves are held back, so a resting
            // mouse does not disturb the tool.
            if (!digitizer && !(repeat && h->digitizerModeIsOn && h->digitizerModeIsOn()) &&
                h->toolMouseEvent)
                h->toolMouseEvent(window, event);
            else if (!digitizer && !h->toolMouseEvent && kind == kEvMouseDown + 2)
                MapWinStatusPosition(rec, mh, mv);  // no tools: the pointer still shows
            gLastH = mh;
            gLastV = mv;
            return;
        }
        case kEvKey: {
            // The tool sees the key first; a key it takes cannot toggle the digitizer mode.
            if (h->toolKeyEvent && h->toolKeyEvent(window, event)) return;
            int key = MapUiEventKey(event);
            // The range check keeps the value within what toupper accepts, and the HotKey test
            // keeps an absent hot key, 0, from counting.
            if (key > 0 && key < 256 && HotKey() && std::toupper(key) == HotKey() && h->digitizerModeSet) {
                bool on = h->digitizerModeIsOn && h->digitizerModeIsOn();
                h->digitizerModeSet(on ? 0 : 1);
            }
            return;
        }
        case kEvVScroll:
        case kEvHScroll:
            MapWinNotifyLegends(window);
            WinUpdateNow(window);
            if (h->scroll) h->scroll(window, event);
            return;
        case kEvClose:
            // The user's close asks first about what only a workspace keeps; a
            // cancel keeps the window. The exit asked its own questions already.
            if (!AppExiting() && !WindowCloseByStatement() && !MapWinClosePrompt(window)) return;
            Base(window, event, record);
            return;
        case kEvInternal:
            if (sub == kEvNotify) {
                if (NotifyEvent* n = EventNotify(event)) MapWinInternalEvent(n, rec);
                return;
            }
            if (sub == kEvCommand) {
                std::int32_t command = EventCommand(event);
                // A zero return from MapWinCommand ends the command here; any other value passes
                // it on to the dispatch hook.
                if (MapWinCommand(command, rec) && h->dispatchCommand) h->dispatchCommand(window, command);
                return;
            }
            if (sub == kEvDigitizer || sub == kEvToolTimer) {
                if (h->toolMouseEvent) h->toolMouseEvent(window, event);
                return;
            }
            Base(window, event, record);
            return;
        default:
            Base(window, event, record);
            return;
    }
}

// Carries out one notification for one map. Returns 1 for a code handled here, even if the map had
// nothing to do, and 0 for an unknown code, a missing argument or a map whose edit mode the
// notification's filter excludes.
Flag16 MapWinInternalEvent(NotifyEvent* p, MapWinRec* rec) {
    PwlWindow* window = rec ? rec->window : nullptr;
    if (!p || !rec) return 0;
    if (!EditFilterPasses(p->subcode, rec->editMode)) return 0;
    // A notification without a sender does not count as coming from another window, so a map also
    // acts on those for added points and shown places.
    const bool fromOther = p->sender && p->sender != window;
    switch (p->code) {
        case kNtSelection: {
            // Selected rows take the place of selected labels.
            MapLabelState* holder = nullptr;
            PwlWindow* holderWindow = nullptr;
            if (!SelectionIsEmpty() && MapLabelSelectionOwner(&holder, &holderWindow) &&
                holderWindow == window)
                LabelSelectionChanged();
            // Reshaping goes on only while the selection is on a table that shares a base with the
            // editable layer's; an empty selection ends it as well.
            if (rec->editMode == 1 && rec->content->editableLayer) {
                TableRec* sel = SelectionGet()->table;
                BaseTableRec* base = sel ? TableObjectBase(sel) : nullptr;
                if (!base || !TableHasBase(rec->content->editableLayer->table, base))
                    MapWinSetReshape(0, rec);
            }
            // Row -1 stands for the selection as a whole. The sending window is not redrawn here,
            // the other maps are.
            if (p->row == -1) {
                if (p->sender != window) MapWinRedraw(rec);
                return 1;
            }
            // The highlights are drawn inverting: drawing those of the changed
            // rows again turns added rows on and removed rows off.
            // The layer of the table that draws highlights: the theme layers
            // over it show the same table and come first.
            LayerTableRef ref{}, it{};
            bool shown = false;
            // The search goes on from it at each turn, and ref is filled only by a layer that can
            // draw highlights. If the loop ends without one, shown still records that the table is
            // on the map, which leads to a full redraw below.
            while (p->table && MapWinFindNextLayerFor(rec, p->table, &it, 0)) {
                shown = true;
                if (!LayerIsSelectableVector(it.layer) && !LayerIsSeamless(it.layer)) continue;
                ref = it;
                break;
            }
            if (ref.layer && LayerIsSelectableVector(ref.layer))
                MapWinPartialRedraw(rec, ref.layer, p->table, p->ids, p->ids ? 0 : p->row, 0, nullptr);
            else if (ref.layer && LayerIsSeamless(ref.layer))
                MapWinRedraw(rec);  // a sheet's rows: drawn with the sheet
            else if (shown)
                MapWinRedraw(rec);
            return 1;
        }
        case kNtTableClosed:
        case kNtTableRemoved:
            MapWinSeamlessNotify(rec, p->table);
            // The seamless layers are told first, while the layers on the table are still in the
            // list.
            RemoveTableLayers(window, rec, p->table);
            return 1;
        case kNtMenus:
        case kNtThemeAdded:
            // A theme on the front map offers Modify Thematic Map at once.
            MapWinUpdateMenus(rec);
            return 1;
        case kNtAddPoint:
            if (!fromOther) MapWinAddCosmeticPoint(p, rec);
            return 1;
        case kNtShowPlace:
            if (!fromOther) MapWinShowGeoRect(p, rec);
            return 1;
        case kNtTableArea:
            // Without a particular row there is no usable area, so the whole map is redrawn.
            if (p->row == -1) {
                MapWinRedraw(rec);
            } else {
                MapWinInvalidateGeoRect(p, rec, 0);
                NotifyWindowChanged(window);
            }
            return 1;
        case kNtThemeRows:
            if (LayerShowsTable(rec, p->table)) {
                MapLabelRowsChanged(rec, p->table, p->row, nullptr);
                MapWinMarkLegendsForTable(rec, p->table);
                MapUiInvalidate(window);
            }
            return 1;
        case kNtRowChanged:
            // Without an in-place draw the row's area is repainted.
            if (LayerShowsTable(rec, p->table)) {
                MapUiInvalidate(window);
                NotifyWindowChanged(window);
            }
            return 1;
        case kNtTitle:
            MapWinUpdateTitle(rec);
            return 1;
        case kNtRedraw:
            MapWinRedraw(rec);
            return 1;
        case kNtUnits:
            MapWinComputeScale(rec);
            MapWinNotifyLegends(window);
            return 1;
        case kNtLeaveReshape:
            MapWinSetReshape(0, rec);
            return 1;
        case kNtNodesSelected:
            if (fromOther && rec->editMode == 1) MapUiInvalidate(window);
            MapWinUpdateMenus(rec);
            return 1;
        case kNtTargetRows:
            if (LayerShowsTable(rec, p->table)) MapUiInvalidate(window);
            return 1;
        case kNtGridSettings:
            if (!LayerShowsTable(rec, p->table)) return 1;
            // The grid was shaded or made again: its layers' themes read how.
            for (LayerRec* l = rec->content->layers.first; l; l = l->next)
                if (l->table && BaseTableOf(l->table) == BaseTableOf(p->table) && ThmGridObject(l->theme))
                    ThmGridRefreshSettings(l->theme);
            MapWinRedraw(rec);
            return 1;
        case kNtOptionsReset:
            if (MapWinCountImageLayers(rec, nullptr) > 0) MapWinRedraw(rec);
            return 1;
        default:
            return 0;
    }
}

// Finds the layer on which the selected rows are to be worked with. The cosmetic layer wins if the
// selection is on its table, then an editable layer on the same base, then a layer on the selected
// table itself, then the first layer sharing its base. Null when nothing is selected or no
// selectable vector layer matches.
LayerRec* MapWinSelectionLayer(MapWinRec* rec) {
    TableRec* sel = SelectionGet()->table;
    if (!rec || !sel) return nullptr;
    BaseTableRec* base = TableObjectBase(sel);
    TableRec* cosmetic = MapWinCosmeticTable(rec);
    if (cosmetic && (sel == cosmetic || (base && TableHasBase(cosmetic, base))))
        return rec->content->cosmeticLayer;
    TableRec* source = sel;
    LayerRec* firstMatch = nullptr;
    LayerRec* sourceMatch = nullptr;
    for (LayerRec* l = rec->content->layers.first; l; l = l->next) {
        if (!l->table || !LayerIsSelectableVector(l)) continue;
        bool match = l->table == sel || (base && TableHasBase(l->table, base));
        if (!match) continue;
        // An editable match ends the search wherever it stands: with a layer sharing the base
        // first, the selected table's own layer second and an editable one third, the third is
        // returned. Without it the second would be, and without that the first.
        if (l->flags & kLayerEditable) return l;
        if (!firstMatch) firstMatch = l;
        if (!sourceMatch && source && l->table == source) sourceMatch = l;
    }
    return sourceMatch ? sourceMatch : firstMatch;
}

// The test is not symmetric: a's base table is looked up in b's table. Two layers that both have
// no table count as the same.
Flag16 LayerSameBaseTable(const LayerRec* a, const LayerRec* b) {
    if (!a || !b) return 0;
    if (b->table == a->table) return 1;
    return b->table && a->baseTable && TableHasBase(b->table, a->baseTable) ? 1 : 0;
}

Flag16 LayerNoVisibleAbove(MapWinRec* rec, const LayerRec* layer) {
    for (LayerRec* l = rec->content->layers.first; l; l = l->next) {
        if (LayerVisibleAtZoom(l, rec->content)) return 0;
        if (l == layer) break;
    }
    return 1;
}

// Returns the layer a changed row can be drawn on by itself, or null when that would disturb the
// picture. It gives up if the map has a layer for the current selection, if a visible layer lies
// above, or if the layer has flag 0x80 set.
LayerRec* MapWinLayerForRowRedraw(MapWinRec* rec, const NotifyEvent* p) {
    if (!rec || !p) return nullptr;
    if (MapWinSelectionLayer(rec)) return nullptr;
    LayerTableRef ref{};
    if (!MapWinFindTableLayer(rec, p->table, &ref, 0) || !ref.layer) return nullptr;
    LayerRec* layer = ref.layer;
    if (layer != rec->content->cosmeticLayer) {
        // Any layer visible above it (or it being visible and not the top) would be covered.
        for (LayerRec* l = rec->content->layers.first; l && l != layer; l = l->next)
            if (LayerVisibleAtZoom(l, rec->content)) return nullptr;
    }
    if (layer->flags & 0x80) return nullptr;
    return layer;
}

// Marks the part of the window covering a longitude and latitude box for repainting, widened by
// p->first pixels at the sides and p->second above and below.
void MapWinInvalidateGeoRect(const NotifyEvent* p, MapWinRec* rec, int raw) {
    PwlWindow* window = rec ? rec->window : nullptr;
    const std::array<double, 4> a = GeoArea(p);
    // A box touching any edge of the world, such as one starting at longitude -360, repaints the
    // whole window instead of having its corners projected. So does a box whose corners have no
    // finite place.
    if (a[0] == -360 || a[2] == 360 || a[1] == -90 || a[3] == 90) {
        MapUiInvalidate(window);
        return;
    }
    DPoint pts[2] = {{a[0], a[1]}, {a[2], a[3]}};
    if (!GeoToMap(rec, pts, 2)) {
        MapUiInvalidate(window);
        return;
    }
    double h1 = 0, v1 = 0, h2 = 0, v2 = 0;
    MapWinMapToPixel(rec->content, &pts[0], &h1, &v1);
    MapWinMapToPixel(rec->content, &pts[1], &h2, &v2);
    // Corners can come out in either order, so each side takes the smaller or larger one and
    // rounds outwards. Corners at h 10.4 and 20.2 with a margin of 3 give left 10 - 3 = 7 and
    // right 21 + 3 = 24, and the call below passes 25 as the right side.
    int l = static_cast<int>(std::floor(std::min(h1, h2))) - p->first;
    int r = static_cast<int>(std::ceil(std::max(h1, h2))) + p->first;
    int t = static_cast<int>(std::floor(std::min(v1, v2))) - p->second;
    int b = static_cast<int>(std::ceil(std::max(v1, v2))) + p->second;
    // Zoomed in far, the box can reach a long way outside the window; these limits are those of
    // the screen device range and keep the values within 16 bits.
    auto clamp = [](int x) { return std::max(-4000, std::min(12000, x)); };
    MapUiInvalidateRect(window, clamp(l), clamp(t), clamp(r) + 1, clamp(b) + 1, raw);
}

// Stores a point object in the cosmetic layer's table with the current symbol style. Does nothing
// if the map has no cosmetic table or the place cannot be projected.
void MapWinAddCosmeticPoint(const NotifyEvent* p, MapWinRec* rec) {
    if (!rec->content->cosmeticLayer || !rec->content->cosmeticLayer->table) return;
    const std::array<double, 4> a = GeoArea(p);
    // The place comes as an area does: into the map's coordinates, then the cosmetic table's.
    DPoint at{a[0], a[1]};
    if (!GeoToMap(rec, &at, 1)) return;
    BaseTableRec* base = TableObjectBase(rec->content->cosmeticLayer->table);
    if (!base) return;
    IntPoint point{};
    // Integer coordinates belong to a table's own coordinate system, so the cosmetic table's is
    // used here and not the map's.
    CSysCoordsToInt(&at, &point, &base->mapPart.coordsys, 1);
    MapObject object;
    InitMapObject(&object, kObjPoint);
    ObjSetPointAndSymbol(&object, &point, &CurrentStyles.symbol);
    const Flag16 ok =
        ObjStoreInTableRow(rec->content->cosmeticLayer->table, 0, &object, nullptr, nullptr, -1);
    // The local object's data is released whether or not the row was stored, so the result is kept
    // and tested afterwards.
    ObjFreeData(&object);
    if (!ok) return;
    MapWinRedraw(rec);
    MapWinUpdateMenus(rec);
}

void MapWinShowGeoRect(const NotifyEvent* p, MapWinRec* rec) {
    const std::array<double, 4> a = GeoArea(p);
    // An area with two different corners becomes the new view. One such as {-75, 40, -75, 40} has
    // no extent and is handled as a place below.
    if (a[0] != a[2] || a[1] != a[3]) {
        DPoint pts[2] = {{a[0], a[1]}, {a[2], a[3]}};
        if (!GeoToMap(rec, pts, 2)) return;
        DRect r{pts[0].x, pts[0].y, pts[1].x, pts[1].y};
        DRectNormalize(&r);
        MapWinSetView(rec, &r, 1, 1);
        return;
    }
    DPoint pt{a[0], a[1]};
    if (!GeoToMap(rec, &pt, 1)) return;
    // A place already in view leaves the map as it is; otherwise the map is centred on it.
    if (DRectContainsPoint(&rec->content->view, &pt)) return;
    MapWinCenterAt(rec, &pt, 1);
}
