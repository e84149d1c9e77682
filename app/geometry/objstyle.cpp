/*
 * Reads, writes and copies the pens, brush, symbol and font held by map objects. A getter checks
 * whether the kind carries the block; for a collection, brush and border pen come from the region
 * part, the line pen from the polyline part and the symbol from the multipoint part. ObjCopyStyle
 * builds on these getters and writes through SetObjectAttribute, while ObjCopyStyleFrom adds a
 * fallback to the shared CurrentStyles record. Pen widths are codes: pixels below 10, tenths of a
 * point offset by 10 from there up.
 */
#include "geometry/objstyle.h"

#include <cmath>

#include "core/utils.h"
#include "geometry/objattr.h"

namespace {
bool HasLinePen(ObjectKind k) {
    return k == kObjLine || k == kObjArc || k == kObjPolyline || k == kObjText;
}
// The range test depends on the enum order: a kind placed between kObjRect and kObjFrame gains a
// border and brush here, and ObjCopyStyle repeats the same test.
bool HasBorder(ObjectKind k) {
    return k == kObjRegion || (k >= kObjRect && k <= kObjFrame);
}
// Returns null when the collection lacks that part, so callers test the result. The const is cast
// away because getters and style writers share this lookup.
MapObject* Part(const MapObject* o, int which) {
    const MapObject* p = which == 0   ? o->u.collection.region
                         : which == 1 ? o->u.collection.polyline
                                      : o->u.collection.multipoint;
    return const_cast<MapObject*>(p);
}
}  // namespace

Flag16 ObjGetPen(const MapObject* o, PenStyle* out) {
    if (o->kind == kObjCollection) {
        MapObject* p = Part(o, 1);
        return p ? ObjGetPen(p, out) : 0;
    }
    if (!HasLinePen(o->kind)) return 0;
    if (out) *out = o->pen;
    return 1;
}

Flag16 ObjGetBorderPen(const MapObject* o, PenStyle* out) {
    if (o->kind == kObjCollection) {
        MapObject* p = Part(o, 0);
        return p ? ObjGetBorderPen(p, out) : 0;
    }
    if (!HasBorder(o->kind)) return 0;
    if (out) *out = o->pen;
    return 1;
}

Flag16 ObjGetBrush(const MapObject* o, BrushStyle* out) {
    if (o->kind == kObjCollection) {
        MapObject* p = Part(o, 0);
        return p ? ObjGetBrush(p, out) : 0;
    }
    if (!HasBorder(o->kind)) return 0;
    if (out) *out = o->brush;
    return 1;
}

Flag16 ObjGetSymbol(const MapObject* o, SymbolStyle* out) {
    if (o->kind == kObjCollection) {
        MapObject* p = Part(o, 2);
        return p ? ObjGetSymbol(p, out) : 0;
    }
    if (o->kind == kObjPoint) {
        if (out) *out = o->u.point.symbol;
        return 1;
    }
    if (o->kind == kObjMultipoint) {
        if (out) *out = o->u.multipoint.symbol;
        return 1;
    }
    return 0;
}

Flag16 ObjGetFont(const MapObject* o, FontStyle* out) {
    if (o->kind != kObjText) return 0;
    if (out) *out = o->u.text.font;
    return 1;
}

Flag16 ObjSetPointAndSymbol(MapObject* o, const IntPoint* p, const SymbolStyle* symbol) {
    if (o->kind != kObjPoint) return 0;
    if (p) {
        o->u.point.x = p->x;
        o->u.point.y = p->y;
        // A point's bounds are the point itself with no extent, so they have to move with it.
        o->bounds = IntRect{p->x, p->y, p->x, p->y};
    }
    if (symbol) o->u.point.symbol = *symbol;
    return 1;
}

Flag16 ObjCopyStyle(MapObject* dst, const MapObject* src) {
    Flag16 result = 0;
    BrushStyle brush;
    PenStyle pen;
    if (ObjGetBrush(src, &brush)) {
        MapObject* target = dst->kind == kObjCollection ? Part(dst, 0) : dst;
        if (target) {
            PenStyle border;
            // The return value needs no check: brush and border pen exist for the same kinds and
            // come from the same region part.
            ObjGetBorderPen(src, &border);
            // A destination that refuses the brush takes no border pen either.
            result = SetObjectAttribute(target, kAttrBrush, &brush);
            if (result) result = SetObjectAttribute(target, kAttrPen, &border);
        }
    }
    if (src->kind == kObjText) {
        FontStyle font = src->u.text.font;
        result = SetObjectAttribute(dst, kAttrTextFont, &font);
        pen = src->pen;
        result = SetObjectAttribute(dst, kAttrPen, &pen);
    }
    if (ObjGetPen(src, &pen)) {
        ObjectKind k = dst->kind;
        // Bordered kinds are left out because their single pen field holds the border pen, which a
        // line pen would overwrite.
        if (!(k == kObjRegion || (k >= kObjRect && k <= kObjFrame))) {
            MapObject* target = k == kObjCollection ? Part(dst, 1) : dst;
            if (target) result = SetObjectAttribute(target, kAttrPen, &pen);
        }
    }
    SymbolStyle symbol;
    if (ObjGetSymbol(src, &symbol)) {
        MapObject* target = dst->kind == kObjCollection ? Part(dst, 2) : dst;
        if (!target) return result;
        result = SetObjectAttribute(target, kAttrSymbol, &symbol);
    }
    // Reports the last attribute attempted rather than all of them, and stays 0 when nothing in
    // the source fitted the destination.
    return result;
}

// Takes the source first, the reverse of ObjCopyStyle. When that copy reports 0, the current style
// is applied instead.
Flag16 ObjCopyStyleFrom(const MapObject* src, MapObject* dst) {
    Flag16 r = ObjCopyStyle(dst, src);
    if (!r) r = ObjApplyCurrentStyle(dst);
    // Smoothing is a flag, not a style block, so it is carried over separately; the destination's
    // other flags stay.
    if (src->kind == kObjPolyline && dst->kind == kObjPolyline)
        dst->u.poly.flags = (dst->u.poly.flags & ~kPolySmooth) | (src->u.poly.flags & kPolySmooth);
    return r;
}

Flag16 ObjApplyCurrentStyle(MapObject* o) {
    const CurrentStylesRec& c = CurrentStyles;
    switch (o->kind) {
        case kObjRegion:
        case kObjRect:
        case kObjRoundRect:
        case kObjEllipse:
        case kObjFrame:
            o->brush = c.brush;
            o->pen = c.borderPen;
            return 1;
        case kObjLine:
        case kObjArc:
        case kObjPolyline:
            o->pen = c.linePen;
            return 1;
        case kObjText:
            o->u.text.font = c.font;
            o->pen = c.borderPen;
            return 1;
        case kObjPoint:
            o->u.point.symbol = c.symbol;
            return 1;
        case kObjMultipoint:
            o->u.multipoint.symbol = c.symbol;
            return 1;
        case kObjCollection: {
            if (MapObject* r = Part(o, 0)) {
                r->brush = c.brush;
                r->pen = c.borderPen;
            }
            if (MapObject* p = Part(o, 1)) p->pen = c.linePen;
            if (MapObject* m = Part(o, 2)) m->u.multipoint.symbol = c.symbol;
            return 1;
        }
        default:
            return 1;
    }
}

bool PenWidthCodeIsPixels(std::int16_t width) {
    return width < 10;
}
// Example: 1.5 points gives 25, and PenWidthCodeToPoints(25) gives 1.5 again. Zero points gives
// 10, the lowest code that is not pixels.
std::int16_t PointsToPenWidthCode(double points) {
    return static_cast<std::int16_t>(RoundToInt(points * 10.0 + 10.0));
}
// Only meaningful for codes from 10 up; a pixel code such as 3 would come out as -0.7, so test
// with PenWidthCodeIsPixels first.
double PenWidthCodeToPoints(std::int16_t width) {
    return (width - 10) / 10.0;
}

bool ObjPenWidthInPoints(const MapObject* o) {
    PenStyle pen;
    // For a collection the polyline part's pen decides, and the region's border pen is consulted
    // only if there is no polyline part.
    if (ObjGetPen(o, &pen) || ObjGetBorderPen(o, &pen)) return !PenWidthCodeIsPixels(pen.width);
    return false;
}
