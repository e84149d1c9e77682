// Edits of the selection that are no drags: node clicks in reshape mode,
// smoothing, and styles applied attribute by attribute.
#include "maptools/seledits.h"

#include <algorithm>
#include <utility>

#include "core/errors.h"
#include "frame/winwrap.h"
#include "geometry/collection.h"
#include "geometry/stylemerge.h"
#include "maptools/handlepick.h"
#include "maptools/objmargin.h"
#include "maptools/selclick.h"
#include "maptools/toolpick.h"
#include "maptools/tooltarget.h"
#include "mapwin/mapuisys.h"
#include "res/msgids.h"
#include "selection/selection.h"

namespace {

// Which end of the node range the next extension grows from: 1 the first.
int gNodeAnchorFirst = 1;

constexpr std::uint32_t kStyleMaskLine = kMergePenAll;
constexpr std::uint32_t kStyleMaskBorder = kMergeBorderAll;
constexpr std::uint32_t kStyleMaskBrush = kMergeBrushAll;
constexpr std::uint32_t kStyleMaskFont = kMergeFontAll;
constexpr std::uint32_t kStyleMaskSymbol = 0xFF0001C1;

bool HasLinePen(int kind) {
    return kind == kObjLine || kind == kObjArc || kind == kObjPolyline || kind == kObjText;
}

bool HasBorder(int kind) {
    return kind == kObjRegion || (kind >= kObjRect && kind <= kObjFrame);
}

// One code has to stand for a mask that may name several styles. Fill bits win over the rest, then
// line, then font, and what is left counts as symbol: 0x9 holds a fill bit (0x8) and a line bit
// (0x1) and gives the fill code, while 0x201 gives the line code.
int StyleEditCode(std::uint32_t mask) {
    if ((mask & 0xE04007) && !(mask & 0x38)) return kEditCodeStyleLine;
    if (mask & 0x38) return kEditCodeStyleFill;
    if (mask & 0x1FBE00) return kEditCodeStyleFont;
    return kEditCodeStyleSymbol;
}

}  // namespace

// Makes sure the object is selected first, then either grows the present node range to the clicked
// node or starts a new range of that one node.
Flag16 SelectionClickNode(PwlWindow* window, const ObjRef* ref, const MapObject* object, int section,
                          std::int32_t node, int extend, int longWay) {
    if (!ref || !object) return 0;
    if (!SelectionHasTargetRow(window, ref->layer, ref->table, object->rowId))
        SelectionClickObject(window, ref, object, 0);
    NodeRange range{};
    const bool valid = NodeSelGet(&range) != 0;
    // A range grows only inside its own section; with no valid range, or a click in another
    // section, an extending click is handled like a plain one.
    if ((extend || longWay) && valid && range.section == section) {
        std::int32_t anchor = gNodeAnchorFirst ? range.first : range.last;
        // A range that was turned round a ring is passed on with its last index raised by the node
        // count, so the anchor is wrapped before it is compared with the clicked node.
        anchor = ObjWrapNodeIndex(object, nullptr, section, anchor);
        NodeRange next{section, std::min(anchor, node), std::max(anchor, node)};
        gNodeAnchorFirst = node >= anchor ? 1 : 0;
        if (ObjIsClosedKind(object)) {
            const std::int32_t n = ObjSectionNodeCount(object, nullptr, section);
            // The other way round the ring: its ends exchanged.
            if ((longWay != 0) != (n / 2 < next.last - next.first)) {
                // With 10 nodes, anchor 2 and node 9, the direct range 2 to 9 spans 7, more than
                // half of 10, so it becomes 9 to 12, the short way through the ring's start. With
                // longWay the direct range stays. After the exchange the anchor lies at the other
                // end (2 is now 12), hence the flip of the flag.
                next = NodeRange{section, next.last, next.first + n};
                gNodeAnchorFirst = gNodeAnchorFirst ? 0 : 1;
            }
        }
        return NodeSelUpdate(window, object, &next);
    }
    // A plain click inside the range keeps the whole range and its anchor.
    if (valid && range.section == section && NodeSelContains(object, section, node)) return 1;
    gNodeAnchorFirst = 1;
    return NodeSelSet(window, object, section, node);
}

// Walks the selection and stores each polyline whose flag differs from the wanted state. When all
// of them already have it, nothing is stored and the result is 1.
Flag16 SelectionSetSmooth(PwlWindow* window, int smooth) {
    SelectionWalk walk;
    MapObject o;
    InitMapObject(&o, kObjNone);
    ObjRef ref{};
    bool anyPolyline = false;
    int stored = 0;
    Flag16 result = 1;
    for (int first = 1; SelectionFetchNextObject(&walk, window, &o, &ref, first, 0, nullptr); first = 0) {
        if (o.kind != kObjPolyline) continue;
        anyPolyline = true;
        const bool on = (o.u.poly.flags & kPolySmooth) != 0;
        if (on == (smooth != 0)) continue;
        if (smooth)
            o.u.poly.flags |= kPolySmooth;
        else
            o.u.poly.flags &= ~kPolySmooth;
        const IntRect previous = o.bounds;
        // Only the first stored object carries the edit code; the later ones pass 0.
        const int code = stored == 0 ? (smooth ? kEditCodeSmoothOn : kEditCodeSmoothOff) : 0;
        // A failed store ends the walk with 0; objects stored before it are not put back here.
        if (!ToolStoreObject(window, &o, ref.layer, ref.table, &previous, code)) {
            result = 0;
            break;
        }
        ++stored;
    }
    // Closes the walk, also after a break out of the loop.
    SelectionFetchNextObject(&walk, window, nullptr, nullptr, 0, 0, nullptr);
    ObjFreeData(&o);
    if (!anyPolyline) {
        ReportError(kSevError, kMsgNoSmoothableObjects);
        return 0;
    }
    return result;
}

// Changes the object in memory only; storing it is left to the caller, which needs the result to
// know whether there is anything to store.
Flag16 ObjApplyStyleMask(PwlWindow* window, MapObject* o, LayerRec* layer, TableRec* table,
                         const CurrentStylesRec* s, std::uint32_t mask) {
    if (!o || !s) return 0;
    // A collection has no style of its own here: its region, polyline and multipoint parts are
    // each merged, and one changed part is enough for 1.
    if (o->kind == kObjCollection) {
        Flag16 changed = 0;
        for (ObjectKind k : {kObjRegion, kObjPolyline, kObjMultipoint})
            if (MapObject* part = ObjCollPart(o, k))
                if (ObjApplyStyleMask(window, part, layer, table, s, mask)) changed = 1;
        return changed;
    }
    bool changed = false;
    if ((mask & kStyleMaskLine) && HasLinePen(o->kind))
        changed = PenMergeAttrs(&o->pen, &s->linePen, mask & kStyleMaskLine) || changed;
    // Line pen and border pen both end up in o->pen; the object's kind decides which of the two
    // styles is merged into it.
    if ((mask & kStyleMaskBorder) && HasBorder(o->kind))
        changed = BorderPenMergeAttrs(&o->pen, &s->borderPen, mask & kStyleMaskBorder) || changed;
    // The merge stands left of the ||, so it still runs when the pen has already changed.
    if ((mask & kStyleMaskBrush) && HasBorder(o->kind))
        changed = FillBrushMergeAttrs(&o->brush, &s->brush, mask & kStyleMaskBrush) || changed;
    if ((mask & kStyleMaskFont) && o->kind == kObjText) {
        // Merged in a copy, because the invalidation below must still see the object with its old
        // font to cover the old area.
        FontStyle font = o->u.text.font;
        if (FontMergeAttrs(&font, &s->font, mask & kStyleMaskFont)) {
            // The old text's area goes; the store repaints the new one.
            ObjInvalidateInWindow(window, o, layer, table);
            o->u.text.font = font;
            changed = true;
        }
    }
    if (mask & kStyleMaskSymbol) {
        SymbolStyle* symbol = o->kind == kObjPoint        ? &o->u.point.symbol
                              : o->kind == kObjMultipoint ? &o->u.multipoint.symbol
                                                          : nullptr;
        if (symbol) {
            // A copy for the same reason as with the font: the old symbol's area is invalidated
            // before the new symbol goes in.
            SymbolStyle merged = *symbol;
            if (SymbolMergeAttrs(&merged, &s->symbol, mask & kStyleMaskSymbol)) {
                ObjInvalidateInWindow(window, o, layer, table);
                *symbol = merged;
                return 1;
            }
        }
    }
    return changed ? 1 : 0;
}

// Works on the front window's selection. Objects the mask does not change are passed over without
// a store, and a walk that changes nothing still returns 1.
Flag16 SelectionApplyStyle(const CurrentStylesRec* styles, std::uint32_t mask) {
    if (!styles || mask == 0) return 0;
    CursorBeginWait();
    PwlWindow* window = MapUiFrontWindow();
    const int code = StyleEditCode(mask);
    SelectionWalk walk;
    MapObject o;
    InitMapObject(&o, kObjNone);
    ObjRef ref{};
    int stored = 0;
    Flag16 result = 1;
    for (int first = 1; SelectionFetchNextObject(&walk, window, &o, &ref, first, 0, nullptr); first = 0) {
        // Taken before the style is merged, so the store gets the extent the object had until now.
        const IntRect previous = o.bounds;
        if (!ObjApplyStyleMask(window, &o, ref.layer, ref.table, styles, mask)) continue;
        if (!ToolStoreObject(window, &o, ref.layer, ref.table, &previous, stored == 0 ? code : 0)) {
            result = 0;
            break;
        }
        ++stored;
    }
    SelectionFetchNextObject(&walk, window, nullptr, nullptr, 0, 0, nullptr);
    ObjFreeData(&o);
    return result;
}
