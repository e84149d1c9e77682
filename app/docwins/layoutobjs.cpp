// The layout's objects as its table holds them: read in row order (the
// drawing order), written back to rows, and found under a window pixel.
#include <algorithm>
#include <cmath>

#include "core/errors.h"
#include "docwins/layout.h"
#include "geometry/hittest.h"
#include "geometry/spatial.h"
#include "maptools/toolpick.h"
#include "tables/objstore.h"
#include "tables/searchcursor.h"

// A missing or unregistered table and a cursor that won't open give 0, while a table without
// objects gives 1 and an empty list. The caller owns the data of the objects in the list and hands
// it back through LayoutObjectsFree; clearing the list here doesn't call ObjFreeData on what it
// held before.
Flag16 LayoutReadObjects(const LayoutRec* layout, std::vector<LayoutObject>* out) {
    out->clear();
    if (!layout || !layout->table || !TableIsRegistered(layout->table)) return 0;
    SearchCursor c{};
    if (!SearchCursorOpen(&c, layout->table)) {
        SearchCursorClose(&c);
        return 0;
    }
    for (;;) {
        LayoutObject o;
        InitMapObject(&o.object, kObjNone);
        // The object of the call that finds nothing is released as well, since it never reaches
        // the list that LayoutObjectsFree walks.
        if (!SearchCursorNext(&c, 1, &o.object, nullptr)) {
            ObjFreeData(&o.object);
            break;
        }
        o.row = o.object.rowId;
        // The copy in the list takes over the object's data, so o must not be freed on this path.
        out->push_back(o);
    }
    SearchCursorClose(&c);
    std::stable_sort(out->begin(), out->end(),
                     [](const LayoutObject& a, const LayoutObject& b) { return a.row < b.row; });
    return 1;
}

// Emptying the list after the release means a second call finds nothing to free twice.
void LayoutObjectsFree(std::vector<LayoutObject>* objects) {
    for (LayoutObject& o : *objects) ObjFreeData(&o.object);
    objects->clear();
}

// Pairs rows[i] with objects[i], so both lists must be equally long; two empty lists succeed and
// write nothing. The first row that fails ends the loop with 0, and the rows before it stay
// written. The tag goes with the first row and the others get 0.
Flag16 LayoutStoreObjects(LayoutRec* layout, const std::vector<std::int32_t>& rows,
                          std::vector<LayoutObject>* objects, std::int32_t tag) {
    if (!layout || !layout->table || rows.size() != objects->size()) return 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        MapObject* o = &(*objects)[i].object;
        o->rowId = rows[i];
        if (!ObjStoreInTableRow(layout->table, rows[i], o, nullptr, nullptr, i == 0 ? tag : 0)) return 0;
        (*objects)[i].row = rows[i];
    }
    return 1;
}

// One step of a search whose position lives in state: a nonzero first opens it, and later calls
// pass 0 to go on from there. Neither the end of the search nor a failure closes the cursor, which
// is left to the caller. The table is handed out only along with a found object.
Flag16 LayoutSearchStep(SearchCursor* state, PwlWindow* window, MapObject* object, const IntRect* rect,
                        int first, TableRec** table) {
    LayoutRec* layout = LayoutFromWindow(window);
    if (!state || !object || !rect || !layout || !layout->table || !TableIsRegistered(layout->table))
        return 0;
    if (first) {
        // The window's pixels as twips of the layout's table.
        SearchCursorClose(state);
        *state = SearchCursor{};
        DPoint a{}, b{};
        LayoutPixelToInches(layout, rect->x1, rect->y1, &a);
        LayoutPixelToInches(layout, rect->x2, rect->y2, &b);
        // The corners may come in any order, hence min and max. Rounding outwards keeps the whole
        // pixel rectangle covered: 10.3 to 12.1 twips becomes 10 to 13.
        IntRect twips{static_cast<std::int32_t>(std::floor(std::min(a.x, b.x) * kTwipsPerInch)),
                      static_cast<std::int32_t>(std::floor(std::min(a.y, b.y) * kTwipsPerInch)),
                      static_cast<std::int32_t>(std::ceil(std::max(a.x, b.x) * kTwipsPerInch)),
                      static_cast<std::int32_t>(std::ceil(std::max(a.y, b.y) * kTwipsPerInch))};
        if (!SearchCursorOpenRect(state, layout->table, &twips)) return 0;
    }
    if (!SearchCursorNext(state, 1, object, nullptr)) return 0;
    if (table) *table = layout->table;
    return 1;
}

// Works in two passes: a search around the pixel gathers candidates, then each is tested in twips.
// The rows come out topmost first, so the front of the list is what the user sees on top.
void LayoutHitObjects(PwlWindow* window, LayoutRec* layout, int h, int v, std::vector<std::int32_t>* rows) {
    rows->clear();
    // The objects near the pixel, by the tools' one search over a window.
    std::vector<LayoutObject> objects;
    {
        const IntRect near{h - 3, v - 3, h + 3, v + 3};
        SearchCursor cursor{};
        ObjRef where{};
        for (int first = 1;; first = 0) {
            LayoutObject o;
            InitMapObject(&o.object, kObjNone);
            if (!SearchObjectsAt(&cursor, window, &o.object, &near, nullptr, 0, 0, 1, first, &where)) {
                ObjFreeData(&o.object);
                break;
            }
            o.row = o.object.rowId;
            objects.push_back(o);
        }
        SearchCursorClose(&cursor);
        // Row order is drawing order: the topmost is the last.
        std::stable_sort(objects.begin(), objects.end(),
                         [](const LayoutObject& a, const LayoutObject& b) { return a.row < b.row; });
    }
    // Three pixels of slack, in twips at the zoom.
    DPoint at{}, aside{};
    LayoutPixelToInches(layout, h, v, &at);
    LayoutPixelToInches(layout, h + 3, v, &aside);
    // The distance between two converted pixels gives the slack, so it follows the zoom: at 96
    // pixels per inch it is 3/96 inch, or 45 twips, at zoom 1, and 22.5 twips at zoom 2.
    const double slack = std::fabs(aside.x - at.x) * kTwipsPerInch;
    const IntPoint p{static_cast<std::int32_t>(std::lround(at.x * kTwipsPerInch)),
                     static_cast<std::int32_t>(std::lround(at.y * kTwipsPerInch))};
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        const MapObject& o = it->object;
        IntRect r = o.bounds;
        // A frame is tested against the rectangle LayoutFrameRect works out, with the stored
        // bounds as the starting value.
        if (o.kind == kObjFrame) LayoutFrameRect(window, layout, &o, &r);
        RectNormalize(&r);
        const bool inBox =
            p.x >= r.x1 - slack && p.x <= r.x2 + slack && p.y >= r.y1 - slack && p.y <= r.y2 + slack;
        if (!inBox) continue;
        bool hit = false;
        switch (o.kind) {
            // For these kinds the box test is the whole test, so a click in the empty corner of an
            // ellipse's box also hits it.
            case kObjFrame:
            case kObjText:
            case kObjRect:
            case kObjRoundRect:
            case kObjEllipse:
            case kObjPoint:
                hit = true;
                break;
            default: {
                // Other kinds must cover the point or pass within the slack of it.
                // kHitDistanceNone marks the lack of a distance and is ruled out before the
                // comparison.
                if (ObjCoversPoint(&p, &o)) {
                    hit = true;
                    break;
                }
                IntPoint nearest[2]{};
                const std::int32_t d = ObjHitDistance(&o, &p, nearest);
                hit = d != kHitDistanceNone && d <= slack;
                break;
            }
        }
        if (hit) rows->push_back(it->row);
    }
    LayoutObjectsFree(&objects);
}
