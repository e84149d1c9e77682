// Arranging the selected objects of a layout: bring to front and send to
// back (row positions: the drawing order), align and distribute, and drop
// shadows stored just behind their objects.
#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

#include "core/memory.h"
#include "docwins/layout.h"
#include "docwins/layoutdlgs.h"
#include "docwins/layoutsys.h"
#include "objects/objmove.h"
#include "selection/selection.h"
#include "tables/objstore.h"
#include "tables/tablerec.h"

namespace {

// Front/back and align act on at most this many selected objects. A selected object past the limit
// is handled as if it were not selected: it keeps its place among the others or is not moved.
constexpr std::size_t kLyaMaxObjects = 8000;
// Tags handed to LayoutStoreObjects or ObjStoreInTableRow with the change. Drop shadow passes its
// tag with the first new row and 0 with the later ones and with the reordering.
constexpr std::int32_t kLyaUndoShadow = 10, kLyaUndoAlign = 11, kLyaUndoFront = 25, kLyaUndoBack = 26;

// The values last accepted in the align dialog, which starts from them next time. They are shared
// by all layouts.
LayoutAlignValues gLyaAlign;
// Shadow offsets in twips, as the dialog converts them through kTwipsPerInch: 180 is an eighth of
// an inch. The last accepted pair replaces them.
std::int32_t gLyaShadowX = 180, gLyaShadowY = 180;

// The rectangle an object is arranged by.
IntRect LyaRect(PwlWindow* window, LayoutRec* layout, const MapObject& o) {
    IntRect r = o.bounds;
    if (o.kind == kObjText) r = o.u.text.box;
    if (o.kind == kObjFrame) LayoutFrameRect(window, layout, &o, &r);
    // Callers take x2 - x1 and y2 - y1 as sizes and compare edges, so the corners have to be in
    // order whichever way the object was drawn.
    RectNormalize(&r);
    return r;
}

// Writes the objects in a new order over the rows they occupy; the objects
// stay the caller's.
Flag16 LyaRewrite(LayoutRec* layout, const std::vector<std::int32_t>& rows,
                  const std::vector<LayoutObject>& inOrder, std::int32_t tag) {
    std::vector<std::int32_t> changedRows;
    std::vector<LayoutObject> changed;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // An object's `row` still holds the row it was read from, so equality means it stays put
        // and needs no write. With rows 1, 2, 3, 4 and the order 1, 3, 4, 2, row 1 is skipped and
        // rows 2 to 4 are stored. `inOrder` must be at least as long as `rows`.
        if (inOrder[i].row == rows[i]) continue;
        changedRows.push_back(rows[i]);
        changed.push_back(inOrder[i]);
    }
    return changed.empty() ? 1 : LayoutStoreObjects(layout, changedRows, &changed, tag);
}

void LyaSelectRows(PwlWindow* window, LayoutRec* layout, const std::vector<std::int32_t>& rows) {
    IdSet ids = nullptr;
    if (!IdSetCreate(&ids)) return;
    for (std::int32_t r : rows) IdSetAdd(&ids, r);
    // An empty list leaves the present selection as it is.
    if (!rows.empty()) SelectionUpdate(layout->table, window, 0, &ids, 1, 1);
    FreeHandle(&ids);
}

// The shadow of an object, or false when it casts none.
bool LyaShadowOf(PwlWindow* window, LayoutRec* layout, const MapObject& src, std::int32_t dx, std::int32_t dy,
                 MapObject* out) {
    const PenStyle shadowPen{1, 2, 0, 0};
    const BrushStyle shadowBrush{2, 0, 16777215, 0};
    const PenStyle hollowPen{0, 1, 0, 0};
    // `out` is initialised before the first return, so the caller can pass it to ObjFreeData
    // whether the result is true or false.
    InitMapObject(out, kObjNone);
    // Builds the plain block shadow and moves it here. Its callers return at once, since falling
    // through to the ObjMoveBy at the end would shift the shadow twice.
    auto asRect = [&](const IntRect& r) {
        InitMapObject(out, kObjRect);
        out->bounds = r;
        out->pen = hollowPen;
        out->brush = shadowBrush;
        ObjMoveBy(out, dx, dy);
        return true;
    };
    switch (src.kind) {
        case kObjFrame:
            return asRect(LyaRect(window, layout, src));
        case kObjText:
            // Unrotated text with an opaque background hides what lies behind its box, so its
            // shadow is the box. Other text casts a copy of its own letters, with the background
            // switched off.
            if (src.u.text.font.opaque && src.u.text.angle == 0) return asRect(src.u.text.box);
            if (!ObjCopy(&src, out)) return false;
            out->u.text.font.foreColour = 0;
            out->u.text.font.opaque = 0;
            out->u.text.flags &= ~0x1u;
            break;
        case kObjPoint:
            if (!ObjCopy(&src, out)) return false;
            out->u.point.symbol.colour = shadowBrush.foreColour;
            break;
        case kObjLine:
        case kObjArc:
        case kObjPolyline:
            if (!ObjCopy(&src, out)) return false;
            out->pen = shadowPen;
            break;
        case kObjRegion:
        case kObjRect:
        case kObjRoundRect:
        case kObjEllipse:
            if (!ObjCopy(&src, out)) return false;
            // With any brush pattern but 1 the shadow is a filled shape without the source's
            // outline. With pattern 1 the copy keeps its brush and just the pen changes, so the
            // shadow is drawn by its outline.
            if (src.brush.pattern != 1) {
                out->pen = hollowPen;
                out->brush = shadowBrush;
            } else {
                out->pen = shadowPen;
            }
            break;
        default:
            return false;
    }
    ObjMoveBy(out, dx, dy);
    return true;
}

}  // namespace

// Lists the selected rows with a sort key: the horizontal centre for keyKind 1, the vertical
// centre for 2, and 0 otherwise. With keyKind 0 the order in which the objects were read is kept.
// Returns the number listed.
std::int32_t LayoutSelectedObjects(PwlWindow* window, LayoutRec* layout, std::vector<LayoutKeyed>* out,
                                   int keyKind) {
    out->clear();
    std::vector<LayoutObject> objects;
    LayoutReadObjects(layout, &objects);
    for (const LayoutObject& o : objects) {
        if (out->size() >= kLyaMaxObjects) break;
        if (!SelectionHasRow(layout->table, o.row)) continue;
        const IntRect r = LyaRect(window, layout, o.object);
        // Integer halves are enough for ordering: edges at 100 and 301 give the key 200. Equal
        // keys keep their reading order through the stable sort.
        const std::int32_t key = keyKind == 1 ? (r.x1 + r.x2) / 2 : keyKind == 2 ? (r.y1 + r.y2) / 2 : 0;
        out->push_back(LayoutKeyed{o.row, key});
    }
    LayoutObjectsFree(&objects);
    if (keyKind)
        std::stable_sort(out->begin(), out->end(),
                         [](const LayoutKeyed& a, const LayoutKeyed& b) { return a.key < b.key; });
    return static_cast<std::int32_t>(out->size());
}

// Unites the rectangles of the selected objects and adds up their widths and heights. Either
// output pointer may be null. With nothing selected the outputs are set to zero and the result is
// 0; without a layout or table they are left untouched.
Flag16 LayoutSelectionBox(PwlWindow* window, std::int32_t sums[2], LayoutRec* layout, IntRect* box) {
    if (!layout || !layout->table) return 0;
    std::vector<LayoutObject> objects;
    LayoutReadObjects(layout, &objects);
    bool any = false;
    IntRect u{};
    std::int64_t sw = 0, sh = 0;
    for (const LayoutObject& o : objects) {
        if (!SelectionHasRow(layout->table, o.row)) continue;
        const IntRect r = LyaRect(window, layout, o.object);
        // The first rectangle starts the union. Starting from the zero rectangle would stretch the
        // box to the layout's origin.
        if (!any)
            u = r;
        else
            u = IntRect{std::min(u.x1, r.x1), std::min(u.y1, r.y1), std::max(u.x2, r.x2),
                        std::max(u.y2, r.y2)};
        sw += r.x2 - r.x1;
        sh += r.y2 - r.y1;
        any = true;
    }
    LayoutObjectsFree(&objects);
    if (box) *box = u;
    if (sums) {
        sums[0] = static_cast<std::int32_t>(sw);
        sums[1] = static_cast<std::int32_t>(sh);
    }
    return any ? 1 : 0;
}

// Rows are the drawing order, so bringing to front puts the selected objects last and sending to
// back puts them first. Both groups keep their inner order. With rows 1 to 4 and row 2 selected,
// front gives 1, 3, 4, 2 and back gives 2, 1, 3, 4.
Flag16 LayoutFrontBack(PwlWindow* window, LayoutRec* layout, int front) {
    std::vector<LayoutObject> objects;
    if (!LayoutReadObjects(layout, &objects)) return 0;
    std::vector<std::int32_t> rows;
    std::vector<LayoutObject> selected, others;
    for (LayoutObject& o : objects) {
        rows.push_back(o.row);
        (SelectionHasRow(layout->table, o.row) && selected.size() < kLyaMaxObjects ? selected : others)
            .push_back(o);
    }
    // The two groups now hold the objects' data, copied as plain structs. Clearing without
    // LayoutObjectsFree keeps that data alive; from here one list alone may free it.
    objects.clear();
    if (selected.empty()) {
        LayoutObjectsFree(&others);
        return 0;
    }
    std::vector<LayoutObject> order = front ? others : selected;
    for (LayoutObject& o : front ? selected : others) order.push_back(o);
    // The selection follows its objects to their new rows.
    std::vector<std::int32_t> selectedRows;
    // In the front case the selected objects begin after all the others. For 1, 3, 4, 2 that is
    // index 3, so the selection goes to the fourth row.
    const std::size_t firstSelected = front ? others.size() : 0;
    for (std::size_t i = 0; i < selected.size(); ++i) selectedRows.push_back(rows[firstSelected + i]);
    const Flag16 ok = LyaRewrite(layout, rows, order, front ? kLyaUndoFront : kLyaUndoBack);
    // `order` covers both groups, so this one call frees every object. `selected` and `others`
    // share the same data and must not be freed as well.
    LayoutObjectsFree(&order);
    LyaSelectRows(window, layout, selectedRows);
    LayoutInvalidate(window);
    return ok;
}

// Picks the rectangle to align against. A reference of 1 replaces that axis of the selection's box
// by the page: the whole layout for centring (type 2), the printable area for the other types. The
// two axes are decided apart from each other.
IntRect LayoutAlignTarget(const LayoutRec* layout, const LayoutAlignSpec& spec, const IntRect& selection) {
    IntRect t = selection;
    const LayoutPaper& p = layout->paper;
    if (spec.hRef == 1) {
        if (spec.hType == 2) {
            t.x1 = 0;
            t.x2 = layout->totalWidth;
        } else {
            t.x1 = p.leftMargin;
            // The far edge is the right edge of the last page's printable area. With paper 12240
            // wide, 10800 of it printable, a left margin of 720 and a total of 23040, it is 23040
            // - 12240 + 10800 + 720 = 22320, or two printable widths past the margin.
            t.x2 = layout->totalWidth - p.paperWidth + p.printableWidth + p.leftMargin;
        }
    }
    if (spec.vRef == 1) {
        if (spec.vType == 2) {
            t.y1 = 0;
            t.y2 = layout->totalHeight;
        } else {
            t.y1 = p.topMargin;
            t.y2 = layout->totalHeight - p.paperHeight + p.printableHeight + p.topMargin;
        }
    }
    return t;
}

// Works out how far each rectangle has to move, without touching the objects. `offsets` matches
// `rects` index by index, even though spreading visits them by centre.
void LayoutAlignOffsets(const LayoutAlignSpec& spec, const IntRect& target, const std::vector<IntRect>& rects,
                        std::vector<IntPoint>* offsets) {
    const std::size_t n = rects.size();
    offsets->assign(n, IntPoint{0, 0});
    if (n == 0) return;
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    auto byCentre = [&](bool horizontal) {
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const IntRect &ra = rects[a], &rb = rects[b];
            return horizontal ? (ra.x1 + ra.x2) / 2 < (rb.x1 + rb.x2) / 2
                              : (ra.y1 + ra.y2) / 2 < (rb.y1 + rb.y2) / 2;
        });
    };
    // One order serves both axes. When both are spread, the vertical positions are also given out
    // from left to right.
    if (spec.hType == 4)
        byCentre(true);
    else if (spec.vType == 4)
        byCentre(false);
    std::int64_t sumW = 0, sumH = 0;
    for (const IntRect& r : rects) {
        sumW += r.x2 - r.x1;
        sumH += r.y2 - r.y1;
    }
    const std::int64_t count = static_cast<std::int64_t>(n);
    // Finds the space between spread objects. With a span of 1000 and three objects 400 wide in
    // all, 600 is free. Against the page there are four gaps of 150, one before the first object;
    // against the selection there are two gaps of 300 and the first object stays at the edge. Too
    // little room makes the gap negative, so the objects overlap.
    auto gapOf = [&](std::int64_t span, std::int64_t sum, int ref, std::int64_t* start, std::int64_t from) {
        const std::int64_t free = span - sum;
        if (ref == 1) {
            const std::int64_t gap = free / (count + 1);
            *start = from + gap;
            return gap;
        }
        *start = from;
        // The test on the count keeps a single object from dividing by zero. For two objects the
        // one gap is all the free space.
        return count > 2 ? free / (count - 1) : free;
    };
    std::int64_t posX = 0, posY = 0;
    const std::int64_t gapX = gapOf(std::int64_t{target.x2} - target.x1, sumW, spec.hRef, &posX, target.x1);
    const std::int64_t gapY = gapOf(std::int64_t{target.y2} - target.y1, sumH, spec.vRef, &posY, target.y1);
    for (std::size_t i : order) {
        const IntRect& r = rects[i];
        IntPoint& d = (*offsets)[i];
        switch (spec.hType) {
            case 1:
                d.x = target.x1 - r.x1;
                break;
            case 2:
                d.x = (target.x1 + target.x2) / 2 - (r.x1 + r.x2) / 2;
                break;
            case 3:
                d.x = target.x2 - r.x2;
                break;
            case 4:
                // posX walks from object to object. Widths 100, 200 and 100 with a gap of 300 from
                // 0 land at 0, 400 and 900, so the last one ends at 1000.
                d.x = static_cast<std::int32_t>(posX - r.x1);
                posX += (r.x2 - r.x1) + gapX;
                break;
            default:
                break;
        }
        switch (spec.vType) {
            case 1:
                d.y = target.y1 - r.y1;
                break;
            case 2:
                d.y = (target.y1 + target.y2) / 2 - (r.y1 + r.y2) / 2;
                break;
            case 3:
                d.y = target.y2 - r.y2;
                break;
            case 4:
                d.y = static_cast<std::int32_t>(posY - r.y1);
                posY += (r.y2 - r.y1) + gapY;
                break;
            default:
                break;
        }
    }
}

Flag16 LayoutAlignRun(PwlWindow* window, LayoutRec* layout, int hType, int hRef, int vType, int vRef) {
    IntRect box{};
    // This also turns away a null layout, before LayoutAlignTarget reads its paper.
    if (!LayoutSelectionBox(window, nullptr, layout, &box)) return 0;
    const LayoutAlignSpec spec{hType, hRef, vType, vRef};
    return LayoutAlignObjects(window, layout, spec, LayoutAlignTarget(layout, spec, box));
}

Flag16 LayoutAlignObjects(PwlWindow* window, LayoutRec* layout, const LayoutAlignSpec& spec,
                          const IntRect& target) {
    std::vector<LayoutObject> objects;
    LayoutReadObjects(layout, &objects);
    std::vector<LayoutObject> chosen;
    std::vector<IntRect> rects;
    std::vector<std::int32_t> rows;
    for (LayoutObject& o : objects) {
        if (!SelectionHasRow(layout->table, o.row) || chosen.size() >= kLyaMaxObjects) continue;
        rects.push_back(LyaRect(window, layout, o.object));
        rows.push_back(o.row);
        chosen.push_back(o);
        // `chosen` has taken over the object's data. Emptying the slot keeps LayoutObjectsFree
        // below from releasing data that is still to be moved and stored.
        o.object = MapObject{};
        InitMapObject(&o.object, kObjNone);
    }
    LayoutObjectsFree(&objects);
    std::vector<IntPoint> offsets;
    LayoutAlignOffsets(spec, target, rects, &offsets);
    // `rects`, `rows` and `chosen` were filled in step, so one index names the same object in each
    // of them and in `offsets`.
    for (std::size_t i = 0; i < chosen.size(); ++i) ObjMoveBy(&chosen[i].object, offsets[i].x, offsets[i].y);
    const Flag16 ok = LayoutStoreObjects(layout, rows, &chosen, kLyaUndoAlign);
    LayoutObjectsFree(&chosen);
    LayoutInvalidate(window);
    return ok;
}

Flag16 LayoutAlignCommand(PwlWindow* window, LayoutRec* layout) {
    LayoutAlignValues v = gLyaAlign;
    if (!LayoutAlignDialog(&v)) return 0;
    gLyaAlign = v;
    // Windows can change while the dialog runs, so the window and its layout are looked up again
    // before they are used. The chosen values are remembered even if the command stops here.
    if (!LayoutSysIsValid(window) || LayoutFromWindow(window) != layout) return 0;
    return LayoutAlignRun(window, layout, v.hType, v.hRef, v.vType, v.vRef);
}

Flag16 LayoutDropShadow(PwlWindow* window, LayoutRec* layout, std::int32_t dx, std::int32_t dy) {
    std::vector<LayoutObject> objects;
    if (!LayoutReadObjects(layout, &objects)) return 0;
    // Each shadow first takes a new row of its own, then every object moves so
    // that a shadow lies just behind its object.
    std::vector<std::pair<std::int32_t, std::int32_t>> shadowOf;  // source row, shadow row
    bool first = true;
    Flag16 ok = 1;
    for (const LayoutObject& o : objects) {
        if (!SelectionHasRow(layout->table, o.row)) continue;
        MapObject shadow;
        if (!LyaShadowOf(window, layout, o.object, dx, dy, &shadow)) {
            // A refused shadow may already have been initialised or partly copied, so it is
            // released like a finished one.
            ObjFreeData(&shadow);
            continue;
        }
        const std::int32_t before = TableRowCount(layout->table);
        ok = ObjStoreInTableRow(layout->table, 0, &shadow, nullptr, nullptr, first ? kLyaUndoShadow : 0);
        first = false;
        // A row number above the old row count shows that the shadow really got a new row at the
        // end. Just these pairs take part in the reordering.
        if (ok && shadow.rowId > before) shadowOf.emplace_back(o.row, shadow.rowId);
        ObjFreeData(&shadow);
        // The first failure stops the adding, but shadows already stored are still moved behind
        // their objects below.
        if (!ok) break;
    }
    LayoutObjectsFree(&objects);
    if (!shadowOf.empty()) {
        // The list is read again because the first one does not hold the new shadow rows.
        LayoutReadObjects(layout, &objects);
        std::vector<std::int32_t> rows;
        for (const LayoutObject& o : objects) rows.push_back(o.row);
        auto find = [&](std::int32_t row) -> LayoutObject* {
            for (LayoutObject& o : objects)
                if (o.row == row) return &o;
            return nullptr;
        };
        std::vector<LayoutObject> order;
        // Shadows are skipped at their own place and put in just before their source. With rows 1,
        // 2, 3 and the shadow of 2 in row 4, the order becomes 1, 4, 2, 3.
        for (LayoutObject& o : objects) {
            bool isShadow = false;
            for (const auto& s : shadowOf) isShadow = isShadow || s.second == o.row;
            if (isShadow) continue;
            for (const auto& s : shadowOf)
                if (s.first == o.row)
                    if (LayoutObject* sh = find(s.second)) order.push_back(*sh);
            order.push_back(o);
        }
        // `order` shares the objects' data with `objects`, which frees it.
        if (order.size() == rows.size()) ok = LyaRewrite(layout, rows, order, 0) && ok;
        // The selection follows the objects that cast the shadows to their rows now.
        std::vector<std::int32_t> sources;
        // `order[i].row` is the old row and `rows[i]` the new one: in 1, 4, 2, 3 the source from
        // row 2 is now in row 3.
        for (std::size_t i = 0; i < order.size() && i < rows.size(); ++i)
            for (const auto& s : shadowOf)
                if (s.first == order[i].row) sources.push_back(rows[i]);
        LayoutObjectsFree(&objects);
        LyaSelectRows(window, layout, sources);
    }
    LayoutInvalidate(window);
    return ok;
}

Flag16 LayoutShadowCommand(PwlWindow* window, LayoutRec* layout) {
    std::int32_t dx = gLyaShadowX, dy = gLyaShadowY;
    // The offsets go in and come back in twips; distUnit is just the unit the user sees.
    // Cancelling keeps the remembered pair.
    if (!LayoutShadowDialog(&dx, &dy, layout->distUnit)) return 0;
    gLyaShadowX = dx;
    gLyaShadowY = dy;
    if (!LayoutSysIsValid(window) || LayoutFromWindow(window) != layout) return 0;
    return LayoutDropShadow(window, layout, dx, dy);
}
