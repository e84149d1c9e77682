// The frame's chrome: start, stop, native messages and the client layout.
#include "frame/chrome.h"

#include "dialogs/customctl.h"
#include "dialogs/piccontrol.h"
#include "frame/dispatch.h"
#include "frame/help.h"
#include "frame/padsbar.h"
#include "frame/shortcut.h"
#include "frame/smallcap.h"
#include "frame/statusbar.h"
#include "frame/timers.h"
#include "frame/toolbarmgr.h"
#include "frame/tooltip.h"
#include "frame/wheelpan.h"
#include "frame/winhelpers.h"
#include "frame/winreg.h"
#include "pwlwin/src/pwl_window.h"

namespace {

// The cast to a signed 16-bit value keeps the sign: 0xFFFF comes back as -1, so a coordinate left
// of or above the origin stays negative.
int16_t LowWord(intptr_t v) {
    return static_cast<int16_t>(v & 0xffff);
}
int16_t HighWord(intptr_t v) {
    return static_cast<int16_t>((v >> 16) & 0xffff);
}

}  // namespace

// The kind tables are registered before the status bar and toolbar manager are created. Without a
// task window both bars are skipped, while help, captions and the shortcut menu owner are still
// set up.
void FrameChromeStart() {
    HelpInit();
    CaptionInit();
    ChromeKindInstall(1);
    if (FrameTaskWindow()) {
        CreateStatusBar();
        ToolbarMgrCreate();
        StatusBarShow(1);
        StatusBarUpdateFor(GetFrontWindow());
    }
    ShortcutMenuOwnerCreate();
}

void FrameChromeStop() {
    HelpShutdown();
    TooltipHide();
    PanCancelIfActive();
    ShortcutMenusFree();
    StatusBarDestroy();
    ToolbarMgrDestroy();
    CaptionFree();
    PicCtlSharedFree();
}

// Only the tooltip timer and the wheel can yield 1. The other cases act and still return 0, so the
// message is not claimed from the caller.
Flag16 FrameChromeMessage(PwlWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam,
                          int32_t* answer) {
    // Runs ahead of the switch, so the tooltip code sees each message, including those not handled
    // below.
    TooltipFilterMessage(message);
    uint32_t mods = pwl_native_driver()->modifiers();
    switch (message) {
        case PWLM_TIMER:
            if (wparam == static_cast<uintptr_t>(kTooltipTimer)) {
                TooltipPoll();
                return 1;
            }
            return 0;
        case PWLM_MBUTTONDOWN:
            if (!window) return 0;
            PanStart(window, LowWord(lparam), HighWord(lparam));
            return 0;
        case PWLM_MBUTTONUP:
            PanEnd();
            return 0;
        case PWLM_MOUSEMOVE:
            PanMouseMove(LowWord(lparam), HighWord(lparam));
            return 0;
        // A key or another button ends a pan in progress, and the 0 leaves the key or click itself
        // unclaimed.
        case PWLM_KEYDOWN:
        case PWLM_CHAR:
        case PWLM_LBUTTONDOWN:
        case PWLM_RBUTTONDOWN:
            PanCancelIfActive();
            return 0;
        case PWLM_MENUSELECT:
            StatusBarMenuSelect(static_cast<int32_t>(wparam & 0xffff), static_cast<uint32_t>(wparam >> 16));
            return 0;
        case PWLM_MOUSEWHEEL:
            // Set before the hook runs, so the caller has a defined answer whichever flag the hook
            // returns.
            if (answer) *answer = 0;
            return HookMouseWheel(HighWord(static_cast<intptr_t>(wparam)), window,
                                  (mods & PWLN_MOD_CONTROL) != 0, LowWord(lparam), HighWord(lparam));
        default:
            return 0;
    }
}

// PwlRect is filled as top, left, bottom, right. With a client area from 0 to 600, a status bar of
// 20 and bands of 30, the toolbars get 0 to 30, the documents 30 to 580 and the status bar 580 to
// 600.
FrameLayout FrameLayoutFor(const PwlRect& c, int statusShown, int statusHeight, int toolbarHeight) {
    FrameLayout l{};
    // A hidden bar counts as height 0, so the documents reach the client bottom.
    int sh = statusShown ? statusHeight : 0;
    l.statusBar = PwlRect{static_cast<int16_t>(c.bottom - sh), c.left, c.bottom, c.right};
    l.toolbars = PwlRect{c.top, c.left, static_cast<int16_t>(c.top + toolbarHeight), c.right};
    l.documents = PwlRect{static_cast<int16_t>(c.top + toolbarHeight), c.left,
                          static_cast<int16_t>(c.bottom - sh), c.right};
    return l;
}

int FrameTopBandsHeight() {
    int toolbars = ToolbarManagerRowCount() > 0 ? ToolbarHeightFor(ToolbarManagerRowCount()) : 0;
    PwlRect pads = PadBarRect();
    // An empty pad rectangle adds nothing: two toolbar rows totalling 56 with no docked pads give
    // 56.
    return toolbars + (pads.bottom > pads.top ? pads.bottom - pads.top : 0);
}

void FrameChromeLayout() {
    PwlWindow* frame = FrameTaskWindow();
    // A minimized frame keeps its previous layout; a frame with no native window yet passes this
    // test.
    if (!frame || (frame->native && pwl_native_driver()->is_minimized(frame->native))) return;
    PwlRect c{};
    pwl_win_get_client_rect(frame, &c);
    FrameLayout l = FrameLayoutFor(c, StatusBarIsShown(), StatusBarHeight(), FrameTopBandsHeight());
    if (StatusBarIsShown() && StatusBarWindow()) pwl_win_move(StatusBarWindow(), &l.statusBar);
    // The document area takes what the bars leave, so that no document
    // window lies under them.
    if (auto client = reinterpret_cast<PwlNwnd>(pwl_attr_get(nullptr, kPwlAttrMdiClient)))
        pwl_native_driver()->move_window(client, l.documents.left, l.documents.top,
                                         l.documents.right - l.documents.left,
                                         l.documents.bottom - l.documents.top);
    ToolbarMgrFollowFrame(frame, 0, c.right - c.left, c.bottom - c.top);
}
