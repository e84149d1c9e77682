// Handles before objects: a press on a handle of the selection resizes,
// rotates or reshapes it; anywhere else the object under the pointer counts.
#include "maptools/handlepick.h"

#include <cmath>
#include <limits>

#include "coordsys/xform.h"
#include "frame/winwrap.h"
#include "geometry/idset.h"
#include "geometry/mapobject.h"
#include "geometry/objderived.h"
#include "maptools/tooldrag.h"
#include "maptools/tools.h"
#include "mapwin/mapevents.h"
#include "mapwin/maphighlight.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "mapwin/mapreshape.h"
#include "mapwin/mapsearch.h"
#include "selection/selection.h"

namespace {

// Finds what a press hits, trying the selection before other objects. ToolSearchPick is the way
// in: it asks SelectedHandleHit, which walks the selected rows and tests each object with
// ObjHandleHitTest, and turns to ToolPickAt only when no handle, node, segment or centroid was
// hit. The walk's state lives in the caller's SelectionWalk, which has to be closed by a last call
// with a null object. Hits are measured in window pixels, but the result also carries a point in
// the layer's coordinates.
constexpr int kAddNodeTool = 23;
constexpr int kNodeHitGrow = 2;  // a node is hit a little beyond its square

// The right and bottom edges do not count, so a caller that wants them included passes a rectangle
// one larger.
bool RectHolds(const IntRect& r, const IntPoint& p) {
    return p.x >= r.x1 && p.x < r.x2 && p.y >= r.y1 && p.y < r.y2;
}

double PixelDistance(const IntPoint& a, const IntPoint& b) {
    return std::hypot(static_cast<double>(a.x) - b.x, static_cast<double>(a.y) - b.y);
}

// The distance of p from the segment ab, and where along it (0..1) p falls.
double SegmentDistance(const IntPoint& p, const IntPoint& a, const IntPoint& b, double* along) {
    const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
    const double len2 = dx * dx + dy * dy;
    // The projection of p on the line through a and b, as a fraction of its length. A segment
    // without length gives 0 and so the distance from a.
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    // Beyond an end the distance is taken from that end: for a (0, 0), b (10, 0) and p (13, 4) the
    // fraction 1.3 becomes 1 and the distance is 5.
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    if (along) *along = t;
    return std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y);
}

// Nodes (or, with segments, the segments between them) of a simple object.
bool NodeHit(const MapObject* o, const CoordTransform* t, const IntPoint& at, bool segments,
             ToolPickResult* out) {
    const int size = HandleSizePixels();
    const int sections = ObjIsPolyKind(o) ? o->u.poly.sectionCount : 1;
    double best = std::numeric_limits<double>::max();
    bool found = false;
    // All sections are searched before deciding, because the squares of close nodes overlap; the
    // nearest wins, and on a tie the first one found.
    for (int s = 0; s < sections; ++s) {
        const std::int32_t n = ObjSectionNodeCount(o, nullptr, s);
        if (!segments) {
            for (std::int32_t i = 0; i < n; ++i) {
                IntPoint p{};
                if (!ObjGetNodeAt(o, nullptr, s, i, &p)) continue;
                IntRect r{};
                HandleRectAtMapPoint(&p, t, &r, size);
                r = IntRect{r.x1 - kNodeHitGrow, r.y1 - kNodeHitGrow, r.x2 + kNodeHitGrow,
                            r.y2 + kNodeHitGrow};
                if (!RectHolds(r, at)) continue;
                IntPoint v = p;
                XformDataToViewPoints(t, &p, &v, 1);
                const double d = PixelDistance(v, at);
                if (d < best) {
                    best = d;
                    found = true;
                    *out = ToolPickResult{kPickNode, s, i, at, p};
                }
            }
            continue;
        }
        // A closed section has its closing segment too (its end node is n).
        const std::int32_t last = ObjIsClosedKind(o) ? n : n - 1;
        for (std::int32_t i = 1; i <= last; ++i) {
            IntPoint p{}, q{};
            // The remainder leads the closing segment back to node 0: with 4 nodes a closed
            // section tests i = 1 to 4, the last from node 3 to node 0, an open one 1 to 3. An
            // empty section makes no pass, so n is not 0 here.
            if (!ObjGetNodeAt(o, nullptr, s, i - 1, &p) || !ObjGetNodeAt(o, nullptr, s, i % n, &q)) continue;
            IntPoint vp = p, vq = q;
            XformDataToViewPoints(t, &p, &vp, 1);
            XformDataToViewPoints(t, &q, &vq, 1);
            double along = 0;
            const double d = SegmentDistance(at, vp, vq, &along);
            // The reach is half a handle plus one pixel, in whole numbers: a size of 7 gives 4.
            if (d > size / 2 + 1 || d >= best) continue;
            best = d;
            found = true;
            // The fraction found in pixels is applied to the data coordinates, which gives the
            // place on the segment itself and not under the pointer. The node reported with it is
            // the segment's end node, i.
            const IntPoint on{
                static_cast<std::int32_t>(std::lround(p.x + along * (static_cast<double>(q.x) - p.x))),
                static_cast<std::int32_t>(std::lround(p.y + along * (static_cast<double>(q.y) - p.y)))};
            *out = ToolPickResult{kPickSegment, s, i, at, on};
        }
    }
    return found;
}

}  // namespace

// One function for the whole walk: a null object closes it, `first` starts it afresh, and other
// calls go on to the next row. `object` must be initialised beforehand, because its old data is
// freed whenever a new row is stored in it.
Flag16 SelectionFetchNextObject(SelectionWalk* walk, PwlWindow* window, MapObject* object, ObjRef* ref,
                                int first, int selectableOnly, std::int32_t* row) {
    if (!walk) return 0;
    if (!object || first) {
        // A restart on a walk still in progress closes its cursor first, before the reset loses
        // track of it.
        if (walk->open) SearchCursorClose(&walk->cursor);
        *walk = SelectionWalk{};
        if (!object) return 0;
        MapWinRec* map = MapWinFromWindow(window);
        LayerRec* layer = map ? MapWinSelectionLayer(map) : nullptr;
        const IdSet* ids = SelectionIds();
        if (!layer || !layer->table || !ids || !*ids) return 0;
        if (selectableOnly && !LayerIsSelectableAtZoom(map->content, layer)) return 0;
        walk->layer = layer;
        walk->table = layer->table;
        // The ids are copied at the start, so a selection changed during the walk does not alter
        // which rows are visited.
        IdSetIter it{};
        for (std::int32_t id = IdSetNext(ids, 1, &it); id > 0; id = IdSetNext(ids, 0, &it))
            walk->rows.push_back(id);
        walk->open = SearchCursorOpen(&walk->cursor, walk->table) != 0;
        if (!walk->open) {
            SearchCursorClose(&walk->cursor);
            return 0;
        }
    }
    if (!walk->open) return 0;
    while (walk->next < walk->rows.size()) {
        const std::int32_t r = walk->rows[walk->next++];
        MapObject found;
        InitMapObject(&found, kObjNone);
        // A row that cannot be fetched or has no object is passed over and does not end the walk.
        if (!SearchCursorFetch(&walk->cursor, r, 1, &found, nullptr) || found.kind == kObjNone) {
            ObjFreeData(&found);
            continue;
        }
        found.rowId = r;
        // The object's data changes hands with the assignment that follows, so the old data is
        // freed first and `found` is not freed after it.
        ObjFreeData(object);
        *object = found;
        if (ref) *ref = ObjRef{walk->layer, walk->table};
        if (row) *row = r;
        return 1;
    }
    return 0;
}

Flag16 ObjHandleHitTest(PwlWindow* window, const MapObject* o, LayerRec* layer, const IntPoint* device,
                        int reshape, int segments, ToolPickResult* out) {
    if (!o || !layer || !device || !out) return 0;
    const CoordTransform* t = &layer->mapTransform;
    if (!reshape) {
        ObjHandle hs[kObjHandlesMax];
        const int n = ObjComputeHandles(window, o, t, hs);
        const int size = HandleSizePixels();
        for (int i = 0; i < n; ++i) {
            IntRect r{};
            HandleRect(o, &hs[i], &r, size);
            // The rotation handle is drawn one pixel larger all round.
            if (hs[i].kind == kHandleRotate) r = IntRect{r.x1 - 1, r.y1 - 1, r.x2 + 1, r.y2 + 1};
            // Adds the right and bottom edges that RectHolds leaves out: a handle from 10 to 16 is
            // hit at 16 too. The first handle that holds the point wins, in the order
            // ObjComputeHandles gives them.
            if (!RectHolds(IntRect{r.x1, r.y1, r.x2 + 1, r.y2 + 1}, *device)) continue;
            *out = ToolPickResult{hs[i].kind, 0, 0, *device, hs[i].data};
            return 1;
        }
        return 0;
    }
    if (!ObjIsSimpleKind(o)) return 0;
    if (segments) {
        // Among simple objects, only lines and the poly kinds are searched for segments.
        if (o->kind != kObjLine && !ObjIsPolyKind(o)) return 0;
        return NodeHit(o, t, *device, true, out) ? 1 : 0;
    }
    // Tested before the nodes, so the centroid wins where its square overlaps one, but only while
    // it is shown.
    if (RegionCentroidShown(window, o)) {
        IntPoint c{};
        if (ObjGetCentroid(o, &c)) {
            IntRect r{};
            HandleRectAtMapPoint(&c, t, &r, HandleSizePixels());
            if (RectHolds(r, *device)) {
                *out = ToolPickResult{kPickCentroid, 0, 0, *device, c};
                return 1;
            }
        }
    }
    return NodeHit(o, t, *device, false, out) ? 1 : 0;
}

Flag16 SelectedHandleHit(PwlWindow* window, const IntPoint* device, ObjRef* ref, MapObject* object,
                         ToolPickResult* out) {
    MapWinRec* map = MapWinFromWindow(window);
    if (!map || !device) return 0;
    const int reshape = map->editMode == 1 ? 1 : 0;
    // Segments take the place of nodes only in reshape mode with this tool; in any other mode the
    // tool makes no difference.
    const int segments = reshape && ToolGetCurrent() == kAddNodeTool ? 1 : 0;
    SelectionWalk walk;
    MapObject o;
    InitMapObject(&o, kObjNone);
    ObjRef at{};
    const std::uint32_t started = ToolEventTick();
    bool waiting = false;
    Flag16 hit = 0;
    for (int first = 1; SelectionFetchNextObject(&walk, window, &o, &at, first, 1, nullptr); first = 0) {
        // Handles are shown only on the layer that may be edited.
        if (!at.layer || !(at.layer->flags & kLayerEditable)) break;
        // The wait cursor comes up only when the search passes 50 ticks, and at most once per
        // call.
        if (!waiting && ToolEventTick() - started > 50) {
            CursorBeginWait();
            waiting = true;
        }
        ToolPickResult r{};
        if (!ObjHandleHitTest(window, &o, at.layer, device, reshape, segments, &r)) continue;
        if (out) *out = r;
        if (ref) *ref = at;
        // The caller takes over the object's data; `o` is made empty again so that the clean-up at
        // the end does not free what was handed out.
        if (object) {
            ObjFreeData(object);
            *object = o;
            InitMapObject(&o, kObjNone);
        }
        hit = 1;
        break;
    }
    // Reached on a hit and on a miss alike; the null object closes the cursor.
    SelectionFetchNextObject(&walk, window, nullptr, nullptr, 0, 0, nullptr);
    ObjFreeData(&o);
    return hit;
}

Flag16 ToolSearchPick(PwlWindow* window, const IntPoint* device, int shift, int ctrl, int eventKind,
                      ObjRef* ref, MapObject* object, ToolPickResult* out) {
    if (!device) return 0;
    // On a hit ref, object and out are already filled in, so the general search must not run over
    // them.
    if (SelectedHandleHit(window, device, ref, object, out)) return 1;
    ObjRef picked{};
    if (!ToolPickAt(window, device, shift, ctrl, eventKind, &picked, object)) return 0;
    if (ref) *ref = picked;
    if (out) {
        // Without a layer there is no transform to apply, and the window point itself is passed
        // on.
        IntPoint data = *device;
        if (picked.layer) XformViewToDataPoints(&picked.layer->mapTransform, device, &data, 1);
        // The row number is read from the object, so a caller that passes none gets kPickObject
        // even for a selected one.
        const bool selected = object && SelectionHasRow(picked.table, object->rowId);
        *out = ToolPickResult{selected ? kPickSelected : kPickObject, 0, 0, *device, data};
    }
    return 1;
}
