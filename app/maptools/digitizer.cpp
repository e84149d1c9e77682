// The digitizer tablet above its driver: mode, attachment, the poll, the
// crosshair and the puck's buttons as mouse events.
//
// The driver's two tablet measures: TabletDimensionsGet gives what the
// calibration records as the tablet's resolution, TabletResolutionGet its
// counts per inch, recorded as its size (Width and Height).
#include "maptools/digitizer.h"

#include <algorithm>
#include <cmath>

#include "coordsys/affine.h"
#include "coordsys/prjlist.h"
#include "coordsys/units.h"
#include "core/boxes.h"
#include "core/messages.h"
#include "core/utils.h"
#include "dialogs/dlgrun.h"
#include "dialogs/events.h"
#include "draw/draw.h"
#include "frame/digitizer.h"
#include "frame/dispatch.h"
#include "frame/hooks.h"
#include "frame/offscreen.h"
#include "frame/wsdocs.h"
#include "kestrel/dispatch.h"
#include "kestrel/hooks.h"
#include "kestrel/kwids.h"
#include "kestrel_lib/hooks.h"
#include "maptools/digitizerstmt.h"
#include "maptools/tools.h"
#include "maptools/viewtools.h"
#include "mapwin/hooks.h"
#include "mapwin/maphighlight.h"
#include "mapwin/maprec.h"
#include "mapwin/mapuisys.h"
#include "res/msgids.h"
#include "winkinds/winkind.h"

namespace {

// Reads a digitizer tablet for one map window at a time and turns the puck's position and buttons
// into mouse events for the tools. Each poll converts tablet counts through the calibrated
// coordinate system to longitude and latitude, then to window pixels, moves the crosshair and
// dispatches an internal event. DigitizerToolEvent unwraps that event and marks its source, so
// that a tool can ask for the puck's exact position. DigitizerStart connects all this through the
// hook tables. Mode must be on before a window can be attached, and the window must be released
// before mode goes off.
constexpr int kDigitizerEventKind = 103;
constexpr int kDigitizerPane = 3;
constexpr int kDigPenSolid = 2;

// The calibration in here outlives attaching and releasing a window; DigitizerResetState clears
// only the puck's position and button state.
DigitizerState gDigitizer;
// May be 1 with no window attached, for instance when no map window is in front; the focus hook
// then attaches the next map that gains the focus.
int gDigitizerMode = 0;
// The tablet is enabled when this goes from null to a window and disabled when it goes back to
// null; a change from one window to another leaves it enabled.
PwlWindow* gDigitizerWindow = nullptr;
int gDigitizerFromTablet = 0;
// Where the crosshair stands on the attached window, when it is drawn.
bool gCursorShown = false;
// The pixel last drawn at, meaningful only while gCursorShown is set. Erasing must use this pixel,
// not the puck's present one.
IntPoint gCursorAt{};
// Taken off while the map's picture is drawn anew; the polls leave it off.
bool gCursorHeld = false;

// What the poll hands the window with the program's digitizer event.
struct DigitizerEventData {
    // One of DigitizerButtonEvent's results, 6 to 9, which DigitizerToolEvent passes on unchanged
    // as the mouse event's kind.
    int kind;
    int h, v;
    int shift, control;
};

// Button 3 gives 1 << 2 = 4. A number outside 1..16 gives 0, a mask that matches no button, so
// such a button never counts as pressed.
std::uint16_t ButtonMask(int button) {
    return button >= 1 && button <= 16 ? static_cast<std::uint16_t>(1u << (button - 1)) : 0;
}

void DigitizerPane(bool on) {
    MapUiStatusPane(kDigitizerPane, on ? LoadResString(kStrStatusDigitizing) : "");
}

// The crosshair through a pixel, across the whole client area, in the tools'
// exclusive-or drawing; drawn again it is gone.
void CrosshairLines(PwlWindow* window, const IntPoint& at) {
    int width = 0, height = 0;
    MapUiClientSize(window, &width, &height);
    WinDrawBegin(window, 0);
    FeedbackDrawMode(window, 1);
    DrawSetPenValues(window, 1, kDigPenSolid, 0x000000);
    auto line = [&](int x1, int y1, int x2, int y2) {
        // PwlPoint takes the vertical coordinate first, hence y before x.
        PwlPoint pts[2] = {PwlPoint{ClampToWinShort(y1), ClampToWinShort(x1)},
                           PwlPoint{ClampToWinShort(y2), ClampToWinShort(x2)}};
        DrawOpenPolyline(window, pts, 2);
    };
    line(at.x, 0, at.x, height);
    line(0, at.y, width, at.y);
    // While the grabber drags the picture the lines follow it there too.
    int dx = 0, dy = 0;
    if (ToolDragOffset(window, &dx, &dy) && (dx || dy)) {
        const int x = std::clamp(at.x + dx, -32768, 32767), y = std::clamp(at.y + dy, -32768, 32767);
        line(x, 0, x, height);
        line(0, y, width, y);
    }
    FeedbackDrawMode(window, 0);
    WinDrawEnd(window, 1);
}

// Erases by drawing the same lines a second time. It needs gDigitizerWindow still set to the
// window drawn on, so callers run it before they change that variable. For a window no longer
// valid it only forgets the crosshair.
void CursorHide() {
    if (!gCursorShown || !gDigitizerWindow) return;
    if (MapUiIsValid(gDigitizerWindow)) CrosshairLines(gDigitizerWindow, gCursorAt);
    gCursorShown = false;
}

// The old crosshair has to go first: once gCursorAt is overwritten, nothing knows which lines to
// take off. Callers make sure that a window is attached.
void CursorShowAt(const IntPoint& at) {
    CursorHide();
    CrosshairLines(gDigitizerWindow, at);
    gCursorAt = at;
    gCursorShown = true;
}

// The event data is a local, valid only while the dispatch runs. The event goes to the attached
// window, so one must be set.
void DispatchTabletEvent(int kind, const IntPoint& at, int shift, int control) {
    DigitizerEventData data{kind, at.x, at.y, shift, control};
    PwlEvent event{};
    EventMakeInternal(&event, kDigitizerEventKind, &data);
    DispatchWindowEvent(gDigitizerWindow, &event);
}

// The hooks' forms.
void ModeSetForMap(int on) {
    DigitizerModeSet(on);
}

// A loss of focus counts only for the attached window. If the new map reports its gain before the
// old one reports its loss, the late loss therefore does not release the new map.
void FocusForMap(PwlWindow* window, int gained) {
    if (!gDigitizerMode) return;
    if (gained)
        DigitizerAttachWindow(window);
    else if (window == gDigitizerWindow)
        DigitizerAttachWindow(nullptr);
}

Flag16 WriteForWorkspace(std::string* out) {
    return DigitizerWriteSettings(out);
}

// Attribute 12 asks whether the tablet is active; any other value is answered with the mode.
Flag16 InfoForFunctions(int attribute) {
    return attribute == 12 ? TabletIsActive() : DigitizerModeIsOn();
}

}  // namespace

DigitizerState* DigitizerStateGet() {
    return &gDigitizer;
}

void DigitizerTabletResolution(std::int32_t* x, std::int32_t* y) {
    TabletDimensionsGet(x, y);
}

void DigitizerTabletSize(double* x, double* y) {
    TabletResolutionGet(x, y);
}

// Compares the buttons with the down flags left by the previous call, so it must be called once
// per reading. One event comes out of each call: a release goes before a press seen in the same
// reading, and that press then yields no event because the flags already record it as down.
// Buttons held or idle give 8.
int DigitizerButtonEvent(DigitizerState* s, std::uint16_t buttons, std::uint32_t now,
                         std::uint32_t doubleTime) {
    if (!s) return 8;
    const bool clickWas = (s->flags & kDigClickDown) != 0, doubleWas = (s->flags & kDigDoubleDown) != 0;
    const bool clickNow = (buttons & s->clickMask) != 0, doubleNow = (buttons & s->doubleMask) != 0;
    int kind = 8;
    if ((clickWas && !clickNow) || (doubleWas && !doubleNow)) {
        kind = 7;
        // Either button's release is timed, but the time is used only when one button serves for
        // both clicks.
        s->lastRelease = now;
    } else if (!clickWas && clickNow) {
        const bool same = s->clickButton == s->doubleButton;
        // With one button for both, a press soon after the last release is the double click:
        // released at 500 and pressed at 530 with doubleTime 50, 30 <= 50 gives 9; pressed at 560
        // it gives 6. Zero in lastRelease means no release yet. The unsigned subtraction stays
        // right when the tick count wraps round.
        kind = same && s->lastRelease != 0 && now - s->lastRelease <= doubleTime ? 9 : 6;
    } else if (!doubleWas && doubleNow) {
        kind = 9;
    }
    s->flags = (s->flags & ~(kDigClickDown | kDigDoubleDown)) | (clickNow ? kDigClickDown : 0u) |
               (doubleNow ? kDigDoubleDown : 0u);
    s->lastButtons = buttons;
    return kind;
}

void DigitizerResetState(DigitizerState* s, int buttonCount) {
    if (!s) return;
    s->point = DPoint{};
    s->rawX = s->rawY = 0;
    s->flags &= ~(kDigPositionValid | kDigClickDown | kDigDoubleDown);
    s->buttonCount = static_cast<std::int16_t>(buttonCount);
    s->lastButtons = 0;
    s->lastRelease = 0;
    // Button numbers within the count are kept, since they may be the user's settings. A puck with
    // one button gets 1 for both, which makes DigitizerButtonEvent tell double clicks by time;
    // with four buttons a bad double button becomes 2.
    if (s->clickButton < 1 || s->clickButton > buttonCount) s->clickButton = 1;
    if (s->doubleButton < 1 || s->doubleButton > buttonCount)
        s->doubleButton = static_cast<std::int16_t>(std::max(1, std::min(buttonCount, 2)));
    // The masks follow from the numbers and must be made again whenever those change, because
    // DigitizerButtonEvent tests only the masks.
    s->clickMask = ButtonMask(s->clickButton);
    s->doubleMask = ButtonMask(s->doubleButton);
}

// Returns whether the fit succeeded. On failure the flag is cleared, which keeps DigitizerModeSet
// from switching on, while the former registration and residuals stay in place.
Flag16 DigitizerCalibrate(DigitizerState* s) {
    if (!s) return 0;
    // The fit takes map points (in the projection's units) to tablet
    // counts; its inverse half is the registration that reads the tablet.
    std::vector<ControlPoint> fit;
    for (const DigitizerControlPoint& p : s->points)
        fit.push_back(ControlPoint{0, p.x, p.y, p.tabletX, p.tabletY});
    AffineRec affine{};
    const Flag16 ok = AffineFromControlPoints(fit.data(), static_cast<int>(fit.size()), &affine);
    if (ok) {
        double coeffs[12];
        std::copy(affine.inverse, affine.inverse + 6, coeffs);
        // The inverse half comes first and the forward half second, since the registration runs
        // from tablet to map, opposite to the fit.
        std::copy(affine.forward, affine.forward + 6, coeffs + 6);
        CSysSetRegAffine(&s->coordSys, coeffs, 0);
        s->flags |= kDigCalibrated;
        // fit was filled in the order of s->points, so the same index names the same control point
        // in both.
        for (std::size_t i = 0; i < fit.size(); ++i) {
            AffineApplyToControlPoint(&fit[i], &affine);
            s->points[i].residual = fit[i].residual;
        }
    } else {
        s->flags &= ~kDigCalibrated;
    }
    // The bounding box of the control points on the tablet, made whether or not the fit succeeded.
    // The first point starts it; growing it from the empty rectangle would always take in 0,0.
    // Without points it stays empty.
    s->tabletArea = IntRect{};
    for (std::size_t i = 0; i < s->points.size(); ++i) {
        const IntPoint t{s->points[i].tabletX, s->points[i].tabletY};
        if (i == 0)
            s->tabletArea = IntRect{t.x, t.y, t.x, t.y};
        else
            RectExtendByPoint(&s->tabletArea, &t);
    }
    return ok;
}

Flag16 DigitizerModeIsOn() {
    return gDigitizerMode ? 1 : 0;
}

Flag16 DigitizerModeSet(int on) {
    if (!TabletIsActive()) return 0;
    if (on) {
        std::int32_t resX = 0, resY = 0;
        double sizeX = 0, sizeY = 0;
        DigitizerTabletResolution(&resX, &resY);
        DigitizerTabletSize(&sizeX, &sizeY);
        const DigitizerState& s = gDigitizer;
        // A recorded 0 means unknown and matches any tablet. Otherwise the driver's value is
        // rounded first: a recorded 1000 accepts 1000.4 but not 1000.6.
        auto differs = [](std::int32_t recorded, double now) {
            return recorded != 0 && recorded != static_cast<std::int32_t>(std::lround(now));
        };
        MessageId refused = 0;
        // A calibration holds only for the tablet it was made on, so a change of resolution or
        // size is reported before the points are looked at.
        if (differs(s.calResolutionX, resX) || differs(s.calResolutionY, resY) ||
            differs(s.calSizeX, sizeX) || differs(s.calSizeY, sizeY))
            refused = kMsgDigitizerTabletChanged;
        else if (s.points.size() < 3)
            refused = kMsgDigitizerTooFewPoints;
        else if (!(s.flags & kDigCalibrated))
            refused = kMsgDigitizerNotCalibrated;
        if (!refused) {
            // Set before the attach calls, because DigitizerAttachWindow does nothing while mode
            // is off.
            gDigitizerMode = 1;
            // Releasing first makes the attach below a fresh one, with the puck's state reset,
            // even when the front window was already attached.
            DigitizerAttachWindow(nullptr);
            // Without a usable map window the user is warned, but mode stays on and the call still
            // returns 1.
            if (!DigitizerAttachWindow(MapUiFrontWindow()))
                ShowWarningBox(LoadResString(kMsgDigitizerNoMapWindow));
            DigitizerPane(true);
            return 1;
        }
        ShowWarningBox(LoadResString(refused));
    }
    // Reached when switching off and also after a refusal, so a refused switch-on ends a mode that
    // was already on. The release comes before gDigitizerMode is cleared; the other way round it
    // would do nothing and leave the tablet enabled.
    DigitizerAttachWindow(nullptr);
    DigitizerPane(false);
    gDigitizerMode = 0;
    return 0;
}

// Returns 1 when the window is attached, and also when mode is off and there is nothing to do.
// Null, a window that is not a valid map, or an open modal dialog releases the present window and
// returns 0.
Flag16 DigitizerAttachWindow(PwlWindow* window) {
    if (!gDigitizerMode) return 1;
    if (window && MapUiIsValid(window) && MapUiWindowKind(window) == kWinKindMap &&
        MapWinFromWindow(window) && DlgModalDepth() == 0) {
        // The focus given again to the window it is bound to: the crosshair
        // drawn stays as it is (taken for not drawn, the next poll would
        // draw it again, and so erase it).
        if (window == gDigitizerWindow) return 1;
        if (!gDigitizerWindow) {
            // Only the first attach enables the tablet. If that fails nothing has been changed and
            // no window is attached.
            if (!TabletSetEnabled(1)) return 0;
        } else {
            // The crosshair is erased while gDigitizerWindow still names the old window.
            CursorHide();
        }
        gDigitizerWindow = window;
        gCursorShown = gCursorHeld = false;
        DigitizerResetState(&gDigitizer, TabletButtonCount());
        return 1;
    }
    if (gDigitizerWindow) {
        TabletSetEnabled(0);
        CursorHide();
        gDigitizerWindow = nullptr;
        gDigitizerFromTablet = 0;
        gCursorHeld = false;
    }
    return 0;
}

PwlWindow* DigitizerWindow() {
    return gDigitizerWindow;
}

void DigitizerSetEventSource(int fromTablet) {
    gDigitizerFromTablet = fromTablet ? 1 : 0;
}

Flag16 DigitizerOwnsEvent(PwlWindow* window) {
    return window && window == gDigitizerWindow && gDigitizerFromTablet ? 1 : 0;
}

Flag16 DigitizerIsActive() {
    // lastButtons holds all sixteen buttons of the last reading, so a button that is neither the
    // click nor the double button counts too.
    return gDigitizerWindow && gDigitizer.lastButtons ? 1 : 0;
}

// Returns 0 and leaves out untouched when there is no position to give; out may be null to ask
// only whether there is one.
Flag16 DigitizerPointDouble(PwlWindow* window, DPoint* out, int force) {
    if (!window || window != gDigitizerWindow || (!gDigitizerFromTablet && !force) ||
        !(gDigitizer.flags & kDigPositionValid))
        return 0;
    MapWinRec* map = MapWinFromWindow(window);
    if (!map) return 0;
    DPoint p{};
    // The puck is kept as longitude and latitude and converted on each call, so the result follows
    // the map's present view after a pan or zoom.
    CSysGeoToInternalD(&gDigitizer.point, &gDigitizer.datum, &p, &map->content->coordSys, 1);
    // A place the map's projection cannot show may come out infinite or not a number, which must
    // not reach the tools.
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return 0;
    if (out) *out = p;
    return 1;
}

Flag16 DigitizerPointPixel(PwlWindow* window, IntPoint* out, int force) {
    DPoint p{};
    if (!DigitizerPointDouble(window, &p, force)) return 0;
    // Rounded, then held within 16 bits: 102.5 becomes 103 and 40000 becomes 32767.
    if (out)
        *out = IntPoint{static_cast<std::int32_t>(std::clamp(std::lround(p.x), -32768L, 32767L)),
                        static_cast<std::int32_t>(std::clamp(std::lround(p.y), -32768L, 32767L))};
    return 1;
}

// A toggle: the crosshair is taken off when it is shown and otherwise drawn at the puck. The
// position is forced, as drawing need not happen during a tablet event; without a valid position
// nothing is drawn.
void DigitizerDrawCursor(PwlWindow* window) {
    if (!window || window != gDigitizerWindow) return;
    IntPoint at{};
    if (gCursorShown) {
        CursorHide();
    } else if (DigitizerPointPixel(window, &at, 1)) {
        CursorShowAt(at);
    }
}

// The hold is a flag, not a count: after two calls with 0, a single call with 1 ends it. The
// restore works out the pixel anew, so the crosshair suits the new picture.
void DigitizerCursorSuspend(PwlWindow* window, int restore) {
    if (!window || window != gDigitizerWindow) return;
    if (!restore) {
        if (gCursorHeld) return;
        gCursorHeld = true;
        if (gCursorShown) DigitizerDrawCursor(window);
    } else if (gCursorHeld) {
        gCursorHeld = false;
        if (!gCursorShown) DigitizerDrawCursor(window);
    }
}

void DigitizerPoll(int shiftDown, int controlDown) {
    PwlWindow* window = gDigitizerWindow;
    // The tablet acts only while its window is in front; otherwise the poll leaves the state as it
    // is.
    if (!window || MapUiFrontWindow() != window) return;
    if (!MapUiIsValid(window)) {
        DigitizerAttachWindow(nullptr);
        return;
    }
    std::int32_t x = 0, y = 0;
    std::uint32_t buttons = 0;
    if (!TabletReadState(&x, &y, &buttons)) return;
    DigitizerState& s = gDigitizer;
    IntPoint before{};
    // Taken from the old reading before it is overwritten, but under the map's present view, so
    // that it can be compared with the new pixel below.
    const bool hadPosition = DigitizerPointPixel(window, &before, 1) != 0;
    // Must be set before DigitizerPointPixel is asked for the new position, which it refuses while
    // the flag is clear.
    s.flags |= kDigPositionValid;
    s.rawX = x;
    s.rawY = y;
    const IntPoint raw{x, y};
    CSysIntToGeo(&raw, &s.point, &s.datum, &s.coordSys, 1);
    IntPoint at{};
    // Leaves before the buttons are looked at, so a press or release made here is noticed by the
    // next poll that has a position.
    if (!DigitizerPointPixel(window, &at, 1)) return;
    // Redrawn only when the pixel changed or no crosshair stands, so a puck at rest does not make
    // it flicker.
    if (!gCursorHeld && (!hadPosition || !gCursorShown || before.x != at.x || before.y != at.y))
        CursorShowAt(at);
    const int kind = DigitizerButtonEvent(&s, static_cast<std::uint16_t>(buttons & 0xFFFF), TickCount100(),
                                          DoubleClickTime100());
    s.eventKind = kind;
    // A double click on a button of its own is a whole click first.
    if (kind == 9 && s.clickButton != s.doubleButton) {
        DispatchTabletEvent(6, at, shiftDown, controlDown);
        DispatchTabletEvent(7, at, shiftDown, controlDown);
    }
    // Handling the events above may have released the tablet or bound it elsewhere; the last event
    // is then dropped.
    if (gDigitizerWindow == window) DispatchTabletEvent(kind, at, shiftDown, controlDown);
}

// The event is known either by its own kind or as an internal event with the tablet's subtype, the
// form DispatchTabletEvent makes.
Flag16 DigitizerIsTabletEvent(const PwlEvent* event) {
    if (!event) return 0;
    const int kind = MapUiEventKind(event);
    return kind == kDigitizerEventKind || (kind == kEvInternal && EventSubtype(event) == kDigitizerEventKind)
               ? 1
               : 0;
}

void DigitizerToolEvent(PwlWindow* window, PwlEvent* event) {
    if (!window || window != gDigitizerWindow || !event) return;
    const auto* data = static_cast<const DigitizerEventData*>(EventPayload(event));
    if (!data) return;
    // PwlEvent is only declared here, so the mouse event is built in a zeroed, aligned buffer of
    // the size the map window layer gives.
    alignas(8) unsigned char bytes[kMapUiEventBytes] = {};
    auto* mouse = reinterpret_cast<PwlEvent*>(bytes);
    MapUiMakeMouseEvent(mouse, data->kind, data->h, data->v);
    MapUiSetEventButtons(mouse, data->shift, data->control, 0);
    // Set just around the tools' handling, so that DigitizerPointDouble answers them without
    // force; cleared afterwards, or later mouse events would be given the puck's position.
    DigitizerSetEventSource(1);
    ToolMouseEvent(window, mouse);
    DigitizerSetEventSource(0);
}

Flag16 DigitizerWriteSettings(std::string* out) {
    const DigitizerState& s = gDigitizer;
    // Having nothing to write counts as success; 0 is left for a clause or record that could not
    // be made.
    if (!out || !gDigitizerMode || s.points.empty()) return 1;
    WsDigitizerRec rec;
    const bool degrees = (s.flags & kDigDegrees) != 0;
    for (const DigitizerControlPoint& p : s.points) {
        WsDigitizerPoint w;
        w.map = degrees ? DPoint{p.lon, p.lat} : DPoint{p.x, p.y};
        w.tabletX = p.tabletX;
        w.tabletY = p.tabletY;
        w.label = p.name;
        rec.points.push_back(w);
    }
    char clause[512] = {};
    // A copy, because the live system needs its registration for the polls that follow.
    CoordSysRec plain = s.coordSys;
    // The clause names the system; the registration is made again from the points.
    plain.flags &= ~kCSysRegAffine;
    if (!CoordSysToClause(&plain, clause, sizeof clause, 0)) return 0;
    rec.coordSysClause = clause;
    char unit[32] = {};
    UnitShortName(degrees ? 13 : s.units, unit, sizeof unit);
    rec.units = unit;
    rec.width = s.calSizeX;
    rec.height = s.calSizeY;
    rec.resolutionX = s.calResolutionX;
    rec.resolutionY = s.calResolutionY;
    rec.button1 = s.clickButton;
    rec.button2 = s.doubleButton;
    rec.mode = true;
    return WsWriteDigitizer(rec, out);
}

void DigitizerStart() {
    gDigitizer = DigitizerState{};
    CSysDefaultLonLat(&gDigitizer.coordSys);
    gDigitizerMode = 0;
    gDigitizerWindow = nullptr;
    gDigitizerFromTablet = 0;
    gCursorShown = gCursorHeld = false;
    if (LoadDigitizerDriver()) TabletInitDriver();
    // Each hook table is copied, changed in its own entries and set back, which keeps the entries
    // other modules have filled. The hooks go in even without a driver; DigitizerModeSet asks for
    // an active tablet itself.
    MapWinHooks map = *MapWinGetHooks();
    map.digitizerActive = DigitizerIsActive;
    map.digitizerModeIsOn = DigitizerModeIsOn;
    map.digitizerModeSet = ModeSetForMap;
    map.digitizerFocus = FocusForMap;
    MapWinSetHooks(&map);
    FrameHooks frame = *FrameGetHooks();
    frame.digitizerPoll = DigitizerPoll;
    FrameSetHooks(&frame);
    KestrelHooks kestrel = *KestrelGetHooks();
    kestrel.writeDigitizer = WriteForWorkspace;
    KestrelSetHooks(&kestrel);
    KestrelLibHooks functions = *KestrelLibGetHooks();
    functions.digitizerInfo = InfoForFunctions;
    KestrelLibSetHooks(&functions);
    StatementInstall(kKwSet, kKwDigitizer, SetDigitizerStmt);
}

// Takes things down in reverse: the statement goes first, then the tablet is disabled while its
// driver is still there, and the driver is ended before it is unloaded. The crosshair is only
// forgotten, not erased.
void DigitizerStop() {
    StatementInstall(kKwSet, kKwDigitizer, nullptr);
    if (gDigitizerWindow) TabletSetEnabled(0);
    gDigitizerWindow = nullptr;
    gDigitizerMode = 0;
    gCursorShown = gCursorHeld = false;
    TabletDeinitDriver();
    TabletUnload();
    MapWinHooks map = *MapWinGetHooks();
    map.digitizerActive = nullptr;
    map.digitizerModeIsOn = nullptr;
    map.digitizerModeSet = nullptr;
    map.digitizerFocus = nullptr;
    MapWinSetHooks(&map);
    FrameHooks frame = *FrameGetHooks();
    frame.digitizerPoll = nullptr;
    FrameSetHooks(&frame);
    KestrelHooks kestrel = *KestrelGetHooks();
    kestrel.writeDigitizer = nullptr;
    KestrelSetHooks(&kestrel);
    KestrelLibHooks functions = *KestrelLibGetHooks();
    functions.digitizerInfo = nullptr;
    KestrelLibSetHooks(&functions);
    gDigitizer = DigitizerState{};
}
