// Highlight styles and the highlight drawing of selected and target objects.
#include "mapwin/maphighlight.h"

#include <algorithm>
#include <cmath>

#include "coordsys/xform.h"
#include "core/basics.h"
#include "draw/draw.h"
#include "draw/drawdev.h"
#include "frame/dispatch.h"
#include "geometry/mapobject.h"
#include "geometry/objattr.h"
#include "geometry/segments.h"
#include "geometry/stylerec.h"
#include "mapwin/hooks.h"
#include "mapwin/mapdraw.h"
#include "mapwin/maplayer.h"
#include "mapwin/maprec.h"
#include "mapwin/maprender.h"
#include "mapwin/mapreshape.h"
#include "mapwin/mapview.h"
#include "mapwin/objdraw.h"
#include "mapwin/textlayout.h"
#include "selection/selection.h"
#include "tables/edittarget.h"

namespace {

// Where SelectionHighlightStyles reads its packed records through PrefsGet: six bytes for the pen
// and eight for each brush.
constexpr int kPrefsStyles = 4;
constexpr int kSelPenOffset = 38;
constexpr int kSelBrushOffset = 8;
constexpr int kSelSymbolBrushOffset = 322;

// Colours are written 0xRRGGBB. These and the hatch are fallbacks, used when the preferences or
// the target styles give nothing usable.
constexpr std::uint32_t kHighlightRed = 0xFF0000;
constexpr std::uint32_t kTargetBlue = 0x0000FF;
constexpr std::uint32_t kHighlightHatch = 5;  // diagonal lines

// An all-zero record is taken to mean that no style was stored.
bool AllZero(const unsigned char* p, int n) {
    return std::all_of(p, p + n, [](unsigned char c) { return c == 0; });
}

// The margin is in pixels, so the box keeps its size at any zoom. The extra 1 makes room for the
// centre pixel: with margin 3 around x 100 the box runs from 97 to 104. PwlRect takes y before x,
// and the values are clamped before narrowing so that a far-off point cannot wrap round into the
// window.
void BoxAround(PwlWindow* w, const IntPoint* p, const CoordTransform* t, int margin) {
    IntPoint q{};
    XformDataToViewPoints(t, p, &q, 1);
    PwlRect r{static_cast<std::int16_t>(std::clamp(q.y - margin, -32000, 32000)),
              static_cast<std::int16_t>(std::clamp(q.x - margin, -32000, 32000)),
              static_cast<std::int16_t>(std::clamp(q.y + margin + 1, -32000, 32000)),
              static_cast<std::int16_t>(std::clamp(q.x + margin + 1, -32000, 32000))};
    DrawRectangle(w, &r);
}

// Decides which coordinates a text is in, so every step that maps a text's box must ask this
// first; mapping a label's box would transform pixels a second time. Null and other kinds give
// false.
bool IsLabelText(const MapObject* o) {
    if (!o || o->kind != kObjText) return false;
    std::int16_t flag = 0;
    GetObjectAttribute(o, kAttrTextFlag0, &flag);
    return flag != 0;
}

// The four corners of a text's box in window pixels: a label keeps its box
// in pixels, any other text in its own coordinates.
void TextCornersInView(const MapObject* o, const CoordTransform* t, IntPoint out[4]) {
    IntPoint c[4];
    for (int i = 0; i < 4; ++i) c[i] = o->u.text.rotated[i];
    bool any = false;
    // Four zero corners mean that no turned box was kept, and the upright bounds stand in. They
    // are filled in the same order round the box, which the rotation handle relies on when it
    // takes corner 2 and its neighbours.
    for (const IntPoint& p : c) any = any || p.x != 0 || p.y != 0;
    if (!any) {
        const IntRect& b = o->bounds;
        c[0] = {b.x1, b.y1};
        c[1] = {b.x2, b.y1};
        c[2] = {b.x2, b.y2};
        c[3] = {b.x1, b.y2};
    }
    if (IsLabelText(o) || !t) {
        for (int i = 0; i < 4; ++i) out[i] = c[i];
        return;
    }
    XformDataToViewPoints(t, c, out, 4);
}

void FillBox(PwlWindow* w, const IntRect& r) {
    PwlRect p{ClampToWinShort(r.y1), ClampToWinShort(r.x1), ClampToWinShort(r.y2), ClampToWinShort(r.x2)};
    DrawRectangle(w, &p);
}

// Labels are drawn here as a filled polygon, everything else by MapDrawHighlight. styles must not
// be null for a label, since it is read without a test; ObjDrawSelected checks it beforehand.
Flag16 DrawHighlightInView(PwlWindow* w, MapObject* o, const CoordTransform* t, const MapRowStyle* styles) {
    if (!IsLabelText(o)) return MapDrawHighlight(w, o, t, styles);
    // A label's box is already in window pixels.
    BrushStyle solid = styles->brush;
    // Pattern 1 is kept; any other becomes 2, so the box is filled evenly in the symbol colour
    // rather than with the highlight hatch.
    if (solid.pattern != 1) solid.pattern = 2;
    solid.foreColour = styles->symbol.colour;
    DrawSetHollowPen(w);
    DrawSetBrush(w, &solid);
    IntPoint c[4];
    TextCornersInView(o, t, c);
    PwlPoint pts[5];
    // The remainder brings the fifth point back to corner 0 and closes the polygon.
    for (int i = 0; i < 5; ++i) pts[i] = PwlPoint{ClampToWinShort(c[i % 4].y), ClampToWinShort(c[i % 4].x)};
    DrawPolygon(w, pts, 5);
    return 1;
}

// Holds the window in feedback mode for a block. The destructor ends it on every return path, so
// later drawing is not left inverted or clipped.
struct FeedbackScope {
    PwlWindow* w;
    explicit FeedbackScope(PwlWindow* window) : w(window) { FeedbackDrawMode(w, 1); }
    ~FeedbackScope() { FeedbackDrawMode(w, 0); }
};

}  // namespace

// Starts from CurrentStyles, so whatever is not set below, such as the font, keeps its current
// value. Each stored record is replaced on its own: a missing pen falls back to red without
// affecting a stored brush.
void SelectionHighlightStyles(MapRowStyle* out) {
    *out = CurrentStyles;
    // Zeroed beforehand, so a read that stores nothing leads to the fallback.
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
    // Only the foreground colour of the symbol brush is kept. It later fills the boxes of points
    // and texts.
    out->symbol.colour = c.foreColour;
}

// The counterpart for target objects: a pattern below 2 counts as unset and gives way to blue. The
// symbol colour follows the brush's pattern, so both change to the fallback together.
void MapTargetHighlightStyles(MapRowStyle* out) {
    *out = CurrentStyles;
    TargetDrawStyles t{};
    LoadDefaultStyles(&t);
    out->linePen = t.pen.pattern >= 2 ? t.pen : PenStyle{3, 2, 0, kTargetBlue};
    out->borderPen = PenStyle{0, 1, 0, 0};
    out->brush = t.brush.pattern >= 2 ? t.brush : BrushStyle{kHighlightHatch, kTargetBlue, 0xFFFFFF, 0};
    out->symbol.colour = t.brush.pattern >= 2 ? t.colour : kTargetBlue;
}

// Points get a box of fixed pixel size and texts their filled box; other kinds are drawn by
// ObjDraw with the highlight pen and brush in place of their own. It does not set the drawing
// mode: for a highlight that can be taken off again, call it between FeedbackDrawMode on and off,
// as ObjDrawSelected does.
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
            // Half the symbol size plus one, so the box reaches just past the symbol: size 12
            // gives 7. Small symbols still get 3, as size 2 would give only 2.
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
            if (!IsLabelText(o) && t) {
                // A text fills the box it draws in, turned as it draws.
                DRect r{};
                TextObjComputeBox(w, o, t, &r);
                IntPoint first{o->u.text.box.x1, o->u.text.box.y1};
                DPoint pivot{};
                // The turn is about the first corner of the text's box, not its middle, so that
                // corner has to be mapped to the view first.
                XformDataToViewPointsD(t, &first, &pivot, 1);
                // The angle is in tenths of a degree, so 1800 is half a turn.
                const double a = o->u.text.angle * M_PI / 1800.0, ca = std::cos(a), sa = std::sin(a);
                const double hs[4] = {r.x1, r.x2, r.x2, r.x1}, vs[4] = {r.y1, r.y1, r.y2, r.y2};
                PwlPoint dev[5];
                for (int i = 0; i < 4; ++i) {
                    const double dx = hs[i] - pivot.x, dy = vs[i] - pivot.y;
                    // View y grows downward, hence these signs: at angle 900 a corner 10 pixels
                    // right of the pivot lands 10 pixels above it, an anticlockwise turn on the
                    // screen.
                    const double h = pivot.x + dx * ca + dy * sa, v = pivot.y - dx * sa + dy * ca;
                    dev[i] = PwlPoint{static_cast<std::int16_t>(std::clamp(std::lround(v), -32000L, 32000L)),
                                      static_cast<std::int16_t>(std::clamp(std::lround(h), -32000L, 32000L))};
                }
                dev[4] = dev[0];
                DrawPolygon(w, dev, 5);
                return 1;
            }
            IntRect bounds = o->bounds;
            DrawPolygonMapped(w, corners, &bounds, t, 5);
            return 1;
        }
        default:
            break;
    }
    // A copy, because the brush and border pen may be changed below while the caller's styles
    // serve for further objects.
    MapRowStyle s = *styles;
    // The gaps of the hatch are painted white instead of being left out. Under not-xor, white
    // leaves a pixel as it was, so the picture still shows through.
    if (s.brush.transparent) {
        s.brush.transparent = 0;
        s.brush.backColour = 0xFFFFFF;
    }
    // The highlight of a region shows its outline in the highlight pen.
    if (o->kind == kObjRegion || o->kind == kObjRect || o->kind == kObjRoundRect || o->kind == kObjEllipse)
        s.borderPen = s.linePen;
    return ObjDraw(w, o, t, &s, 0, 0, 0, 0);
}

// Calls come in pairs, on and then off. While on, drawing is also clipped to the client rectangle;
// off removes the clip and returns to mode 0. FeedbackScope does the pairing where it can.
void FeedbackDrawMode(PwlWindow* w, int on) {
    if (!w) return;
    const DrawDevice* d = DrawDev();
    d->setMode(w, on ? 2 : 0);  // not-xor: a second drawing restores the picture
    if (on) {
        IntRect c{};
        MapWinClientRect(w, &c);
        const std::int16_t r[4] = {ClampToWinShort(c.y1), ClampToWinShort(c.x1), ClampToWinShort(c.y2),
                                   ClampToWinShort(c.x2)};
        d->setClip(w, r);
    } else {
        d->setClip(w, nullptr);
    }
}

// An eighth of an inch on the screen: 12 pixels at 96 per inch, 18 at 144. Without usable metrics
// 96 is assumed, and the result is at least 1.
int HandleOffsetPixels() {
    const ScreenMetrics* m = FrameScreenMetrics();
    int ppi = m && m->ppiX > 0 ? m->ppiX : 96;
    return std::max(1, ppi / 8);
}

// Works out handle places in view pixels and stores each with its data coordinates as well. out
// must have room for kObjHandlesMax handles; any beyond that are dropped. With a null transform
// the object's coordinates are taken as view pixels.
int ObjComputeHandles(PwlWindow*, const MapObject* o, const CoordTransform* t, ObjHandle* out) {
    if (!o || !out) return 0;
    int n = 0;
    auto toView = [&](IntPoint p) {
        IntPoint v = p;
        if (t) XformDataToViewPoints(t, &p, &v, 1);
        return v;
    };
    auto add = [&](std::int16_t kind, IntPoint view) {
        if (n >= kObjHandlesMax) return;
        IntPoint data = view;
        // A label's box has no data coordinates, so its handles carry the view position in both
        // fields.
        if (t && !IsLabelText(o)) XformViewToDataPoints(t, &view, &data, 1);
        out[n++] = ObjHandle{kind, view, data};
    };
    IntRect vr{};
    switch (o->kind) {
        case kObjNone:
            return 0;
        case kObjPoint:
            add(kHandleMove, toView(IntPoint{o->u.point.x, o->u.point.y}));
            return n;
        case kObjLine: {
            IntPoint a = toView(IntPoint{o->u.line.x1, o->u.line.y1});
            IntPoint b = toView(IntPoint{o->u.line.x2, o->u.line.y2});
            IntRect r{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
            IntPoint tl{r.x1, r.y1};
            // Handles go only on the two real ends, so this finds which diagonal of the bounding
            // box the line follows. From (10,50) to (40,20) the top left is (10,20), which is
            // neither end, so the top right and bottom left are used.
            bool mainDiagonal = (a.x == tl.x && a.y == tl.y) || (b.x == tl.x && b.y == tl.y);
            if (mainDiagonal) {
                add(kHandleTopLeft, tl);
                add(kHandleBottomRight, IntPoint{r.x2, r.y2});
            } else {
                add(kHandleTopRight, IntPoint{r.x2, r.y1});
                add(kHandleBottomLeft, IntPoint{r.x1, r.y2});
            }
            vr = r;
            break;
        }
        case kObjText: {
            IntPoint c[4];
            TextCornersInView(o, t, c);
            for (const IntPoint& p : c) add(kHandleMove, p);
            if (ObjTextHasLabelLine(o)) {
                IntPoint end{};
                GetObjectAttribute(o, kAttrTextLineEnd, &end);
                add(kHandleLabelLine, toView(end));
            }
            // The rotation handle: out from corner 2 along the bisector of its edges.
            const int d = HandleOffsetPixels();
            IntPoint rot{c[2].x + d, c[2].y + d};
            // Whole turns count as unturned and keep the plain diagonal offset set above.
            if (o->u.text.angle % 3600 != 0) {
                auto unit = [](IntPoint from, IntPoint to, double* ux, double* uy) {
                    double dx = to.x - from.x, dy = to.y - from.y, len = std::hypot(dx, dy);
                    *ux = len > 0 ? dx / len : 0;
                    *uy = len > 0 ? dy / len : 0;
                };
                double ax = 0, ay = 0, bx = 0, by = 0;
                unit(c[3], c[2], &ax, &ay);
                unit(c[1], c[2], &bx, &by);
                // At a right-angled corner the two unit vectors add up to a length of root 2, so
                // dividing by it puts the handle d pixels from the corner. For a text turned by
                // 450 and d 12, the sum is (1.41, 0), which gives 12 pixels straight to the right.
                const double k = d / std::sqrt(2.0);
                rot = IntPoint{c[2].x + static_cast<std::int32_t>(std::lround((ax + bx) * k)),
                               c[2].y + static_cast<std::int32_t>(std::lround((ay + by) * k))};
            }
            add(kHandleRotate, rot);
            // Returns here because the text already has its rotation handle; the shared code at
            // the end would add another.
            return n;
        }
        default: {
            IntRect r = o->bounds;
            if (t) XformDataToViewRect(t, &o->bounds, &r);
            // The transform may swap top and bottom, and the corner kinds must match what is seen
            // on the screen.
            RectNormalize(&r);
            add(kHandleTopLeft, IntPoint{r.x1, r.y1});
            add(kHandleTopRight, IntPoint{r.x2, r.y1});
            add(kHandleBottomRight, IntPoint{r.x2, r.y2});
            add(kHandleBottomLeft, IntPoint{r.x1, r.y2});
            vr = r;
            break;
        }
    }
    const ObjectKind k = o->kind;
    // The first test relies on the enum order from kObjLine to kObjEllipse. Kinds outside these
    // tests keep their corner handles but get none for rotation.
    if ((k >= kObjLine && k <= kObjEllipse) || k == kObjMultipoint || k == kObjCollection) {
        const int d = HandleOffsetPixels();
        add(kHandleRotate, IntPoint{vr.x2 + d, vr.y2 + d});
    }
    return n;
}

void HandleRect(const MapObject* o, const ObjHandle* h, IntRect* r, int size) {
    if (!h || !r) return;
    const int half = size / 2;
    r->x1 = h->view.x - half;
    r->x2 = h->view.x + half;
    r->y1 = h->view.y - half;
    r->y2 = h->view.y + half;
    // An even size is complete here. An odd one is still a pixel short: size 7 has half 3 and
    // spans 6, so one edge in each direction is moved below.
    if (size % 2 == 0) return;
    // The odd pixel goes outward at the corners.
    const bool line = o && o->kind == kObjLine;
    // A line moves y2 and x2 at both ends whatever the handle kind; other objects choose the edge
    // by the corner.
    if (line || (h->kind != kHandleBottomLeft && h->kind != kHandleBottomRight))
        ++r->y2;
    else
        --r->y1;
    if (!line && (h->kind == kHandleTopRight || h->kind == kHandleBottomRight))
        --r->x1;
    else
        ++r->x2;
}

void ObjDrawHandles(PwlWindow* w, const MapObject* o, const CoordTransform* t) {
    ObjHandle hs[kObjHandlesMax];
    const int n = ObjComputeHandles(w, o, t, hs);
    const int size = HandleSizePixels();
    DrawSetHollowPen(w);
    // Under not-xor, black inverts what lies beneath, so handles show on any background and a
    // second drawing removes them.
    BrushStyle black{2, 0x000000, 0xFFFFFF, 0};
    DrawSetBrush(w, &black);
    IntRect drawn[kObjHandlesMax];
    int count = 0;
    for (int i = 0; i < n; ++i) {
        IntRect r{};
        HandleRect(o, &hs[i], &r, size);
        // Two handles on the same pixels would cancel each other out.
        bool twice = false;
        for (int j = 0; j < count; ++j)
            twice = twice || (drawn[j].x1 == r.x1 && drawn[j].y1 == r.y1 && drawn[j].x2 == r.x2 &&
                              drawn[j].y2 == r.y2);
        if (twice) continue;
        drawn[count++] = r;
        // The rotation handle is told apart by its shape, an oval one pixel larger on each side.
        // The comparison for duplicates uses the rectangle before this widening.
        if (hs[i].kind == kHandleRotate) {
            PwlRect p{ClampToWinShort(r.y1 - 1), ClampToWinShort(r.x1 - 1), ClampToWinShort(r.y2 + 1),
                      ClampToWinShort(r.x2 + 1)};
            DrawOval(w, &p);
        } else {
            FillBox(w, r);
        }
    }
}

// Draws the handles or node markers that the mode asks for, then the highlight itself, all in
// feedback mode. Repeating the call with the same object, styles, mode and node selection takes
// the drawing off again; if any of these changes in between, traces stay on the screen.
Flag16 ObjDrawSelected(PwlWindow* w, MapObject* o, const CoordTransform* t, int editable, int mode,
                       const MapRowStyle* styles) {
    if (!w || !o || !styles) return 0;
    if (!editable) mode = kHighlightPlain;
    FeedbackScope feedback(w);
    if (mode == kHighlightHandles) {
        ObjDrawHandles(w, o, t);
    } else if (mode == kHighlightNodes) {
        // Without a node selection the markers are drawn with a null range rather than the empty
        // one.
        NodeRange range{0, 0, -1};
        bool has = NodeSelGet(&range) != 0;
        ObjDrawNodeMarkers(w, o, t, has ? &range : nullptr);
    }
    // With handles or nodes shown, a point gets no highlight box, since it would lie over the
    // handle at the same centre and that area would be drawn twice.
    if (mode == kHighlightPlain || o->kind != kObjPoint) return DrawHighlightInView(w, o, t, styles);
    return 1;
}

// Reads the preferences on each call. When drawing many objects, fetch the styles once and use
// ObjDrawSelected.
Flag16 ObjDrawSelectedDefault(PwlWindow* w, MapObject* o, const CoordTransform* t, int editable, int mode) {
    MapRowStyle styles{};
    SelectionHighlightStyles(&styles);
    return ObjDrawSelected(w, o, t, editable, mode, &styles);
}

// Skips objects outside the window. A label is compared with the client rectangle in pixels; for
// other objects the client rectangle is first brought into data coordinates, so without a layer
// they return 0.
Flag16 ObjDrawInWindow(PwlWindow* window, LayerRec* layer, TableRec*, MapObject* object) {
    MapWinRec* map = MapWinFromWindow(window);
    if (!map || !object) return 0;
    IntRect client{};
    MapWinClientRect(window, &client);
    const CoordTransform* t = layer ? MapLayerXform(nullptr, layer) : nullptr;
    const bool label = IsLabelText(object);
    IntRect bounds{}, area = client;
    if (label) {
        IntPoint box[4];
        GetObjectAttribute(object, kAttrTextRotatedBox, box);
        RectOfPoints(&bounds, box, 4);
    } else {
        bounds = object->bounds;
        if (!t || !XformViewToDataRect(t, &client, &area)) return 0;
        RectNormalize(&area);
    }
    // Being out of sight is not a failure, so this returns 1.
    if (!RectsOverlap(&bounds, &area)) return 1;
    // Labels count as editable whatever their layer says; other objects need the lowest flag bit
    // of the layer. Without it ObjDrawSelected falls back to the plain highlight.
    const int editable = label || (layer && (layer->flags & 1)) ? 1 : 0;
    return ObjDrawSelectedDefault(window, object, t, editable, map->editMode);
}
