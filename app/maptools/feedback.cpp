// Tool feedback: each primitive switches the window to not-xor drawing
// clipped to the view, sets its own pen and brush, draws in window pixels
// and switches back, so that a second identical call restores the picture.
#include "maptools/feedback.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "coordsys/xform.h"
#include "core/wincoords.h"
#include "draw/draw.h"
#include "frame/dispatch.h"
#include "frame/offscreen.h"
#include "geometry/arcs.h"
#include "geometry/mapobject.h"
#include "maptools/tools.h"
#include "mapwin/maphighlight.h"
#include "mapwin/mapuisys.h"
#include "mapwin/objdraw.h"
#include "winkinds/winkind.h"

namespace {

// Turns pairs of window pixels into temporary marks over the picture. Most public functions check
// their pointers and then draw inside a Feedback object, which brackets the work; the two
// rubber-band functions map their own numbers to a RubberShape and meet in DrawShape. Sizes that
// must look equal both ways, such as circles and squares, are worked out in horizontal pixels and
// scaled by PixelAspect. Only the crosshair keeps state: the last place of its lines in each
// window, needed because they come off only when drawn there again while the switch is still on.
constexpr std::uint32_t kFeedbackGrey = 0x808080;
constexpr int kPenSolid = 2;
constexpr int kPenDotted = 9;
constexpr int kPenDashed = 4;

// While `shown` is set, `at` is the pixel where the lines have to be drawn again to take them off;
// once it is cleared, `at` is only a leftover.
struct CrosshairState {
    bool shown = false;
    IntPoint at{};
};
// Entries are made by CrosshairTrack and WinSetCrosshairShown and removed by CrosshairForget, so a
// window's entry stays here until that call.
std::map<PwlWindow*, CrosshairState> gCrosshair;
int gCrosshairOn = 0;

// Falls back to 96 when the metrics are absent or not positive, so callers may divide by either
// result.
void DotsPerInch(int* x, int* y) {
    const ScreenMetrics* m = FrameScreenMetrics();
    *x = m && m->ppiX > 0 ? m->ppiX : 96;
    *y = m && m->ppiY > 0 ? m->ppiY : 96;
}

// Vertical over horizontal pixels per inch. With 96 across and 192 down it is 2, so a height of 8
// pixels looks as long as a width of 4.
double PixelAspect() {
    int x = 0, y = 0;
    DotsPerInch(&x, &y);
    return static_cast<double>(y) / x;
}

// The window's points take the vertical coordinate first, and values beyond its short range are
// clamped instead of wrapping round.
PwlPoint Pixel(const IntPoint& p) {
    return PwlPoint{ClampToWinShort(p.y), ClampToWinShort(p.x)};
}

// Sorts the corners, so a drag in any direction gives top, left, bottom, right: (30, 10) and (5,
// 40) become 10, 5, 40, 30.
PwlRect Spanned(const IntPoint& p, const IntPoint& q) {
    return PwlRect{ClampToWinShort(std::min(p.y, q.y)), ClampToWinShort(std::min(p.x, q.x)),
                   ClampToWinShort(std::max(p.y, q.y)), ClampToWinShort(std::max(p.x, q.x))};
}

enum class FeedbackPen { Grey, Dotted, Black, Dashed };

// One primitive's drawing: not-xor and clipped while it lasts.
class Feedback {
  public:
    // The drawing mode is set only after WinDrawBegin, and the destructor undoes the two in
    // reverse order. The window must not be null; the callers check that first.
    Feedback(PwlWindow* window, FeedbackPen pen) : w_(window) {
        WinDrawBegin(w_, 0);
        FeedbackDrawMode(w_, 1);
        if (pen == FeedbackPen::Dotted)
            DrawSetPenValues(w_, 1, kPenDotted, 0x000000);
        else if (pen == FeedbackPen::Dashed)
            DrawSetPenValues(w_, 1, kPenDashed, 0x000000);
        else
            DrawSetPenValues(w_, 1, kPenSolid, pen == FeedbackPen::Grey ? kFeedbackGrey : 0x000000);
        // A hollow brush keeps the inside of closed shapes as it is; with a filling one the whole
        // area would be inverted along with the outline.
        BrushStyle hollow{1, 0, 0xFFFFFF, 1};
        DrawSetBrush(w_, &hollow);
    }
    ~Feedback() {
        FeedbackDrawMode(w_, 0);
        WinDrawEnd(w_, 1);
    }
    // A copy would end the same drawing a second time in its destructor.
    Feedback(const Feedback&) = delete;
    Feedback& operator=(const Feedback&) = delete;

  private:
    PwlWindow* w_;
};

void Line(PwlWindow* w, const IntPoint& p, const IntPoint& q) {
    PwlPoint pts[2] = {Pixel(p), Pixel(q)};
    DrawOpenPolyline(w, pts, 2);
}

// Draws with the current symbol style. The identity transform lets pixels stand in for map
// coordinates, and the caller must already hold a Feedback object.
void PointSymbol(PwlWindow* w, const IntPoint& at) {
    MapObject o;
    InitMapObject(&o, kObjPoint);
    o.u.point.x = at.x;
    o.u.point.y = at.y;
    ObjDrawStyle style = CurrentStyles;
    o.u.point.symbol = style.symbol;
    ObjDraw(w, &o, XformIdentity(), &style, 0, 0, 0, 0);
    ObjFreeData(&o);
}

// The two-point shapes shared by the drawing tools and the program's tools.
enum class RubberShape { None, Point, Line, Arc, Rect, RoundRect, Ellipse };

// Returns before the Feedback object is made when there is nothing to draw, so an unknown kind or
// a null point leaves the window untouched.
void DrawShape(RubberShape shape, const IntPoint* p, const IntPoint* q, PwlWindow* w, bool dotted) {
    if (!w || !p || !q || shape == RubberShape::None) return;
    Feedback f(w, dotted ? FeedbackPen::Dotted : FeedbackPen::Grey);
    PwlRect r = Spanned(*p, *q);
    switch (shape) {
        // Only the second point counts here: the symbol follows the pointer and not the press.
        case RubberShape::Point:
            PointSymbol(w, *q);
            break;
        case RubberShape::Line:
            Line(w, *p, *q);
            break;
        case RubberShape::Arc: {
            // The arc is given the two points in the order of the drag, not the sorted rectangle,
            // and its angles are measured in the box made from the same two points.
            IntRect box{};
            ArcRectFromDrag(&box, p, q);
            std::int16_t start = 0, end = 0;
            ArcAnglesFromPoints(&box, p, q, &start, &end, 0);
            ObjDrawArc(w, &box, start, end, XformIdentity());
            break;
        }
        case RubberShape::Rect:
            DrawRectangle(w, &r);
            break;
        case RubberShape::RoundRect: {
            // The same quarter inch that RoundRectCornerSize converts for the finished object,
            // here in pixels: 24 at 96 per inch.
            int x = 0, y = 0;
            DotsPerInch(&x, &y);
            DrawRoundedRect(w, &r, x / 4, y / 4);
            break;
        }
        case RubberShape::Ellipse:
            DrawOval(w, &r);
            break;
        case RubberShape::None:
            break;
    }
}

// Works on a copy and draws nothing if the copy fails. Mode and clipping are the caller's
// business, so a Feedback object must be alive around the call.
void OutlineOf(PwlWindow* w, const MapObject* object, bool dotted) {
    MapObject copy;
    InitMapObject(&copy, kObjNone);
    if (!ObjCopy(object, &copy)) return;
    // Starting from the object's own style keeps what is not replaced below, such as a point's
    // symbol; pens and brush are then overridden to give a thin hollow outline.
    ObjDrawStyle style = ObjDrawStyleOf(object);
    style.linePen = dotted ? PenStyle{1, kPenDotted, 0, 0x000000} : PenStyle{1, kPenSolid, 0, kFeedbackGrey};
    style.borderPen = style.linePen;
    style.brush = BrushStyle{1, 0, 0xFFFFFF, 1};
    if (copy.kind == kObjFrame) {
        // A layout frame is drawn as its rectangle.
        PwlRect r =
            Spanned(IntPoint{copy.bounds.x1, copy.bounds.y1}, IntPoint{copy.bounds.x2, copy.bounds.y2});
        DrawRectangle(w, &r);
    } else {
        ObjDraw(w, &copy, XformIdentity(), &style, 0, 0, 0, 0);
    }
    ObjFreeData(&copy);
}

// Tools whose feedback the crosshair lines may accompany: not the text,
// grabber or window-drag tools.
bool ToolSnaps(int tool) {
    return tool != 9 && tool != 19 && tool != 28;
}

// Erasing passes this test as well as drawing, so lines can be taken off only while the switch is
// on and the current tool allows them.
bool CrosshairMayDraw() {
    return gCrosshairOn && ToolSnaps(ToolGetCurrent());
}

bool HasCrosshairKind(PwlWindow* window) {
    const int kind = MapUiWindowKind(window);
    return kind == kWinKindMap || kind == kWinKindLayout;
}

}  // namespace

void DrawRulerSegment(PwlWindow* window, const IntPoint* p, const IntPoint* q) {
    if (!window || !p || !q) return;
    Feedback f(window, FeedbackPen::Grey);
    Line(window, *p, *q);
}

void DrawFeedbackRect(PwlWindow* window, const IntPoint* p, const IntPoint* q) {
    DrawShape(RubberShape::Rect, p, q, window, true);
}

void DrawRulerPointBox(PwlWindow* window, const IntPoint* p) {
    if (!window || !p) return;
    Feedback f(window, FeedbackPen::Grey);
    // Starts two before the point and ends three after it, a span of 5. For x = 10 that is 8 to
    // 13, which centres on 10 when the far edge is left out.
    PwlRect r{ClampToWinShort(p->y - 2), ClampToWinShort(p->x - 2), ClampToWinShort(p->y + 3),
              ClampToWinShort(p->x + 3)};
    DrawRectangle(window, &r);
}

void ToolDrawObjectOutline(PwlWindow* window, const MapObject* object, int dotted) {
    if (!window || !object) return;
    Feedback f(window, dotted ? FeedbackPen::Dotted : FeedbackPen::Grey);
    OutlineOf(window, object, dotted != 0);
}

void ToolDrawMoveFeedback(const IntPoint* pairs, const MapObject* object, PwlWindow* window, int count) {
    if (!window) return;
    Feedback f(window, FeedbackPen::Grey);
    if (object) OutlineOf(window, object, false);
    // Takes the points two by two; an odd last one is ignored, so a count of 5 draws two lines.
    // Without `pairs` only the outline appears.
    for (int i = 0; pairs && i + 1 < count; i += 2) Line(window, pairs[i], pairs[i + 1]);
}

void DrawSnapCross(PwlWindow* window, const IntPoint* at, int halfWidth, int halfHeight) {
    if (!window || !at) return;
    Feedback f(window, FeedbackPen::Dashed);
    Line(window, IntPoint{at->x, at->y - halfHeight}, IntPoint{at->x, at->y + halfHeight});
    Line(window, IntPoint{at->x - halfWidth, at->y}, IntPoint{at->x + halfWidth, at->y});
}

void DrawSnapCircle(PwlWindow* window, const IntRect* rect) {
    if (!window || !rect) return;
    Feedback f(window, FeedbackPen::Black);
    PwlRect r = Spanned(IntPoint{rect->x1, rect->y1}, IntPoint{rect->x2, rect->y2});
    DrawOval(window, &r);
}

// Measures the radius in horizontal pixels and stretches it back for the height. With an aspect of
// 2, centre (100, 100) and edge (103, 108) give 3 and 4, a radius of 5, and the rectangle 95, 90,
// 105, 110.
void CircleRectFromCentre(IntRect* out, const IntPoint* centre, const IntPoint* edge) {
    if (!out || !centre || !edge) return;
    const double aspect = PixelAspect();
    const double dx = edge->x - centre->x;
    const double dy = (edge->y - centre->y) / aspect;
    const double r = std::sqrt(dx * dx + dy * dy);
    const int halfW = static_cast<int>(std::lround(r));
    const int halfH = static_cast<int>(std::lround(r * aspect));
    *out = IntRect{centre->x - halfW, centre->y - halfH, centre->x + halfW, centre->y + halfH};
}

void DrawFeedbackCircle(PwlWindow* window, const IntPoint* centre, const IntPoint* edge) {
    if (!window || !centre || !edge) return;
    IntRect r{};
    CircleRectFromCentre(&r, centre, edge);
    IntPoint a{r.x1, r.y1}, b{r.x2, r.y2};
    DrawShape(RubberShape::Ellipse, &a, &b, window, true);
}

void ToolRubberBand(int objectKind, const IntPoint* p, const IntPoint* q, PwlWindow* window) {
    RubberShape shape = RubberShape::None;
    switch (objectKind) {
        case 1:
            shape = RubberShape::Point;
            break;
        // Polylines and polygons band only the one segment between the two points given, not their
        // earlier nodes.
        case 2:
        case 4:
        case 5:
            shape = RubberShape::Line;
            break;
        case 3:
            shape = RubberShape::Arc;
            break;
        case 8:
            shape = RubberShape::RoundRect;
            break;
        case 9:
            shape = RubberShape::Ellipse;
            break;
        case 6:
        case 7:
        case 10:
            shape = RubberShape::Rect;
            break;
        default:
            break;
    }
    DrawShape(shape, p, q, window, false);
}

void ScriptToolRubberBand(int drawMode, const IntPoint* p, const IntPoint* q, PwlWindow* window) {
    RubberShape shape = RubberShape::None;
    switch (drawMode) {
        case 26:
        case 33:
            shape = RubberShape::Line;
            break;
        case 30:
        case 31:
            shape = RubberShape::Ellipse;
            break;
        case 32:
            shape = RubberShape::Rect;
            break;
        case 34:
            shape = RubberShape::Point;
            break;
        default:
            break;
    }
    DrawShape(shape, p, q, window, true);
}

// Either result may be null if it is not wanted. Without a transform the radii stay in pixels.
void RoundRectCornerSize(const CoordTransform* toView, double* xRadius, double* yRadius) {
    int x = 0, y = 0;
    DotsPerInch(&x, &y);
    // Distances, not places: a corner of the window may lie beyond the
    // coordinates' range.
    const CoordTransform* t = toView ? toView : XformIdentity();
    // The sign is dropped because an axis of the data may run against that of the window, while a
    // radius has to be positive.
    if (xRadius)
        *xRadius = std::fabs(static_cast<double>(XformViewDistXToData(static_cast<std::int16_t>(x / 4), t)));
    if (yRadius)
        *yRadius = std::fabs(static_cast<double>(XformViewDistYToData(static_cast<std::int16_t>(y / 4), t)));
}

// Keeps the quadrant of the drag and gives both sides the larger length. With square pixels, start
// (10, 10) and point (40, -10) give 30 and -20, so the result is (40, -20).
IntPoint ToolConstrainPoint(int objectKind, const IntPoint* start, const IntPoint* point) {
    if (!start || !point) return IntPoint{};
    const double aspect = PixelAspect();
    const double dx = point->x - start->x;
    const double dy = (point->y - start->y) / aspect;  // in horizontal pixels
    const double sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    const double larger = std::max(std::fabs(dx), std::fabs(dy));
    // Takes offsets in horizontal pixels; the vertical one is scaled back to real pixels here, the
    // reverse of the division above.
    auto at = [&](double h, double v) {
        return IntPoint{start->x + static_cast<int>(std::lround(h)),
                        start->y + static_cast<int>(std::lround(v * aspect))};
    };
    if (objectKind == 2 || objectKind == 4 || objectKind == 5) {
        int ppiX = 0, ppiY = 0;
        DotsPerInch(&ppiX, &ppiY);
        const double across = std::fabs(static_cast<double>(point->x - start->x)) / ppiX;
        const double down = std::fabs(static_cast<double>(point->y - start->y)) / ppiY;
        // Guards the division below. A purely vertical drag, or one that has not moved yet, stays
        // as it is.
        if (across == 0) return IntPoint{start->x, point->y};
        const double w = down / across;
        // The slope is compared in inches. At equal resolutions, 100 across and 30 down gives 0.3
        // and a horizontal line; 60 down gives 0.6 and a diagonal of 100 by 100; 250 down gives
        // 2.5 and a vertical line.
        if (w < 0.5) return IntPoint{point->x, start->y};
        if (w <= 2) return at(sx * larger, sy * larger);
        return IntPoint{start->x, point->y};
    }
    return at(sx * larger, sy * larger);
}

void CrosshairSetEnabled(int on) {
    on = on ? 1 : 0;
    if (on == gCrosshairOn) return;
    if (on) {
        gCrosshairOn = 1;
        CrosshairRefreshAll();
    } else {
        // The order matters: the lines are erased by drawing them again, and CrosshairDraw does
        // nothing once the switch is off.
        CrosshairRefreshAll();
        gCrosshairOn = 0;
    }
}

Flag16 CrosshairEnabled() {
    return gCrosshairOn ? 1 : 0;
}

void CrosshairDraw(PwlWindow* window, const IntPoint* point, const IntPoint* ends) {
    if (!window || !point || !HasCrosshairKind(window) || !CrosshairMayDraw()) return;
    int width = 0, height = 0;
    MapUiClientSize(window, &width, &height);
    if (point->x < 0 || point->y < 0 || point->x >= width || point->y >= height) return;
    Feedback f(window, FeedbackPen::Black);
    // The end points shorten only the horizontal line; the vertical one spans the full height.
    // Lines drawn with `ends` must be taken off with the same ones.
    const int left = ends ? ends[0].x : 0, right = ends ? ends[1].x : width;
    Line(window, IntPoint{left, point->y}, IntPoint{right, point->y});
    Line(window, IntPoint{point->x, 0}, IntPoint{point->x, height});
}

void CrosshairTrack(PwlWindow* window, const IntPoint* point) {
    if (!window || !point || !HasCrosshairKind(window) || !CrosshairMayDraw()) return;
    CrosshairState& s = gCrosshair[window];
    // The lines are already there; erasing and redrawing them would only flicker.
    if (s.shown && s.at.x == point->x && s.at.y == point->y) return;
    if (s.shown) CrosshairDraw(window, &s.at, nullptr);
    CrosshairDraw(window, point, nullptr);
    // Set even if the point lay outside the view and nothing was drawn. Erasing at that point
    // draws nothing either, so record and picture still agree while the window keeps its size.
    s.shown = true;
    s.at = *point;
}

Flag16 CrosshairPosition(PwlWindow* window, IntPoint* point) {
    auto it = gCrosshair.find(window);
    if (it == gCrosshair.end() || !it->second.shown) return 0;
    if (point) *point = it->second.at;
    return 1;
}

// Changes the picture but not the record, so a second call puts the lines back unless the flag has
// been cleared in between.
void CrosshairErase(PwlWindow* window) {
    auto it = gCrosshair.find(window);
    if (it == gCrosshair.end() || !it->second.shown || !CrosshairMayDraw()) return;
    CrosshairDraw(window, &it->second.at, nullptr);
}

void CrosshairRefreshAll() {
    // The lines come back on the next move of the mouse over a window.
    for (auto& [window, s] : gCrosshair) {
        // Only windows that still exist are drawn on, as an entry can outlast its window.
        if (s.shown && MapUiIsValid(window)) CrosshairDraw(window, &s.at, nullptr);
        // Cleared for every entry, so that the next CrosshairTrack draws without first trying to
        // erase.
        s.shown = false;
    }
}

Flag16 WinCrosshairShown(PwlWindow* window) {
    auto it = gCrosshair.find(window);
    return it != gCrosshair.end() && it->second.shown ? 1 : 0;
}

// Draws nothing, so the flag must match what is on the screen: if set without lines there, the
// next CrosshairTrack would leave a stray pair behind while trying to erase them.
void WinSetCrosshairShown(PwlWindow* window, int shown) {
    if (!window) return;
    gCrosshair[window].shown = shown != 0;
}

// Null forgets all windows. An entry left behind could be taken up by a later window at the same
// address.
void CrosshairForget(PwlWindow* window) {
    if (window)
        gCrosshair.erase(window);
    else
        gCrosshair.clear();
}
