// Label text objects for the cosmetic layer.
#include "mapwin/labeltext.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>

#include "coordsys/xform.h"
#include "draw/draw.h"
#include "draw/text.h"
#include "geometry/objattr.h"
#include "geometry/objderived.h"
#include "mapwin/labelplace.h"
#include "mapwin/labelstate.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "mapwin/maprender.h"
#include "mapwin/objdraw.h"
#include "tables/objstore.h"
#include "tables/searchcursor.h"
#include "tables/tablerec.h"

namespace {

// Step, in bytes, by which the buffer grows. A first record of 30 bytes takes the capacity from 0
// to 2048.
constexpr std::int32_t kGrowStep = 2048;

// Makes room for more bytes behind the used part; the used count itself is left to the caller.
bool Reserve(LabelTextList* l, std::int32_t more) {
    if (l->used + more <= l->capacity) return true;
    std::int32_t cap = l->capacity;
    while (l->used + more > cap) cap += kGrowStep;
    // The result goes into a separate pointer because a failed realloc leaves the old block valid;
    // buffer and capacity then stay as they were.
    auto* p = static_cast<unsigned char*>(std::realloc(l->buffer, static_cast<std::size_t>(cap)));
    if (!p) return false;
    l->buffer = p;
    l->capacity = cap;
    return true;
}

// Walks the records: calls fn (text or null, rect or null) until it answers true.
template <class Fn>
bool Walk(const LabelTextList* l, Fn fn) {
    // A record is a length byte, that many text bytes including the zero, then the raw rectangle;
    // skipText and skipRect each drop their part. The flags must therefore not change once records
    // exist, or the walk loses step. With both set nothing is ever added, so used stays 0 and the
    // loop, which could not advance, never starts.
    std::int32_t at = 0;
    while (at < l->used) {
        const char* text = nullptr;
        IntRect rect{};
        if (!l->skipText) {
            int n = l->buffer[at];
            text = reinterpret_cast<const char*>(l->buffer + at + 1);
            at += 1 + n;
        }
        if (!l->skipRect) {
            // Texts vary in length, so a rectangle can start at any byte; it is copied out rather
            // than read in place.
            std::memcpy(&rect, l->buffer + at, sizeof rect);
            at += static_cast<std::int32_t>(sizeof rect);
        }
        if (fn(text, l->skipRect ? nullptr : &rect)) return true;
    }
    return false;
}

}  // namespace

// Prepares a list and, given a map and a view rectangle, fills it with the text objects found
// there in the cosmetic layer, so new labels are tested against those too. Without a cosmetic
// table or view rectangle the list starts empty, which still counts as success.
Flag16 LabelTextListInit(int skipText, int skipRect, LabelTextList* l, MapWinRec* map,
                         const IntRect* viewRect) {
    if (!l) return 0;
    // Old contents are overwritten, not released: a list that was used before has to go through
    // LabelTextListFree first.
    std::memset(l, 0, sizeof *l);
    l->skipText = static_cast<std::int16_t>(skipText ? 1 : 0);
    l->skipRect = static_cast<std::int16_t>(skipRect ? 1 : 0);
    if (l->skipText && l->skipRect) return 1;
    LayerRec* cosmetic = map ? map->content->cosmeticLayer : nullptr;
    if (!cosmetic || !cosmetic->table || !viewRect) return 1;
    IntRect data;
    // The search runs in the cosmetic layer's data coordinates, while the rectangles recorded
    // below are in view units, the unit in which labels are compared.
    XformViewToDataRect(MapLayerXform(nullptr, cosmetic), viewRect, &data);
    RectNormalize(&data);
    SearchCursor c;
    Flag16 ok = 1;
    if (SearchCursorOpenRect(&c, cosmetic->table, &data)) {
        MapObject o;
        InitMapObject(&o, kObjNone);
        // The loop also ends when an add fails, and that failure becomes the result. One object
        // serves all rows and its data is released once after the loop.
        while (ok && SearchCursorNext(&c, 1, &o, nullptr)) {
            if (o.kind != kObjText) continue;
            const char* text = static_cast<const char*>(ObjGetDataPtr(&o));
            IntRect r;
            XformDataToViewRect(MapLayerXform(nullptr, cosmetic), &o.bounds, &r);
            ok = LabelTextListAdd(l, text ? text : "", &r);
        }
        ObjFreeData(&o);
    }
    SearchCursorClose(&c);
    return ok;
}

// Releases the buffer but not the list itself. The skip flags survive, so the list can take new
// records afterwards.
void LabelTextListFree(LabelTextList* l) {
    if (!l) return;
    std::free(l->buffer);
    l->buffer = nullptr;
    l->used = l->capacity = 0;
}

// Appends one record. A null text is kept as an empty one and a null rectangle as all zeros, so
// the record layout stays intact.
Flag16 LabelTextListAdd(LabelTextList* l, const char* text, const IntRect* rect) {
    if (!l) return 0;
    char kept[kLabelTextListMaxText + 1] = {0};
    std::int32_t need = 0;
    if (!l->skipText) {
        std::strncpy(kept, text ? text : "", sizeof kept - 1);
        // Longer texts are recorded cut at a character boundary.
        LabelCutText(kept, kLabelTextListMaxText);
        // Length byte, text and zero: "Rome" needs 6 bytes and its length byte holds 5. As that
        // byte counts the zero, kLabelTextListMaxText must not exceed 254.
        need += 1 + static_cast<std::int32_t>(std::strlen(kept)) + 1;
    }
    IntRect r = rect ? *rect : IntRect{0, 0, 0, 0};
    RectNormalize(&r);
    if (!l->skipRect) need += static_cast<std::int32_t>(sizeof r);
    // All the space is reserved before the first write, so a failure leaves no half record behind.
    if (!Reserve(l, need)) return 0;
    if (!l->skipText) {
        std::size_t n = std::strlen(kept);
        l->buffer[l->used] = static_cast<unsigned char>(n + 1);
        std::memcpy(l->buffer + l->used + 1, kept, n + 1);
        l->used += static_cast<std::int32_t>(n + 2);
    }
    if (!l->skipRect) {
        std::memcpy(l->buffer + l->used, &r, sizeof r);
        l->used += static_cast<std::int32_t>(sizeof r);
    }
    return 1;
}

Flag16 LabelTextListHasText(const LabelTextList* l, const char* text) {
    if (!l || l->skipText || !text) return 0;
    char kept[kLabelTextListMaxText + 1] = {0};
    // The text is cut exactly as LabelTextListAdd cuts it, otherwise a long text would never match
    // its own record. Long texts that differ only behind the cut count as equal.
    std::strncpy(kept, text, sizeof kept - 1);
    LabelCutText(kept, kLabelTextListMaxText);
    return Walk(l, [&](const char* t, const IntRect*) { return t && std::strcmp(t, kept) == 0; }) ? 1 : 0;
}

Flag16 LabelTextListOverlaps(const LabelTextList* l, const IntRect* rect) {
    if (!l || l->skipRect || !rect) return 0;
    IntRect r = *rect;
    RectNormalize(&r);
    return Walk(l, [&](const char*, const IntRect* other) { return other && RectsOverlap(&r, other); }) ? 1
                                                                                                        : 0;
}

// Moves a box that is centred on its anchor to one of eight places around it, leaving 3 units
// between them. 1 to 3 lie above, 6 to 8 below, 4 and 5 to the left and right; any other value
// keeps it centred. A 40 by 10 box at position 3 moves by +23, -8.
void LabelOffsetByPosition(DPoint* a, const DPoint* size, int position) {
    double dy = size->y / 2 + 3, dx = size->x / 2 + 3;
    if (position >= 1 && position <= 3) a->y -= dy;
    if (position >= 6 && position <= 8) a->y += dy;
    if (position == 1 || position == 4 || position == 6) a->x -= dx;
    if (position == 3 || position == 5 || position == 8) a->x += dx;
}

// Builds a text object for the label of an object: anchor in layer data, text block measured in
// view units, then the box converted to the cosmetic layer's coordinates. On success the caller
// owns the handle and releases it with FreeMapObject; on failure the handle is null.
Flag16 LabelMakeTextObject(LayerRec* layer, MemHandle* textObject, MapWinRec* map, const char* text,
                           const MapObject* object, const IntPoint* clickPoint) {
    PwlWindow* w = map ? map->window : nullptr;
    if (textObject) *textObject = nullptr;
    if (!layer || !map || !map->content->cosmeticLayer || !object || !text || !textObject) return 0;
    LabelState* s = layer->labelState;
    MemHandle h = nullptr;
    MapObject* o = nullptr;
    if (!NewMapObject(&h, &o, kObjText, 0)) return 0;
    FontStyle font = *LabelDefaultFont();
    if (s) font = s->font;
    // The slant is kept in the text object's own angle, set further down.
    font.angle = 0;
    int position = s ? s->position : 0;
    std::int16_t lineKind = s ? LabelStateGetLineKind(s) : 0;
    bool linear = object->kind == kObjLine || object->kind == kObjPolyline;
    bool parallel = s && (s->flags & kLabelParallel) && linear;
    // The anchor in layer data coordinates.
    IntPoint anchor{};
    IntPoint seg[2]{};
    bool haveSegment = false;
    if (object->kind == kObjPoint) {
        anchor = IntPoint{object->u.point.x, object->u.point.y};
    } else if (linear && !clickPoint) {
        // The midpoint is summed in 64 bits, since two large 32-bit coordinates could overflow.
        haveSegment = ObjMiddleSegment(object, seg) != 0;
        if (haveSegment)
            anchor =
                IntPoint{static_cast<std::int32_t>((static_cast<std::int64_t>(seg[0].x) + seg[1].x) / 2),
                         static_cast<std::int32_t>((static_cast<std::int64_t>(seg[0].y) + seg[1].y) / 2)};
        else
            ObjGetCentroid(object, &anchor);
    } else if (clickPoint) {
        anchor = *clickPoint;
    } else {
        ObjGetCentroid(object, &anchor);
    }
    std::int16_t angle = 0;
    // Only the middle segment gives a direction, so a line labelled at a click point keeps angle 0
    // even when parallel is set.
    if (parallel && haveSegment) angle = LabelSegmentAngle(seg, MapLayerXform(nullptr, layer));
    DPoint in{static_cast<double>(anchor.x), static_cast<double>(anchor.y)}, view = in;
    XformDataToViewDoubles(MapLayerXform(nullptr, layer), &in, &view, 1);
    // The text block in view units.
    std::string copy(text);
    for (char& c : copy)
        if (c == '\r') c = '\n';
    double width = 0, height = 0, ascentD = 0;
    if (w) {
        FontSelectEx(w, &font, 0);
        std::int32_t leading = 0, ascent = 0, descent = 0;
        DrawFontMetrics(w, &leading, &ascent, &descent);
        int lines = 0;
        std::size_t at = 0;
        // The test is <= so that an empty text, or an empty last line after a newline, still
        // counts as a line.
        while (at <= copy.size()) {
            std::size_t end = copy.find('\n', at);
            if (end == std::string::npos) end = copy.size();
            double lw =
                end > at ? DrawTextWidth(w, copy.data() + at, static_cast<std::int32_t>(end - at)) : 0;
            if (lw > width) width = lw;
            ++lines;
            at = end + 1;
        }
        // Leading goes between lines only: two lines with ascent 10, descent 3 and leading 2 give
        // 28.
        height = lines * static_cast<double>(ascent + descent) + (lines - 1) * leading;
        ascentD = ascent;
    } else {
        // Without a window nothing can be measured, so the width is estimated at 0.6 of the font
        // size per byte and the height is that of one line.
        double px = font.pointSize * FontZoomFactor(w) / 72.0;
        width = copy.size() * px * 0.6;
        height = ascentD = px;
    }
    DPoint corner = view;
    bool closed = object->kind == kObjRegion || (object->kind >= kObjRect && object->kind <= kObjEllipse);
    // The box is centred on the anchor; the position setting applies only without a click point.
    if (!linear && (closed || object->kind == kObjPoint || !clickPoint)) {
        corner.x -= width / 2;
        corner.y -= height / 2;
        if (!clickPoint) {
            DPoint size{width, height};
            LabelOffsetByPosition(&corner, &size, position);
        }
    } else if (linear) {
        if (parallel) {
            double a = angle;
            double dx, dy, gap = height - ascentD;
            // Angles are tenths of a degree, either 0 to 900 or from 2700 up. In both ranges dx
            // comes out at or above 0 and dy at or below 0, and as dy is subtracted below, the gap
            // pushes the corner right and down.
            if (a <= 900) {
                double r = a * std::numbers::pi / 1800.0;
                dx = std::cos(r) * gap;
                dy = -std::sin(r) * gap;
            } else {
                double r = (a - 2700) * std::numbers::pi / 1800.0;
                dx = std::sin(r) * gap;
                dy = -std::cos(r) * gap;
            }
            // Then the corner goes back along the text direction by half of width / 1.2. At angle
            // 0 with width 120 and gap 4, dx is 4 - 50 = -46 and y does not change.
            double half = (width / 1.2) / 2;
            double r = a * std::numbers::pi / 1800.0;
            dx -= std::cos(r) * half;
            dy -= std::sin(r) * half;
            corner.x += dx + (lineKind ? 10 : 0);
            corner.y -= dy;
        } else {
            corner.y -= (height - ascentD) / 2;
            corner.x += 10;
        }
    }
    // The box through the view transform into the cosmetic layer's coordinates.
    IntRect vr{static_cast<std::int32_t>(std::lround(corner.x)),
               static_cast<std::int32_t>(std::lround(corner.y)),
               static_cast<std::int32_t>(std::lround(corner.x + width)),
               static_cast<std::int32_t>(std::lround(corner.y + height))};
    IntRect data;
    const CoordTransform* ct = MapLayerXform(nullptr, map->content->cosmeticLayer);
    XformViewToDataRect(ct, &vr, &data);
    RectNormalize(&data);
    if (!ObjSetText(o, copy.c_str())) {
        FreeMapObject(&h);
        return 0;
    }
    o->u.text.font = font;
    o->u.text.box = data;
    o->u.text.height = data.y2 - data.y1;
    o->u.text.angle = angle;
    // The line kind replaces the low byte of the flags: kind 2 is stored as 64.
    o->u.text.flags = (o->u.text.flags & ~0xFFu) | (static_cast<std::uint32_t>(lineKind) * 32u);
    o->u.text.lineEnd = anchor;
    DRect dr{static_cast<double>(data.x1), static_cast<double>(data.y1), static_cast<double>(data.x2),
             static_cast<double>(data.y2)};
    // Despite its name this is the box's first corner, the pivot of the rotation.
    DPoint centre{dr.x1, dr.y1};
    DPoint corners[4];
    RotatePointsTenths(&dr, &centre, static_cast<std::int16_t>(-angle), corners);
    IntRect bounds{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int i = 0; i < 4; ++i) {
        o->u.text.rotated[i] = IntPoint{static_cast<std::int32_t>(std::lround(corners[i].x)),
                                        static_cast<std::int32_t>(std::lround(corners[i].y))};
        IntRect p{o->u.text.rotated[i].x, o->u.text.rotated[i].y, o->u.text.rotated[i].x,
                  o->u.text.rotated[i].y};
        if (i == 0)
            bounds = p;
        else
            RectUnion(&bounds, &p);
    }
    // Slanted text is bounded by its rotated corners, while box keeps the unrotated rectangle.
    o->bounds = angle ? bounds : data;
    *textObject = h;
    return 1;
}

// Makes the text for one label and stores it unless it leaves the view rectangle, repeats a
// recorded text or overlaps a recorded one. A skipped label also returns 1; 0 means a failure. A
// null viewRect or list drops the tests that need it.
Flag16 LabelToCosmeticText(LabelTextList* l, const char* text, LayerRec* layer, const MapObject* object,
                           const IntRect* viewRect, std::int32_t* storeMode, MapWinRec* map) {
    MemHandle h = nullptr;
    if (!LabelMakeTextObject(layer, &h, map, text, object, nullptr)) return 0;
    auto* o = static_cast<MapObject*>(h);
    IntRect vr;
    // The tests use the bounds, so a slanted label is judged by the area it covers after rotation.
    XformDataToViewRect(MapLayerXform(nullptr, map->content->cosmeticLayer), &o->bounds, &vr);
    RectNormalize(&vr);
    bool skip = (viewRect && !RectIsInside(&vr, viewRect)) ||
                (l && !l->skipText && LabelTextListHasText(l, text)) ||
                (l && !l->skipRect && LabelTextListOverlaps(l, &vr));
    if (skip) {
        FreeMapObject(&h);
        return 1;
    }
    // Each text is a new row; the caller's mode (10 for the first) drops to 0 after a store.
    Flag16 ok = ObjStoreInTableRow(map->content->cosmeticLayer->table, 0, o, nullptr, nullptr, -1);
    if (ok && storeMode) *storeMode = 0;
    // Recorded only after a successful store, so that later labels are tested against this one and
    // skipped ones block nothing.
    if (ok && l && !(l->skipText && l->skipRect)) ok = LabelTextListAdd(l, text, &vr);
    FreeMapObject(&h);
    return ok;
}
