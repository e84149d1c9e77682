// The ruler window: one floating window of kind 11 that shows the segment
// being measured and the running total of the path in a map or layout window.
#include "mapwin/ruler.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "coordsys/coordsys.h"
#include "coordsys/units.h"
#include "core/messages.h"
#include "core/strings.h"
#include "frame/dispatch.h"
#include "frame/floatwin.h"
#include "frame/notify.h"
#include "mapwin/distance.h"
#include "mapwin/maprec.h"
#include "mapwin/mapstatus.h"
#include "mapwin/mapuisys.h"
#include "mapwin/mapview.h"
#include "res/msgids.h"
#include "winkinds/winkind.h"

namespace {

constexpr std::uint32_t kRulerText = 0x000000, kRulerBack = 0xF0F0F0;

// Set together once creation has succeeded and cleared together at destruction. A null gRec means
// there is no ruler, and the functions that work on the path do nothing then.
PwlWindow* gWindow = nullptr;
RulerRec* gRec = nullptr;

// Only map and layout windows can be bound; for others, and for null, the callers bind nothing.
bool Measurable(PwlWindow* window) {
    int kind = MapUiWindowKind(window);
    return window && (kind == kWinKindMap || kind == kWinKindLayout);
}

// Steps first on before deleting the point, and clears last so it does not point to freed memory.
// The lengths stay as they are, so callers that keep the record must zero them too.
void FreePoints(RulerRec* r) {
    while (r->first) {
        RulerPoint* p = r->first;
        r->first = p->next;
        delete p;
    }
    r->last = nullptr;
}

// The distance between two points of the bound window, in its distance
// units; the distance type actually used comes back in *type.
double Distance(const RulerRec* r, const DPoint* a, const DPoint* b, int* type) {
    MapWinRec* map = MapWinFromWindow(r->boundWindow);
    // Without a map record the distance is the plain one between the coordinates, with type 1,
    // which RulerLineText words as Cartesian.
    if (!map) {
        *type = 1;
        return PointDistance(a, b);
    }
    // CSysDistance reports the type as a 16-bit value, so it goes through a local before being
    // widened into *type.
    std::int16_t kind = 0;
    double d = CSysDistance(a, b, &map->content->coordSys, map->content->distanceUnits.unit,
                            CSysGetUnits(&map->content->coordSys),
                            static_cast<std::int16_t>(map->content->distanceType), &kind, 1);
    *type = kind;
    return d;
}

// The drawn marks of a point and of the segment that reaches it (inverting,
// so a second drawing erases them).
void DrawPointMark(PwlWindow* window, const DPoint* p, const DPoint* previous) {
    MapWinRec* map = MapWinFromWindow(window);
    if (!map) return;
    double h = 0, v = 0;
    // The pixel position is worked out afresh from the map's current view, so a second drawing
    // erases the mark only while the view is the one it was drawn in.
    MapWinMapToPixel(map->content, p, &h, &v);
    int x = static_cast<int>(h), y = static_cast<int>(v);
    MapUiInvertRect(window, x - 2, y - 2, x + 3, y + 3);
    (void)previous;
}

}  // namespace

PwlWindow* RulerWindow() {
    return gWindow;
}

RulerRec* RulerRecord() {
    return gRec;
}

// A second call returns the existing window. The record starts zeroed, so the ruler is unbound,
// has no points and both lengths are 0.
PwlWindow* RulerWindowCreate(int) {
    if (gWindow) return gWindow;
    auto* r = new RulerRec{};
    r->shown = 1;  // the window is made shown
    r->textColour = kRulerText;
    r->backColour = kRulerBack;
    // The kind is registered before the window is made, as the window's events are handled through
    // that registration.
    RulerKindInstall(1);
    PwlWindow* w = MapUiCreateWindow(kWinKindRuler, 20, 20, 80, 360, LoadResString(kStrRulerTitle), r);
    if (!w) {
        delete r;
        return nullptr;
    }
    // Both measurements need the window, so they follow its creation. An update that comes earlier
    // finds a line height of 0 and uses 16 instead.
    r->lineHeight = MapUiLineHeight(w);
    r->valueColumn = MapUiTextWidth(w, LoadResString(kStrRulerValueColumn));
    gWindow = w;
    gRec = r;
    return w;
}

void RulerWindowDestroy() {
    if (!gRec) return;
    FreePoints(gRec);
    PwlWindow* w = gWindow;
    RulerRec* r = gRec;
    // The globals go first, so calls into the ruler while the window is being destroyed find none.
    // The record is deleted last because the window was created with a pointer to it.
    gWindow = nullptr;
    gRec = nullptr;
    RulerKindInstall(0);
    if (w) MapUiDestroyWindow(w);
    delete r;
}

void RulerLineText(const RulerRec* r, int line, char* buffer, int size) {
    if (!buffer || size <= 0) return;
    buffer[0] = 0;
    if (!r) return;
    MapWinRec* map = MapWinFromWindow(r->boundWindow);
    // Without a map record the value is shown in miles and worded as Cartesian.
    UnitDisplayFormat f =
        map ? map->content->distanceUnits : UnitDisplayFormat{kUnitMile, kNoDecimalLimit, 4, 0};
    int type = map ? map->content->distanceType : 1;
    if (map && r->first) {
        DPoint a{r->last->x, r->last->y};
        // Called for the type alone, since the type used can differ from the one the map asks for.
        // The length is dropped here; segmentLength was set by RulerWindowUpdate.
        Distance(r, &a, &r->cursorPoint, &type);
    }
    MessageId typeWord = type == 0   ? kStrDistanceSpherical
                         : type == 1 ? kStrDistanceCartesian
                                     : kStrDistanceOther;
    // The total includes the segment still being measured: a path of 10 and a segment of 2.5 show
    // 12.5.
    double value = line == 0 ? r->segmentLength : r->pathLength + r->segmentLength;
    char number[32];
    FormatDistanceText(number, 20, value, &f);
    std::string text = std::string("= ") + number + " " + UnitLongName(f.unit) + " " +
                       LoadResString(typeWord) + std::string(line == 0 ? 16 : 17, ' ');
    StrCopyBounded(buffer, text.c_str(), static_cast<std::size_t>(size));
}

// With full the background and both labels are drawn again; without it only the two values are
// drawn, over what is there.
void RulerWindowUpdate(PwlWindow* window, RulerRec* r, int full) {
    if (!window || !r) return;
    const int lh = r->lineHeight > 0 ? r->lineHeight : 16;
    if (full) {
        int w = 0, h = 0;
        MapUiClientSize(window, &w, &h);
        MapUiFillRect(window, 0, 0, w, h, r->backColour);
        MapUiText(window, 3, 3, LoadResString(kStrRulerSegment), r->textColour);
        MapUiText(window, 3, 3 + lh, LoadResString(kStrRulerTotal), r->textColour);
    }
    // An unbound ruler shows its labels without values.
    if (!r->boundWindow) return;
    // The open segment is measured here, at drawing time, from the last fixed point to the cursor
    // point. Before the first point there is nothing to measure from, so it is 0.
    if (r->first) {
        DPoint a{r->last->x, r->last->y};
        int type = 0;
        r->segmentLength = Distance(r, &a, &r->cursorPoint, &type);
    } else {
        r->segmentLength = 0;
    }
    for (int line = 0; line < 2; ++line) {
        char text[160];
        RulerLineText(r, line, text, sizeof text);
        // The same rows as the labels: with a line height of 16 the values stand at 3 and 19.
        MapUiText(window, r->valueColumn + 3, line * lh + 3, text, r->textColour);
    }
}

void RulerWindowEventHandler(PwlWindow* window, PwlEvent* event, void* record) {
    auto* r = static_cast<RulerRec*>(record);
    int kind = MapUiEventKind(event);
    // An internal event comes either wrapped, with its subtype inside, or directly as a kind from
    // kEvNotify up; both end up in sub. Setting kind to kEvInternal then keeps such an event out
    // of the plain kind tests below.
    const int sub = kind == kEvInternal ? EventSubtype(event) : kind >= kEvNotify ? kind : -1;
    if (sub >= 0) kind = kEvInternal;
    if (kind == 4) {
        RulerWindowUpdate(window, r, 1);
        return;
    }
    if (kind == 5) {
        if (r) r->segmentLength = r->pathLength = 0;
        // The window is hidden, not destroyed, so gWindow and gRec stay valid and it can be shown
        // again.
        FloatWinShow(window, 0, nullptr);
        return;
    }
    if (sub == kEvNotify) {
        NotifyEvent* n = EventNotify(event);
        if (n && r && n->code == kNotifyFloatShown && n->value == 0) r->segmentLength = r->pathLength = 0;
        return;
    }
    if (sub == kEvCommand || kind == 10) {
        PwlWindow* front = MapUiFrontWindow();
        // Commands belong to the window in front. The test against the ruler's own window keeps it
        // from dispatching the event to itself over and over.
        if (front && front != window)
            DispatchWindowEvent(front, event);
        else
            DefaultWindowEventHandler(window, event, record);
    }
}

// Only stores the point; the new length appears at the next RulerWindowUpdate.
void RulerSetCursorPoint(const DPoint* point) {
    if (gRec && point) gRec->cursorPoint = *point;
}

// Measures from the last point, adds that to the path and starts a new segment at 0. With a path
// of 10 and a new segment of 4, the path becomes 14. The first point adds nothing.
void RulerAddPoint(const DPoint* point) {
    if (!gRec || !gRec->boundWindow || !point) return;
    auto* p = new RulerPoint{nullptr, point->x, point->y};
    const RulerPoint* previous = gRec->last;
    if (previous) {
        DPoint a{previous->x, previous->y};
        int type = 0;
        gRec->segmentLength = Distance(gRec, &a, point, &type);
    } else {
        gRec->segmentLength = 0;
    }
    if (gRec->drawing) {
        DPoint prev = previous ? DPoint{previous->x, previous->y} : DPoint{};
        DrawPointMark(gRec->boundWindow, point, previous ? &prev : nullptr);
    }
    if (gRec->last)
        gRec->last->next = p;
    else
        gRec->first = p;
    gRec->last = p;
    gRec->pathLength += gRec->segmentLength;
    gRec->segmentLength = 0;
    // The cursor point moves along, so the next update measures 0 rather than the distance to an
    // old cursor position.
    gRec->cursorPoint = *point;
}

// The first point is never removed. With at least two points first and last differ, so the walk to
// the point before the last ends properly.
void RulerRemoveLastPoint(IntPoint* intPoint) {
    if (!gRec || RulerSegmentCount() < 2) return;
    RulerPoint* before = gRec->first;
    while (before->next != gRec->last) before = before->next;
    RulerPoint* removed = gRec->last;
    before->next = nullptr;
    gRec->last = before;
    DPoint a{before->x, before->y}, b{removed->x, removed->y};
    int type = 0;
    // The length is measured again rather than remembered, so rounding can leave the path slightly
    // below 0; that is set to 0.
    gRec->pathLength -= Distance(gRec, &a, &b, &type);
    if (gRec->pathLength < 0) gRec->pathLength = 0;
    MapWinRec* map = MapWinFromWindow(gRec->boundWindow);
    // Hands back the point that is now last, in the map's integer coordinates. Without a map
    // record *intPoint is left untouched.
    if (intPoint && map) CSysCoordsToInt(&a, intPoint, &map->content->coordSys, 1);
    // The mark inverts, so drawing it once more takes it off the map.
    if (gRec->drawing) DrawPointMark(gRec->boundWindow, &b, &a);
    delete removed;
}

// Counts points, not segments: a path of two segments gives 3. RulerRemoveLastPoint relies on
// this.
int RulerSegmentCount() {
    if (!gRec) return 0;
    int n = 0;
    for (RulerPoint* p = gRec->first; p; p = p->next) ++n;
    return n;
}

// Inverts the mark of each point: it draws them on a freshly painted window and erases them where
// they already stand, which is how RulerClear uses it.
void RulerWindowRedraw(PwlWindow* window) {
    if (!gRec || window != gRec->boundWindow || !gRec->drawing) return;
    const RulerPoint* previous = nullptr;
    for (RulerPoint* p = gRec->first; p; p = p->next) {
        DPoint here{p->x, p->y}, prev = previous ? DPoint{previous->x, previous->y} : DPoint{};
        DrawPointMark(window, &here, previous ? &prev : nullptr);
        previous = p;
    }
}

void RulerClear() {
    if (!gRec) return;
    // Has to come before the points are freed, as their positions are needed to erase the marks.
    if (gRec->boundWindow && gRec->drawing) RulerWindowRedraw(gRec->boundWindow);
    FreePoints(gRec);
    gRec->segmentLength = gRec->pathLength = 0;
}

// Empties the path even when the window stays the same, unlike RulerWindowNotify. It does not
// erase marks already drawn; RulerClear does that.
void RulerSetWindow(PwlWindow* window, int drawing) {
    if (!gRec) return;
    if (window != gRec->boundWindow) gRec->boundWindow = Measurable(window) ? window : nullptr;
    FreePoints(gRec);
    gRec->segmentLength = gRec->pathLength = 0;
    gRec->drawing = static_cast<std::int16_t>(drawing ? 1 : 0);
}

void RulerWindowNotify(PwlWindow* window, int code) {
    if (!gRec) return;
    if (code == 1) {
        // Coming back to the bound window keeps the path; going to another one starts afresh
        // there.
        if (window != gRec->boundWindow) {
            gRec->boundWindow = Measurable(window) ? window : nullptr;
            FreePoints(gRec);
            gRec->segmentLength = gRec->pathLength = 0;
        }
        return;
    }
    if (code == 0) {
        // Unbinding here keeps the ruler from using a window that is gone.
        if (window == gRec->boundWindow) {
            gRec->boundWindow = nullptr;
            FreePoints(gRec);
            gRec->segmentLength = gRec->pathLength = 0;
        }
        // With neither a map nor a layout window left there is nothing to measure, so the ruler is
        // hidden.
        if (!MapUiKindExists(kWinKindMap, window) && !MapUiKindExists(kWinKindLayout, window))
            FloatWinShow(gWindow, 0, nullptr);
    }
}
