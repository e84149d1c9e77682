// The glue between the drawing pipeline and the labelling engine, and the
// pass context that lets a redraw reuse the labels placed before.
#include "mapwin/labelpass.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <numbers>

#include "coordsys/xform.h"
#include "core/memory.h"
#include "draw/draw.h"
#include "draw/drawbusy.h"
#include "draw/text.h"
#include "frame/offscreen.h"
#include "geometry/objattr.h"
#include "geometry/objderived.h"
#include "geometry/spatial.h"
#include "mapwin/labeledit.h"
#include "mapwin/labellists.h"
#include "mapwin/labelplace.h"
#include "mapwin/labelstate.h"
#include "mapwin/maphighlight.h"
#include "mapwin/maplayer.h"
#include "mapwin/maplists.h"
#include "mapwin/mappipeline.h"
#include "mapwin/maprec.h"
#include "mapwin/maprender.h"
#include "mapwin/mapview.h"
#include "mapwin/objdraw.h"
#include "tables/rowfetch.h"
#include "tables/searchcursor.h"
#include "tables/tablerec.h"

namespace {

// Both frame modes share one list, and an unlisted mode counts as the screen.
// MapLabelAcceptCandidate compares this type with the list a label was found in to decide between
// moving and cloning.
int CurrentListType(const MapLabelState* m) {
    switch (MapLabelMode(m)) {
        case kLabelModeOutput:
            return kLabelListOutput;
        case kLabelModeFrame:
        case kLabelModeFrameRender:
            return kLabelListFrame;
        default:
            return kLabelListScreen;
    }
}

// kLabelListCurrent has no case of its own: it, like any unknown type, ends in the default and
// gives the list of the current mode.
MapLabelList* ListOfType(MapLabelState* m, int type) {
    switch (type) {
        case kLabelListKept:
            return &m->kept;
        case kLabelListScreen:
            return &m->screen;
        case kLabelListFrame:
            return &m->frame;
        case kLabelListOutput:
            return &m->output;
        default:
            return MapLabelCurrentList(m);
    }
}

bool SameRect(const IntRect& a, const IntRect& b) {
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}

// The clamp comes before the cast so that a far-off coordinate cannot wrap in 16 bits: x = 40000
// becomes 32000, while 12.5 rounds to 13. The vertical value goes first in PwlPoint.
PwlPoint ToPwl(double x, double y) {
    auto clamp = [](double v) {
        return static_cast<std::int16_t>(v < -32000 ? -32000 : v > 32000 ? 32000 : std::lround(v));
    };
    return PwlPoint{clamp(y), clamp(x)};
}

// The automatic-label pass of one layer.
Flag16 LayerLabelPass(const MapRenderCtx* rc, LayerRec* layer) {
    // Places the layer's missing labels row by row, then, when a screen pass reuses labels, draws
    // from the list instead. A layer with nothing to label counts as success (1); 0 means the
    // table could not be acquired or its cursor not opened, and makes MapWinDrawLabels stop.
    LabelState* s = layer->labelState;
    MapLabelState* m = rc ? rc->labels : nullptr;
    if (!s || !m || !LabelStateVisible(s, 1, m)) return 1;
    TableRec* table = layer->table;
    if (!table || !LayerTableStillOpen(layer)) return 1;
    if (!AcquireTable(table)) return 0;
    const CoordTransform* t = MapLayerXform(rc, layer);
    m->transform = t;
    PwlWindow* w = m->drawWindow;
    // With reuse, the labels placed now join those already in the list, and the loop over
    // MapLabelNextCached draws old and new together. Drawing them here as well would paint the new
    // ones twice.
    bool drawAsPlaced = !(MapLabelMode(m) == kLabelModeScreen && (m->flags & kMapLabelReuse));
    SearchCursor cursor;
    Flag16 result = 1;
    if (SearchCursorOpen(&cursor, table)) {
        MapObject o;
        InitMapObject(&o, kObjRegion);
        std::int32_t row = 0;
        MapObject* label = nullptr;
        int withNodes = 0;
        // The break test comes first, so an interrupted pass takes no further row, yet the result
        // stays 1. A row that cannot be fetched is skipped without ending the pass.
        while (!UserBreakPending(0) && LabelStateNextRowToLabel(m, s, table, &row, &label, &withNodes, t)) {
            // A label already set needs no object from the table; only a null one is built from
            // the row.
            if (!label) {
                if (!FetchRowByBaseRow(table, row)) continue;
                if (!SearchCursorFetch(&cursor, row, withNodes ? 1 : 1, &o, nullptr)) continue;
                o.rowId = row;
                label = LabelCreateForRow(m, s, &o, table, t, 1);
            }
            if (label && drawAsPlaced) {
                MapLabelDrawObject(w, label, layer, t);
                WinDrawTick();
            }
        }
        ObjFreeData(&o);
    } else {
        result = 0;
    }
    SearchCursorClose(&cursor);
    if (!drawAsPlaced) {
        MapObject* label = nullptr;
        MapLabelEntry* cur = nullptr;
        // Only the part being repainted changes: labels wholly outside it
        // (with room for a halo or shadow) are not drawn again.
        constexpr int kEffectMargin = 8;
        // A repaint of x 100 to 200 is tested as 92 to 208.
        IntRect repaint{m->viewRect.x1 - kEffectMargin, m->viewRect.y1 - kEffectMargin,
                        m->viewRect.x2 + kEffectMargin, m->viewRect.y2 + kEffectMargin};
        while (MapLabelNextCached(m, s, &label, &cur)) {
            IntRect extent;
            // The callout point counts here, so a label whose box lies outside the repaint is
            // still drawn when its line reaches into it.
            MapLabelEntryExtent(m, label, &extent, 1);
            if (!RectsOverlap(&extent, &repaint)) continue;
            MapLabelDrawObject(w, label, layer, t);
            WinDrawTick();
        }
    }
    // Pairs with AcquireTable above; no path between the two returns early, and a new one must
    // release the table too.
    ReleaseTable(table);
    return result;
}

}  // namespace

// ---- pipeline hooks -------------------------------------------------------------

void MapLabelBeginRedraw(const MapRenderCtx* rc, const std::int16_t* updateRect, int fullRedraw) {
    // Opens the pass for a render: works out the client and update rectangles and hands them to
    // MapLabelBeginDraw. The render pointer kept in the state is only borrowed and is dropped
    // again by MapLabelEndPass.
    MapLabelState* m = rc ? rc->labels : nullptr;
    if (!m || !rc->content) return;
    const MapContent* map = rc->content;
    PwlWindow* window = rc->draw;
    IntRect client{};
    MapRenderDeviceRect(rc, window, &client);
    IntRect update = client;
    // The incoming array is ordered top, left, bottom, right, so the pairs are swapped: {10, 20,
    // 110, 220} becomes x 20 to 220 and y 10 to 110. Without an array the whole client area counts
    // as the update.
    if (updateRect) update = IntRect{updateRect[1], updateRect[0], updateRect[3], updateRect[2]};
    // Only the map's own screen drawing keeps its labels between drawings.
    const bool screen = rc->ownScreen && m->ownWindow == window;
    m->render = rc;
    MapLabelBeginDraw(m, &client, &update, window, map->zoom, &map->view, ObjStyleScale(window),
                      screen ? 1 : 0, fullRedraw);
}

Flag16 LayerLabelBeginPass(const MapRenderCtx* rc, LayerRec* layer) {
    if (!layer || !layer->labelState) return 0;
    MapLabelState* m = rc ? rc->labels : nullptr;
    // MapLabelBeginDraw must have run before: it sets the pass flag tested here, and without it
    // the layer gets no pass.
    if (!m || !(m->flags & kMapLabelPassOn)) return 0;
    m->transform = MapLayerXform(rc, layer);
    return LabelStateBeginPass(m, layer->labelState);
}

void LayerLabelSkipPass(LayerRec* layer) {
    if (layer && layer->labelState) LabelStateSkipPass(layer->labelState);
}

void LayerLabelCollect(const MapRenderCtx* rc, LayerRec* layer, const MapObject* object) {
    if (layer && layer->labelState)
        LabelStateCollectObject(rc ? rc->labels : nullptr, layer->labelState, object,
                                LayerGetSourceTable(layer), MapLayerXform(rc, layer));
}

// Handles the layers from fromIndex down to toIndex, so fromIndex must not be the smaller one or
// nothing is drawn. A map may be drawn in several calls over parts of its layer list, with endPass
// set on the last.
Flag16 MapWinDrawLabels(MapDrawCtx* ctx, int fromIndex, int toIndex, int endPass) {
    const MapRenderCtx* rc = ctx ? ctx->render : nullptr;
    const MapContent* map = rc ? rc->content : nullptr;
    MapLabelState* m = rc ? rc->labels : nullptr;
    if (!map || !m) return 1;
    int savedIndex = ctx->layerIndex;
    Flag16 result = 1;
    if (m->flags & kMapLabelPassOn) {
        // Edited labels first, then the automatic ones.
        for (int i = fromIndex; i >= toIndex && result; --i) {
            LayerRec* layer = LayerListNth(&map->layers, i);
            if (!layer || (layer->flags & kLayerNotDrawn) || layer->displayMode == kLayerDisplayOff) continue;
            result = LayerEditedLabelPass(m, map, layer);
        }
        // A loop of its own, so that the edited labels of every layer in the range are dealt with
        // before the first automatic label. A failed edited pass leaves result 0 and this loop
        // does not start.
        for (int i = fromIndex; i >= toIndex && result; --i) {
            LayerRec* layer = LayerListNth(&map->layers, i);
            if (!layer || (layer->flags & kLayerNotDrawn) || layer->displayMode == kLayerDisplayOff) continue;
            ctx->layerIndex = i;
            result = LayerLabelPass(rc, layer);
        }
    }
    // Runs even after a failure, since the pass flag and the borrowed pointers must not outlive
    // the drawing. It covers all the layers and not just the range, the undrawn ones included.
    if (endPass) {
        for (int i = map->layerCount - 1; i >= 0; --i) {
            LayerRec* layer = LayerListNth(&map->layers, i);
            if (layer && layer->labelState) LabelStateEndPass(m, layer->labelState);
        }
        MapLabelEndPass(m, UserBreakPending(0));
    }
    ctx->layerIndex = savedIndex;
    return result;
}

Flag16 MapWinAnyLayerLabels(const MapContent* map, int checkCandidates) {
    if (!map) return 0;
    for (LayerRec* l = map->layers.first; l; l = l->next)
        if (l->labelState && LabelStateVisible(l->labelState, checkCandidates)) return 1;
    return 0;
}

// ---- pass context ------------------------------------------------------------------

void MapLabelBeginDraw(MapLabelState* m, const IntRect* clientRect, const IntRect* updateRect,
                       PwlWindow* window, double zoom, const DRect* view, double outputScale, int screen,
                       int fullRedraw) {
    // Decides whether placed labels are reused and records the view they are tested against. For a
    // screen pass both rectangles must be given. The state of the previous screen pass is compared
    // first and overwritten afterwards, so the order of the steps matters.
    if (!m) return;
    m->flags |= kMapLabelPassOn;
    m->drawWindow = window;
    if (updateRect) m->viewRect = *updateRect;
    if (screen) {
        MapLabelSetMode(m, kLabelModeScreen);
        // An exact comparison is enough: the zoom is stored as given. MapLabelEndPass stores -1
        // after a user break, which makes the next pass see a change and place its labels anew.
        bool zoomChanged = zoom != m->zoom;
        if (zoomChanged)
            m->flags |= kMapLabelZoomChanged;
        else
            m->flags &= ~kMapLabelZoomChanged;
        m->zoom = zoom;
        // Labels are placed anew when the zoom changed or when a full redraw covers the whole
        // client area. A partial redraw, or the first pass after a scroll, keeps them. For a
        // client of 800 by 600, a full redraw with an update of 400 by 600 still reuses.
        bool reuse;
        if (zoomChanged)
            reuse = false;
        else if (!fullRedraw || (m->flags & kMapLabelScrolled))
            reuse = true;
        else if (SameRect(*updateRect, *clientRect) || RectIsInside(clientRect, updateRect))
            reuse = false;
        else
            reuse = true;
        bool clientChanged = !SameRect(*clientRect, m->clientRect);
        bool viewChanged = !view || std::memcmp(view, &m->view, sizeof m->view) != 0;
        // Independent of reuse: a scrolled map keeps its labels but has a new view, so
        // MapLabelAcceptCandidate lays each one out again before testing it.
        bool recompute = clientChanged || viewChanged || outputScale != m->outputScale;
        m->clientRect = *clientRect;
        // Points into the state itself, so labels are tested against the whole client area and not
        // merely the part being repainted.
        m->currentView = &m->clientRect;
        // Only these four bits are cleared; the mode, the pass flag and the zoom bit set above
        // must survive.
        m->flags &= ~(kMapLabelRecompute | kMapLabelClientChanged | kMapLabelFrameReuse | kMapLabelReuse);
        if (recompute) m->flags |= kMapLabelRecompute;
        if (clientChanged) m->flags |= kMapLabelClientChanged;
        if (reuse) m->flags |= kMapLabelReuse;
        m->outputScale = outputScale;
        if (view) m->view = *view;
        if (!reuse) MapLabelCarryOver(m);
        return;
    }
    // Another window or device: the output list lives for this pass only.
    MapLabelSetMode(m, kLabelModeOutput);
    // The zoom, view, client rectangle and output scale of the state are left alone here, so the
    // next screen pass still compares itself with the last screen pass and not with this output.
    MapLabelListClear(m, &m->output);
    if (clientRect) m->viewRect = *clientRect;
    m->currentView = &m->viewRect;
    m->flags |= kMapLabelRecompute | kMapLabelClientChanged | kMapLabelZoomChanged;
    m->flags &= ~(kMapLabelReuse | kMapLabelFrameReuse);
}

void MapLabelEndPass(MapLabelState* m, int userBreak) {
    if (!m) return;
    // The scroll bit goes with the pass, so one scroll buys reuse for one pass only.
    m->flags &= ~(kMapLabelPassOn | kMapLabelScrolled);
    // Read before the mode is set back to screen below, since the clean-up depends on the mode the
    // pass ran in.
    int mode = MapLabelMode(m);
    if (mode == kLabelModeOutput) MapLabelListClear(m, &m->output);
    // Bit 0, when set, now tells whether the frame pass was interrupted: a status of 5 becomes 4
    // after a complete pass and stays 5 after a break. The other bits are kept.
    if ((mode == kLabelModeFrame || mode == kLabelModeFrameRender) && (m->frameStatus & 1))
        m->frameStatus = (m->frameStatus & ~1u) | (userBreak ? 1u : 0u);
    // An interrupted screen pass places its labels again next time.
    if (mode == kLabelModeScreen && userBreak) m->zoom = -1;
    MapLabelSetMode(m, kLabelModeScreen);
    m->drawWindow = m->ownWindow;
    m->transform = nullptr;
    m->render = nullptr;
}

// Tries to use a label the row already has. 1 means it is in the current list and labelObject
// points to it, still owned by its entry; 0 means there is none to use; -1 means one was found but
// is not placed now, as it is outside the view, does not fit or memory ran out.
int MapLabelAcceptCandidate(MapLabelState* m, LabelState* s, std::int32_t row, TableRec*,
                            MapObject** labelObject, int* listFound, const CoordTransform* t) {
    if (labelObject) *labelObject = nullptr;
    if (listFound) *listFound = 0;
    MapLabelEntry* e = nullptr;
    int list = 0;
    if (!MapLabelFindPlaced(m, row, s, &list, &e)) return 0;
    int current = CurrentListType(m);
    // A label in the list of another mode is cloned, never moved or changed, so that an output
    // pass leaves the screen's labels as they are. Kept labels are free to be moved.
    bool otherMode = list != kLabelListKept && list != current;
    bool relayout = otherMode || (m->flags & kMapLabelRecompute);
    MapLabelList* from = ListOfType(m, list);
    // Such a label is not laid out again: it is thrown away and 0 returned. It has to be unlinked
    // before it is freed, because the list's links, counts and row index still refer to it.
    if ((s->flags & kLabelPartialSegments) && relayout && !otherMode) {
        MapLabelListUnlink(from, e);
        MapLabelEntryFree(e);
        return 0;
    }
    MemHandle copy = otherMode ? ObjCloneIf(MapLabelEntryObject(e)) : nullptr;
    if (otherMode && !copy) return -1;
    MapObject* obj = otherMode ? static_cast<MapObject*>(copy) : MapLabelEntryObject(e);
    // Must come before the tests below, which measure the label's new position.
    if (relayout) LabelObjRelayout(s, obj, m, t);
    bool frameReuse = (m->flags & kMapLabelFrameReuse) != 0;
    bool tests = (s->flags & (kLabelNoOverlap | kLabelNoDuplicates)) != 0;
    Flag16 fits = 1;
    // Only a label already on the screen, or any label under frame reuse, is checked against the
    // view. The extent leaves the callout point out, so the text box alone decides. Frame reuse
    // then skips the overlap and duplicate tests.
    if ((MapLabelMode(m) == kLabelModeScreen && list == kLabelListScreen) || frameReuse) {
        IntRect extent;
        MapLabelEntryExtent(m, obj, &extent, 0);
        if (!RectsOverlap(&extent, m->currentView)) {
            if (copy) FreeMapObject(&copy);
            return -1;  // outside the view: stays where it is
        }
        if (!frameReuse && tests) fits = MapLabelFitsAmongPlaced(m, s, obj, e);
    } else if (tests) {
        fits = MapLabelFitsAmongPlaced(m, s, obj, e);
    }
    if (!fits) {
        if (copy) FreeMapObject(&copy);
        // A screen label that no longer fits goes to the kept list, from where a later pass can
        // bring it back. A label found in the kept list simply stays there.
        if (MapLabelMode(m) == kLabelModeScreen && list == kLabelListScreen) {
            MapLabelListUnlink(&m->screen, e);
            MapLabelListAppend(&m->kept, e);
        }
        return -1;
    }
    MapLabelList* to = MapLabelCurrentList(m);
    // The new entry takes over the clone, so it must not be freed from here on. The zeroed flags
    // leave it neither selected nor edited. A label found in the current list needs neither
    // branch.
    if (copy) {
        auto* ne = new (std::nothrow) MapLabelEntry{};
        if (!ne) {
            FreeMapObject(&copy);
            return -1;
        }
        ne->table = e->table;
        ne->state = e->state;
        ne->object = copy;
        MapLabelListAppend(to, ne);
    } else if (list == kLabelListKept) {
        MapLabelListUnlink(&m->kept, e);
        MapLabelListAppend(to, e);
    }
    if (labelObject) *labelObject = obj;
    // Tells where the label was found, not where it is now: one just moved from the kept list
    // still reports kLabelListKept.
    if (listFound) *listFound = list;
    return 1;
}

// Steps through the automatic labels of one layer in the current list. A null cursor starts;
// otherwise it holds the entry given last, which must still be in this list at the next call.
Flag16 MapLabelNextCached(MapLabelState* m, LabelState* s, MapObject** labelObject, MapLabelEntry** cursor) {
    if (labelObject) *labelObject = nullptr;
    if (!m || !cursor) return 0;
    MapLabelList* list = MapLabelCurrentList(m);
    MapLabelEntry* e = *cursor ? (*cursor)->next : list->first;
    while (e) {
        // Taken before the entry can move, since appending it to the kept list changes its own
        // links.
        MapLabelEntry* next = e->next;
        // Only the selection bit is tolerated: flags of 0x1 pass, while 0x801 leaves 0x800 and the
        // hidden label is passed over.
        if (e->state == s && !(e->flags & ~kLabelEntrySelected)) {
            if (MapLabelMode(m) == kLabelModeScreen && (s->status & kLabelStRetest) &&
                !MapLabelFitsAmongPlaced(m, s, MapLabelEntryObject(e), e)) {
                MapLabelListUnlink(list, e);
                MapLabelListAppend(&m->kept, e);
                // The moved label no longer counts as placed; the test keeps the count from going
                // below zero.
                if (s->placedCurrent && *s->placedCurrent > 0) --*s->placedCurrent;
                e = next;
                continue;
            }
            *cursor = e;
            if (labelObject) *labelObject = MapLabelEntryObject(e);
            return 1;
        }
        e = next;
    }
    *cursor = nullptr;
    return 0;
}

// Shifts the screen labels with the scrolled picture. 1 means nothing was moved because a label of
// a partial-segments layer is present; the whole list is checked first so that it is never left
// half shifted.
Flag16 MapLabelScroll(MapLabelState* m, int dx, int dy) {
    if (!m) return 0;
    for (MapLabelEntry* e = m->screen.first; e; e = e->next)
        if (e->state && (e->state->flags & kLabelPartialSegments)) return 1;
    for (MapLabelEntry* e = m->screen.first; e; e = e->next) {
        MapObject* o = MapLabelEntryObject(e);
        IntPoint box[4];
        GetObjectAttribute(o, kAttrTextRotatedBox, box);
        // Only the box is in view pixels. The callout end is held in data coordinates, as
        // MapLabelDrawObject shows, and needs no shift.
        for (IntPoint& p : box) {
            p.x += dx;
            p.y += dy;
        }
        SetObjectAttribute(o, kAttrTextRotatedBox, box);
    }
    int width = m->clientRect.x2 - m->clientRect.x1, height = m->clientRect.y2 - m->clientRect.y1;
    if (std::abs(dx) < width || std::abs(dy) < height) m->flags |= kMapLabelScrolled;
    return 0;
}

MemHandle MapLabelBuildViewRegion(MapLabelState* m, int create, const CoordTransform* t) {
    if (!m || !m->currentView) return nullptr;
    // The cached region is returned whatever transform is passed, so after a change of view or
    // layer a caller has to ask with create set. The state owns the region; callers must not free
    // it.
    if (m->viewRegion && !create) return m->viewRegion;
    if (!t) return m->viewRegion;
    FreeMapObject(&m->viewRegion);
    const IntRect& r = *m->currentView;
    // The corners go round the rectangle in order, so that after conversion they still form a
    // simple outline even where the transform turns the view.
    IntPoint view[4] = {{r.x1, r.y1}, {r.x2, r.y1}, {r.x2, r.y2}, {r.x1, r.y2}};
    IntPoint data[4];
    XformViewToDataPoints(t, view, data, 4);
    MemHandle h = nullptr;
    MapObject* o = nullptr;
    if (!NewMapObject(&h, &o, kObjRegion, 0)) return nullptr;
    int idx = 0;
    if (!ObjAddSection(o, 0, &idx) || !ObjInsertNodes(o, idx, 0, data, 4)) {
        FreeMapObject(&h);
        return nullptr;
    }
    ObjRecalc(o, 0);
    // Stored only once complete, so a failure above never leaves a half-built region in the state.
    m->viewRegion = h;
    return h;
}

MemHandle LabelStateViewRegion(MapLabelState* m, const CoordTransform* t) {
    return MapLabelBuildViewRegion(m, 0, t);
}

// ---- drawing ----------------------------------------------------------------------

Flag16 MapLabelDrawObject(PwlWindow* w, const MapObject* label, const LayerRec*, const CoordTransform* t) {
    // Draws the callout line and then the text, line by line, into the rotated box. 0 means the
    // object is not a text; an empty text returns 1 and draws nothing, not even its line.
    if (!w || !label || label->kind != kObjText) return 0;
    const char* text = static_cast<const char*>(ObjGetDataPtr(label));
    std::int32_t length = label->u.text.length;
    if (!text || length <= 0) return 1;
    IntPoint box[4];
    GetObjectAttribute(label, kAttrTextRotatedBox, box);
    std::int16_t angle = 0, line = 0, align = 1;
    GetObjectAttribute(label, kAttrTextAngle, &angle);
    GetObjectAttribute(label, kAttrTextLabelLine, &line);
    GetObjectAttribute(label, kAttrTextJustify, &align);
    if (line != 0 && t) {
        // The callout line from the box's nearest corner to the point on the object.
        IntPoint callout{}, dev{};
        GetObjectAttribute(label, kAttrTextLineEnd, &callout);
        XformDataToViewPoints(t, &callout, &dev, 1);
        int best = 0;
        double bestD = 1e300;
        for (int i = 0; i < 4; ++i) {
            double d =
                std::hypot(static_cast<double>(box[i].x - dev.x), static_cast<double>(box[i].y - dev.y));
            // The strict comparison makes the first corner win a tie.
            if (d < bestD) {
                bestD = d;
                best = i;
            }
        }
        DrawSetPen(w, &label->pen);
        DrawMoveTo(w, ToPwl(box[best].x, box[best].y));
        // 0 was ruled out above, 2 gives an arrow, and any other value a plain line.
        if (line == 2)
            DrawArrow(w, ToPwl(dev.x, dev.y), 0, 1);
        else
            DrawLineTo(w, ToPwl(dev.x, dev.y));
    }
    FontStyle font = label->u.text.font;
    FontSelectEx(w, &font, angle);
    std::int32_t leading = 0, ascent = 0, descent = 0;
    DrawFontMetrics(w, &leading, &ascent, &descent);
    // The angle is in tenths of a degree: 900 gives half of pi.
    double a = angle * std::numbers::pi / 1800.0, ca = std::cos(a), sa = std::sin(a);
    double boxWidth =
        std::hypot(static_cast<double>(box[1].x - box[0].x), static_cast<double>(box[1].y - box[0].y));
    double step = ascent + descent + leading;
    std::int32_t at = 0;
    int lineIndex = 0;
    while (at <= length) {
        std::int32_t end = at;
        while (end < length && text[end] != '\n') ++end;
        std::int32_t n = end - at;
        if (n > 0) {
            double lw = DrawTextWidth(w, text + at, n);
            // Justification 1 centres, 2 sets right and anything else left: in a box 100 wide a
            // line of 60 starts at 20, 40 or 0.
            double shift = align == 1 ? (boxWidth - lw) / 2 : align == 2 ? boxWidth - lw : 0;
            double dx = shift, dy = lineIndex * step;
            // The line's cell corner, turned counter-clockwise on the device (y
            // grows downwards); a turned font turns about that corner, which the
            // layer finds an ascent straight above the point given.
            double x = box[0].x + dx * ca + dy * sa;
            double y = box[0].y - dx * sa + dy * ca;
            DrawTextAt(w, static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)) + ascent,
                       text + at, n);
        }
        ++lineIndex;
        at = end + 1;
    }
    return 1;
}

// ---- selected labels ---------------------------------------------------------------

namespace {

void DrawSelectedLabels(MapLabelState* m, PwlWindow* window, int deselect) {
    MapObject* label = nullptr;
    LayerTableRef lt{};
    MapLabelEntry* cursor = nullptr;
    // The kept list is left out of the drawing, but with deselect its labels lose their selection
    // as well.
    while (MapLabelNextSelectedAt(m, deselect, 1, &label, &lt, &cursor))
        ObjDrawInWindow(window, lt.layer, lt.table, label);
}

}  // namespace

void MapLabelDrawSelected(MapLabelState* m, PwlWindow* window, int deselect) {
    if (!m || !window || m->selected <= 0) return;
    WinDrawBegin(window, 0);
    DrawSelectedLabels(m, window, deselect);
    WinDrawEnd(window, 1);
}

void MapWinDrawSelectedLabels(PwlWindow* window) {
    MapLabelState* m = nullptr;
    PwlWindow* holder = nullptr;
    // Inside the map's own drawing: no bracket of its own.
    if (!MapLabelSelectionOwner(&m, &holder) || holder != window) return;
    DrawSelectedLabels(m, window, 0);
}

// Despite its name this ends the selection: the holder's labels are deselected one by one and
// those on the screen drawn once more, inside the bracket of MapLabelDrawSelected.
void LabelSelectionChanged() {
    MapLabelState* m = nullptr;
    PwlWindow* holder = nullptr;
    if (MapLabelSelectionOwner(&m, &holder)) MapLabelDrawSelected(m, holder, 1);
}
