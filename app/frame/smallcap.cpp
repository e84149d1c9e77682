// Small-caption tool windows: caption resources, hit tests and the window
// procedure of their non-client messages.
#include "frame/smallcap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/charset.h"
#include "core/messages.h"
#include "core/platform.h"
#include "core/strings.h"
#include "draw/scratchdc.h"
#include "frame/winreg.h"
#include "frame/winwrap.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_window.h"
#include "res/msgids.h"

namespace {

// Gives tool windows a small caption: its font and height, its hit areas, the client size below it
// and its menu. SmallCaptionWndProc is the entry and passes the messages it handles to the
// functions above it; it declines them all until CaptionInit has made the font, and again after
// CaptionFree. They share gCap, which also remembers the box shown inverted while the caption menu
// is open. CaptionHeight feeds hit testing, sizing and that box alike, so the three agree.
// CaptionPaint draws nothing, so the paint and activation handlers change no pixels.
struct CaptionState {
    PwlNobj font = nullptr;
    int32_t fontHeight = 0;  // ascent + descent
    PwlNmenu menu = nullptr;
    // The system box inverted while the caption menu is open.
    PwlNwnd boxWindow = nullptr;
    // Left, top, right and bottom, measured from the window's outer corner.
    int32_t box[4] = {0, 0, 0, 0};
    // Nonzero while the box counts as inverted. InvertBox does nothing when it is 0, so it is
    // cleared only after the restoring call.
    int16_t boxSet = 0;
    int16_t inCalcSize = 0;
};
CaptionState gCap;
// Nonzero makes NewShell answer false and SmallCaptionNcActivate take its older branch.
int gOldShellForTest = 0;

PwlNativeDriver* Drv() {
    return pwl_native_driver();
}

// Chooses between two captions. With the new shell the height comes from the platform metrics and
// CaptionInit makes no menu; otherwise the height follows the font and the caption has its own
// menu. Since the menu is made only in CaptionInit, a changed answer takes full effect only after
// CaptionFree and another CaptionInit.
bool NewShell() {
    return OsNewShell() && !gOldShellForTest;
}

// The code page of the system character set ("CP1252" gives 1252), 1252 when it has none.
int SysCodePage() {
    const char* name = CsIconvName(SysCharset());
    if (name && (name[0] == 'C' || name[0] == 'c') && (name[1] == 'P' || name[1] == 'p')) {
        int n = std::atoi(name + 2);
        if (n > 0) return n;
    }
    return 1252;
}

// The face and size of one resource text "face,size"; "Sans" 8 when missing.
void CaptionFontSpec(char face[32], int* size) {
    StrCopyBounded(face, "Sans", 32);
    *size = 8;
    // One text per code page: 1252 gives resource 3952.
    MessageId id = 2700 + SysCodePage();
    if (!ResStringExists(id)) return;
    const char* text = LoadResString(id);
    const char* comma = std::strchr(text, ',');
    if (!comma || comma == text) return;
    int n = std::atoi(comma + 1);
    // The defaults are overwritten only after the whole text has passed, so a missing comma, an
    // empty face or a size outside 1 to 72 leaves both face and size at their defaults.
    if (n <= 0 || n > 72) return;
    // At most 31 bytes are copied, which leaves room for the terminator in the 32-byte face.
    size_t len = static_cast<size_t>(comma - text) < 31 ? static_cast<size_t>(comma - text) : 31;
    std::memcpy(face, text, len);
    face[len] = 0;
    *size = n;
}

// A driver that cannot report styles gives 0, so its windows count as thin-framed.
uint32_t StyleOf(PwlNwnd w) {
    return w && Drv()->window_style ? Drv()->window_style(w) : 0;
}

bool Thick(PwlNwnd w) {
    return (StyleOf(w) & PWLN_WS_SIZEBOX) != 0;
}

void FrameSizes(PwlNwnd w, int32_t* fx, int32_t* fy) {
    if (Thick(w)) {
        *fx = CaptionPlatformMetrics().cxFrame;
        *fy = CaptionPlatformMetrics().cyFrame;
    } else {
        *fx = *fy = 1;
    }
}

bool IsToolKind(PwlWindow* w) {
    int32_t kind = 0;
    void* data = nullptr;
    GetWindowKind(w, &kind, &data);
    return kind == kWinKindMessage || kind == kWinKindRuler || kind == kWinKindInfo ||
           kind == kWinKindLegend || kind == kWinKindStatistics || kind == kWinKindButtonPad;
}

// Climbs the parents to the last one; a window without a parent is its own top, and null gives
// null.
PwlNwnd TopOf(PwlNwnd w) {
    PwlNwnd top = w;
    for (PwlNwnd p = w ? Drv()->get_parent(w) : nullptr; p; p = Drv()->get_parent(p)) top = p;
    return top;
}

// The system's active window: the top-level window holding the focus.
PwlNwnd ActiveWindow() {
    PwlNwnd f = Drv()->get_focus();
    return f ? TopOf(f) : nullptr;
}

bool AppActive() {
    return Drv()->get_focus() != nullptr;
}

bool Reparented(PwlNwnd w) {
    PwlWindow* lw = w ? pwl_win_from_native(w) : nullptr;
    return lw && WinIsBusyKind(lw);
}

// Inverting twice restores the pixels, so one call shows the box and the next removes it. The
// window is checked first because it may have been destroyed while the menu was open.
void InvertBox() {
    if (!gCap.boxSet || !Drv()->is_window(gCap.boxWindow)) return;
    PwlNdc dc = pwl_native_draw_driver()->window_dc(gCap.boxWindow);
    if (!dc) return;
    pwl_native_draw_driver()->invert_rect(dc, gCap.box[0], gCap.box[1], gCap.box[2], gCap.box[3]);
    pwl_native_draw_driver()->delete_dc(dc);
}

// The keyboard menu of a floating window belongs to the frame: the top-level
// window it lies in (the frame for a floating window of its own) takes the focus.
void FocusNearestNonPopup(PwlNwnd w) {
    PwlNwnd parent = w ? Drv()->get_parent(w) : nullptr;
    PwlNwnd target = parent ? TopOf(parent) : nullptr;
    // A window without a parent, or one that is its own top, hands the focus to the task window,
    // unless that is the window itself.
    if (!target || target == w) {
        auto* frame = reinterpret_cast<PwlWindow*>(pwl_attr_get(nullptr, kPwlAttrTaskWindow));
        target = pwl_win_is_valid(frame) && frame->native != w ? frame->native : nullptr;
    }
    if (target) Drv()->set_focus(target);
}

void SmallCaptionSysCommand(PwlNwnd w, uint32_t command, int32_t x, int32_t y);

void SmallCaptionCommand(PwlNwnd w, uint32_t command) {
    if (command == kSysCmdMove || command == kSysCmdClose) {
        // The box is restored and boxSet cleared before the command runs. MouseMenu then finds
        // boxSet at 0 and does not invert a second time.
        InvertBox();
        gCap.boxSet = 0;
        SmallCaptionSysCommand(w, command, 0, 0);
    }
}

// Works only where CaptionInit made a menu. The menu is shared by the small-caption windows, so
// greying its Close item for one window has to be undone before the function returns.
void MouseMenu(PwlNwnd w) {
    if (!gCap.menu) return;
    PwlWindow* lw = pwl_win_from_native(w);
    bool greyed = lw && !WinCloseBoxState(lw);
    if (greyed) Drv()->menu_set_flags(gCap.menu, 0, PWLN_MF_GRAYED, PWLN_MF_GRAYED);
    int32_t fx = 1, fy = 1;
    FrameSizes(w, &fx, &fy);
    int32_t h = CaptionHeight();
    gCap.boxWindow = w;
    gCap.box[0] = fx;
    gCap.box[1] = fy;
    gCap.box[2] = fx + h;
    gCap.box[3] = fy + h;
    gCap.boxSet = 1;
    InvertBox();
    int ox = 0, oy = 0, ow = 0, oh = 0;
    Drv()->get_outer_rect(w, &ox, &oy, &ow, &oh);
    // The menu opens on the last row of the box: with fy 1 and h 16 the box spans rows 1 to 16,
    // and the menu starts at row 16.
    uint32_t chosen = Drv()->menu_track(gCap.menu, w, ox + fx, oy + h + fy - 1, nullptr, nullptr);
    // The choice arrives as the caption menu's command; it restores the box itself.
    if (chosen) SmallCaptionCommand(w, chosen);
    if (gCap.boxSet) InvertBox();
    gCap.boxSet = 0;
    gCap.boxWindow = nullptr;
    // The menu is tested again because CaptionFree may have run while it was being tracked.
    if (greyed && gCap.menu) Drv()->menu_set_flags(gCap.menu, 0, PWLN_MF_GRAYED, 0);
}

void SmallCaptionSysCommand(PwlNwnd w, uint32_t command, int32_t, int32_t) {
    // The low four bits of a system command carry extra detail and must go before comparing:
    // 0xF063 becomes 0xF060.
    command &= 0xFFF0u;
    if (command == kSysCmdMouseMenu) {
        MouseMenu(w);
        return;
    }
    if (command == kSysCmdKeyMenu) {
        FocusNearestNonPopup(w);
        return;
    }
    // What the platform's own handling does: a close asks the window to close;
    // the window manager moves and sizes windows itself.
    if (command == kSysCmdClose) {
        PwlWindow* lw = pwl_win_from_native(w);
        if (lw && !WinCloseBoxState(lw)) return;
        // Posted rather than called, so the window closes later from the queue and not while this
        // function or MouseMenu still uses it.
        pwl_queue_post(w, PWLM_CLOSE, 0, 0, 0);
    }
}

void SmallCaptionActivateApp(PwlNwnd w, int active) {
    if (!Reparented(w))
        CaptionPaint(w, active, 0, 1);
    else
        CaptionPaint(w, ActiveWindow() == w, 0, 1);
}

void SmallCaptionNcPaint(PwlNwnd w) {
    if (!Reparented(w))
        CaptionPaint(w, AppActive(), 1, 1);
    else
        CaptionPaint(w, ActiveWindow() == w, 1, 1);
}

// The result becomes the message's answer: 0 on the newer systems, 1 after the older branch has
// asked for a repaint.
intptr_t SmallCaptionNcActivate(PwlNwnd w, int active) {
    if (OsVersion5OrLater() && !gOldShellForTest) return 0;
    CaptionPaint(w, Reparented(w) ? active : 1, 1, 1);
    return 1;
}

}  // namespace

// Calling it again is harmless, since an existing font ends it at once. Only a font that cannot be
// made gives 0; a missing menu does not.
Flag16 CaptionInit() {
    if (gCap.font) return 1;
    char face[32];
    int size = 8;
    CaptionFontSpec(face, &size);
    PwlNativeLogFont lf{};
    int dpi = static_cast<int>(pwl_attr_get(nullptr, kPwlAttrDpiY));
    if (dpi <= 0) dpi = 96;
    // Points to pixels, negative to ask for character height rather than cell height: 96 dpi and 8
    // points give 96 * 8 / 72 = 10, so -10.
    lf.height = -(dpi * size / 72);
    lf.weight = 400;
    lf.quality = 2;              // proof quality
    lf.pitch_family = 2 | 0x20;  // variable pitch, sans serif
    StrCopyBounded(lf.face, face, sizeof lf.face);
    gCap.font = pwl_native_draw_driver()->create_font(&lf);
    if (!gCap.font) return 0;
    // A first value in case no device context or metrics can be had; the measured ascent plus
    // descent replaces it below.
    gCap.fontHeight = -lf.height;
    if (PwlNdc dc = pwl_native_draw_driver()->memory_dc(nullptr)) {
        PwlNobj old = pwl_native_draw_driver()->select(dc, gCap.font);
        PwlNativeTextMetrics tm{};
        if (pwl_native_draw_driver()->text_metrics(dc, &tm)) gCap.fontHeight = tm.ascent + tm.descent;
        // The font must not stay selected in a context that is about to be deleted, so the old one
        // goes back first.
        if (old) pwl_native_draw_driver()->select(dc, old);
        pwl_native_draw_driver()->delete_dc(dc);
    }
    if (!NewShell()) {
        gCap.menu = Drv()->menu_create(0);
        if (gCap.menu) {
            char text[256];
            StrCopyBounded(text, LoadResString(kStrCaptionMenuClose), sizeof text);
            Drv()->menu_insert(gCap.menu, 0, 0, kSysCmdClose, text, nullptr);
        }
    }
    return 1;
}

void CaptionFree() {
    GdiDeleteObject(gCap.font);
    if (gCap.menu) Drv()->menu_destroy(gCap.menu);
    // Resets the box and the sizing guard along with the handles, so CaptionInit can start afresh.
    gCap = CaptionState{};
}

Flag16 CaptionReady() {
    return gCap.font ? 1 : 0;
}

int CaptionHeight() {
    if (NewShell()) return CaptionPlatformMetrics().cySmallCaption;
    // One pixel above and one below the text would make up the 2: a font 13 high gives a caption
    // of 15.
    return gCap.fontHeight + 2;
}

int CaptionFrameSize(PwlNwnd window) {
    return Thick(window) ? CaptionPlatformMetrics().cyFrame : 1;
}

// Nonzero marks a tool window. That is a popup with none of the caption, border or box styles, or,
// with the new shell, a window of one of the kinds in IsToolKind.
uint32_t WinToolStyle(PwlNwnd window) {
    constexpr uint32_t kModalFrame = 0x1;  // the dialog-modal-frame extended style
    if (!window || !Drv()->is_window(window)) return 0;
    uint32_t style = StyleOf(window);
    constexpr uint32_t kCaptionBits = PWLN_WS_CAPTION | PWLN_WS_BORDER | PWLN_WS_DLGFRAME | PWLN_WS_SYSMENU |
                                      PWLN_WS_MINBOX | PWLN_WS_MAXBOX;
    if ((style & PWLN_WS_POPUP) && !(style & kCaptionBits)) return kModalFrame;
    if (NewShell()) {
        PwlWindow* lw = pwl_win_from_native(window);
        if (lw && IsToolKind(lw)) return kModalFrame;
    }
    return 0;
}

Flag16 WinIsToolStyleWindow(PwlWindow* window) {
    return pwl_win_is_valid(window) && window->native && WinToolStyle(window->native) ? 1 : 0;
}

// Works on plain numbers, so it needs no window. Right and bottom are exclusive, and points
// outside the rectangle count as client.
int32_t CaptionHitTestFrame(const CaptionFrame* f, int32_t x, int32_t y) {
    if (!f) return kHitClient;
    const int32_t c = f->c;
    if (x < f->left || x >= f->right || y < f->top || y >= f->bottom) return kHitClient;
    if (f->thick) {
        // The edges are tested before the caption, and corners reach c pixels along the sides.
        // With a 200 by 100 window at 0,0, frames of 4 and c 16: (2,10) is the top left corner,
        // (2,50) the left edge, (10,10) the system menu, (50,10) the caption and (50,20) client.
        const int32_t fx = f->fx, fy = f->fy;
        bool nearLeft = x < f->left + fx, nearRight = x >= f->right - fx;
        if (y < f->top + fy) return nearLeft ? kHitTopLeft : nearRight ? kHitTopRight : kHitTop;
        if (y >= f->bottom - fy) return nearLeft ? kHitBottomLeft : nearRight ? kHitBottomRight : kHitBottom;
        if (nearLeft) return y < f->top + c ? kHitTopLeft : y >= f->bottom - c ? kHitBottomLeft : kHitLeft;
        if (nearRight)
            return y < f->top + c ? kHitTopRight : y >= f->bottom - c ? kHitBottomRight : kHitRight;
        if (y >= f->top + fy + c) return kHitClient;
        if (x < f->left + fx + c) return kHitSysMenu;
        return kHitCaption;
    }
    // The thin frame has no sizing areas. With the left edge at 0, the right at 200 and c 16, row
    // 5 gives the system menu for x 1 to 10, client for 11 to 16, the caption for 17 to 198 and
    // client at 199.
    if (y >= f->top + c) return kHitClient;
    if (x >= f->left + 1 && x < f->left + 11 && y >= f->top + 1) return kHitSysMenu;
    if (x < f->left + c + 1) return kHitClient;
    if (x < f->right - 1) return kHitCaption;
    return kHitClient;
}

// The point is compared with the window's outer rectangle, so both must be in the same
// coordinates, as x and y of the hit-test message are taken to be.
int32_t CaptionHitTest(PwlNwnd window, int32_t x, int32_t y) {
    if (!window || !Drv()->is_window(window)) return kHitClient;
    CaptionFrame f{};
    int ox = 0, oy = 0, ow = 0, oh = 0;
    Drv()->get_outer_rect(window, &ox, &oy, &ow, &oh);
    f.left = ox;
    f.top = oy;
    f.right = ox + ow;
    f.bottom = oy + oh;
    f.thick = Thick(window) ? 1 : 0;
    FrameSizes(window, &f.fx, &f.fy);
    f.c = CaptionHeight();
    return CaptionHitTestFrame(&f, x, y);
}

void CaptionPaint(PwlNwnd, int, int, int) {
    // Tool-window captions and frames are the window manager's on this
    // platform; the layer's drawing reaches client areas only.
}

int32_t CaptionSetText(PwlNwnd window, const char* text) {
    if (!window || !Drv()->is_window(window)) return 0;
    Drv()->set_title(window, text ? text : "");
    PwlWindow* lw = pwl_win_from_native(window);
    bool active = lw && WinIsBusyKind(lw) ? ActiveWindow() == window : AppActive();
    CaptionPaint(window, active, 0, 1);
    return 0;
}

// Note the order of the arguments: top comes before left, and a width and height follow instead of
// the far corner. An empty or negative size draws nothing.
void FillRectSolid(uint32_t colour, PwlNdc dc, int top, int left, int width, int height) {
    if (!dc || width <= 0 || height <= 0) return;
    PwlNobj brush = pwl_native_draw_driver()->create_brush(0, 0, colour, nullptr);
    if (!brush) return;
    pwl_native_draw_driver()->fill_rect(dc, left, top, left + width, top + height, brush);
    GdiDeleteObject(brush);
}

// Turns the proposed outer rectangle into the client rectangle in place. For a thin frame it also
// resizes the window by the difference between the small caption and the platform's. With h 15 and
// cyCaption 20, a 200 by 100 window at 0,0 gives the client 1,16 to 199,94 and is resized to 200
// by 95.
void SmallCaptionCalcSize(PwlNwnd window, int validRects, CaptionCalcRect* r) {
    if (!r) return;
    int32_t fx = 1, fy = 1;
    FrameSizes(window, &fx, &fy);
    const int32_t h = CaptionHeight();
    // Taken before the rectangle is cut down, since move_window below needs the outer size.
    const int32_t proposedW = r->right - r->left, proposedH = r->bottom - r->top;
    r->top += fy + h;
    r->left += fx;
    r->right -= fx;
    r->bottom -= fy;
    if (validRects || gCap.inCalcSize || Thick(window) || !window || !Drv()->is_window(window)) return;
    const int32_t delta = h - CaptionPlatformMetrics().cyCaption;
    r->bottom += delta;
    // The resize asks for the size again; the guard keeps that from resizing once more.
    gCap.inCalcSize = 1;
    int ox = 0, oy = 0, ow = 0, oh = 0;
    Drv()->get_outer_rect(window, &ox, &oy, &ow, &oh);
    PwlNwnd parent = Drv()->get_parent(window);
    // A window with a parent is moved in the parent's client coordinates, so the parent's origin
    // is taken off the outer position.
    if (parent) {
        int px = 0, py = 0;
        Drv()->client_origin(parent, &px, &py);
        ox -= px;
        oy -= py;
    }
    Drv()->move_window(window, ox, oy, proposedW, proposedH + delta);
    gCap.inCalcSize = 0;
}

// Returns 1 when the message was handled, with its answer in *result, and 0 when the caller should
// go on with the platform's handling; *result is then left untouched.
Flag16 SmallCaptionWndProc(PwlNwnd w, uint32_t message, uintptr_t wp, intptr_t lp, intptr_t* result) {
    if (!gCap.font) return 0;
    intptr_t answer = 0;
    switch (message) {
        case kCapMsgSetText:
            answer = CaptionSetText(w, reinterpret_cast<const char*>(lp));
            break;
        case kCapMsgActivateApp:
            SmallCaptionActivateApp(w, wp != 0);
            break;
        case kCapMsgNcCalcSize:
            SmallCaptionCalcSize(w, wp != 0, reinterpret_cast<CaptionCalcRect*>(lp));
            break;
        case kCapMsgNcHitTest:
            // The coordinates are signed 16-bit halves, so a point left of or above the origin
            // stays negative: a low half of 0xFFF6 is x = -10, not 65526.
            answer = CaptionHitTest(w, static_cast<int16_t>(lp & 0xFFFF),
                                    static_cast<int16_t>((lp >> 16) & 0xFFFF));
            break;
        case kCapMsgNcPaint:
            SmallCaptionNcPaint(w);
            break;
        case kCapMsgNcActivate:
            answer = SmallCaptionNcActivate(w, wp != 0);
            break;
        case kCapMsgSysKeyDown:
            // The platform's own key handling follows.
            return 0;
        case kCapMsgCommand: {
            uint32_t command = static_cast<uint32_t>(wp & 0xFFFF);
            // Other commands belong to the window itself and are passed on as not handled.
            if (command != kSysCmdMove && command != kSysCmdClose) return 0;
            SmallCaptionCommand(w, command);
            break;
        }
        case kCapMsgSysCommand:
            SmallCaptionSysCommand(w, static_cast<uint32_t>(wp), static_cast<int16_t>(lp & 0xFFFF),
                                   static_cast<int16_t>((lp >> 16) & 0xFFFF));
            break;
        default:
            return 0;
    }
    if (result) *result = answer;
    return 1;
}

Flag16 SmallCaptionBoxInverted() {
    return gCap.boxSet;
}

#if ORV_TEST_HOOKS
void CaptionSetOldShellForTest(int oldShell) {
    gOldShellForTest = oldShell;
}
#endif
