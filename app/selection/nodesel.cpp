// The node range of the one selected object in reshape mode. Closed kinds
// keep their ranges on an unrolled axis (first within the ring, last at most
// one lap on), so that a range may run through node 0.
#include <algorithm>

#include "geometry/mapobject.h"
#include "selection/hooks.h"
#include "selection/selection.h"

namespace {

// Keeps one range of selected nodes within one section of an object and tells the windows what
// changes in it. A wanted range is checked, normalized and compared with the stored one, and
// notices go out just for the nodes that leave or join. The stored range means something only
// while the valid flag is set, and the whole-ring flag only together with it. The queries read
// this same state, so it is updated before each notice.
struct NodeSelState {
    std::int16_t valid;
    std::int16_t wholeRing;
    NodeRange range;
};
NodeSelState gNodes{};

// Base and table come from the selection as it is now, so a clear meant to reach the object's
// windows must run while the selection still holds that table.
void Notify(PwlWindow* window, int mode, int section, std::int32_t first, std::int32_t last) {
    const SelectionHooks* h = SelectionGetHooks();
    if (!h->notify) return;
    const SelectionState* s = SelectionGet();
    SelectionNotice n{};
    n.code = 18;
    n.second = 2;
    n.window = window;
    n.base = s->base;
    n.table = s->table;
    n.mode = static_cast<std::int16_t>(mode);
    n.section = section;
    n.first = first;
    n.last = last;
    h->notify(&n);
}

}  // namespace

Flag16 NodeSelGet(NodeRange* range) {
    // Copied out even when no range is valid, so the caller must check the result first.
    if (range) *range = gNodes.range;
    return gNodes.valid;
}

Flag16 NodeSelSingleNode(std::int32_t* node) {
    if (!gNodes.valid || gNodes.range.first != gNodes.range.last) return 0;
    if (node) *node = gNodes.range.first;
    return 1;
}

// Gives 1 only for a valid range that covers a whole ring; for any valid range, ask NodeSelGet.
Flag16 NodeSelActive() {
    return gNodes.valid && gNodes.wholeRing ? 1 : 0;
}

Flag16 NodeSelContains(const MapObject* object, int section, std::int32_t node) {
    if (!gNodes.valid || !object) return 0;
    if (static_cast<std::int16_t>(gNodes.range.section) != static_cast<std::int16_t>(section)) return 0;
    std::int32_t wrapped = ObjWrapNodeIndex(object, nullptr, section, node);
    if (wrapped >= gNodes.range.first && wrapped <= gNodes.range.last) return 1;
    if (ObjIsClosedKind(object)) {
        // A range may run past the ring's end, so the node is tried one lap on as well. With 10
        // nodes and the range 8 to 12, node 1 is found as 11.
        std::int32_t lap = wrapped + ObjSectionNodeCount(object, nullptr, section);
        if (lap >= gNodes.range.first && lap <= gNodes.range.last) return 1;
    }
    return 0;
}

Flag16 NodeSelKindAllowsRange(const MapObject* object) {
    return object && (object->kind == kObjPolyline || object->kind == kObjRegion) ? 1 : 0;
}

void NodeSelClear(PwlWindow* window) {
    if (!gNodes.valid) return;
    // The range itself is kept, so the notice can still name the nodes that were deselected.
    gNodes.valid = 0;
    Notify(window, 0, gNodes.range.section, gNodes.range.first, gNodes.range.last);
}

// Drops the range without a notice, unlike NodeSelClear.
void NodeSelInvalidate() {
    gNodes.valid = 0;
}

Flag16 NodeSelSet(PwlWindow* window, const MapObject* object, int section, std::int32_t node) {
    NodeRange r{section, node, node};
    return NodeSelUpdate(window, object, &r);
}

Flag16 NodeSelNormalize(NodeRange* range, const MapObject* object) {
    std::int32_t n = ObjSectionNodeCount(object, nullptr, range->section);
    if (n <= 0) {
        range->first = range->last = 0;
        return 0;
    }
    if (range->first > range->last) std::swap(range->first, range->last);
    if (ObjIsClosedKind(object)) {
        bool whole = false;
        // Only a range reaching at least one full lap counts as whole: with 10 nodes, 0 to 10 is
        // cut to 0 to 9 and gives 1, while 0 to 9 gives 0.
        if (range->last >= range->first + n) {
            range->last = range->first + n - 1;
            whole = true;
        }
        std::int32_t wrapped = ObjWrapNodeIndex(object, nullptr, range->section, range->first);
        // Both ends move by the same amount, so the length stays: with 10 nodes, 12 to 15 becomes
        // 2 to 5.
        range->last += wrapped - range->first;
        range->first = wrapped;
        return whole ? 1 : 0;
    }
    range->first = std::max(range->first, 0);
    range->last = std::min(range->last, n - 1);
    return 0;
}

Flag16 NodeSelUpdate(PwlWindow* window, const MapObject* object, const NodeRange* wanted) {
    if (!object || !wanted) return 0;
    const bool one = wanted->first == wanted->last;
    // A single node is allowed for each kind from point to region in the enum's order, a longer
    // range just for polylines and regions.
    if (one ? !(object->kind >= kObjPoint && object->kind <= kObjRegion) : !NodeSelKindAllowsRange(object))
        return 0;
    if (!SelectionIsEditable() || !SelectionIds() || !IdSetContains(SelectionIds(), object->rowId)) return 0;
    if (wanted->section < 0 || wanted->section >= ObjSectionCount(object)) return 0;
    NodeRange next = *wanted;
    const std::int16_t whole = NodeSelNormalize(&next, object);
    // Ranges in different sections have no nodes in common, so the old one is cleared whole and
    // the new one announced whole.
    if (!gNodes.valid || gNodes.range.section != next.section) {
        NodeSelClear(window);
        gNodes.range = next;
        gNodes.valid = 1;
        gNodes.wholeRing = whole;
        Notify(window, 1, next.section, next.first, next.last);
        return 1;
    }
    NodeRange cur = gNodes.range;
    // Fitted again to the object's present node count before the two are compared.
    NodeSelNormalize(&cur, object);
    if (ObjIsClosedKind(object)) {
        // Both ranges on one lap of the ring.
        std::int32_t n = ObjSectionNodeCount(object, nullptr, next.section);
        // With 10 nodes, a stored 8 to 11 and a wanted 0 to 2 do not meet until the latter becomes
        // 10 to 12. Then 8 to 9 is deselected and 12 selected.
        if (next.last < cur.first) {
            next.first += n;
            next.last += n;
        } else if (cur.last < next.first) {
            cur.first += n;
            cur.last += n;
        }
    }
    gNodes.range = cur;
    const std::int32_t o = cur.first, t = cur.last, l = next.first, m = next.last;
    const int section = next.section;
    // The four steps handle the nodes lost at the front and back, then those gained there. Equal
    // ranges pass through without a notice. For 2 to 4 replaced by 7 to 9, the range turns
    // invalid, 2 to 4 is deselected, and the last step makes 7 to 9 valid.
    if (o < l) {
        if (t < l)
            gNodes.valid = 0;
        else
            gNodes.range.first = l;
        gNodes.wholeRing = 0;
        Notify(window, 0, section, o, std::min(t, l - 1));
    }
    if (t > m) {
        if (o > m)
            gNodes.valid = 0;
        else
            gNodes.range.last = m;
        gNodes.wholeRing = 0;
        Notify(window, 0, section, std::max(o, m + 1), t);
    }
    if (l < o) {
        gNodes.range.first = l;
        if (m < o) {
            gNodes.range.section = next.section;
            gNodes.range.last = m;
        }
        gNodes.valid = 1;
        // If the back has still to grow, the ends do not match yet and the next step sets the
        // flag.
        if (gNodes.range.first == next.first && gNodes.range.last == next.last) gNodes.wholeRing = whole;
        Notify(window, 1, section, l, std::min(m, o - 1));
    }
    if (m > t) {
        gNodes.range.last = m;
        if (l > t) {
            gNodes.range.section = next.section;
            gNodes.range.first = l;
        }
        gNodes.wholeRing = whole;
        gNodes.valid = 1;
        Notify(window, 1, section, std::max(l, t + 1), m);
    }
    return 1;
}
