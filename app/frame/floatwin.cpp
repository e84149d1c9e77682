// Floating windows and the scrolling services of simple scrolled windows.
#include "frame/floatwin.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "core/path.h"
#include "frame/dispatch.h"
#include "frame/help.h"
#include "frame/msgwin.h"
#include "frame/notify.h"
#include "frame/pads.h"
#include "frame/statusbar.h"
#include "frame/stmtwin.h"
#include "frame/winreg.h"
#include "frame/winstmts.h"
#include "frame/winwrap.h"
#include "platform/native/native.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_window.h"

namespace {

// Shows, hides and parents the floating windows and scrolls simple windows. The shown state is a
// 16-bit word at the start of the record registered with a window, so only windows with such a
// record may come here. FloatShow changes that word together with the real window, and
// SpecialWindowRequest and FloatWinsHideAll go through it. Parents are remembered by kind and
// applied again at each showing. Scroll positions pass through Clamp, whether the view changed or
// an event came. The last functions hold a path as a shell item list.
std::int16_t* ShownFlag(PwlWindow* w) {
    if (!w) return nullptr;
    void* data = nullptr;
    std::int32_t kind = 0;
    GetWindowKind(w, &kind, &data);
    return static_cast<std::int16_t*>(data);
}

// FloatWinsHideAll passes over registered windows of other kinds, so a new floating kind has to be
// added here.
bool IsFloatingKind(std::int32_t kind) {
    return kind == kWinKindMessage || kind == kWinKindRuler || kind == kWinKindInfo ||
           kind == kWinKindLegend || kind == kWinKindStatistics || kind == kWinKindButtonPad;
}

// Set Window ... Parent of the floating kinds: the native number of the parent.
std::map<std::int32_t, std::int32_t> gFloatParents;

void ApplyFloatParent(PwlWindow* window, std::int32_t kind) {
    auto it = gFloatParents.find(kind);
    PwlNativeDriver* d = pwl_native_driver();
    auto* native = static_cast<PwlNwnd>(pwl_win_native_of(window));
    if (it == gFloatParents.end() || !d || !d->set_parent || !native) return;
    // A number that is not one of our windows is passed on raw beside a null parent. A stored 0
    // skips the lookup, and both arguments are then zero.
    PwlWindow* ours = it->second ? WinFromNativeNumber(it->second) : nullptr;
    d->set_parent(native, ours ? static_cast<PwlNwnd>(pwl_win_native_of(ours)) : nullptr,
                  ours ? 0 : static_cast<std::uintptr_t>(static_cast<std::uint32_t>(it->second)));
}

// Content 500 in a view of 200 allows 0 to 300; content smaller than the view always gives 0.
std::int16_t Clamp(int v, int content, int view) {
    int max = content - view;
    if (max < 0) max = 0;
    if (v > max) v = max;
    if (v < 0) v = 0;
    return static_cast<std::int16_t>(v);
}

}  // namespace

Flag16 FloatWinIsShown(PwlWindow* window) {
    std::int16_t* f = ShownFlag(window);
    return f && *f ? 1 : 0;
}

namespace {
// A negative show flips the present state. The answer is 0 when the window has no record, or when
// it is already as wanted and no place is given.
Flag16 FloatShow(PwlWindow* window, int show, const PwlRect* place, bool inactive) {
    std::int16_t* f = ShownFlag(window);
    if (!f) return 0;
    int now = *f ? 1 : 0;
    int want = show < 0 ? !now : (show ? 1 : 0);
    // Sent before the early return, so it goes out even when nothing changes; the flag still holds
    // the old state here.
    WinSendNotifyValue(window, kNotifyFloatShown, want);
    if (want == now && !place) return 0;
    if (place) pwl_win_move(window, place);
    if (want) {
        std::int32_t kind = 0;
        void* data = nullptr;
        GetWindowKind(window, &kind, &data);
        ApplyFloatParent(window, kind);
    }
    if (want && inactive && window->native)
        pwl_native_driver()->show_window(window->native, PWLN_SW_SHOW_OVER);
    else
        pwl_win_show(window, want);
    *f = static_cast<std::int16_t>(want);
    return 1;
}
}  // namespace

Flag16 FloatWinShow(PwlWindow* window, int show, const PwlRect* place) {
    return FloatShow(window, show, place, false);
}

Flag16 FloatWinShowInactive(PwlWindow* window, const PwlRect* place) {
    return FloatShow(window, 1, place, true);
}

void FloatWinsHideAll(int show) {
    PwlWindow* frame = PadHostWindow();
    if (!show && frame) pwl_win_show(frame, 0);
    for (int i = 0; i < WinRegistryCount(); ++i) {
        WindowRec* r = WinRegistryAt(i);
        if (!r || !IsFloatingKind(r->kind)) continue;
        if (!show) {
            // A window already hidden gets no mark, so showing again brings back just those hidden
            // by this function. Hiding twice in a row keeps the first marks.
            if (!FloatWinIsShown(r->window)) continue;
            FloatWinShow(r->window, 0, nullptr);
            r->reshowMark = 1;
        } else if (r->reshowMark) {
            FloatWinShow(r->window, 1, nullptr);
            // The mark is used up, so a second show does not reopen a window hidden since.
            r->reshowMark = 0;
        }
    }
    if (show && frame) pwl_win_show(frame, 1);
}

void FloatWinSetParent(int kind, std::int32_t nativeNumber) {
    // Kept for windows of the kind shown later, besides being applied to those registered now.
    gFloatParents[kind] = nativeNumber;
    for (int i = 0; i < WinRegistryCount(); ++i)
        if (WindowRec* r = WinRegistryAt(i); r && r->kind == kind) ApplyFloatParent(r->window, kind);
}

// Answers 0 for an unknown request or when no window or pad is found. For the statement and
// floating windows a positive value shows, 0 hides and a negative one flips; help and button pads
// only tell zero from nonzero.
Flag16 SpecialWindowRequest(int request, PwlWindow* window, int value) {
    switch (request) {
        case kWinKindStatement:
            return StatementWindowShow(value > 0 ? 1 : value == 0 ? 0 : -1);
        case 10:
            return 1;
        case kWinKindHelp:
            if (value)
                HelpContents(1);
            else
                HelpQuit();
            return 1;
        case kWinKindStatusBar:
            StatusBarShow(value);
            return 1;
        case kWinKindMessage:
        case kWinKindRuler:
        case kWinKindInfo:
        case kWinKindLegend:
        case kWinKindStatistics: {
            // A legend window made by Create Legend closes; the floating one hides.
            if (request == kWinKindLegend && value == 0 && window && window != WinLastOfKind(request)) {
                PwlEvent close{};
                close.kind = kPwlEvClose;
                DispatchWindowEvent(window, &close);
                return 1;
            }
            PwlWindow* w = window                       ? window
                           : request == kWinKindMessage ? MessageWindow()
                                                        : WinLastOfKind(request);
            if (!w) return 0;
            // The state is read back afterwards, since a negative value may have hidden the
            // window.
            FloatWinShow(w, value > 0 ? 1 : value == 0 ? 0 : -1, nullptr);
            // Placed by a statement while hidden, it takes that place now that its frame is known.
            if (FloatWinIsShown(w)) WinPlaceAsPlacedWhileHidden(w);
            return 1;
        }
        case 9:
            // Showing asks for pads 1 and 2 only, while hiding takes every shown pad that is not
            // fixed.
            if (value) {
                ButtonPadShow(nullptr, 1, 1);
                ButtonPadShow(nullptr, 2, 1);
            } else {
                for (int i = 0; i < ButtonPadListCount(); ++i) {
                    ButtonPadRec* p = ButtonPadListAt(i);
                    if (!p->fixed && p->shown) ButtonPadShow(p->name, -1, 0);
                }
            }
            return 1;
        case 17:
            FloatWinsHideAll(value);
            return 1;
        case kWinKindButtonPad: {
            ButtonPadRec* p = ButtonPadOfWindow(window);
            if (!p) return 0;
            ButtonPadShow(p->name, -1, value ? 1 : 0);
            return 1;
        }
        default:
            return 0;
    }
}

// A page step of nine tenths keeps a strip of the old content in sight. With view 100, content 500
// and position 380, code 4 gives 470, clamped to 400. An unknown code only clamps.
std::int16_t ScrollStepPosition(int code, int position, int thumb, int view, int content) {
    int p = position;
    switch (code) {
        case 1:
            p -= view / 5;
            break;
        case 2:
            p += view / 5;
            break;
        case 3:
            p -= view * 9 / 10;
            break;
        case 4:
            p += view * 9 / 10;
            break;
        case 5:
            p = thumb;
            break;
        default:
            break;
    }
    return Clamp(p, content, view);
}

// Needed after the window or its content changes size. With content 500 and v at 300, a view grown
// from 200 to 250 pulls v back to 250 and repaints.
void WinScrollFromView(PwlWindow* window, ScrollState* s) {
    WinGetClientRect(window, &s->client);
    s->viewHeight = static_cast<std::int16_t>(s->client.bottom - s->client.top);
    s->viewWidth = static_cast<std::int16_t>(s->client.right - s->client.left);
    bool moved = false;
    std::int16_t v = Clamp(s->v, s->contentHeight, s->viewHeight);
    std::int16_t h = Clamp(s->h, s->contentWidth, s->viewWidth);
    if (v != s->v || h != s->h) moved = true;
    s->v = v;
    s->h = h;
    if (moved) pwl_win_invalidate_rect(window, nullptr);
    int maxV = s->contentHeight - s->viewHeight, maxH = s->contentWidth - s->viewWidth;
    // The range ends at the largest position Clamp allows; content that fits gives 0 to 0.
    WinSetScrollRange(window, 1, 0, maxV > 0 ? maxV : 0);
    WinSetScrollRange(window, 0, 0, maxH > 0 ? maxH : 0);
    WinSetScrollPos(window, 1, s->v);
    WinSetScrollPos(window, 0, s->h);
}

// Relies on the view sizes WinScrollFromView left in s, so that must run first. A step against an
// edge changes nothing and repaints nothing.
void WinScrollByEvent(PwlWindow* window, PwlEvent* event, ScrollState* s) {
    bool vertical = event->kind == kPwlEvVScroll;
    if (!vertical && event->kind != kPwlEvHScroll) return;
    std::int16_t old = vertical ? s->v : s->h;
    std::int16_t now = vertical ? ScrollStepPosition(event->scroll.code, old, event->scroll.position,
                                                     s->viewHeight, s->contentHeight)
                                : ScrollStepPosition(event->scroll.code, old, event->scroll.position,
                                                     s->viewWidth, s->contentWidth);
    if (now == old) return;
    if (vertical)
        s->v = now;
    else
        s->h = now;
    // The content is drawn again at its new place rather than moved: the
    // windows that scroll this way are small, and repaint whole.
    pwl_win_invalidate_rect(window, nullptr);
    WinSetScrollPos(window, 1, s->v);
    WinSetScrollPos(window, 0, s->h);
}

Flag16 ShellParsePath(const char* path, ShellIdList* idList) {
    if (!path || !*path || !idList || std::strlen(path) >= sizeof idList->path) return 0;
    // Worked on as a copy, so a path that is refused leaves idList as it was.
    char clean[sizeof idList->path];
    std::snprintf(clean, sizeof clean, "%s", path);
    if (!PathMakeAbsoluteChecked(clean)) return 0;
    // Ending slashes go, so "/data/" and "/data" compare equal later; "/" alone keeps its slash.
    std::size_t n = std::strlen(clean);
    while (n > 1 && clean[n - 1] == '/') clean[--n] = '\0';
    std::memcpy(idList->path, clean, n + 1);
    return 1;
}

Flag16 ShellPathFromIdList(const ShellIdList* idList, char* path, int size) {
    // The buffer must hold 260 bytes even for a short path.
    if (!idList || !path || size < 260) return 0;
    std::snprintf(path, static_cast<std::size_t>(size), "%s", idList->path);
    return 1;
}

// The stored texts are compared byte by byte, so case counts. Null equals nothing, not even
// another null.
Flag16 ShellIdListsEqual(const ShellIdList* a, const ShellIdList* b) {
    return a && b && std::strcmp(a->path, b->path) == 0 ? 1 : 0;
}
