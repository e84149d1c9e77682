// The label placement engine: candidates, the walk in row order, anchors,
// angles and the layout of one label.
#include "mapwin/labelplace.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "coordsys/xform.h"
#include "core/memory.h"
#include "draw/draw.h"
#include "draw/drawbusy.h"
#include "draw/text.h"
#include "geometry/objattr.h"
#include "geometry/objderived.h"
#include "mapwin/labellists.h"
#include "mapwin/labelpass.h"
#include "mapwin/labelstate.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "mapwin/objdraw.h"
#include "objects/objops.h"

namespace {

// Gives the index used for both placed[] and candidates[], so screen, output and frame passes each
// keep their own counts and row sets. The two frame modes share one index, and a null m counts as
// screen.
int PassKind(const MapLabelState* m) {
    switch (m ? MapLabelMode(m) : kLabelModeScreen) {
        case kLabelModeOutput:
            return kLabelPassOutput;
        case kLabelModeFrame:
        case kLabelModeFrameRender:
            return kLabelPassFrame;
        default:
            return kLabelPassScreen;
    }
}

// The zoom of the map the layer belongs to.
double PassZoom(const LabelState* s) {
    // A state without an owner layer or map yields zoom 0, which then goes into the zoom
    // visibility test like any other value.
    const MapContent* map = s && s->owner ? s->owner->map : nullptr;
    return map ? map->zoom : 0;
}

// The zoom is in the map's distance units as they are now.
int PassUnits(const LabelState* s) {
    const MapContent* map = s && s->owner ? s->owner->map : nullptr;
    return map ? static_cast<int>(map->distanceUnits.unit) : 0;
}

bool IsLinearOrCollection(const MapObject* o) {
    return ObjIsLinearKind(o) || o->kind == kObjCollection;
}

// A point's label keeps clear of the point's symbol: its offset runs from the
// symbol's edge, not from the point under the symbol's middle. The half size
// (points) rides in the top byte of the label's text flags, which no file keeps.
constexpr std::uint32_t kClearanceShift = 24;

// Half the symbol size, rounded up: size 9 gives 5. Non-point objects and sizes of zero or less
// give 0, and the result is capped at 255 because SetClearance has one byte to store it in. A
// layer with a global display style overrides the object's own symbol.
std::int16_t SymbolClearance(const MapObject* object, const LayerRec* layer) {
    if (!object || object->kind != kObjPoint) return 0;
    SymbolStyle symbol = object->u.point.symbol;
    if (layer && layer->displayMode == kLayerDisplayGlobal) symbol = layer->globalSymbol;
    const int half = symbol.size > 0 ? (symbol.size + 1) / 2 : 0;
    return static_cast<std::int16_t>(half < 255 ? half : 255);
}

// Replaces the top byte and keeps the lower 24 flag bits: a clearance of 5 is stored as
// 0x05000000.
void SetClearance(MapObject* label, std::int16_t points) {
    label->u.text.flags =
        (label->u.text.flags & 0x00FFFFFFu) | (static_cast<std::uint32_t>(points & 0xFF) << kClearanceShift);
}

double ClearanceOf(const MapObject* label) {
    return static_cast<double>(label->u.text.flags >> kClearanceShift);
}

}  // namespace

// Opens a labelling pass: picks the counter for this kind of pass and empties the candidate sets
// that LabelStateCollectObject fills. A second call within the same pass returns early, so rows
// already gathered are not thrown away.
Flag16 LabelStateBeginPass(MapLabelState* m, LabelState* s) {
    if (!s) return 0;
    if (s->status & kLabelStPassBegun) return 1;
    s->status |= kLabelStPassBegun | kLabelStPassCandidates;
    s->evalReported = 0;
    // Outside the layer's label zoom range the pass still counts as begun, but with collecting off
    // LabelStateCollectObject ignores each object.
    if (!m || !LabelStateZoomVisible(PassZoom(s), s, PassUnits(s))) {
        s->status &= ~kLabelStCollecting;
        return 0;
    }
    int kind = PassKind(m);
    s->placedCurrent = &s->placed[kind];
    // When a screen pass reuses its labels, the old count stays, because those labels still use up
    // part of maxLabels. LabelStateNextRowToLabel relies on this and does not count them again.
    if (!(kind == kLabelPassScreen && (m->flags & kMapLabelReuse))) *s->placedCurrent = 0;
    Flag16 ok = 1;
    LabelTableEntry* e = LabelStateEntries(s);
    for (int i = 0; i < s->entryCount; ++i) {
        // Makes the next LabelStateNextCandidate call for this table start from the first row
        // instead of going on from the old iterator.
        e[i].restart = 1;
        FreeHandle(&e[i].candidates[kind]);
        if (!IdSetCreate(&e[i].candidates[kind])) ok = 0;
    }
    // One set that cannot be created turns collecting off for the whole state, not just for its
    // table.
    if (ok)
        s->status |= kLabelStCollecting;
    else
        s->status &= ~kLabelStCollecting;
    return ok;
}

// With collecting cleared as well, LabelStateVisible reports 0 for the layer unless the state is
// shallow.
void LabelStateSkipPass(LabelState* s) {
    if (s) s->status &= ~(kLabelStPassBegun | kLabelStPassCandidates | kLabelStCollecting);
}

// Records the row of a drawn object as a label candidate. Nothing is placed here;
// LabelStateNextRowToLabel walks the set later.
void LabelStateCollectObject(const MapLabelState* m, LabelState* s, const MapObject* o, const TableRec* table,
                             const CoordTransform*) {
    if (!s || !o) return;
    if (!(s->status & kLabelStCollecting) || !(s->flags & kLabelAuto)) return;
    if (o->kind == kObjText) return;  // text objects are labels of their own
    std::int32_t row = o->rowId;
    // Row numbers must be positive: a negative tag means the end of the walk in
    // LabelStateNextCandidate.
    if (row <= 0) return;
    LabelTableEntry* e = LabelStateFindEntry(s, table, 1);
    if (!e) return;
    if (e->editedRows && IdSetContains(&e->editedRows, row)) return;
    // The node flag shares the integer with the row number, so it must stay clear of both the row
    // bits and the sign bit. Readers mask it off with ~kLabelTagNodes to get the row back.
    std::int32_t tag = row | (IsLinearOrCollection(o) ? kLabelTagNodes : 0);
    int kind = PassKind(m);
    // A table entry that came into being after LabelStateBeginPass has no set for this pass yet.
    if (!e->candidates[kind]) IdSetCreate(&e->candidates[kind]);
    IdSetAdd(&e->candidates[kind], tag);
}

// Tells whether the layer has labels to show. A shallow state depends on the zoom alone. With
// checkCandidates, the answer comes from the gathered rows while a pass is open, and from the
// count of placed labels once LabelStateEndPass has closed it.
Flag16 LabelStateVisible(LabelState* s, int checkCandidates, const MapLabelState* m) {
    if (!s) return 0;
    if (s->status & kLabelStShallow) return LabelStateZoomVisible(PassZoom(s), s, PassUnits(s));
    if (!(s->status & kLabelStCollecting)) return 0;
    if (!checkCandidates) return 1;
    if (!(s->flags & kLabelAuto)) return 0;
    int kind = PassKind(m);
    if (s->status & kLabelStPassBegun) {
        LabelTableEntry* e = LabelStateEntries(s);
        for (int i = 0; i < s->entryCount; ++i)
            if (e[i].candidates[kind] && IdSetCount(&e[i].candidates[kind]) > 0) return 1;
        return 0;
    }
    return s->placedCurrent && *s->placedCurrent > 0 ? 1 : 0;
}

std::int32_t LabelStateNextCandidate(MapLabelState* m, LabelState* s, const TableRec* table,
                                     const CoordTransform* t) {
    // The label limit is tested before each step, so the walk ends as soon as the count reaches
    // maxLabels, even with candidates left.
    if (!s || !s->placedCurrent || *s->placedCurrent >= s->maxLabels) return -1;
    LabelTableEntry* e = LabelStateFindEntry(s, table, 0);
    if (!e) return -1;
    int kind = PassKind(m);
    int restart = 0;
    if (e->restart) {
        // The view region is rebuilt once per table, at the start of its walk, so that
        // LabelAnchorForObject clips against the current view and not one left from an earlier
        // pass.
        if ((s->flags & kLabelPartialSegments) && m) MapLabelBuildViewRegion(m, 1, t);
        restart = 1;
        e->restart = 0;
    }
    for (;;) {
        std::int32_t tag = IdSetNext(&e->candidates[kind], restart, &e->iter);
        restart = 0;
        if (tag < 0) return -1;
        std::int32_t row = tag & ~kLabelTagNodes;
        // Tested again although collecting already leaves edited rows out, since a row can be
        // edited after it was gathered.
        if (e->editedRows && IdSetContains(&e->editedRows, row)) continue;
        return tag;
    }
}

// Returns 1 with the next row to handle, or 0 when the walk ends. A non-null label is a kept one
// to draw as it is; a null label means that a new one has to be built for the row. withNodes is
// set only in the second case.
Flag16 LabelStateNextRowToLabel(MapLabelState* m, LabelState* s, TableRec* table, std::int32_t* row,
                                MapObject** label, int* withNodes, const CoordTransform* t) {
    if (label) *label = nullptr;
    if (!s) return 0;
    for (;;) {
        std::int32_t tag = LabelStateNextCandidate(m, s, table, t);
        if (tag < 0 || UserBreakPending(0)) break;
        std::int32_t r = tag & ~kLabelTagNodes;
        MapObject* kept = nullptr;
        int listFound = 0;
        int accepted = m ? MapLabelAcceptCandidate(m, s, r, table, &kept, &listFound, t) : 0;
        if (accepted > 0) {
            // A label found in the screen list during a screen pass is already in the running
            // count. One taken from another list, or in another mode, is counted now.
            if (!(MapLabelMode(m) == kLabelModeScreen && listFound == kLabelListScreen)) ++*s->placedCurrent;
            *row = r;
            if (label) *label = kept;
            if (withNodes) *withNodes = 0;
            return 1;
        }
        if (accepted < 0) continue;  // a kept label that no longer fits
        int mode = m ? MapLabelMode(m) : kLabelModeScreen;
        // Frame passes show the labels that were kept and build new ones only when a recompute is
        // asked for. Otherwise a row without a kept label is passed over.
        if ((mode == kLabelModeFrame || mode == kLabelModeFrameRender) && !(m->flags & kMapLabelRecompute))
            continue;
        *row = r;
        if (withNodes) *withNodes = (tag & kLabelTagNodes) || (s->flags & kLabelPartialSegments) ? 1 : 0;
        return 1;
    }
    // Marks a walk that stopped at the limit while overlap or duplicate tests are on. Any other
    // ending, a user break below the limit included, clears the mark.
    if (s->placedCurrent && *s->placedCurrent >= s->maxLabels &&
        (s->flags & (kLabelNoOverlap | kLabelNoDuplicates)))
        s->status |= kLabelStRetest;
    else
        s->status &= ~kLabelStRetest;
    return 0;
}

// Angle of the segment in tenths of a degree, measured after the transform so that it matches what
// is seen on screen.
std::int16_t LabelSegmentAngle(const IntPoint seg[2], const CoordTransform* t) {
    DPoint in[2] = {{static_cast<double>(seg[0].x), static_cast<double>(seg[0].y)},
                    {static_cast<double>(seg[1].x), static_cast<double>(seg[1].y)}};
    DPoint out[2] = {in[0], in[1]};
    if (t) XformDataToViewDoubles(t, in, out, 2);
    // Ordering the ends left to right keeps the text from running upside down: results lie in 0 to
    // 900 or 2700 to 3599.
    if (out[1].x < out[0].x) std::swap(out[0], out[1]);
    double dx = out[1].x - out[0].x;
    // View y grows downward, so it is negated for a counterclockwise angle. From (0,0) to
    // (100,100), dx is 100 and dy is -100, which gives -450 and, after the wrap below, 3150.
    double dy = -(out[1].y - out[0].y);
    if (std::fabs(dy) < 1e-9) return 0;
    if (std::fabs(dx) < 1e-9) return 2700;
    long a = std::lround(std::atan2(dy, dx) * 180.0 / std::numbers::pi * 10.0);
    a %= 3600;
    if (a < 0) a += 3600;
    return static_cast<std::int16_t>(a);
}

// Finds the data point a label hangs on. Only a result of 1 means that seg holds a usable segment,
// and LabelCreateForRow turns the text parallel only then.
Flag16 LabelAnchorForObject(MapLabelState* m, const MapObject* o, LabelState* s, IntPoint* anchor,
                            IntPoint seg[2], const CoordTransform* t) {
    if (!o || !anchor) return 0;
    bool linear = ObjIsLinearKind(o);
    bool area = o->kind >= kObjRegion && o->kind <= kObjEllipse && o->kind != kObjText;
    if (!linear && !area && o->kind != kObjMultipoint && o->kind != kObjCollection) {
        // The anchor is set here although the result is 0; LabelCreateForRow then asks for the
        // centroid itself and gives up if there is none.
        ObjGetCentroid(o, anchor);
        return 0;
    }
    const MapObject* use = o;
    MemHandle clipped = nullptr;
    if (s && (s->flags & kLabelPartialSegments)) {
        MapObject* region = m ? static_cast<MapObject*>(LabelStateViewRegion(m, t)) : nullptr;
        // Clipping is done only for an object that may cross the edge of the view. One wholly
        // inside needs none, and if no overlap object comes back the whole object is used.
        if (region && RectsOverlap(&o->bounds, &region->bounds) &&
            !RectIsInside(&o->bounds, &region->bounds)) {
            CoordSysRec cs;
            LayerGetCoordSys(s->owner, &cs);
            clipped = ObjOverlap(o, region, &cs);
            if (clipped) use = static_cast<MapObject*>(clipped);
        }
    }
    Flag16 result = 0;
    if (linear) {
        IntPoint local[2];
        IntPoint* sg = seg ? seg : local;
        if (ObjMiddleSegment(use, sg)) {
            // The sum is taken in 64 bits because two 32-bit coordinates can overflow:
            // 2,000,000,000 and 2,100,000,000 add up to 4,100,000,000, while their middle,
            // 2,050,000,000, fits again.
            anchor->x = static_cast<std::int32_t>((static_cast<std::int64_t>(sg[0].x) + sg[1].x) / 2);
            anchor->y = static_cast<std::int32_t>((static_cast<std::int64_t>(sg[0].y) + sg[1].y) / 2);
            result = 1;
        } else if (!ObjIsEmpty(use)) {
            result = ObjGetCentroid(use, anchor) ? 2 : 0;
        }
    } else if (!ObjIsEmpty(use)) {
        result = ObjGetCentroid(use, anchor) ? 2 : 0;
    }
    // The clipped copy belongs to this function and can go now, since the anchor and segment were
    // copied out as plain values.
    if (clipped) FreeMapObject(&clipped);
    // 1: a segment gave the anchor; 2 (reported as 0 to callers) a centroid; 0 none.
    return result;
}

// Works out the four corners of the label's text in view coordinates from the attributes stored on
// it, so font, angle, placement, offset and clearance must be set beforehand.
Flag16 LabelLayoutBox(PwlWindow* w, const MapObject* label, const CoordTransform* t, IntPoint box[4]) {
    if (!label || label->kind != kObjText) return 0;
    IntPoint anchor{};
    GetObjectAttribute(label, kAttrTextAnchor, &anchor);
    DPoint in{static_cast<double>(anchor.x), static_cast<double>(anchor.y)}, p = in;
    if (t) XformDataToViewDoubles(t, &in, &p, 1);
    FontStyle font{};
    GetObjectAttribute(label, kAttrTextFont, &font);
    std::int16_t angle = 0, position = 0, offset = 0;
    GetObjectAttribute(label, kAttrTextAngle, &angle);
    GetObjectAttribute(label, kAttrTextPlacement, &position);
    GetObjectAttribute(label, kAttrTextLabelOffset, &offset);
    const char* text = static_cast<const char*>(ObjGetDataPtr(label));
    std::int32_t length = label->u.text.length;
    double width = 0, height = 0;
    if (w) {
        FontSelectEx(w, &font, 0);
        std::int32_t leading = 0, ascent = 0, descent = 0;
        DrawFontMetrics(w, &leading, &ascent, &descent);
        std::int32_t lines = 0;
        std::int32_t at = 0;
        // The test is <= so that an empty text still counts as one line, and a text ending in a
        // newline gets a last empty line.
        while (text && at <= length) {
            std::int32_t end = at;
            while (end < length && text[end] != '\n') ++end;
            std::int32_t lw = end > at ? DrawTextWidth(w, text + at, end - at) : 0;
            if (lw > width) width = lw;
            ++lines;
            at = end + 1;
        }
        // Leading goes between lines only. Three lines with ascent 10, descent 3 and leading 2
        // give 39 + 4 = 43.
        height = lines > 0 ? lines * static_cast<double>(ascent + descent) + (lines - 1) * leading : 0;
    } else {
        // Without a window: a nominal measure of the font's size.
        double px = font.pointSize * FontZoomFactor(w) / 72.0;
        width = length * px * 0.6;
        height = px;
    }
    // Offset and symbol clearance are both in points, so they are added before scaling to pixels.
    double gap = (offset + ClearanceOf(label)) * FontZoomFactor(w) / 72.0;
    double ox = 0, oy = 0;
    TextPlaceBox(position, p.x, p.y, width, height, gap, &ox, &oy);
    DRect r{ox, oy, ox + width, oy + height};
    DPoint corners[4];
    // The box is first placed unrotated beside the anchor, then turned about the anchor, so the
    // gap turns with the text.
    RotatePointsTenths(&r, &p, angle, corners);
    for (int i = 0; i < 4; ++i)
        box[i] = IntPoint{static_cast<std::int32_t>(std::lround(corners[i].x)),
                          static_cast<std::int32_t>(std::lround(corners[i].y))};
    return 1;
}

// Recomputes the stored box after the label's attributes or the view have changed. A null t falls
// back to the transform of the pass.
void LabelObjRelayout(LabelState*, MapObject* label, MapLabelState* m, const CoordTransform* t) {
    if (!label || !m) return;
    IntPoint box[4];
    if (!LabelLayoutBox(m->drawWindow, label, t ? t : m->transform, box)) return;
    SetObjectAttribute(label, kAttrTextRotatedBox, box);
    label->bounds = IntRect{box[0].x, box[0].y, box[0].x, box[0].y};
}

// Builds the label for one row, tests it if asked and hands it to the placed list. Null means that
// no label was added, and whatever was built has been freed.
MapObject* LabelCreateForRow(MapLabelState* m, LabelState* s, const MapObject* object, TableRec* table,
                             const CoordTransform* t, int test) {
    if (!s || !object) return nullptr;
    char text[kLabelTextMax + 1];
    if (!LabelStateEvalText(s, table, text, sizeof text)) return nullptr;
    IntPoint anchor{};
    IntPoint seg[2]{};
    Flag16 found = LabelAnchorForObject(m, object, s, &anchor, seg, t);
    // An area whose visible part is empty is anchored on the whole object.
    if (!found && !ObjGetCentroid(object, &anchor)) return nullptr;
    MemHandle h = nullptr;
    MapObject* label = nullptr;
    if (!NewMapObject(&h, &label, kObjText, 0)) return nullptr;
    for (char* c = text; *c; ++c)
        if (*c == '\r') *c = '\n';
    std::int32_t row = object->rowId;
    std::int16_t one = 1, zero = 0;
    std::int16_t position = static_cast<std::int16_t>(s->position), offset = s->offset;
    std::int16_t align = PlacementToJustification(static_cast<std::int16_t>(s->position));
    SetObjectAttribute(label, kAttrRowId, &row);
    if (!SetObjectAttribute(label, kAttrTextString, text)) {
        FreeMapObject(&h);
        return nullptr;
    }
    SetObjectAttribute(label, kAttrTextFlag0, &one);
    SetObjectAttribute(label, kAttrTextFlag8, &one);
    SetObjectAttribute(label, kAttrTextFont, &s->font);
    SetObjectAttribute(label, kAttrTextPlacement, &position);
    SetObjectAttribute(label, kAttrTextLabelOffset, &offset);
    SetObjectAttribute(label, kAttrTextLineEnd, &anchor);
    SetObjectAttribute(label, kAttrTextAnchor, &anchor);
    SetObjectAttribute(label, kAttrTextSpacing, &zero);
    SetObjectAttribute(label, kAttrTextJustify, &align);
    SetObjectAttribute(label, kAttrTextLabelLine, &zero);
    SetObjectAttribute(label, kAttrPen, &s->linePen);
    std::int16_t angle = 0;
    if ((s->flags & kLabelParallel) && found == 1) angle = LabelSegmentAngle(seg, t);
    SetObjectAttribute(label, kAttrTextAngle, &angle);
    // Must come before LabelLayoutBox, which reads the clearance back from the text flags.
    SetClearance(label, SymbolClearance(object, s->owner));
    IntPoint box[4];
    LabelLayoutBox(m ? m->drawWindow : nullptr, label, t, box);
    SetObjectAttribute(label, kAttrTextRotatedBox, box);
    label->bounds = IntRect{box[0].x, box[0].y, box[0].x, box[0].y};
    // The fit test is skipped, and the label kept, when no test is wanted, neither rule is on or a
    // user break is pending.
    bool keep = !test || UserBreakPending(0) || !(s->flags & (kLabelNoOverlap | kLabelNoDuplicates)) ||
                LabelStateFitsAmongPlaced(m, s, label);
    if (!keep || !m) {
        FreeMapObject(&h);
        return nullptr;
    }
    // The handle is freed here only if the list did not take it; after success it must not be
    // freed by this function or through the returned pointer.
    if (!LabelStateAddPlaced(m, s, h, table)) {
        FreeMapObject(&h);
        return nullptr;
    }
    // Counts toward maxLabels, which LabelStateNextCandidate checks before giving out another row.
    if (s->placedCurrent) ++*s->placedCurrent;
    return label;
}

// Closes the pass but leaves the collecting flag and the placed count, which LabelStateVisible
// still reads afterwards.
void LabelStateEndPass(MapLabelState* m, LabelState* s) {
    if (!s) return;
    s->status &= ~(kLabelStPassBegun | kLabelStPassCandidates | kLabelStRetest);
    // The found entry is remembered by pointer, so it is dropped once the pass no longer lists it,
    // before anything can follow a stale pointer.
    if (s->findEntry && (!m || !MapLabelEntryListed(m, s->findEntry))) {
        s->findEntry = nullptr;
        s->findMode = 0;
    }
}
