// Highlight styles and the highlight drawing of selected and target objects.
#include "mapwin/maphighlight.h"

#include <algorithm>

#include "coordsys/xform.h"
#include "core/basics.h"
#include "frame/draw.h"
#include "geometry/mapobject.h"
#include "geometry/stylerec.h"
#include "mapwin/mapdraw.h"
#include "mapwin/objdraw.h"
#include "tables/edittarget.h"

namespace {

constexpr int kPrefsStyles = 4;
constexpr int kSelPenOffset = 38;
constexpr int kSelBrushOffset = 8;
constexpr int kSelSymbolBrushOffset = 322;

constexpr std::uint32_t kHighlightRed = 0xFF0000;
constexpr std::uint32_t kTargetBlue = 0x0000FF;
constexpr std::uint32_t kHighlightHatch = 5;  // diagonal lines

bool AllZero(const unsigned char* p, int n) {
    return std::all_of(p, p + n, [](unsigned char c) { return c == 0; });
}

void BoxAround(PwlWindow* w, const IntPoint* p, const CoordTransform* t, int margin) {
    IntPoint q{};
    XformDataToViewPoints(t, p, &q, 1);
    PwlRect r{static_cast<std::int16_t>(std::clamp(q.y - margin, -32000, 32000)),
              static_cast<std::int16_t>(std::clamp(q.x - margin, -32000, 32000)),
              static_cast<std::int16_t>(std::clamp(q.y + margin + 1, -32000, 32000)),
              static_cast<std::int16_t>(std::clamp(q.x + margin + 1, -32000, 32000))};
    DrawRectangle(w, &r);
}

}  // namespace

void MapSelectionHighlightStyles(MapRowStyle* out) {
    *out = CurrentStyles;
    unsigned char pen[6] = {}, brush[8] = {}, symbol[8] = {};
    PrefsGet(pen, kPrefsStyles, kSelPenOffset, sizeof pen);
    PrefsGet(brush, kPrefsStyles, kSelBrushOffset, sizeof brush);
    PrefsGet(symbol, kPrefsStyles, kSelSymbolBrushOffset, sizeof symbol);
    if (AllZero(pen, 6))
        out->linePen = PenStyle{3, 2, 0, kHighlightRed};
    else
        UnpackPenRecord(pen, &out->linePen);
    out->borderPen = PenStyle{0, 1, 0, 0};
    if (AllZero(brush, 8))
        out->brush = BrushStyle{kHighlightHatch, kHighlightRed, 0xFFFFFF, 0};
    else
        UnpackBrushRecord(brush, &out->brush);
    BrushStyle c{};
    if (AllZero(symbol, 8))
        c.foreColour = kHighlightRed;
    else
        UnpackBrushRecord(symbol, &c);
    out->symbol.colour = c.foreColour;
}

void MapTargetHighlightStyles(MapRowStyle* out) {
    *out = CurrentStyles;
    TargetDrawStyles t{};
    TargetLoadDefaultStyles(&t);
    out->linePen = t.pen.pattern >= 2 ? t.pen : PenStyle{3, 2, 0, kTargetBlue};
    out->borderPen = PenStyle{0, 1, 0, 0};
    out->brush = t.brush.pattern >= 2 ? t.brush : BrushStyle{kHighlightHatch, kTargetBlue, 0xFFFFFF, 0};
    out->symbol.colour = t.brush.pattern >= 2 ? t.colour : kTargetBlue;
}

Flag16 MapDrawHighlight(PwlWindow* w, MapObject* o, const CoordTransform* t, const MapRowStyle* styles) {
    if (!o || !styles) return 0;
    BrushStyle solid = styles->brush;
    if (solid.pattern != 1) solid.pattern = 2;
    solid.foreColour = styles->symbol.colour;
    PenStyle none{0, 1, 0, 0};
    switch (o->kind) {
        case kObjPoint: {
            DrawSetPen(w, &none);
            DrawSetBrush(w, &solid);
            int margin = std::max<int>(3, o->u.point.symbol.size / 2 + 1);
            IntPoint p{o->u.point.x, o->u.point.y};
            BoxAround(w, &p, t, margin);
            return 1;
        }
        case kObjText: {
            DrawSetPen(w, &none);
            DrawSetBrush(w, &solid);
            IntPoint corners[5];
            for (int i = 0; i < 4; ++i) corners[i] = o->u.text.rotated[i];
            corners[4] = corners[0];
            bool any = false;
            for (int i = 0; i < 4; ++i) any = any || corners[i].x != 0 || corners[i].y != 0;
            if (!any) {
                const IntRect& b = o->bounds;
                corners[0] = {b.x1, b.y1};
                corners[1] = {b.x2, b.y1};
                corners[2] = {b.x2, b.y2};
                corners[3] = {b.x1, b.y2};
                corners[4] = corners[0];
            }
            IntRect bounds = o->bounds;
            DrawPolygonMapped(w, corners, &bounds, t, 5);
            return 1;
        }
        default:
            break;
    }
    MapRowStyle s = *styles;
    if (s.brush.transparent) {
        s.brush.transparent = 0;
        s.brush.backColour = 0xFFFFFF;
    }
    // The highlight of a region shows its outline in the highlight pen.
    if (o->kind == kObjRegion || o->kind == kObjRect || o->kind == kObjRoundRect || o->kind == kObjEllipse)
        s.borderPen = s.linePen;
    return ObjDraw(w, o, t, &s, 0, 0, 0, 0);
}
