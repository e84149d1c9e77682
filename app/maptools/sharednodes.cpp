// The coincident nodes of other objects, found in the layers of the map
// around the edited nodes and compared for exact equality in the edited
// layer's coordinates.
#include "maptools/sharednodes.h"

#include <vector>

#include "coordsys/xform.h"
#include "core/errors.h"
#include "core/utils.h"
#include "geometry/mapobject.h"
#include "geometry/objderived.h"
#include "maptools/tooltarget.h"
#include "mapwin/maplayer.h"
#include "mapwin/mappipeline.h"
#include "mapwin/maprec.h"
#include "mapwin/mapreshape.h"
#include "mapwin/mapsearch.h"
#include "mapwin/movenodes.h"
#include "res/msgids.h"
#include "tables/objstore.h"
#include "tables/predicates.h"
#include "tables/rowedit.h"
#include "tables/searchcursor.h"

namespace {

// Finds the rows near the edited nodes through the map search, reads each row's object through a
// cursor of its own, and records the nodes that fall exactly on an edited node once converted to
// the edited layer's system. A second pass walks those records backwards, fetches each object
// again, moves or deletes its nodes and stores it. Working in two passes keeps the map search from
// running while tables are being edited.
struct SharedNode {
    LayerRec* layer;
    TableRec* table;
    IntPoint moved;  // in the matched object's coordinates
    std::int32_t row;
    std::int32_t node;
    int section;
};

// Holds the place of a hit and not its geometry, because the search refills one object for each
// hit; the object is read again by row later.
struct MatchedObject {
    LayerRec* layer;
    TableRec* table;
    std::int32_t row;
};

}  // namespace

Flag16 ReshapeEditSharedNodes(PwlWindow* window, const MapObject* edited, LayerRec* layer, TableRec*,
                              const NodeRange* range, int move, int editCode, std::int32_t dx,
                              std::int32_t dy) {
    MapWinRec* map = MapWinFromWindow(window);
    // A null or reversed range ends here, so the loops below can count on first <= last.
    if (!map || !WinIsMap(window) || !edited || !layer || !range || range->first > range->last) return 0;
    std::int16_t setting = 0;
    MapWinGetMoveNodes(MapContentOfWindow(window), &setting);
    if (setting == 0) return 0;
    // Settings 1 and 2 keep the search to the edited layer; other nonzero settings pass null as
    // the layer.
    LayerRec* only = setting == 1 || setting == 2 ? layer : nullptr;
    // The edited nodes as they were, in the edited layer's coordinates.
    std::vector<IntPoint> nodes;
    for (std::int32_t i = range->first; i <= range->last; ++i) {
        IntPoint p{};
        if (ObjGetNodeAt(edited, nullptr, range->section, i, &p)) nodes.push_back(p);
    }
    if (nodes.empty()) return 0;
    // The first node seeds the area. Starting from zeros would stretch it to the origin.
    IntRect area{nodes[0].x, nodes[0].y, nodes[0].x, nodes[0].y};
    for (const IntPoint& p : nodes) RectExtendByPoint(&area, &p);
    // The map search takes window pixels: a pixel more all round holds every candidate.
    IntRect pixels{};
    XformDataToViewRect(&layer->mapTransform, &area, &pixels);
    // The transform may flip an axis, so this has to come before the growing: a side running 40 to
    // 10 would become 39 to 11 and shrink instead.
    RectNormalize(&pixels);
    pixels = IntRect{pixels.x1 - 1, pixels.y1 - 1, pixels.x2 + 1, pixels.y2 + 1};
    CoordSysRec editedSys{};
    LayerGetCoordSys(layer, &editedSys);

    // The search position is shared: collect the objects first.
    std::vector<MatchedObject> found;
    {
        SearchCursor cursor{};
        MapObject o;
        InitMapObject(&o, kObjNone);
        MapSearchHit where{};
        // The first call starts the search with restart 1; later calls pass 0 to go on from the
        // last hit.
        for (int restart = 1;
             MapWinSearchAt(&cursor, nullptr, &o, &where, map, &pixels, nullptr, only, 1, 1, restart, 0);
             restart = 0) {
            if (!where.layer || !where.table) continue;
            found.push_back(MatchedObject{where.layer, where.table, o.rowId});
        }
        ObjFreeData(&o);
        SearchCursorClose(&cursor);
    }
    std::vector<SharedNode> matches;
    bool readOnlyTold = false;
    for (const MatchedObject& m : found) {
        // Row numbers repeat between tables, so the row and the layer are compared together to
        // leave out the edited object itself.
        if (m.row == edited->rowId && m.layer == layer) continue;
        // Told once per call, however many read-only objects are met; the other objects are still
        // handled.
        if (!TblIsEditable(m.table)) {
            if (!readOnlyTold) ReportError(kSevError, kMsgReadOnly);
            readOnlyTold = true;
            continue;
        }
        SearchCursor c{};
        MapObject o;
        InitMapObject(&o, kObjNone);
        const bool fetched = SearchCursorOpen(&c, m.table) && SearchCursorFetch(&c, m.row, 1, &o, nullptr);
        SearchCursorClose(&c);
        // A deletion passes over objects that ObjIsSimpleKind refuses, while a move takes them.
        if (!fetched || (!move && !ObjIsSimpleKind(&o))) {
            ObjFreeData(&o);
            continue;
        }
        CoordSysRec sys{};
        LayerGetCoordSys(m.layer, &sys);
        CoordTransform toEdited{};
        MakeTransform(&toEdited, &sys, &editedSys);
        // Kinds without sections are walked as a single section 0.
        const int sections = ObjIsPolyKind(&o) ? o.u.poly.sectionCount : 1;
        for (int s = 0; s < sections; ++s) {
            const std::int32_t n = ObjSectionNodeCount(&o, nullptr, s);
            for (std::int32_t i = 0; i < n; ++i) {
                IntPoint p{}, q{};
                if (!ObjGetNodeAt(&o, nullptr, s, i, &p) || !XformPoints(&toEdited, &p, &q, 1)) continue;
                for (const IntPoint& e : nodes) {
                    if (e.x != q.x || e.y != q.y) continue;
                    // With a node at (100, 200) and a shift of (5, -3) the target is (105, 197),
                    // turned back into the matched layer's coordinates. A deletion needs no
                    // target, so the point stays unconverted.
                    IntPoint moved{AddLongSat(e.x, dx), AddLongSat(e.y, dy)}, back = moved;
                    if (move) XformPointsBack(&toEdited, &moved, &back, 1);
                    matches.push_back(SharedNode{m.layer, m.table, back, m.row, i, s});
                    // Edited nodes can repeat a position; stopping at the first match keeps a node
                    // from being recorded, and later deleted, twice.
                    break;
                }
            }
        }
        ObjFreeData(&o);
    }

    // From the last found: within one object the higher nodes go first.
    Flag16 stored = 0;
    int storedCount = 0;
    // The inner loop lowers k. Its first test compares the head with itself, so each round uses up
    // at least one match and the loop ends.
    for (std::size_t k = matches.size(); k > 0;) {
        const SharedNode& head = matches[k - 1];
        SearchCursor c{};
        MapObject o;
        InitMapObject(&o, kObjNone);
        bool ok = SearchCursorOpen(&c, head.table) && SearchCursorFetch(&c, head.row, 1, &o, nullptr);
        SearchCursorClose(&c);
        // Taken before the node edits and ObjRecalc, since the store needs the extent the object
        // had.
        const IntRect previous = o.bounds;
        for (; k > 0 && matches[k - 1].row == head.row && matches[k - 1].layer == head.layer; --k) {
            const SharedNode& e = matches[k - 1];
            // After a failure the object's remaining matches are still consumed, and it is not
            // stored half edited.
            if (!ok) continue;
            // With matches at nodes 2 and 5, node 5 is deleted first; the other way round it would
            // have become node 4.
            ok = move ? ObjSetNodeAt(&o, nullptr, &e.moved, e.section, e.node) != 0
                      : ObjDeleteNodes(&o, e.section, e.node, 1, 1) != 0;
        }
        if (ok) {
            o.rowId = head.row;
            ObjRecalc(&o, 0);
            if (!ObjIsEmpty(&o)) {
                // The count rises after a successful store, so when one fails the next object
                // still carries the edit code.
                const int code = storedCount == 0 ? editCode : 0;
                BaseTableRec* base = TableObjectBase(head.table);
                if (code > 0 && base) TableBeginEdit(head.table, base, code);
                if (ObjStoreInTableRow(head.table, head.row, &o, nullptr, &previous, code)) {
                    stored = 1;
                    ++storedCount;
                    MapWinInvalidate(MapWinFromWindow(window));
                }
            }
        }
        ObjFreeData(&o);
    }
    return stored;
}

// Finds which node of the edited object lies at oldPoint and passes it on as a range of one; with
// no node there the result is 0. From (10, 10) to (14, 7) the shift is (4, -3); a deletion or a
// null newPoint gives a shift of zero.
Flag16 ReshapeMoveSharedNodeAt(PwlWindow* window, const MapObject* edited, LayerRec* layer, TableRec* table,
                               int move, int editCode, const IntPoint* oldPoint, const IntPoint* newPoint) {
    if (!edited || !oldPoint) return 0;
    int section = 0;
    std::int32_t index = 0;
    if (!ObjFindNode(edited, nullptr, oldPoint, &section, &index)) return 0;
    const NodeRange one{section, index, index};
    const std::int32_t dx = move && newPoint ? newPoint->x - oldPoint->x : 0;
    const std::int32_t dy = move && newPoint ? newPoint->y - oldPoint->y : 0;
    return ReshapeEditSharedNodes(window, edited, layer, table, &one, move, editCode, dx, dy);
}
