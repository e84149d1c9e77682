/*
 * Draws map objects into a window, with optional handles on top. ObjDraw is the entry: it hands
 * the object to ObjDrawPlain, which picks the drawing by kind and calls ObjDraw again for the
 * parts of a collection. Pens, brush, symbol and font come from an ObjDrawStyle, which
 * ObjDrawStyleOf can fill from the object itself. Data coordinates pass through the CoordTransform
 * to view coordinates and from there to window points. Angles are in tenths of a degree
 * throughout, and text, label lines and turned boxes share one rotation helper.
 */
#include "mapwin/objdraw.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "coordsys/xform.h"
#include "core/memory.h"
#include "draw/draw.h"
#include "draw/drawsurface.h"
#include "draw/text.h"
#include "geometry/objattr.h"
#include "geometry/objderived.h"
#include "geometry/objwalk.h"
#include "mapwin/mapdraw.h"
#include "mapwin/mapreshape.h"
#include "mapwin/symbol.h"
#include "mapwin/textlayout.h"

namespace {

// Declared ahead because ObjDraw calls it and it calls ObjDraw back for the parts of a collection.
Flag16 ObjDrawPlain(PwlWindow* w, MapObject* o, const CoordTransform* t, const ObjDrawStyle* style,
                    int skipFlags);

// Carries the drawing arguments through the single user pointer of the node walk. It only borrows
// them, so it must not outlive the call.
struct SymbolCtx {
    PwlWindow* w;
    const CoordTransform* t;
    const SymbolStyle* symbol;
};

Flag16 SymbolAtNode(const IntPoint* p, void* user) {
    auto* c = static_cast<SymbolCtx*>(user);
    DrawSymbolAtMapPoint(c->w, p, c->t, c->symbol, 1);
    return 1;
}

void SetArea(PwlWindow* w, const ObjDrawStyle* s) {
    DrawSetPen(w, &s->borderPen);
    DrawSetBrush(w, &s->brush);
}

// Whether view y grows with data y (then a counter-clockwise sweep in data
// turns clockwise on the screen).
bool ViewKeepsYDirection(const CoordTransform* t, const DPoint* c) {
    // Found by trial: a second point 1000 data units further along y is transformed too, and the
    // two results are compared.
    DPoint in[2] = {*c, {c->x, c->y + 1000.0}}, out[2];
    XformDataToViewDoubles(t, in, out, 2);
    return out[1].y > out[0].y;
}

// A point of the unrotated view box turned by the text's angle about its pivot.
PwlPoint TurnedPoint(double h, double v, const DPoint* pivot, double ca, double sa, int range) {
    DPoint in{h, v}, out;
    RotatePointAbout(&in, pivot, &out, ca, sa);
    DPoint one[1] = {out};
    PwlPoint p;
    DPointsToWindowPoints(one, &p, 1, range);
    return p;
}

// A text whose box was laid out in window pixels (a label: flag bits 0 and 8)
// is drawn from its stored turned box as it stands, in the font as given.
bool TextKeepsStoredBox(const MapObject* o) {
    // Both bits must be set; a text with only one of them is laid out from its data box.
    return (o->u.text.flags & 0x101u) == 0x101u;
}

Flag16 DrawText(PwlWindow* w, const MapObject* o, const CoordTransform* t, const FontStyle* style) {
    const auto* text = static_cast<const char*>(ObjGetDataPtr(o));
    std::int32_t length = o->u.text.length;
    // An empty text, like one outside the drawing range below, counts as drawn.
    if (!text || length <= 0) return 1;
    std::uint32_t flags = o->u.text.flags;
    // Bits 1 and 2 of the flags hold the justification, bits 3 and 4 the line spacing. Flags of
    // 0x0C give justification 2, flush right, and spacing code 1, a factor of 1.5.
    double factor = TextSpacingFactor(static_cast<std::int16_t>((flags >> 3) & 3));
    std::int16_t justify = static_cast<std::int16_t>((flags >> 1) & 3);
    const std::int16_t angle = o->u.text.angle;
    const bool stored = TextKeepsStoredBox(o);
    const IntRect* range = MapDeviceRange(t);
    const int winRange = XformWindowRange(t);
    // A copy, because the display size is worked out into it below and the caller's style must
    // stay as it is.
    FontStyle f = *style;
    // Origin, width and the point the lines turn about.
    double originH = 0, originV = 0, width = 0;
    DPoint pivot;
    if (stored) {
        const IntPoint* c = o->u.text.rotated;
        // The four turned corners are gathered into one upright rectangle for the range test.
        IntRect seen{c[0].x, c[0].y, c[0].x, c[0].y};
        for (int i = 1; i < 4; ++i) {
            IntRect p{c[i].x, c[i].y, c[i].x, c[i].y};
            RectUnion(&seen, &p);
        }
        if (!RectsOverlap(&seen, range)) return 1;
        originH = c[0].x;
        originV = c[0].y;
        // The width runs along the turned top edge: corners 30 across and 40 down from each other
        // give 50.
        width = angle == 0 ? double(c[1].x - c[0].x)
                           : std::hypot(double(c[1].x - c[0].x), double(c[1].y - c[0].y));
        pivot = DPoint{originH, originV};
    } else {
        IntRect box;
        XformDataToViewRect(t, &o->u.text.box, &box);
        RectNormalize(&box);
        // A turned text reaches beyond its upright box: its bounds decide.
        IntRect reach = box;
        if (angle) {
            XformDataToViewRect(t, &o->bounds, &reach);
            RectNormalize(&reach);
            RectUnion(&reach, &box);
        }
        if (!RectsOverlap(&reach, range)) return 1;
        // The display size follows the box: the font that fills it at this scale.
        TextObjDisplayFont(w, o, t, &f);
        PwlRect wb;
        RectToWindowRect(&box, &wb, winRange);
        originH = wb.left;
        originV = wb.top;
        width = wb.right - wb.left;
        // The box turns about the view point of its first data corner, as its
        // rotated corners were made.
        IntPoint corner{o->u.text.box.x1, o->u.text.box.y1};
        XformDataToViewPointsD(t, &corner, &pivot, 1);
    }
    FontSelectEx(w, &f, angle);
    std::int32_t leading = 0, ascent = 0, descent = 0;
    DrawFontMetrics(w, &leading, &ascent, &descent);
    // Each line's start turns with the box, so the line step becomes
    // (step sin a, step cos a) and a justification shift (shift cos a, -shift sin a).
    double a = angle * std::numbers::pi / 1800.0, ca = std::cos(a), sa = std::sin(a);
    // With ascent 10, descent 3, leading 1 and a factor of 1.5, lines lie 21 apart.
    double step = (ascent + descent + leading) * factor;
    std::int32_t at = 0;
    int index = 0;
    // Each pass handles one line and steps over its newline. For "ab\ncd", length 5, lines start
    // at 0 and 3, and the next start, 6, ends the loop. An empty line draws nothing but still
    // advances index, which keeps its gap.
    while (at <= length) {
        std::int32_t end = at;
        while (end < length && text[end] != '\n') ++end;
        std::int32_t n = end - at;
        if (n > 0) {
            std::int32_t lw = DrawTextWidth(w, text + at, n);
            double shift = justify == 1 ? (width - lw) / 2 : justify == 2 ? width - lw : 0;
            // A box laid out from data coordinates moves its lines by whole pixels; a stored box
            // keeps the fraction until the final rounding.
            if (!stored) shift = std::trunc(shift);
            double h = originH + shift, v = originV + index * step;
            if (angle == 0) {
                // The ascent is added because v is the top of the line and the text is placed by
                // its baseline.
                DrawTextAt(w, static_cast<int>(std::lround(h)), static_cast<int>(std::lround(v + ascent)),
                           text + at, n);
            } else {
                // A turned font turns about its cell's top-left corner, which
                // the layer finds an ascent straight above the point given.
                PwlPoint p = TurnedPoint(h, v, &pivot, ca, sa, winRange);
                DrawTextAt(w, p.h, p.v + ascent, text + at, n);
            }
        }
        ++index;
        at = end + 1;
    }
    return 1;
}

// The label line's two ends in window coordinates: from the text box (the
// corner of its turned outline nearest the end point) to the end point.
void TextLabelLineEnds(const MapObject* o, const CoordTransform* t, PwlPoint* start, PwlPoint* end) {
    DPoint e;
    XformDataToViewPointsD(t, &o->u.text.lineEnd, &e, 1);
    IntPoint corner{o->u.text.box.x1, o->u.text.box.y1};
    DPoint pivot;
    XformDataToViewPointsD(t, &corner, &pivot, 1);
    IntRect box;
    XformDataToViewRect(t, &o->u.text.box, &box);
    RectNormalize(&box);
    double a = o->u.text.angle * std::numbers::pi / 1800.0, ca = std::cos(a), sa = std::sin(a);
    // The corners go round the box from (x1, y1) by way of (x2, y1), and the same index picks the
    // stored corner below, so the two orders must agree.
    const double hs[4] = {double(box.x1), double(box.x2), double(box.x2), double(box.x1)};
    const double vs[4] = {double(box.y1), double(box.y1), double(box.y2), double(box.y2)};
    const bool stored = TextKeepsStoredBox(o);
    DPoint best{};
    // A negative distance means no corner has been taken yet. On a tie the earlier corner stays,
    // because a later one must be strictly nearer.
    double bestD = -1;
    // A stored box supplies its corners as they are, a turned text has them rotated here, and an
    // upright one uses the box directly.
    for (int i = 0; i < 4; ++i) {
        DPoint in{hs[i], vs[i]}, out = in;
        if (stored)
            out = DPoint{double(o->u.text.rotated[i].x), double(o->u.text.rotated[i].y)};
        else if (o->u.text.angle)
            RotatePointAbout(&in, &pivot, &out, ca, sa);
        double d = std::hypot(out.x - e.x, out.y - e.y);
        if (bestD < 0 || d < bestD) {
            bestD = d;
            best = out;
        }
    }
    DPoint both[2] = {best, e};
    PwlPoint wp[2];
    DPointsToWindowPoints(both, wp, 2, XformWindowRange(t));
    *start = wp[0];
    *end = wp[1];
}

// 1 when two window points lie more than 8 apart in either coordinate.
bool HandleFar(PwlPoint a, PwlPoint b) {
    return std::abs(a.h - b.h) > 8 || std::abs(a.v - b.v) > 8;
}

void DrawLabelLine(PwlWindow* w, const MapObject* o, const CoordTransform* t, const PenStyle* pen) {
    // Starts at 0, so an attribute that is not filled in means no line.
    std::int16_t kind = 0;
    GetObjectAttribute(o, kAttrTextLabelLine, &kind);
    if (!kind) return;
    PwlPoint start, end;
    TextLabelLineEnds(o, t, &start, &end);
    if (!HandleFar(start, end)) return;  // a line this short would hide under the text
    DrawSetPen(w, pen);
    DrawMoveTo(w, start);
    if (kind == 2)
        DrawArrow(w, end, 0, 1);
    else
        DrawLineTo(w, end);
}

void DrawSectionHandles(PwlWindow* w, const MapObject* o, const CoordTransform* t) {
    // Any object other than a poly kind counts as a single section.
    int sections = ObjIsPolyKind(o) ? o->u.poly.sectionCount : 1;
    for (int s = 0; s < sections; ++s) {
        IntPoint p{};
        // Only the first node of a section gets a box, and an empty section gets none.
        if (ObjSectionNodeCount(o, nullptr, s) > 0 && ObjGetNodeAt(o, nullptr, s, 0, &p))
            DrawHandleBox(w, &p, t, 0);
    }
}

}  // namespace

ObjDrawStyle ObjDrawStyleOf(const MapObject* o) {
    // Starting from the current styles gives a value to whatever the object does not carry: a
    // point brings its own symbol, while the font stays the current one.
    ObjDrawStyle s = CurrentStyles;
    s.linePen = o->pen;
    s.borderPen = o->pen;
    s.brush = o->brush;
    if (o->kind == kObjPoint) s.symbol = o->u.point.symbol;
    if (o->kind == kObjMultipoint) s.symbol = o->u.multipoint.symbol;
    if (o->kind == kObjText) s.font = o->u.text.font;
    if (o->kind == kObjCollection) {
        // Each part is drawn in its own style: the region's border and fill, the
        // polyline's pen, the multipoint's symbol.
        if (const MapObject* p = o->u.collection.region) {
            s.borderPen = p->pen;
            s.brush = p->brush;
        }
        if (const MapObject* p = o->u.collection.polyline) s.linePen = p->pen;
        if (const MapObject* p = o->u.collection.multipoint) s.symbol = p->u.multipoint.symbol;
    }
    return s;
}

double ObjStyleScale(PwlWindow* w) {
    // A surface without a positive scale falls back to 1, so callers can multiply or divide by the
    // result.
    const double s = DrawSurfaceOf(w).styleScale;
    return s > 0 ? s : 1.0;
}

Flag16 TextLineCount(const char* text, std::int32_t length, std::int32_t* count) {
    // Counting starts at 1, so a null or empty text has one line, and "a\nb\n" has three because
    // the last newline opens another. The scan stops at the length or at a zero byte, whichever
    // comes first. The result is 1 only for more than one line.
    std::int32_t n = 1;
    for (std::int32_t i = 0; text && i < length && text[i]; ++i)
        if (text[i] == '\n') ++n;
    if (count) *count = n;
    return n > 1 ? 1 : 0;
}

std::int32_t TextCopyString(const MapObject* o, MemHandle* handle, std::int32_t* lineCount) {
    // Cleared first, so every early return leaves the caller with a null handle. With a null
    // handle pointer the function only reports the length and allocates nothing.
    if (handle) *handle = 0;
    const auto* text = o->kind == kObjText ? static_cast<const char*>(ObjGetDataPtr(o)) : nullptr;
    std::int32_t length = text ? o->u.text.length : 0;
    if (lineCount) TextLineCount(text, length, lineCount);
    if (!text || length <= 0) return 0;
    if (handle) {
        MemHandle h = 0;
        void* p = nullptr;
        // One byte more than the text is allocated. A failure returns 0, the same as for no text.
        // On success the handle is left to the caller.
        if (!AllocHandle(static_cast<std::uint32_t>(length) + 1, &h, &p)) return 0;
        std::memcpy(p, text, static_cast<std::size_t>(length));
        *handle = h;
    }
    return length;
}

double TextSpacingFactor(std::int16_t code) {
    // Codes other than 1 and 2 mean single spacing.
    return code == 1 ? 1.5 : code == 2 ? 2.0 : 1.0;
}

void TextPlaceBox(std::int16_t placement, double x, double y, double w, double h, double d, double* ox,
                  double* oy) {
    // Each row gives the share of the width w and of the distance d added to x; the switch below
    // sets y. For x = y = 100, w = 40, h = 10 and d = 5, placement 1 puts the box corner at (55,
    // 85), placement 8 at (105, 105) and placement 0 at (80, 95).
    static const double kX[9][2] = {{-0.5, 0}, {-1, -1}, {-0.5, 0}, {0, 1}, {-1, -1},
                                    {0, 1},    {-1, -1}, {-0.5, 0}, {0, 1}};
    // A placement outside 0 to 8 is treated as 0, centred on the point, which also keeps the table
    // index in range.
    int p = placement >= 0 && placement <= 8 ? placement : 0;
    *ox = x + kX[p][0] * w + kX[p][1] * d;
    switch (p) {
        case 0:
        case 4:
        case 5:
            *oy = y - h / 2;
            break;
        case 1:
        case 2:
        case 3:
            *oy = y - (d + h);
            break;
        default:
            *oy = y + d;
            break;
    }
}

void RotatePointAbout(const DPoint* p, const DPoint* c, DPoint* out, double cosA, double sinA) {
    // Where y grows downward, a positive angle turns counter-clockwise: a quarter turn takes (10,
    // 0) about the origin to (0, -10). The result is built in a local first, so out may be the
    // same point as p.
    DPoint r{c->x + (p->x - c->x) * cosA + (p->y - c->y) * sinA,
             c->y - (p->x - c->x) * sinA + (p->y - c->y) * cosA};
    *out = r;
}

void RotatePointsTenths(const DRect* rect, const DPoint* centre, std::int16_t angle, DPoint out[4]) {
    double a = angle * std::numbers::pi / 1800.0, ca = std::cos(a), sa = std::sin(a);
    // The order, round the rectangle from (x1, y1), carries over to out, so out[0] and out[1] are
    // the ends of the turned top edge.
    DPoint corners[4] = {
        {rect->x1, rect->y1}, {rect->x2, rect->y1}, {rect->x2, rect->y2}, {rect->x1, rect->y2}};
    for (int i = 0; i < 4; ++i) RotatePointAbout(&corners[i], centre, &out[i], ca, sa);
}

// An arc wholly inside the drawing range goes to the window's own arc call; one that crosses the
// edge is turned into a polyline that can be cut. An arc outside the range draws nothing and
// counts as success.
Flag16 ObjDrawArc(PwlWindow* w, const IntRect* rect, std::int16_t start, std::int16_t end,
                  const CoordTransform* t) {
    IntRect v;
    XformDataToViewRect(t, rect, &v);
    RectNormalize(&v);
    const IntRect* range = MapDeviceRange(t);
    if (!RectsOverlap(&v, range)) return 1;
    // The sums are made in double, so large coordinates cannot overflow 32 bits.
    DPoint c{(rect->x1 + static_cast<double>(rect->x2)) / 2, (rect->y1 + static_cast<double>(rect->y2)) / 2};
    double rx = std::fabs(rect->x2 - static_cast<double>(rect->x1)) / 2;
    double ry = std::fabs(rect->y2 - static_cast<double>(rect->y1)) / 2;
    double a0 = start * std::numbers::pi / 1800.0, a1 = end * std::numbers::pi / 1800.0;
    if (RectIsInside(&v, range)) {
        DPoint in[2] = {{c.x + rx * std::cos(a0), c.y + ry * std::sin(a0)},
                        {c.x + rx * std::cos(a1), c.y + ry * std::sin(a1)}};
        DPoint out[2];
        XformDataToViewDoubles(t, in, out, 2);
        PwlPoint wp[2];
        DPointsToWindowPoints(out, wp, 2, XformWindowRange(t));
        // When the transform does not flip y, the sweep runs the other way on the screen. Without
        // the swap the other part of the ellipse would be drawn.
        if (ViewKeepsYDirection(t, &c)) std::swap(wp[0], wp[1]);
        PwlRect wr;
        RectToWindowRect(&v, &wr, XformWindowRange(t));
        // Ends within one pixel of each other no longer tell a tiny arc from an almost full one,
        // so the angles decide instead.
        if (std::abs(wp[0].h - wp[1].h) > 1 || std::abs(wp[0].v - wp[1].v) > 1) {
            DrawArc(w, &wr, wp[0].h, wp[0].v, wp[1].h, wp[1].v);
        } else {
            int span = end - start;
            while (span < 0) span += 3600;
            // From 3590 to 3580 the span is -10, which becomes 3590 and draws the whole oval; from
            // 0 to 10 it stays 10 and draws a short line. From 3600 to 0 it comes out as 0 with
            // different ends, which is a full turn too.
            if (span >= 1800 || (span == 0 && start != end)) {
                // DrawOval would otherwise fill the shape with whatever brush was set before, and
                // an arc has no interior.
                DrawBrushRec hollow{1, 0, 0xFFFFFF, 0};
                DrawSetBrushRecord(w, &hollow);
                DrawOval(w, &wr);
            } else {
                DrawMoveTo(w, wp[0]);
                DrawLineTo(w, wp[1]);
            }
        }
        return 1;
    }
    // Partly outside: the arc as a polyline, cut at the range.
    double sweep = a1 - a0;
    while (sweep <= 0) sweep += 2 * std::numbers::pi;
    // 64 chords need 65 points, so that both ends of the arc are included.
    const int n = 64;
    IntPoint pts[n + 1];
    for (int i = 0; i <= n; ++i) {
        double a = a0 + sweep * i / n;
        // The points are in data coordinates, so the mapping below both transforms and cuts them
        // like an ordinary polyline.
        pts[i] = IntPoint{static_cast<std::int32_t>(std::lround(c.x + rx * std::cos(a))),
                          static_cast<std::int32_t>(std::lround(c.y + ry * std::sin(a)))};
    }
    std::int32_t count = n + 1;
    PwlPoint* dev = nullptr;
    if (MapPointsToDevice(w, nullptr, &count, pts, &dev, nullptr, t)) DrawOpenPolyline(w, dev, count);
    return 1;
}

Flag16 ObjDraw(PwlWindow* w, MapObject* o, const CoordTransform* t, const ObjDrawStyle* style,
               int nodeHandles, int centroidHandle, int sectionHandles, int skipFlags) {
    if (!o || !t || !style) return 0;
    // Each handle option applies only to the kinds that have such handles. When none applies, the
    // object is drawn directly and no copy is made.
    const bool nodes = nodeHandles && (o->kind == kObjLine || o->kind == kObjPolyline);
    const bool centroid = centroidHandle && o->kind == kObjRegion;
    const bool sections = sectionHandles && ObjIsLinearOrRegion(o);
    if (!nodes && !centroid && !sections) return ObjDrawPlain(w, o, t, style, skipFlags);
    // The handles come from a copy taken before drawing, so what the drawing
    // does to the object's blocks cannot move them.
    MemHandle copy = ObjClone(o);
    Flag16 r = ObjDrawPlain(w, o, t, style, skipFlags);
    // If the copy could not be made, only the handles are missing: the object has been drawn and
    // its result is still returned.
    if (const auto* c = static_cast<const MapObject*>(copy)) {
        if (nodes) ObjDrawNodeMarkers(w, c, t, nullptr);
        IntPoint p{};
        if (centroid && ObjGetCentroid(c, &p)) DrawHandleBox(w, &p, t, 0);
        if (sections) DrawSectionHandles(w, c, t);
    }
    FreeMapObject(&copy);
    return r;
}

namespace {

// The result is 0 for an unknown kind, or when the symbol or a part of a collection reports
// failure; most kinds return 1 whatever was visible.
Flag16 ObjDrawPlain(PwlWindow* w, MapObject* o, const CoordTransform* t, const ObjDrawStyle* style,
                    int skipFlags) {
    switch (o->kind) {
        case kObjPoint: {
            IntPoint p{o->u.point.x, o->u.point.y};
            return DrawSymbolAtMapPoint(w, &p, t, &style->symbol, 1);
        }
        case kObjLine: {
            IntPoint a{o->u.line.x1, o->u.line.y1}, b{o->u.line.x2, o->u.line.y2};
            DrawSetPen(w, &style->linePen);
            DrawLineMapped(w, &a, &b, t);
            return 1;
        }
        case kObjArc:
            DrawSetPen(w, &style->linePen);
            return ObjDrawArc(w, &o->u.arc.rect, o->u.arc.start, o->u.arc.end, t);
        case kObjPolyline:
            DrawSetPen(w, &style->linePen);
            DrawPolylineSections(w, o, t);
            return 1;
        case kObjRegion: {
            SetArea(w, style);
            MapDrawStyle s = MapDrawStyleFrom(&style->borderPen, &style->brush);
            DrawRegionMapped(w, o, t, &s);
            return 1;
        }
        case kObjText:
            // The label line goes first, so the text lies over it where they meet.
            DrawLabelLine(w, o, t, &style->linePen);
            return DrawText(w, o, t, &style->font);
        case kObjRect:
        case kObjFrame:
            SetArea(w, style);
            // A rectangle or frame is its own bounds, so no other geometry is read; the ellipse
            // and rounded rectangle below use the bounds in the same way.
            DrawRectMapped(w, &o->bounds, t);
            return 1;
        case kObjRoundRect:
            SetArea(w, style);
            DrawRoundRectMapped(w, &o->bounds, o->u.roundRect.cornerX, o->u.roundRect.cornerY, t);
            return 1;
        case kObjEllipse: {
            SetArea(w, style);
            MapDrawStyle s = MapDrawStyleFrom(&style->borderPen, &style->brush);
            DrawEllipseMapped(w, &o->bounds, t, &s);
            return 1;
        }
        case kObjMultipoint: {
            // Every node gets the same symbol, passed through the walk by this context, which only
            // has to last for the call.
            SymbolCtx c{w, t, &style->symbol};
            ObjForEachNode(o, &SymbolAtNode, &c);
            return 1;
        }
        case kObjCollection: {
            // The region goes first, so its fill cannot cover the lines and points of the other
            // parts. Each call stands before "&& r", so a failing part does not keep the later
            // ones from being drawn but still makes the result 0. The parts share the style passed
            // in and get no handles.
            Flag16 r = 1;
            if (o->u.collection.region && !(skipFlags & kSkipRegion))
                r = ObjDraw(w, o->u.collection.region, t, style, 0, 0, 0, 0) && r;
            if (o->u.collection.polyline && !(skipFlags & kSkipPolyline))
                r = ObjDraw(w, o->u.collection.polyline, t, style, 0, 0, 0, 0) && r;
            if (o->u.collection.multipoint && !(skipFlags & kSkipMultipoint))
                r = ObjDraw(w, o->u.collection.multipoint, t, style, 0, 0, 0, 0) && r;
            return r;
        }
        default:
            return 0;
    }
}

}  // namespace
