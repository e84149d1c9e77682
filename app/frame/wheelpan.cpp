// Middle-button panning and the mouse wheel. The windows they move are
// reached through their kind's operations (winkinds/winkind.h).
#include "frame/wheelpan.h"

#include <cmath>
#include <cstdlib>

#include "frame/dispatch.h"
#include "frame/hooks.h"
#include "frame/timers.h"
#include "frame/tooltip.h"
#include "frame/winreg.h"
#include "frame/winwrap.h"
#include "pwlwin/src/pwl_window.h"

namespace {

// Moves windows by a middle-button pan or by the wheel. A pan begins in PanStart, which stores the
// window, its kind and the origin in gPan; AutoScrollStep then compares the cursor with that
// origin and scrolls, pans or moves the camera by kind. Pressing and dragging pans until the
// button is released, while a click without a drag leaves the pan running (sticky) until the next
// press and release. PanEnd undoes what PanStart set up. HookMouseWheel first cancels a running
// pan, otherwise it picks the target window and gathers deltas in gWheel into whole notches.
PanState gPan;
int32_t gWheel = 0;
constexpr int kDeadZone = 16, kFastFrom = 71;
constexpr int kLineUp = 1, kLineDown = 2;  // the layer's scroll codes

// Gives an empty table when no hooks are set, so callers test only the single hook they need.
const FrameHooks& Hooks() {
    static const FrameHooks empty{};
    const FrameHooks* h = FrameGetHooks();
    return h ? *h : empty;
}

void SendScroll(PwlWindow* w, int32_t kind, int code) {
    PwlEvent e{};
    e.kind = kind;
    e.scroll.code = code;
    DispatchWindowEvent(w, &e);
}

// The kinds whose front window takes the wheel over the frame: those that
// zoom by it or scroll by it, and the frame's own help, text and statement
// windows.
bool IsWheelPanKind(int32_t kind) {
    if (kind == kWinKindHelp || kind == kWinKindTextEditor || kind == kWinKindStatement) return true;
    const WinKindOps* ops = WinKindGetOps(kind);
    return ops && (ops->wheel || ops->wheelScrollsFromFrame);
}

// An unknown kind gets an empty table instead of null; callers still have to test each operation
// before calling it.
const WinKindOps& KindOps(int32_t kind) {
    static const WinKindOps none{};
    const WinKindOps* ops = WinKindGetOps(kind);
    return ops ? *ops : none;
}

}  // namespace

const PanState* PanGetState() {
    return &gPan;
}

// Only forgets the state. Unlike PanEnd it stops no timer, releases no capture and does not turn
// tooltips back on.
void PanReset() {
    gPan = PanState{};
    gWheel = 0;
}

// The origin has to be in the window's client coordinates, since AutoScrollStep compares client
// positions with it.
void PanStart(PwlWindow* window, int16_t h, int16_t v) {
    if (gPan.sticky) {
        // A running click-mode pan: the following button-up ends it.
        gPan.stopRequested = 1;
        TooltipSetDynamicEnabled(1);
        gPan.buttonDown = 1;
        return;
    }
    TooltipSetDynamicEnabled(0);
    int32_t kind = 0;
    void* record = nullptr;
    GetWindowKind(window, &kind, &record);
    if (kind != kWinKindMap && kind != kWinKindBrowser && kind != kWinKind3D) {
        gPan.sticky = 0;
        TooltipSetDynamicEnabled(1);
        return;
    }
    gPan.window = window;
    gPan.kind = kind;
    gPan.record = record;
    if (Hooks().toolFeedbackSuspend) Hooks().toolFeedbackSuspend(0, window);
    MouseCaptureSet(window);
    gPan.originH = h;
    gPan.originV = v;
    if (kind == kWinKindMap) {
        const WinKindOps& ops = KindOps(kind);
        // Map steps follow the view's width: a view 1000 wide moves 10 per slow step and 100 per
        // fast one. The 3D kind sets neither, as its steps come from the pixel offsets.
        double w = ops.viewWidth ? ops.viewWidth(window, record) : 0;
        gPan.slow = w * 0.01;
        gPan.fast = w * 0.1;
    } else if (kind == kWinKindBrowser) {
        gPan.slow = 3;
        gPan.fast = 7;
    }
    AutoScrollTimerStart(kind);
    // The layer leaves the cursor to the pan.
    pwl_attr_set(nullptr, kPwlAttrNoWaitCursor, 1);
    gPan.cursor = 156;
    // Every pan starts as a click-mode one; PanMouseMove takes sticky away once the mouse has
    // really been dragged.
    gPan.sticky = 1;
    gPan.buttonDown = 1;
}

void PanMouseMove(int16_t h, int16_t v) {
    if (!gPan.buttonDown) return;
    // Both tests mean six pixels or more from the origin, so a slight tremble during a click does
    // not turn it into a drag.
    if (std::abs(h - gPan.originH) > 5 || std::abs(v - gPan.originV) >= 6) {
        gPan.dragged = 1;
        gPan.sticky = 0;
    }
}

void PanEnd() {
    // After a plain first click neither flag is set: only the button state is cleared and the pan
    // runs on.
    if (gPan.dragged || gPan.stopRequested) {
        AutoScrollStop();
        pwl_attr_set(nullptr, kPwlAttrNoWaitCursor, 0);
        MouseCaptureRelease();
        gPan.sticky = 0;
        if (gPan.kind == kWinKind3D && pwl_win_is_valid(gPan.window)) WinInvalidateRect(gPan.window, nullptr);
        TooltipSetDynamicEnabled(1);
        if (Hooks().toolFeedbackSuspend && gPan.window) Hooks().toolFeedbackSuspend(1, gPan.window);
        // Cleared last, because the repaint and the feedback hook above still need it. With a null
        // window, AutoScrollStep does nothing.
        gPan.window = nullptr;
    }
    gPan.stopRequested = 0;
    gPan.buttonDown = 0;
    gPan.dragged = 0;
}

Flag16 PanCancelIfActive() {
    if (!gPan.sticky && !gPan.buttonDown) return 0;
    // Makes PanEnd take its full stop branch even when nothing was dragged.
    gPan.stopRequested = 1;
    PanEnd();
    return 1;
}

// Each axis has its own speed: none below 16 pixels, slow from 16 to 70, fast from 71. With dx 20,
// dy -80, slow 10 and fast 100, vertical is 100, horizontal 10 and the cursor 149. Cursor 156
// means both axes are in the dead zone.
void PanStepAmounts(int dx, int dy, double slow, double fast, double* vertical, double* horizontal,
                    int32_t* cursor) {
    int ax = std::abs(dx), ay = std::abs(dy);
    bool right = dx > 0 && ax >= kDeadZone, left = dx < 0 && ax >= kDeadZone;
    bool down = dy > 0 && ay >= kDeadZone, up = dy < 0 && ay >= kDeadZone;
    int32_t c = 156;
    if (up)
        c = right ? 149 : left ? 155 : 148;
    else if (down)
        c = right ? 151 : left ? 153 : 152;
    else if (right)
        c = 150;
    else if (left)
        c = 154;
    if (cursor) *cursor = c;
    double v = ay >= kFastFrom ? fast : ay >= kDeadZone ? slow : 0;
    double hz = ax >= kFastFrom ? fast : ax >= kDeadZone ? slow : 0;
    if (dy > 0) v = -v;  // below the marker: the view moves down
    if (dx < 0) hz = -hz;
    if (vertical) *vertical = v;
    if (horizontal) *horizontal = hz;
}

void BrowserScrollLines(double vertical, double horizontal) {
    if (!gPan.window) return;
    int nv = static_cast<int>(std::trunc(vertical)), nh = static_cast<int>(std::trunc(horizontal));
    int mv = std::abs(nv), mh = std::abs(nh);
    int most = mv > mh ? mv : mh;
    // Vertical and horizontal lines are sent alternately so that a diagonal pan moves on both axes
    // together: 3 and -7 give seven rounds, the first three with both.
    for (int i = 1; i <= most; ++i) {
        if (i <= mv) SendScroll(gPan.window, kPwlEvVScroll, nv < 0 ? kLineDown : kLineUp);
        if (i <= mh) SendScroll(gPan.window, kPwlEvHScroll, nh < 0 ? kLineUp : kLineDown);
    }
}

void AutoScrollStepAt(int16_t h, int16_t v) {
    if (!gPan.window) return;
    int dx = h - gPan.originH, dy = v - gPan.originV;
    double vertical = 0, horizontal = 0;
    PanStepAmounts(dx, dy, gPan.slow, gPan.fast, &vertical, &horizontal, &gPan.cursor);
    if (gPan.cursor == 156) return;
    switch (gPan.kind) {
        case kWinKindMap:
            if (KindOps(gPan.kind).panBy)
                KindOps(gPan.kind).panBy(gPan.window, gPan.record, vertical, horizontal);
            break;
        case kWinKindBrowser:
            BrowserScrollLines(vertical, horizontal);
            break;
        case kWinKind3D: {
            int ax = std::abs(dx) >= kDeadZone ? std::abs(dx) : 0,
                ay = std::abs(dy) >= kDeadZone ? std::abs(dy) : 0;
            // The camera offset runs against the mouse and grows with the distance: dx 40 gives
            // -40, while dy -10 lies in the dead zone and gives 0.
            int hOff = dx < 0 ? ax : -ax, vOff = dy < 0 ? ay : -ay;
            if (KindOps(gPan.kind).moveCamera)
                KindOps(gPan.kind).moveCamera(gPan.window, gPan.record, hOff, vOff);
            break;
        }
        default:
            break;
    }
}

void AutoScrollStep() {
    if (!gPan.window || !pwl_win_is_valid(gPan.window) || !gPan.window->native) return;
    int x = 0, y = 0, ox = 0, oy = 0;
    PwlNativeDriver* d = pwl_native_driver();
    d->cursor_pos(&x, &y);
    d->client_origin(gPan.window->native, &ox, &oy);
    AutoScrollStepAt(static_cast<int16_t>(x - ox), static_cast<int16_t>(y - oy));
}

int32_t WheelAccumulator() {
    return gWheel;
}

// Returns 1 when the wheel message is used up, also when it merely ended a pan or the front window
// does not take the wheel, and 0 when it is left to others.
Flag16 HookMouseWheel(int32_t delta, PwlWindow* window, int ctrl, int16_t h, int16_t v) {
    if (PanCancelIfActive()) return 1;
    int32_t kind = 0;
    void* record = nullptr;
    GetWindowKind(window, &kind, &record);
    PwlWindow* target = window;
    if (kind == kWinKindFrame || (window && window == FrameWindow())) {
        target = GetFrontWindow();
        kind = 0;
        record = nullptr;
        GetWindowKind(target, &kind, &record);
        if (!target || !IsWheelPanKind(kind)) return 1;
        if (kind == kWinKindStatement && record) {
            // A statement's record must begin with a window pointer; that window takes the wheel,
            // so its own kind and record are fetched again.
            target = *static_cast<PwlWindow**>(record);
            GetWindowKind(target, &kind, &record);
        }
    }
    if (!target) return 0;
    if (ctrl) {
        SendScroll(target, kPwlEvVScroll, delta < 0 ? kLineDown : kLineUp);
        return 1;
    }
    const WinKindOps& ops = KindOps(kind);
    if (!ops.wheel) return 0;
    // A full notch replaces any remainder, so leftovers of smooth scrolling cannot shift it.
    if (delta == 120 || delta == -120)
        gWheel = delta;
    else
        gWheel += delta;
    // Smooth scrolling sends small deltas that need not add up to a notch
    // exactly: a notch is taken once they reach one, the rest is kept.
    if (gWheel > -120 && gWheel < 120) return 1;
    int32_t notch = gWheel > 0 ? 120 : -120;
    // Three deltas of 50 add up to 150: one notch of 120 goes out and 30 stays for the next
    // message.
    gWheel -= notch;
    ops.wheel(target, record, notch, h, v);
    return 1;
}
