// Tooltips: one at a time, timed by the tooltip's own timer.
#include "frame/tooltip.h"

#include <cstring>

#include "core/strings.h"
#include "frame/statusbar.h"
#include "frame/winhelpers.h"
#include "platform/native/native.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_window.h"

namespace {

// Runs a single tooltip through three states held in gTip: idle, armed and shown. Arm records the
// owner and hot rectangle, creates an invisible popup and starts a delay; TooltipTimerTick then
// shows it if the cursor is inside the rectangle, or drops it if not. Once shown, a short poll
// timer keeps asking whether the cursor has left. A non-null gTip.window means armed, and
// gTip.visible tells shown from waiting, so code that ends a tooltip goes through DestroyWindow,
// which clears both. Clock, cursor position and screen size are read through gPlatform, which can
// be replaced.
struct TooltipState {
    PwlWindow* owner = nullptr;
    PwlWindow* window = nullptr;  // the tooltip window, null when none
    bool visible = false;
    PwlRect hot{};  // screen coordinates
    TooltipTextFn callback = nullptr;
    char text[512] = {};
    char shown[512] = {};
    uint32_t interval = 0;
    uint32_t due = 0;
    PwlRect windowRect{};
};

TooltipState gTip;
char gStatusHelp[128] = {};
int16_t gStatusEnabled = 1;
int16_t gDynamicEnabled = 1;
int16_t gWanted = 1;

uint32_t SystemNow() {
    return pwl_native_driver()->tick_count();
}
void SystemCursor(int* h, int* v) {
    pwl_native_driver()->cursor_pos(h, v);
}
void SystemScreen(int* w, int* h) {
    *w = static_cast<int16_t>(pwl_attr_get(nullptr, kPwlAttrScreenWidth));
    *h = static_cast<int16_t>(pwl_attr_get(nullptr, kPwlAttrScreenHeight));
}
TooltipPlatform gPlatform{SystemNow, SystemCursor, SystemScreen};

// Keeps the deadline twice: as a native timer on the owner window and as gTip.due for TooltipPoll.
// Without a native owner only the polled deadline works, so gTip.owner must be set before this is
// called.
void SetTimer(uint32_t ms) {
    gTip.interval = ms;
    gTip.due = gPlatform.nowMs() + ms;
    if (pwl_win_is_valid(gTip.owner) && gTip.owner->native)
        pwl_native_driver()->set_timer(gTip.owner->native, kTooltipTimer, ms);
}

// An interval of 0 means no timer is running, which TooltipPoll relies on. The native timer
// belongs to gTip.owner, so this has to run before Arm stores a new owner.
void KillTimer() {
    if (gTip.interval && pwl_win_is_valid(gTip.owner) && gTip.owner->native)
        pwl_native_driver()->kill_timer(gTip.owner->native, kTooltipTimer);
    gTip.interval = 0;
}

void StatusBack() {
    if (gStatusEnabled && gStatusHelp[0]) StatusBarRedraw(1);
}

void DestroyWindow() {
    if (gTip.window && pwl_win_is_valid(gTip.window)) pwl_win_destroy(gTip.window);
    gTip.window = nullptr;
    gTip.visible = false;
}

// The rectangle is half open: with left 10 and right 20, positions 10 to 19 are inside and 20 is
// not.
bool CursorInside() {
    int h = 0, v = 0;
    gPlatform.cursorPos(&h, &v);
    return h >= gTip.hot.left && h < gTip.hot.right && v >= gTip.hot.top && v < gTip.hot.bottom;
}

// Climbs until the parent is the screen window or invalid, or until the window itself is of one of
// the task kinds. An invalid argument comes back unchanged, so the caller has to check the result.
PwlWindow* TopLevel(PwlWindow* w) {
    while (pwl_win_is_valid(w) && pwl_win_is_valid(w->parent) && w->parent != FrameScreenWindow() &&
           !(w->kind & (kPwlKindTask | kPwlKindMdiTask | kPwlKindDrawTask)))
        w = w->parent;
    return w;
}

bool IsInside(PwlWindow* w, PwlWindow* top) {
    for (; pwl_win_is_valid(w); w = w->parent)
        if (w == top) return true;
    return false;
}

// Replaces whatever tooltip is current. Once the arguments pass the first check the old tooltip is
// gone, even if a later test refuses the new one and 0 is returned.
Flag16 Arm(PwlWindow* window, const char* text, const PwlRect* rect, int quick, TooltipTextFn callback) {
    if (!pwl_win_is_valid(window) || !rect) return 0;
    // Must be read before DestroyWindow clears both fields. Moving from a visible tooltip to the
    // next with quick set waits 200 ms instead of 800.
    bool shortDelay = quick && gTip.window && gTip.visible;
    KillTimer();
    if (gTip.window) {
        DestroyWindow();
        StatusBack();
    }
    // Only over the active window, or inside a dialog that has the focus.
    PwlWindow* top = TopLevel(window);
    if (window->type == kPwlTypeModal) {
        PwlWindow* focus = pwl_win_get_focus();
        if (!IsInside(focus, window)) return 0;
    } else if (!pwl_win_is_valid(top) || (top->native && !pwl_native_driver()->is_enabled(top->native))) {
        return 0;
    }
    // The two corners are moved from the window's coordinates to the screen's, because
    // CursorInside compares them with a screen position. PwlRect takes top before left, hence v
    // before h below.
    PwlPoint corners[2] = {pwl_point_make(rect->left, rect->top), pwl_point_make(rect->right, rect->bottom)};
    if (FrameScreenWindow()) pwl_win_translate_points(window, FrameScreenWindow(), corners, 2);
    gTip.hot = PwlRect{pwl_point_v(corners[0]), pwl_point_h(corners[0]), pwl_point_v(corners[1]),
                       pwl_point_h(corners[1])};
    gTip.callback = callback;
    gTip.owner = window;
    StrCopyBounded(gTip.text, text ? text : "", sizeof gTip.text);
    PwlRect zero{0, 0, 0, 0};
    {
        // A bordered popup of the tooltip kind: the window manager does not
        // take it for a window of its own.
        NextWindowPopup popup(PWLN_WS_POPUP | PWLN_WS_BORDER | PWLN_WS_TOOLTIP);
        // Created with an empty rectangle and left invisible; ShowNow measures the text with this
        // window's font and only then gives it a place and size.
        gTip.window = pwl_win_create(kPwlTypePlain, &zero, gTip.text, 0, FrameScreenWindow(),
                                     kPwlWinInvisible | kPwlWinNoMenu, 0, nullptr, 0);
    }
    if (!gTip.window) return 0;
    gTip.visible = false;
    SetTimer(shortDelay ? kTooltipShortDelay : kTooltipLongDelay);
    return 1;
}

// Builds, places and paints the tooltip in one go, directly on the window. The text callback is
// asked only now, so the text is current at the moment of showing, not at arming.
void ShowNow() {
    char text[512];
    if (gTip.callback) {
        gTip.callback(text, sizeof text);
        // The callback may fill the buffer to its end; the last byte is forced to zero before the
        // text is used as a string.
        text[sizeof text - 1] = 0;
    } else {
        StrCopyBounded(text, gTip.text, sizeof text);
    }
    if (!text[0]) {
        TooltipHide();
        return;
    }
    StrCopyBounded(gTip.shown, text, sizeof gTip.shown);
    int widest = 0, width = 0;
    PwlWindow* measure = pwl_win_is_valid(gTip.window) ? gTip.window : nullptr;
    int lines = TextMaxLineWidth(measure, text, &widest, &width);
    int32_t leading = 0, ascent = 0, descent = 0;
    if (measure) pwl_font_get_metrics(measure, &leading, &ascent, &descent);
    int lineHeight = ascent + descent > 0 ? ascent + descent + leading : 14;
    int space = measure ? pwl_font_text_width(measure, " ", 1) : 4;
    // Without a window to measure, "ab\nabcd" counts 7 per character: width 28 and two lines of
    // 14, so w = 28 + 8 + 2 = 38 and h = 28 + 4 = 32.
    int w = width + 2 * space + 2, h = lines * lineHeight + 2 + 2;  // one-pixel border each side
    int ch = 0, cv = 0;
    gPlatform.cursorPos(&ch, &cv);
    constexpr int kCursorHeight = 32;
    // The tip starts 21 pixels below the cursor position (32 * 2 / 3 in integers). It is then
    // pushed back from the right and bottom edges: on a screen 1000 wide, left 980 with w 38
    // becomes 962.
    int left = ch, top = cv + kCursorHeight * 2 / 3;
    int sw = 0, sh = 0;
    gPlatform.screenSize(&sw, &sh);
    if (sw > 0 && left + w > sw) left = sw - w;
    if (sh > 0 && top + h > sh) top = sh - h;
    gTip.windowRect = PwlRect{static_cast<int16_t>(top), static_cast<int16_t>(left),
                              static_cast<int16_t>(top + h), static_cast<int16_t>(left + w)};
    if (measure && measure->native) {
        pwl_native_driver()->move_window(measure->native, left, top, w, h);
        // Shown without activation, so the active window stays the one the user is working in.
        pwl_native_driver()->show_window(measure->native, PWLN_SW_SHOWNA);
        PwlRect c{0, 0, static_cast<int16_t>(h), static_cast<int16_t>(w)};
        PwlBrush brush{kPwlPatSolid, 0xFFFFE1};
        pwl_dctx_set_brush(measure, &brush);
        PwlPen pen{1, kPwlPatSolid, 0, 0x000000};
        pwl_dctx_set_pen(measure, &pen);
        pwl_draw_rect(measure, &c);
        // Text is placed by its baseline: the first line sits one ascent below the top border,
        // each later one lineHeight further down.
        int v = 1 + ascent;
        const char* line = text;
        while (*line) {
            const char* end = std::strchr(line, '\n');
            int n = end ? static_cast<int>(end - line) : static_cast<int>(std::strlen(line));
            pwl_draw_text(measure, 1 + space, v, line, n);
            v += lineHeight;
            if (!end) break;
            line = end + 1;
        }
    }
    gTip.visible = true;
    // From here the timer only watches for the cursor leaving, every 50 ms.
    SetTimer(kTooltipPoll);
}

}  // namespace

void TooltipSetPlatform(const TooltipPlatform* platform) {
    gPlatform = platform ? *platform : TooltipPlatform{SystemNow, SystemCursor, SystemScreen};
}

Flag16 TooltipShow(PwlWindow* window, const char* text, const PwlRect* rect, int quick) {
    return Arm(window, text, rect, quick, nullptr);
}

Flag16 TooltipShowDynamic(PwlWindow* window, const char* text, const PwlRect* rect, int quick,
                          TooltipTextFn textCallback) {
    if (!textCallback || !gDynamicEnabled) return 0;
    return Arm(window, text, rect, quick, textCallback);
}

// Also cancels a tooltip that is armed but not yet shown. The status bar is redrawn only if there
// was a window to destroy, so repeated calls do nothing visible.
void TooltipHide() {
    KillTimer();
    if (gTip.window) {
        DestroyWindow();
        StatusBack();
    }
    gTip.callback = nullptr;
}

void TooltipSetText(const char* text) {
    StrCopyBounded(gStatusHelp, text ? text : "", sizeof gStatusHelp);
}

void TooltipSetEnabled(int on) {
    gStatusEnabled = static_cast<int16_t>(on ? 1 : 0);
}

// Switching off hides the current tooltip whether or not it came from TooltipShowDynamic, but
// afterwards blocks only new dynamic ones.
void TooltipSetDynamicEnabled(int on) {
    gDynamicEnabled = static_cast<int16_t>(on ? 1 : 0);
    if (!on) TooltipHide();
}

Flag16 TooltipDynamicEnabled() {
    return gDynamicEnabled;
}

Flag16 TooltipFilterMessage(uint32_t message) {
    if (!gTip.window) return 0;
    switch (message) {
        case 0xA1:  // non-client left button down and up
        case 0xA2:
        case PWLM_COMMAND:
        case 0x112:  // system command
        case PWLM_LBUTTONDOWN:
        case PWLM_LBUTTONUP:
        case PWLM_MBUTTONDOWN:
        case PWLM_MBUTTONUP:
        case 0x20A:  // the wheel
            TooltipHide();
            return 1;
        default:
            // The range covers the keyboard messages, from key down through the system key and
            // character messages.
            if (message >= 0x100 && message <= 0x108) {
                TooltipHide();
                return 1;
            }
            return 0;
    }
}

// Acts on a change only: inside and waiting shows, outside hides, inside and already shown leaves
// all as it is.
void TooltipTimerTick() {
    if (!gTip.window) return;
    bool inside = CursorInside();
    if (inside && !gTip.visible) {
        // The delay timer stops before the callback can run; ShowNow then starts the poll timer,
        // or hides the tooltip if the text is empty.
        KillTimer();
        if (gStatusEnabled && gStatusHelp[0]) {
            // "\n" written out separates the status part from a tooltip part.
            char status[128];
            StrCopyBounded(status, gStatusHelp, sizeof status);
            if (char* cut = std::strstr(status, "\\n")) *cut = 0;
            StatusBarSetMessage(status);
        }
        ShowNow();
    } else if (!inside) {
        TooltipHide();
    }
}

void TooltipPoll() {
    // The signed difference keeps the comparison right when the millisecond counter wraps: now 5
    // against due 0xFFFFFFFB gives 10, which is due. The next deadline is set before the tick
    // because the tick may replace or stop the timer.
    if (gTip.interval && static_cast<int32_t>(gPlatform.nowMs() - gTip.due) >= 0) {
        gTip.due = gPlatform.nowMs() + gTip.interval;
        TooltipTimerTick();
    }
}

Flag16 TooltipArmed() {
    return gTip.window ? 1 : 0;
}
Flag16 TooltipVisible() {
    return gTip.window && gTip.visible ? 1 : 0;
}
uint32_t TooltipInterval() {
    return gTip.interval;
}
const char* TooltipShownText() {
    return gTip.visible ? gTip.shown : "";
}
PwlRect TooltipWindowRect() {
    return gTip.windowRect;
}

// widest is the zero-based index of the widest line, the first one on a tie. Empty or null text
// counts as one line of width 0, and a trailing line feed adds an empty line: "a\n" gives 2.
int TextMaxLineWidth(PwlWindow* window, const char* text, int* widest, int* widestWidth) {
    int lines = 0, best = 0, bestWidth = 0, index = 0;
    const char* line = text ? text : "";
    for (;;) {
        const char* end = std::strchr(line, '\n');
        int n = end ? static_cast<int>(end - line) : static_cast<int>(std::strlen(line));
        int w = window ? pwl_font_text_width(window, line, n) : n * 7;
        if (w > bestWidth) {
            bestWidth = w;
            best = index;
        }
        ++lines;
        ++index;
        if (!end) break;
        line = end + 1;
    }
    if (widest) *widest = best;
    if (widestWidth) *widestWidth = bestWidth;
    return lines;
}

Flag16 TooltipsWanted() {
    return gWanted;
}
void TooltipsSetWanted(int on) {
    gWanted = static_cast<int16_t>(on ? 1 : 0);
}
