// Tracing between snapped nodes. The remembered node is the one the last
// placed point snapped to; a path is made only along one section of one
// object that holds both nodes exactly.
#include "maptools/trace.h"

#include <algorithm>
#include <vector>

#include "coordsys/coordsys.h"
#include "core/messages.h"
#include "geometry/mapobject.h"
#include "geometry/objderived.h"
#include "maptools/snap.h"
#include "maptools/toolpick.h"
#include "maptools/tooltarget.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "mapwin/mapsearch.h"
#include "mapwin/mapuisys.h"
#include "res/msgids.h"
#include "tables/searchcursor.h"

namespace {

// The node's integers are in the system of `ref.layer`, so the two belong together. The layer is
// held as a bare pointer and read again at the next trace, so it must still exist then. `set`
// marks a valid entry, since a node at 0, 0 is possible.
struct Remembered {
    bool set = false;
    IntPoint node{};
    ObjRef ref{};
} gRemembered;

std::int16_t gTraceMode = 0;

CoordSysRec SystemOfLayer(const LayerRec* layer) {
    CoordSysRec cs{};
    LayerGetCoordSys(layer, &cs);
    return cs;
}

// Whether the section holds both points, and where each first lies.
bool SectionHoldsPair(const MapObject* o, int section, const IntPoint* p1, const IntPoint* p2,
                      std::int32_t* n, std::int32_t* i1, std::int32_t* i2) {
    const IntPoint* nodes = ObjSectionNodes(o, section);
    const std::int32_t count = ObjSectionNodeCount(o, nullptr, section);
    if (!nodes || count <= 0) return false;
    std::int32_t a = -1, b = -1;
    // The first match of each point is kept, so a ring's closing copy of node 0 is reported as
    // index 0. Equal points give equal indices. The scan stops once both are found.
    for (std::int32_t i = 0; i < count && (a < 0 || b < 0); ++i) {
        if (a < 0 && nodes[i].x == p1->x && nodes[i].y == p1->y) a = i;
        if (b < 0 && nodes[i].x == p2->x && nodes[i].y == p2->y) b = i;
    }
    // Both nodes must lie in this one section; the outputs stay untouched otherwise.
    if (a < 0 || b < 0) return false;
    *n = count;
    *i1 = a;
    *i2 = b;
    return true;
}

// The path along the object between the two nodes (in its coordinates).
MemHandle PathAlong(const MapObject* o, const IntPoint* from, const IntPoint* to, int longWay) {
    int section = 0;
    std::int32_t n = 0, i = 0, j = 0;
    const MapObject* part = nullptr;
    if (!ObjFindNodePair(o, from, to, &section, &n, &i, &j, &part)) return nullptr;
    bool against = false;
    // Extraction below wants the lower index first. `against` remembers that the extracted nodes
    // then run from `to` towards `from`.
    if (j < i) {
        std::swap(i, j);
        against = true;
    }
    std::int32_t first = i, last = j;
    // With n = 10, i = 2 and j = 8 the stored stretch of 6 exceeds 10 / 2, so the short way goes
    // over the ring's end and the long way keeps 2 to 8. With j = 5 it is the reverse. An exact
    // half counts as short. Polylines have one way, so longWay does not matter to them.
    if (part->kind == kObjRegion && (longWay != 0) != (n / 2 < j - i)) {
        // The other way round the ring: from j over the ring's end to i.
        first = j;
        last = i;
        // Going round the other side turns the direction. From 8 to 2 the swap set `against`, but
        // the path over the end already runs from 8 to 2, so it is cleared again.
        against = !against;
    }
    // The same node twice makes a path only round a ring, the long way.
    if (i == j && !(longWay && part->kind == kObjRegion)) return nullptr;
    MemHandle h = ObjExtractNodes(part, section, first, last, 0);
    if (!h) return nullptr;
    auto* path = static_cast<MapObject*>(h);
    // The extracted path drops the smoothing flag that it may have from its source.
    path->u.poly.flags &= ~kPolySmooth;
    if (against) ObjReverseNodes(path);
    return h;
}

}  // namespace

// A point placed without a snapped node clears the memory, so a later trace cannot jump back over
// it to an older node.
void SnapRemember(PwlWindow* window) {
    IntPoint node{};
    ObjRef ref{};
    if (WinSnapModeOn(window) && SnapPointNode(window, &node) && SnapPointRef(window, &ref)) {
        gRemembered = Remembered{true, node, ref};
    } else {
        gRemembered = Remembered{};
    }
}

void SnapForget() {
    gRemembered = Remembered{};
}

// Nonzero values count as 1, so 5 after 1 is no change and the status bar is left alone.
void TraceModeSet(int on) {
    const std::int16_t value = static_cast<std::int16_t>(on ? 1 : 0);
    if (value == gTraceMode) return;
    gTraceMode = value;
    MapUiStatusPane(5, value ? LoadResString(kStrStatusToolText) : "");
}

std::int16_t TraceModeOn() {
    return gTraceMode;
}

// The remembered node and the present one are converted into the system of each object found at
// the pointer, and the first object that holds both exactly supplies the path. On failure `path`
// is null and `ref` is not written.
Flag16 SnapTraceBetween(PwlWindow* window, int force, int longWay, MemHandle* path, ObjRef* ref) {
    if (path) *path = nullptr;
    IntPoint now{};
    ObjRef nowRef{};
    if (!gRemembered.set || !WinSnapModeOn(window) || !SnapPointNode(window, &now) ||
        !SnapPointRef(window, &nowRef) || !(force || longWay || gTraceMode))
        return 0;
    MapWinRec* map = MapWinFromWindow(window);
    if (!map || !path) return 0;
    const CoordSysRec nowSys = SystemOfLayer(nowRef.layer);
    const CoordSysRec rememberedSys = SystemOfLayer(gRemembered.ref.layer);
    // The objects at the node's pixel; the nodes are then matched exactly.
    IntPoint pixel{};
    if (!SnapPointInt(window, &pixel)) return 0;
    IntRect at{};
    RectAroundPoint(&at, &pixel, 1, 1);
    SearchCursor cursor{};
    MapObject o;
    InitMapObject(&o, kObjNone);
    MapSearchHit hit{};
    ObjRef last{};
    bool converted = false;
    IntPoint from{}, to{};
    Flag16 made = 0;
    int restart = 1;
    while (MapWinSearchAt(&cursor, nullptr, &o, &hit, map, &at, nullptr, nullptr, 1, 1, restart, 0)) {
        restart = 0;
        if (!hit.layer || !hit.table) continue;
        // Successive hits often share a layer and table, so the converted nodes are kept until
        // these change. `last` also becomes the reference returned with the path.
        if (!converted || !ObjRefEquals(last.layer, last.table, hit.layer, hit.table)) {
            const CoordSysRec objectSys = SystemOfLayer(hit.layer);
            PointsConvertCSys(&gRemembered.node, &from, &rememberedSys, &objectSys, 1);
            PointsConvertCSys(&now, &to, &nowSys, &objectSys, 1);
            last = ObjRef{hit.layer, hit.table};
            converted = true;
        }
        if (MemHandle h = PathAlong(&o, &from, &to, longWay)) {
            *path = h;
            if (ref) *ref = last;
            made = 1;
            break;
        }
    }
    // Both ways out of the loop come here, so the object's data and the cursor are released
    // whether or not a path was made.
    ObjFreeData(&o);
    SearchCursorClose(&cursor);
    return made;
}

// In a collection the region is tried before the polyline, and `part` receives the component
// itself: section and indices refer to it, not to the collection. The index of p1 may be the
// larger one. Each output may be null and is written on success alone.
Flag16 ObjFindNodePair(const MapObject* object, const IntPoint* p1, const IntPoint* p2, int* section,
                       std::int32_t* nodeCount, std::int32_t* index1, std::int32_t* index2,
                       const MapObject** part) {
    if (!object || !p1 || !p2) return 0;
    if (object->kind == kObjCollection) {
        for (const MapObject* p : {object->u.collection.region, object->u.collection.polyline})
            if (p && ObjFindNodePair(p, p1, p2, section, nodeCount, index1, index2, part)) return 1;
        return 0;
    }
    if (!ObjIsPolyKind(object)) return 0;
    IntRect span{};
    RectFromPoints(&span, p1, p2);
    // The points come in any order: 10, 5 and 2, 9 must give the span 2, 5 to 10, 9 before it can
    // be tested against bounds. The test spares a node scan of objects and sections that cannot
    // hold both.
    RectNormalize(&span);
    if (!RectIsInside(&span, &object->bounds)) return 0;
    for (int s = 0; s < ObjSectionCount(object); ++s) {
        IntRect bounds{};
        ObjSectionBounds(object, nullptr, s, &bounds);
        if (!RectIsInside(&span, &bounds)) continue;
        std::int32_t n = 0, a = 0, b = 0;
        if (!SectionHoldsPair(object, s, p1, p2, &n, &a, &b)) continue;
        if (section) *section = s;
        if (nodeCount) *nodeCount = n;
        if (index1) *index1 = a;
        if (index2) *index2 = b;
        if (part) *part = object;
        return 1;
    }
    return 0;
}

// A section of one node or none, or one whose nodes cannot be read, is passed over. A failed write
// returns 0 at once, with the earlier sections already reversed.
Flag16 ObjReverseNodes(MapObject* object) {
    if (!object || !ObjIsPolyKind(object)) return 0;
    for (int s = 0; s < ObjSectionCount(object); ++s) {
        // Stored nodes, a ring's closing node included: it stays the first one's copy.
        const std::int32_t n = ObjSections(object)[s].nodeCount;
        std::vector<IntPoint> nodes(static_cast<std::size_t>(n));
        if (n <= 1 || !ObjGetNodes(object, s, 0, nodes.data(), n)) continue;
        // A ring stored as A B C A becomes A C B A, so it stays closed.
        std::reverse(nodes.begin(), nodes.end());
        if (!ObjSetNodes(object, s, 0, nodes.data(), n)) return 0;
    }
    return 1;
}

void PointsConvertCSys(const IntPoint* source, IntPoint* destination, const CoordSysRec* from,
                       const CoordSysRec* to, std::int32_t count) {
    if (!source || !destination || count <= 0) return;
    // Equal systems copy the integers unchanged, which the exact node match relies on; a trip
    // through floating point could shift them by a unit. A missing system is treated the same way.
    if (!from || !to || CSysSameAs(from, to, 0)) {
        std::copy(source, source + count, destination);
        return;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        DPoint geo{};
        // The datum found for each source point is handed on with it, so the second step knows
        // what its longitude and latitude refer to.
        DatumRec datum{};
        CSysIntToGeo(&source[i], &geo, &datum, from, 1);
        CSysGeoToInt(&geo, &datum, &destination[i], to, 1);
    }
}
