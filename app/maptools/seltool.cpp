// The select tool's drags: the press picks a handle or an object, the moves
// show where the selection would go (not-xor outlines), and the release
// turns the drag into one handle edit of the whole selection.
#include "maptools/seltool.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "coordsys/xform.h"
#include "coordsys/xformobject.h"
#include "frame/winwrap.h"
#include "geometry/mapobject.h"
#include "geometry/objderived.h"
#include "geometry/objwalk.h"
#include "maptools/feedback.h"
#include "maptools/handlepick.h"
#include "maptools/objedit.h"
#include "maptools/objmargin.h"
#include "maptools/scrolling.h"
#include "maptools/selclick.h"
#include "maptools/tooldrag.h"
#include "maptools/tools.h"
#include "maptools/tooltarget.h"
#include "mapwin/hooks.h"
#include "mapwin/labeldrag.h"
#include "mapwin/mapevents.h"
#include "mapwin/maplayer.h"
#include "mapwin/maplists.h"
#include "mapwin/mappipeline.h"
#include "mapwin/maprec.h"
#include "mapwin/mapsearch.h"
#include "mapwin/mapuisys.h"
#include "objects/objmove.h"
#include "selection/selection.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

enum : int {
    kSelKeyUp = 301,
    kSelKeyDown = 302,
    kSelKeyRight = 303,
    kSelKeyLeft = 304,
    kSelKeyCtrlLeft = 313,
    kSelKeyCtrlRight = 314
};
constexpr int kSelEvKey = 10;

// The state of the one drag that can be under way. SelPress fills it, the moves update it and
// EndDrag sets it back to its defaults. pressed holds from the press on; moving follows only once
// the button has been held past the threshold, and without it the release edits nothing.
struct SelectDrag {
    PwlWindow* window = nullptr;
    bool pressed = false, moving = false;
    ObjRef ref{};
    bool text = false, ellipse = false;
    int code = 0;
    IntPoint press{}, last{};
    IntPoint anchor{};  // the fixed corner or the rotation centre (pixels)
    IntPoint corner{};  // the moved corner (pixels)
    // The selection's extent twice: in the layer's coordinates and in window pixels.
    IntRect mapRect{}, deviceRect{};
    int count = 0;
    bool singleLine = false;
    IntPoint lineData[2]{};  // the single line's ends
    IntPoint lineView[2]{};
    // Index into lineData and lineView; 1 - movingEnd is the end that stays.
    int movingEnd = 0;
    DPoint centre{};
    DRect box{};
    // In tenths of a degree, counter-clockwise. startAngle stays 0 unless a single text is
    // dragged.
    int startAngle = 0, angle = 0;
    IntPoint lineStart{};         // where a text's label line starts (pixels)
    MemHandle outline = nullptr;  // the feedback object, in pixels
    // Whether the outline is on the screen at present, so that each draw is matched by one that
    // removes it.
    bool shown = false;
    std::uint32_t pressTick = 0;
};
SelectDrag gSel;

MapObject* Outline() {
    return static_cast<MapObject*>(DerefHandle(gSel.outline));
}

// Showing and hiding make the same call: drawn a second time in not-xor, the outline vanishes.
// That works only if the object and the pixels below are the same both times, so hide it before it
// is moved, replaced or scrolled.
void SelShowOutline() {
    if (gSel.shown || !Outline()) return;
    ToolDrawObjectOutline(gSel.window, Outline(), 0);
    gSel.shown = true;
}

void SelHideOutline() {
    if (!gSel.shown || !Outline()) return;
    ToolDrawObjectOutline(gSel.window, Outline(), 0);
    gSel.shown = false;
}

// Takes over the handle and frees the previous outline; null just frees. The old outline must be
// hidden by then, as it can no longer be drawn away afterwards.
void SetOutline(MemHandle h) {
    if (gSel.outline) FreeMapObject(&gSel.outline);
    gSel.outline = h;
}

MemHandle NewShape(ObjectKind kind) {
    MemHandle h = nullptr;
    MapObject* o = nullptr;
    if (!NewMapObject(&h, &o, kind, 0)) return nullptr;
    return h;
}

MemHandle BoxShape(ObjectKind kind, const IntPoint& p, const IntPoint& q) {
    MemHandle h = NewShape(kind);
    if (auto* o = static_cast<MapObject*>(DerefHandle(h))) RectFromPoints(&o->bounds, &p, &q);
    return h;
}

MemHandle LineShape(const IntPoint& p, const IntPoint& q) {
    MemHandle h = NewShape(kObjLine);
    if (auto* o = static_cast<MapObject*>(DerefHandle(h))) {
        o->u.line = {p.x, p.y, q.x, q.y};
        RectFromPoints(&o->bounds, &p, &q);
    }
    return h;
}

// The object in window pixels, through its layer's display transform.
MemHandle ObjectShape(const MapObject* o, const LayerRec* layer) {
    // Works on a clone, so the caller's object keeps its layer coordinates. The caller owns the
    // result and frees it or hands it to SetOutline.
    MemHandle h = ObjClone(o);
    auto* copy = static_cast<MapObject*>(DerefHandle(h));
    if (!copy) return nullptr;
    if (layer) XformObjectToView(copy, &layer->mapTransform);
    // A transform that flips an axis leaves the corners of the bounds exchanged.
    RectNormalize(&copy->bounds);
    return h;
}

IntPoint ToView(const LayerRec* layer, const IntPoint& p) {
    IntPoint v = p;
    if (layer) XformDataToViewPoints(&layer->mapTransform, &p, &v, 1);
    return v;
}

IntPoint ToData(const LayerRec* layer, const IntPoint& p) {
    IntPoint d = p;
    if (layer) XformViewToDataPoints(&layer->mapTransform, &p, &d, 1);
    return d;
}

DRect AsDRect(const IntRect& r) {
    return DRect{static_cast<double>(r.x1), static_cast<double>(r.y1), static_cast<double>(r.x2),
                 static_cast<double>(r.y2)};
}

// After a scroll every value kept in pixels moves along with the map, while mapRect and lineData,
// in layer coordinates, stay. With the press at x 100, a shift of -30 puts it at 70, so a pointer
// at 190 counts as moved by 120. A new field in pixels has to be added here as well.
void OffsetAll(int dh, int dv) {
    auto shift = [&](IntPoint& p) { p = IntPoint{p.x + dh, p.y + dv}; };
    shift(gSel.press);
    shift(gSel.last);
    shift(gSel.anchor);
    shift(gSel.corner);
    shift(gSel.lineStart);
    for (IntPoint& p : gSel.lineView) shift(p);
    RectOffset(&gSel.deviceRect, dh, dv);
    gSel.centre = DPoint{gSel.centre.x + dh, gSel.centre.y + dv};
    gSel.box = DRect{gSel.box.x1 + dh, gSel.box.y1 + dv, gSel.box.x2 + dh, gSel.box.y2 + dv};
    if (MapObject* o = Outline()) ObjMoveBy(o, dh, dv);
}

// Codes 0 to 3 are the corners on the screen: bit 0 set means the right side, bit 1 the lower one.
// So 0 is upper left, 1 upper right, 2 lower left and 3 lower right.
bool IsCorner(int code) {
    return code >= 0 && code <= 3;
}

// The feedback for the pointer at `at`.
void UpdateOutline(const IntPoint& at, int shift, int ctrl) {
    switch (gSel.code) {
        case kPickSelected:
            // Moves by the step since the last pointer position, so SelMove must bring gSel.last
            // up to date after this call, not before.
            if (MapObject* o = Outline()) ObjMoveBy(o, at.x - gSel.last.x, at.y - gSel.last.y);
            return;
        case kPickRotate: {
            // Worked out from the press each time, not added up from step to step, so rounding
            // does not build up.
            gSel.angle = RotationAngle(&gSel.centre, &at, &gSel.press, gSel.startAngle, shift);
            SetOutline(RotatedBoxObject(&gSel.box, gSel.angle, &gSel.centre));
            return;
        }
        case kPickLabelLine:
            SetOutline(LineShape(gSel.lineStart, at));
            return;
        default:
            break;
    }
    if (!IsCorner(gSel.code)) return;
    if (gSel.singleLine) {
        gSel.corner = at;
        SetOutline(LineShape(gSel.lineView[1 - gSel.movingEnd], at));
        return;
    }
    int code = gSel.code;
    // A single ellipse reverses Ctrl: it resizes about its centre unless Ctrl is held, other
    // selections only when it is held.
    const int fromCentre = gSel.ellipse ? !ctrl : ctrl;
    // The call also rewrites gSel.anchor, which moves when the resize is about the centre.
    // SelRelease reads both corner and anchor afterwards.
    gSel.corner = ResizeConstrain(&at, &gSel.anchor, &gSel.deviceRect, &code, at.x - gSel.press.x,
                                  at.y - gSel.press.y, shift, fromCentre);
    SetOutline(BoxShape(gSel.ellipse ? kObjEllipse : kObjRect, gSel.anchor, gSel.corner));
}

// Order matters: the outline is hidden while it still exists, and gSel is reset last because the
// steps before it need its window. The redraw is asked for only if the map scrolled during the
// drag.
void EndDrag(bool redraw) {
    SelHideOutline();
    SetOutline(nullptr);
    PwlWindow* w = gSel.window;
    if (w) {
        ToolSetCursor(w, kToolIdSelect, 0, 0);
        MapWinRec* map = MapWinFromWindow(w);
        const bool scrolled = AutoscrollEnd(w, map, 1) != 0;
        if (redraw && scrolled) MapWinInvalidate(MapWinFromWindow(w));
    }
    gSel = SelectDrag{};
}

// The press: a handle or a selected object starts a drag.
void SelPress(PwlWindow* window, const ToolMouseFacts& f) {
    // A press while a drag is still open, its release never having come, ends the old drag without
    // an edit.
    if (gSel.pressed) EndDrag(true);
    // Pending painting is done now, since a repaint between two not-xor draws would leave traces
    // of the outline.
    WinUpdateNow(window);
    ObjRef ref{};
    MapObject o;
    InitMapObject(&o, kObjNone);
    ToolPickResult pick{};
    if (!ToolSearchPick(window, &f.at, f.shift, f.ctrl, f.kind, &ref, &o, &pick)) {
        if (!f.shift) SelectionClearAll();
        // Empty ground takes the selected labels away too.
        LabelClickSelect(nullptr, 0, window, f.shift);
        ObjFreeData(&o);
        return;
    }
    int code = pick.code;
    if (code == kPickObject || code == kPickSelected) {
        // With Shift the click takes a selected object out of the selection, so the row test below
        // fails and no drag starts; without Shift the selection stays and the drag goes on.
        SelectionToggleObject(window, &ref, &o, f.shift);
        // Only an object that was selected before and still is drags.
        if (code != kPickSelected || !SelectionHasRow(ref.table, o.rowId)) {
            ObjFreeData(&o);
            return;
        }
    }
    MapWinRec* map = MapWinFromWindow(window);
    gSel = SelectDrag{};
    gSel.window = window;
    gSel.pressed = true;
    gSel.ref = ref;
    gSel.pressTick = ToolEventTick();
    gSel.press = gSel.last = f.at;
    gSel.text = o.kind == kObjText;
    gSel.count = SelectionExtentOnWindow(window, &gSel.mapRect, &gSel.deviceRect);
    ToolSetCursor(window, kToolIdSelect, 0, 1);
    AutoscrollBegin(window, map);
    // A label line belongs to one text; with several objects selected the same handle moves them
    // all.
    if (gSel.count > 1 && code == kPickLabelLine) code = kPickSelected;
    gSel.code = code;
    const bool one = gSel.count == 1;
    const LayerRec* layer = ref.layer;
    // A single line is resized by its ends, not by the corners of its box.
    if (one && o.kind == kObjLine) {
        gSel.singleLine = true;
        gSel.lineData[0] = IntPoint{o.u.line.x1, o.u.line.y1};
        gSel.lineData[1] = IntPoint{o.u.line.x2, o.u.line.y2};
        for (int i = 0; i < 2; ++i) gSel.lineView[i] = ToView(layer, gSel.lineData[i]);
        // The end under the press moves.
        const auto d = [&](int i) {
            return std::hypot(static_cast<double>(gSel.lineView[i].x) - f.at.x,
                              static_cast<double>(gSel.lineView[i].y) - f.at.y);
        };
        // At equal distance the first end moves.
        gSel.movingEnd = d(1) < d(0) ? 1 : 0;
    }
    gSel.ellipse = one && o.kind == kObjEllipse;
    gSel.box = AsDRect(gSel.deviceRect);
    gSel.centre = DPoint{(gSel.box.x1 + gSel.box.x2) / 2, (gSel.box.y1 + gSel.box.y2) / 2};
    if (code == kPickRotate && one && !gSel.text) {
        IntPoint a{};
        // A single object with an anchor point turns about that point; without one the middle of
        // the box, set above, remains the centre.
        if (ObjGetAnchorPoint(&o, &a)) {
            const IntPoint v = ToView(layer, a);
            gSel.centre = DPoint{static_cast<double>(v.x), static_cast<double>(v.y)};
        }
    }
    if (one && gSel.text && layer) {
        // A text turns about its box's lower left corner, from its own angle.
        IntRect box{};
        XformDataToViewRect(&layer->mapTransform, &o.u.text.box, &box);
        RectNormalize(&box);
        gSel.box = AsDRect(box);
        // Window y grows downward, so y2 is the lower edge.
        gSel.centre = DPoint{gSel.box.x1, gSel.box.y2};
        gSel.startAngle = o.u.text.angle;
        if (code == kPickLabelLine) {
            gSel.lineStart = IntPoint{(box.x1 + box.x2) / 2, (box.y1 + box.y2) / 2};
            SetOutline(LineShape(gSel.lineStart, f.at));
        } else {
            // The box is the text's unturned one; its present angle is applied here. If the turned
            // shape cannot be made, the upright box stands in for it.
            MemHandle turned = RotatedBoxObject(&gSel.box, gSel.startAngle, &gSel.centre);
            SetOutline(turned ? turned
                              : BoxShape(kObjRect, IntPoint{box.x1, box.y1}, IntPoint{box.x2, box.y2}));
        }
    } else if (one && (code == kPickSelected || o.kind == kObjLine || o.kind == kObjEllipse)) {
        // A single object that is moved, and a line or an ellipse under any handle, shows its own
        // shape; the rest show the selection's box.
        SetOutline(ObjectShape(&o, layer));
    } else {
        const IntRect& r = gSel.deviceRect;
        SetOutline(BoxShape(kObjRect, IntPoint{r.x1, r.y1}, IntPoint{r.x2, r.y2}));
    }
    // Several objects: the corner of their common box nearest the press.
    if (gSel.count > 1 && IsCorner(code)) {
        const IntRect& r = gSel.deviceRect;
        int c = 0;
        // In a box with x 0 to 200 and y 0 to 100, a press at (30, 80) is nearer the lower edge
        // (20 against 80) and the left one (30 against 170), which gives code 2. A press halfway
        // counts as lower or right.
        if (std::abs(f.at.y - r.y1) >= std::abs(f.at.y - r.y2)) c |= 2;
        if (std::abs(f.at.x - r.x1) >= std::abs(f.at.x - r.x2)) c |= 1;
        gSel.code = c;
    }
    if (IsCorner(gSel.code) && !gSel.singleLine) {
        int c = gSel.code;
        // Called only for the anchor it writes, so the fixed corner is known before the first
        // move; the returned point is dropped.
        ResizeConstrain(&f.at, &gSel.anchor, &gSel.deviceRect, &c, 0, 0, 0, 0);
    }
    ObjFreeData(&o);
}

// A double click on a placed label opens its edit dialog; on an object, its
// information dialog.
void SelDouble(PwlWindow* window, const ToolMouseFacts& f) {
    // The first click of the pair may have opened a drag; it is closed before a dialog comes up.
    if (gSel.pressed) EndDrag(true);
    ObjRef ref{};
    MapObject o;
    InitMapObject(&o, kObjNone);
    LayerTableRef labelRef{};
    if (MapLabelPickAt(MapWinFromWindow(window), f.at.x, f.at.y, &o, &labelRef)) {
        // A label under the pointer ends the search even when no dialog hook is installed; the
        // object below it is not tried.
        if (auto edit = MapWinGetHooks()->labelEditDialog) edit(window, labelRef.layer, labelRef.table, &o);
        ObjFreeData(&o);
        return;
    }
    ToolPickResult pick{};
    // Shift and Ctrl are passed as 0, so held keys do not affect the pick, and a hit on a handle
    // opens nothing.
    if (ToolSearchPick(window, &f.at, 0, 0, f.kind, &ref, &o, &pick) &&
        (pick.code == kPickObject || pick.code == kPickSelected))
        ToolShowObjectInfo(window, ref.layer, ref.table, &o);
    ObjFreeData(&o);
}

void SelMove(PwlWindow* window, PwlEvent* event, const ToolMouseFacts& f) {
    if (!gSel.pressed || window != gSel.window) return;
    // Until the button has been held past the threshold the outline is kept up to date but not
    // shown, so a short click draws nothing.
    if (!gSel.moving && ToolHeldPastThreshold(gSel.pressTick)) {
        gSel.moving = true;
        if (gSel.code == kPickSelected) ToolSetCursor(window, kToolIdSelect, 1, -1);
    }
    // Off before the scroll and before the update, as both change what the second draw would have
    // to match.
    SelHideOutline();
    if (gSel.moving && AutoscrollNeeded(window, event)) {
        int dh = 0, dv = 0;
        if (AutoscrollDo(window, MapWinFromWindow(window), event, &dh, &dv)) OffsetAll(dh, dv);
    }
    UpdateOutline(f.at, f.shift, f.ctrl);
    // Set after UpdateOutline, which measures the move from the previous position.
    gSel.last = f.at;
    if (gSel.moving) SelShowOutline();
}

// The corners of the selection's box (or the single line's ends), the one
// that moves and the one that stays, in the layer's coordinates.
void CornersOf(IntPoint* moved, IntPoint* fixed, IntPoint* fixedView) {
    const LayerRec* layer = gSel.ref.layer;
    if (gSel.singleLine) {
        *moved = gSel.lineData[gSel.movingEnd];
        *fixed = gSel.lineData[1 - gSel.movingEnd];
        *fixedView = gSel.lineView[1 - gSel.movingEnd];
        return;
    }
    const IntRect& m = gSel.mapRect;
    // The corners are compared as they appear in the window, because the layer's transform may
    // flip an axis: the corner with the smallest map y can be the lowest on the screen.
    const IntPoint corners[4] = {{m.x1, m.y1}, {m.x2, m.y1}, {m.x1, m.y2}, {m.x2, m.y2}};
    IntPoint views[4];
    for (int i = 0; i < 4; ++i) views[i] = ToView(layer, corners[i]);
    // The moved corner lies on the code's side, the fixed one opposite.
    auto score = [&](int i, bool far) {
        // Say the views are (10,90), (60,90), (10,20), (60,20) and the code is 1, right and up.
        // The moved corner has the greatest x - y: 60 - 20 = 40, index 3. The fixed one has the
        // greatest y - x: 90 - 10 = 80, index 0.
        const bool right = (gSel.code & 1) != 0, down = (gSel.code & 2) != 0;
        const int sx = (right != far) ? views[i].x : -views[i].x;
        const int sy = (down != far) ? views[i].y : -views[i].y;
        // Widened before adding, since the sum of two large coordinates may not fit an int.
        return static_cast<long long>(sx) + sy;
    };
    int mi = 0, fi = 0;
    for (int i = 1; i < 4; ++i) {
        if (score(i, false) > score(mi, false)) mi = i;
        if (score(i, true) > score(fi, true)) fi = i;
    }
    *moved = corners[mi];
    *fixed = corners[fi];
    *fixedView = views[fi];
}

void SelRelease(PwlWindow* window, const ToolMouseFacts& f) {
    if (!gSel.pressed || window != gSel.window) return;
    SelHideOutline();
    // An edit needs both the held button and a pointer away from the press. The press moves along
    // with a scroll, so a map scrolled under a resting pointer counts as a move.
    const bool edit = gSel.moving && (f.at.x != gSel.press.x || f.at.y != gSel.press.y);
    Flag16 done = 0;
    if (edit) {
        CursorBeginWait();
        // Brings corner, anchor and angle to the release point and its Shift and Ctrl state; the
        // last move may have had others. Nothing is drawn, the outline being hidden already.
        UpdateOutline(f.at, f.shift, f.ctrl);
        const LayerRec* layer = gSel.ref.layer;
        if (IsCorner(gSel.code)) {
            IntPoint moved{}, fixed{}, fixedView{};
            CornersOf(&moved, &fixed, &fixedView);
            const IntPoint movedTo = ToData(layer, gSel.corner);
            IntPoint fixedTo = fixed;
            // While the anchor lies on the fixed corner's pixel, the corner goes on in its exact
            // layer coordinates, free of pixel rounding. Only when it lies elsewhere, as in a
            // resize about the centre, is the anchor converted back.
            if (!gSel.singleLine && (gSel.anchor.x != fixedView.x || gSel.anchor.y != fixedView.y))
                fixedTo = ToData(layer, gSel.anchor);
            done = SelectionEditByHandle(window, gSel.code, &moved, &movedTo, &fixed, &fixedTo, 0);
        } else if (gSel.code == kPickRotate) {
            const IntPoint c{static_cast<std::int32_t>(std::lround(gSel.centre.x)),
                             static_cast<std::int32_t>(std::lround(gSel.centre.y))};
            const IntPoint centre = ToData(layer, c);
            // A text gets its new angle itself, other objects the turn since the press. A text at
            // 300 turned by 900 passes 1200. With several objects startAngle is 0 and both forms
            // agree. Adding 3600 keeps the value before % from being negative.
            const int angle = gSel.text ? gSel.angle : (gSel.angle - gSel.startAngle + 3600) % 3600;
            done = SelectionEditByHandle(window, kPickRotate, nullptr, nullptr, nullptr, &centre, angle);
        } else {
            const IntPoint from = ToData(layer, gSel.press), to = ToData(layer, f.at);
            // Moves of the selection and of a label line both pass only the press and the release
            // point.
            done = SelectionEditByHandle(window, gSel.code, &from, &to, nullptr, nullptr, 0);
        }
    }
    EndDrag(!done);
}

// Ctrl with an arrow: the selection moves by one pixel's worth (ten with Shift).
void SelNudge(PwlWindow* window, PwlEvent* event) {
    int shift = 0, ctrl = 0;
    MapUiEventKeyMods(event, &shift, &ctrl);
    const int key = MapUiEventKey(event);
    int dx = 0, dy = 0;
    switch (key) {
        case kSelKeyUp:
            dy = -1;
            break;
        case kSelKeyDown:
            dy = 1;
            break;
        case kSelKeyRight:
        case kSelKeyCtrlRight:
            dx = 1;
            break;
        case kSelKeyLeft:
        case kSelKeyCtrlLeft:
            dx = -1;
            break;
        default:
            return;
    }
    if (shift) dx *= 10, dy *= 10;
    MapWinRec* map = MapWinFromWindow(window);
    LayerRec* layer = map ? MapWinSelectionLayer(map) : nullptr;
    if (!layer) return;
    int w = 0, h = 0;
    MapUiClientSize(window, &w, &h);
    // The step is measured at the middle of the window and converted to layer coordinates, so its
    // size on the map follows the zoom.
    const IntPoint centre{w / 2, h / 2}, moved{w / 2 + dx, h / 2 + dy};
    const IntPoint from = ToData(layer, centre), to = ToData(layer, moved);
    // Zoomed in far enough, both pixels fall on the same whole layer coordinate; there is then
    // nothing to move by.
    if (from.x == to.x && from.y == to.y) return;
    SelectionEditByHandle(window, kPickSelected, &from, &to, nullptr, nullptr, 0);
}

}  // namespace

// Adds to startAngle the angle the pointer has swept round the centre since the press, in tenths
// of a degree from 0 to 3599. With the centre at (0,0), the press at (10,0) and the pointer at
// (0,-10), straight above it on the screen, the turn is 900; from a start of 300 the result is
// 1200.
int RotationAngle(const DPoint* c, const IntPoint* p, const IntPoint* press, int startAngle, int snap) {
    if (!c || !p || !press) return startAngle;
    // y is taken as centre minus point, so that counter-clockwise on the screen is positive.
    const double px = p->x - c->x, py = c->y - p->y;
    const double qx = press->x - c->x, qy = c->y - press->y;
    double turn = 0;
    // A point lying on the centre has no direction; the turn then stays 0.
    if ((px != 0 || py != 0) && (qx != 0 || qy != 0))
        turn = (std::atan2(py, px) - std::atan2(qy, qx)) * 180.0 / kPi * 10.0;
    // atan2 jumps at half a turn, so the difference may come out as -2700 where 900 is meant; the
    // remainder and the 3600 added below give the same angle for both.
    int angle = static_cast<std::int16_t>((startAngle + static_cast<int>(std::lround(turn))) % 3600);
    if (angle < 0) angle += 3600;
    // Snaps to the nearest 45 degrees: 1300 gives 1525 / 450 = 3, so 1350. 3400 would give 3600,
    // which the last remainder turns into 0.
    if (snap) angle = ((angle + 225) / 450) * 450 % 3600;
    return angle;
}

// Turns the four corners of the box about the centre, or about its middle when centre is null, and
// returns them as a new closed object that the caller owns.
MemHandle RotatedBoxObject(const DRect* box, int angle, const DPoint* centre) {
    if (!box) return nullptr;
    const DPoint c = centre ? *centre : DPoint{(box->x1 + box->x2) / 2, (box->y1 + box->y2) / 2};
    const double a = angle / 10.0 * kPi / 180.0, ca = std::cos(a), sa = std::sin(a);
    const DPoint corners[4] = {
        {box->x1, box->y1}, {box->x2, box->y1}, {box->x2, box->y2}, {box->x1, box->y2}};
    IntPoint ring[5];
    for (int i = 0; i < 4; ++i) {
        // Counter-clockwise on the screen, whose y grows downward.
        const double dx = corners[i].x - c.x, dy = corners[i].y - c.y;
        // At 900, a corner 10 to the right of the centre lands 10 above it: x becomes c.x and y
        // becomes c.y - 10.
        ring[i] = IntPoint{static_cast<std::int32_t>(std::lround(c.x + dx * ca + dy * sa)),
                           static_cast<std::int32_t>(std::lround(c.y - dx * sa + dy * ca))};
    }
    // The ring is closed by repeating its first corner as the fifth node.
    ring[4] = ring[0];
    return ObjFromNodes(ring, 5, 1);
}

// Returns where the dragged corner goes and writes the corner opposite to anchor; the two may have
// changed sides when the pointer crosses the anchor. dx and dy are the pointer's way since the
// press.
IntPoint ResizeConstrain(const IntPoint* point, IntPoint* anchor, const IntRect* box, int* code, int dx,
                         int dy, int keepAspect, int fromCentre) {
    IntPoint dummy{};
    if (!anchor) anchor = &dummy;
    // Without a box or a corner code there is nothing to constrain: the point comes back unchanged
    // and is the anchor as well.
    if (!point || !box || !code || !IsCorner(*code)) {
        if (point) *anchor = *point;
        return point ? *point : IntPoint{};
    }
    const int c = *code;
    const std::int64_t W = static_cast<std::int64_t>(box->x2) - box->x1;
    const std::int64_t H = static_cast<std::int64_t>(box->y2) - box->y1;
    // Codes 0 and 2 drag the left side, so the right one is the anchor; in the same way 0 and 1
    // drag the top and hold the bottom.
    const bool farX = (c == 0 || c == 2) && W != 0;
    const bool farY = (c == 0 || c == 1) && H != 0;
    *anchor = IntPoint{farX ? box->x2 : box->x1, farY ? box->y2 : box->y1};
    // The new extents scale with the pointer's distance from the anchor.
    auto extent = [&](std::int64_t size, int pointer, int anch, int d) {
        // r is the pointer's distance from the anchor now and r - o the distance at the press, so
        // a press slightly off the corner makes no jump. A box 100 wide with its anchor at 0,
        // pressed at 104 and dragged to 156, becomes 100 * 156 / 104 = 150 wide.
        double r = static_cast<double>(pointer) - anch, o = d;
        // About the centre both sides move, so the way counts twice: from 100 wide, pressed at 100
        // and dragged by 10, r is 120 and o is 20, which gives 120.
        if (fromCentre) {
            r += d;
            o = 2.0 * d;
        }
        // A press level with the anchor would divide by zero; the pointer's distance is then taken
        // as the size.
        const double e = r != o ? static_cast<double>(size) * r / (r - o) : r;
        return static_cast<std::int64_t>(std::llround(std::fabs(e))) * (e < 0 ? -1 : 1);
    };
    std::int64_t w = extent(W, point->x, anchor->x, dx);
    std::int64_t h = extent(H, point->y, anchor->y, dy);
    // The side that has grown more in proportion leads and the other follows, keeping its own
    // sign. A 100 by 50 box pulled to 120 by 80 compares 80 * 100 with 120 * 50, so the height
    // leads and the result is 160 by 80.
    if (keepAspect) {
        auto withSign = [](double v, std::int64_t like) {
            const std::int64_t m = std::llround(std::fabs(v));
            return like < 0 ? -m : m;
        };
        // A box without width or height has no ratio to keep; its flat side stays 0 and the other
        // scales freely.
        if (W == 0) {
            w = 0;
        } else if (H == 0) {
            h = 0;
        } else if (std::llabs(h * W) > std::llabs(w * H)) {
            w = withSign(static_cast<double>(h) * W / H, w);
        } else {
            h = withSign(static_cast<double>(w) * H / W, h);
        }
    }
    if (fromCentre) {
        // Odd differences would leave the box off centre by half a pixel.
        if ((w - W) % 2 != 0) w += w >= 0 ? 1 : -1;
        if ((h - H) % 2 != 0) h += h >= 0 ? 1 : -1;
        // The anchor takes half of the growth. A box from 0 to 100 pulled to 121 is first rounded
        // to 122; the anchor goes to -11 and the moved side to 111, with the centre still at 50.
        anchor->x = static_cast<std::int32_t>(farX ? box->x2 - (W - w) / 2 : box->x1 + (W - w) / 2);
        anchor->y = static_cast<std::int32_t>(farY ? box->y2 - (H - h) / 2 : box->y1 + (H - h) / 2);
    }
    // A negative extent puts the corner on the far side of the anchor, which is how a box dragged
    // across it turns over.
    return IntPoint{static_cast<std::int32_t>(farX ? anchor->x - w : anchor->x + w),
                    static_cast<std::int32_t>(farY ? anchor->y - h : anchor->y + h)};
}

// Walks the selected objects once, returning their number and the union of their bounds in layer
// coordinates and in pixels. Either rectangle may be null; with nothing selected both come out
// empty and the count is 0.
int SelectionExtentOnWindow(PwlWindow* window, IntRect* mapRect, IntRect* deviceRect) {
    IntRect m{}, d{};
    RectSetEmpty(&m);
    RectSetEmpty(&d);
    bool any = false;
    int count = 0;
    SelectionWalk walk;
    MapObject o;
    InitMapObject(&o, kObjNone);
    ObjRef ref{};
    const std::uint32_t started = ToolEventTick();
    bool waiting = false;
    for (int first = 1; SelectionFetchNextObject(&walk, window, &o, &ref, first, 0, nullptr); first = 0) {
        // The wait cursor appears only when the walk takes longer than 50 ticks. The unsigned
        // difference stays right when the tick counter wraps.
        if (!waiting && ToolEventTick() - started > 50) {
            CursorBeginWait();
            waiting = true;
        }
        ++count;
        const CoordTransform* t = &ref.layer->mapTransform;
        IntRect v{};
        if (o.kind == kObjText) {
            IntPoint c[4];
            // A text is measured by its four turned corners, so the pixel box surrounds the text
            // at its angle.
            XformDataToViewPoints(t, o.u.text.rotated, c, 4);
            v = IntRect{c[0].x, c[0].y, c[0].x, c[0].y};
            for (int i = 1; i < 4; ++i) RectExtendByPoint(&v, &c[i]);
        } else if (XformIsLinear(t)) {
            // Under a linear transform the converted bounds are enough. Otherwise straight edges
            // may bend, so a copy of the whole object is converted and measured, then freed.
            XformDataToViewRect(t, &o.bounds, &v);
        } else {
            MemHandle h = ObjectShape(&o, ref.layer);
            if (auto* shape = static_cast<MapObject*>(DerefHandle(h))) v = shape->bounds;
            FreeMapObject(&h);
        }
        RectNormalize(&v);
        if (o.kind == kObjPoint) {
            // The symbol's reach is in pixels, so it widens only the window rectangle; the layer
            // rectangle keeps the bare point.
            std::int32_t hw = 0, hh = 0;
            ObjReferencePoint(&o, &hw, &hh);
            v = IntRect{v.x1 - hw, v.y1 - hh, v.x2 + hw, v.y2 + hh};
        }
        IntRect b = o.bounds;
        RectNormalize(&b);
        // The first object sets both rectangles outright instead of being joined to the empty
        // ones.
        if (!any) {
            m = b;
            d = v;
            any = true;
        } else {
            RectUnion(&m, &b);
            RectUnion(&d, &v);
        }
    }
    SelectionFetchNextObject(&walk, window, nullptr, nullptr, 0, 0, nullptr);
    ObjFreeData(&o);
    if (mapRect) *mapRect = m;
    if (deviceRect) *deviceRect = d;
    return count;
}

// True from the press on, even before the drag has begun to show.
Flag16 SelectToolDragging(PwlWindow* window) {
    return gSel.pressed && gSel.window == window ? 1 : 0;
}

// Drops the drag without editing the selection; a null window stands for whichever window the drag
// is in.
void SelectToolAbort(PwlWindow* window) {
    if (gSel.pressed && (!window || window == gSel.window)) EndDrag(true);
}

void SelectToolEvent(PwlWindow* window, PwlEvent* event) {
    if (!window || !event) return;
    const ToolMouseFacts f = ToolMouseOf(event);
    switch (f.kind) {
        case kMapUiMouseDown:
            SelPress(window, f);
            return;
        case kMapUiMouseMove:
            SelMove(window, event, f);
            return;
        case kMapUiMouseUp:
            SelRelease(window, f);
            return;
        case kMapUiMouseDouble:
            SelDouble(window, f);
            return;
        case kSelEvKey:
            // Arrow keys are ignored while a drag is open, as a nudge would move the objects under
            // the extents taken at the press.
            if (!gSel.pressed) SelNudge(window, event);
            return;
        default:
            return;
    }
}
