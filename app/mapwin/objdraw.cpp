#include "mapwin/objdraw.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "coordsys/xform.h"
#include "core/memory.h"
#include "frame/draw.h"
#include "frame/font.h"
#include "geometry/objwalk.h"
#include "mapwin/mapdraw.h"
#include "mapwin/symbol.h"

namespace {

constexpr double kPi = 3.141592653589793;
double gOutputScale = 1.0;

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
    DPoint in[2] = {*c, {c->x, c->y + 1000.0}}, out[2];
    XformDataToViewDoubles(t, in, out, 2);
    return out[1].y > out[0].y;
}

Flag16 DrawText(PwlWindow* w, const MapObject* o, const CoordTransform* t, const FontStyle* style) {
    const auto* text = static_cast<const char*>(ObjGetDataPtr(o));
    std::int32_t length = o->u.text.length;
    if (!text || length <= 0) return 1;
    std::int32_t lines = 1;
    TextLineCount(text, length, &lines);
    IntRect box;
    XformDataToViewRect(t, &o->u.text.box, &box);
    RectNormalize(&box);
    const IntRect* range = MapDeviceRange();
    if (!RectsOverlap(&box, range)) return 1;
    std::uint32_t flags = o->u.text.flags;
    double factor = TextSpacingFactor(static_cast<std::int16_t>((flags >> 3) & 3));
    std::int16_t justify = static_cast<std::int16_t>((flags >> 1) & 3);
    // The display size follows the box: its lines fill its height.
    double px = (box.y2 - box.y1) / (1.0 + (lines - 1) * factor);
    FontStyle f = *style;
    f.pointSize = static_cast<std::int16_t>(std::lround(px * 72.0 / FontZoomFactor()));
    if (f.pointSize < 1) f.pointSize = 1;
    FontSelectEx(w, &f, o->u.text.angle);
    std::int32_t leading = 0, ascent = 0, descent = 0;
    DrawFontMetrics(w, &leading, &ascent, &descent);
    PwlRect wb;
    RectToWindowRect(&box, &wb, 0);
    double step = (ascent + descent + leading) * factor;
    double y = wb.top + ascent;
    std::int32_t width = wb.right - wb.left;
    std::int32_t at = 0;
    while (at <= length) {
        std::int32_t end = at;
        while (end < length && text[end] != '\n') ++end;
        std::int32_t n = end - at;
        std::int32_t lw = n > 0 ? DrawTextWidth(w, text + at, n) : 0;
        std::int32_t shift = justify == 1 ? (width - lw) / 2 : justify == 2 ? width - lw : 0;
        if (n > 0) DrawTextAt(w, wb.left + shift, static_cast<int>(std::lround(y)), text + at, n);
        y += step;
        at = end + 1;
    }
    return 1;
}

}  // namespace

ObjDrawStyle ObjDrawStyleOf(const MapObject* o) {
    ObjDrawStyle s = CurrentStyles;
    s.linePen = o->pen;
    s.borderPen = o->pen;
    s.brush = o->brush;
    if (o->kind == kObjPoint) s.symbol = o->u.point.symbol;
    if (o->kind == kObjMultipoint) s.symbol = o->u.multipoint.symbol;
    if (o->kind == kObjText) s.font = o->u.text.font;
    return s;
}

double ObjGetOutputScale() {
    return gOutputScale;
}

void ObjSetOutputScale(double scale) {
    if (!gWinOutputActive && scale > 0) gOutputScale = scale;
}

void ObjResetOutputScale() {
    if (!gWinOutputActive) gOutputScale = 1.0;
}

Flag16 TextLineCount(const char* text, std::int32_t length, std::int32_t* count) {
    std::int32_t n = 1;
    for (std::int32_t i = 0; text && i < length && text[i]; ++i)
        if (text[i] == '\n') ++n;
    if (count) *count = n;
    return n > 1 ? 1 : 0;
}

std::int32_t TextCopyString(const MapObject* o, MemHandle* handle, std::int32_t* lineCount) {
    if (handle) *handle = 0;
    const auto* text = o->kind == kObjText ? static_cast<const char*>(ObjGetDataPtr(o)) : nullptr;
    std::int32_t length = text ? o->u.text.length : 0;
    if (lineCount) TextLineCount(text, length, lineCount);
    if (!text || length <= 0) return 0;
    if (handle) {
        MemHandle h = 0;
        void* p = nullptr;
        if (!AllocHandle(static_cast<std::uint32_t>(length) + 1, &h, &p)) return 0;
        std::memcpy(p, text, static_cast<std::size_t>(length));
        *handle = h;
    }
    return length;
}

std::int16_t PlacementToJustification(std::int16_t placement) {
    switch (placement) {
        case 1:
        case 4:
        case 6:
            return 2;
        case 3:
        case 5:
        case 8:
            return 0;
        default:
            return 1;
    }
}

double TextSpacingFactor(std::int16_t code) {
    return code == 1 ? 1.5 : code == 2 ? 2.0 : 1.0;
}

void TextPlaceBox(std::int16_t placement, double x, double y, double w, double h, double d, double* ox,
                  double* oy) {
    static const double kX[9][2] = {{-0.5, 0}, {-1, -1}, {-0.5, 0}, {0, 1}, {-1, -1},
                                    {0, 1},    {-1, -1}, {-0.5, 0}, {0, 1}};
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
    DPoint r{c->x + (p->x - c->x) * cosA + (p->y - c->y) * sinA,
             c->y - (p->x - c->x) * sinA + (p->y - c->y) * cosA};
    *out = r;
}

void RotatePointsTenths(const DRect* rect, const DPoint* centre, std::int16_t angle, DPoint out[4]) {
    double a = angle * kPi / 1800.0, ca = std::cos(a), sa = std::sin(a);
    DPoint corners[4] = {
        {rect->x1, rect->y1}, {rect->x2, rect->y1}, {rect->x2, rect->y2}, {rect->x1, rect->y2}};
    for (int i = 0; i < 4; ++i) RotatePointAbout(&corners[i], centre, &out[i], ca, sa);
}

Flag16 ObjDrawArc(PwlWindow* w, const IntRect* rect, std::int16_t start, std::int16_t end,
                  const CoordTransform* t) {
    IntRect v;
    XformDataToViewRect(t, rect, &v);
    RectNormalize(&v);
    const IntRect* range = MapDeviceRange();
    if (!RectsOverlap(&v, range)) return 1;
    DPoint c{(rect->x1 + static_cast<double>(rect->x2)) / 2, (rect->y1 + static_cast<double>(rect->y2)) / 2};
    double rx = std::fabs(rect->x2 - static_cast<double>(rect->x1)) / 2;
    double ry = std::fabs(rect->y2 - static_cast<double>(rect->y1)) / 2;
    double a0 = start * kPi / 1800.0, a1 = end * kPi / 1800.0;
    if (RectIsInside(&v, range)) {
        DPoint in[2] = {{c.x + rx * std::cos(a0), c.y + ry * std::sin(a0)},
                        {c.x + rx * std::cos(a1), c.y + ry * std::sin(a1)}};
        DPoint out[2];
        XformDataToViewDoubles(t, in, out, 2);
        PwlPoint wp[2];
        DPointsToWindowPoints(out, wp, 2, 0);
        if (ViewKeepsYDirection(t, &c)) std::swap(wp[0], wp[1]);
        PwlRect wr;
        RectToWindowRect(&v, &wr, 0);
        if (std::abs(wp[0].h - wp[1].h) > 1 || std::abs(wp[0].v - wp[1].v) > 1) {
            DrawArc(w, &wr, wp[0].h, wp[0].v, wp[1].h, wp[1].v);
        } else {
            int span = end - start;
            while (span < 0) span += 3600;
            if (span >= 1800 || (span == 0 && start != end)) {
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
    while (sweep <= 0) sweep += 2 * kPi;
    const int n = 64;
    IntPoint pts[n + 1];
    for (int i = 0; i <= n; ++i) {
        double a = a0 + sweep * i / n;
        pts[i] = IntPoint{static_cast<std::int32_t>(std::lround(c.x + rx * std::cos(a))),
                          static_cast<std::int32_t>(std::lround(c.y + ry * std::sin(a)))};
    }
    std::int32_t count = n + 1;
    PwlPoint* dev = nullptr;
    if (MapPointsToDevice(nullptr, &count, pts, &dev, nullptr, t)) DrawOpenPolyline(w, dev, count);
    return 1;
}

Flag16 ObjDraw(PwlWindow* w, MapObject* o, const CoordTransform* t, const ObjDrawStyle* style, int, int, int,
               int skipFlags) {
    if (!o || !t || !style) return 0;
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
            return DrawText(w, o, t, &style->font);
        case kObjRect:
        case kObjFrame:
            SetArea(w, style);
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
            SymbolCtx c{w, t, &style->symbol};
            ObjForEachNode(o, &SymbolAtNode, &c);
            return 1;
        }
        case kObjCollection: {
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
