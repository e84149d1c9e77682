// The chooser's window: a plain popup holding one list box, placed beside
// the pointer and sized to its lines.
#include <algorithm>
#include <cstring>

#include "frame/statusbar.h"
#include "mapwin/maphotlinkwin.h"
#include "mapwin/mapuisys.h"
#include "pwlwin/src/pwl.h"
#include "pwlwin/src/pwl_ctl.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_window.h"

namespace {

constexpr int kVisibleLines = 4;
constexpr int kMinWidth = 50;
constexpr int kListId = 1;
constexpr int kBorder = 2;
constexpr int kScrollBarWidth = 16;

// One chooser at a time.
struct ListWin {
    PwlWindow* window = nullptr;
    PwlWindow* list = nullptr;
    HotlinkListCallbacks callbacks{};
    std::int32_t timer = -1;
    int count = 0;
    int shown = 0;
    int lineHeight = 16;
    int top = 0;             // the first line shown, followed through the keys
    int hovered = -1;        // the line last under the pointer
    bool keyMoving = false;  // the next selection change comes from a key
};
ListWin gList;

// The list box reports a selection change the same way for a click and for
// an arrow key; the key reaches the layer first, through the native message
// hook, which is chained while a chooser is open.
using NativeHook = int32_t (*)(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t);
NativeHook gNextHook = nullptr;
bool gHooked = false;

bool MovesSelection(uintptr_t key) {
    return key == PWLK_UP || key == PWLK_DOWN || key == PWLK_PRIOR || key == PWLK_NEXT || key == PWLK_HOME ||
           key == PWLK_END;
}

int32_t ChooserHook(intptr_t native, intptr_t message, intptr_t wparam, intptr_t lparam, intptr_t result) {
    if (gList.list && reinterpret_cast<PwlNwnd>(native) == gList.list->native &&
        static_cast<uint32_t>(message) == PWLM_KEYDOWN && MovesSelection(static_cast<uintptr_t>(wparam)))
        gList.keyMoving = true;
    return gNextHook ? gNextHook(native, message, wparam, lparam, result) : 0;
}

void HookInstall() {
    if (gHooked) return;
    gNextHook = reinterpret_cast<NativeHook>(pwl_attr_get(nullptr, kPwlAttrNativeHook));
    pwl_attr_set(nullptr, kPwlAttrNativeHook, reinterpret_cast<PwlAttrValue>(&ChooserHook));
    gHooked = true;
}

void HookRemove() {
    if (!gHooked) return;
    // Only our own link is taken out. A hook set over it since may call
    // through us: then we stay in the chain, passing everything on.
    if (pwl_attr_get(nullptr, kPwlAttrNativeHook) != reinterpret_cast<PwlAttrValue>(&ChooserHook)) return;
    pwl_attr_set(nullptr, kPwlAttrNativeHook, reinterpret_cast<PwlAttrValue>(gNextHook));
    gHooked = false;
    gNextHook = nullptr;
}
PwlWindow* Screen() {
    return reinterpret_cast<PwlWindow*>(pwl_attr_get(nullptr, kPwlAttrScreenRecord));
}

std::int16_t S16(int v) {
    return static_cast<std::int16_t>(std::clamp(v, -32000, 32000));
}

int LineHeight(PwlWindow* w) {
    std::int32_t leading = 0, ascent = 0, descent = 0;
    if (w) pwl_font_get_metrics(w, &leading, &ascent, &descent);
    return ascent + descent > 0 ? ascent + descent + leading + 2 : 16;
}

void Close() {
    if (gList.callbacks.close) gList.callbacks.close();
}

void Choose() {
    if (!gList.list || !gList.callbacks.choose) return;
    const int line = static_cast<int>(pwl_list_first_selected(gList.list));
    if (line >= 0) gList.callbacks.choose(line);
}

int32_t ListEvents(PwlWindow* window, PwlEvent* event) {
    if (window != gList.window) return 0;
    switch (event->kind) {
        case kPwlEvFocus:
            // The chooser goes when the user turns elsewhere.
            if (!event->focus.active) {
                PwlNwnd to = pwl_native_driver()->get_focus();
                if (!gList.list || (to != gList.list->native && to != gList.window->native)) Close();
            }
            return 0;
        case kPwlEvClose:
            Close();
            return 0;
        case kPwlEvChar:
            if (event->key.key == 27)
                Close();
            else if (event->key.key == 13)
                Choose();
            return 0;
        case kPwlEvControl:
            if (event->control.id != kListId) return 0;
            if (gList.keyMoving && event->control.a == 0) {
                // An arrow key moved the selection: the line is shown, not opened.
                gList.keyMoving = false;
                const int line = static_cast<int>(pwl_list_first_selected(gList.list));
                if (line >= 0) {
                    if (line < gList.top) gList.top = line;
                    if (gList.shown > 0 && line >= gList.top + gList.shown)
                        gList.top = line - gList.shown + 1;
                    if (gList.callbacks.hover) gList.callbacks.hover(line);
                }
                return 0;
            }
            gList.keyMoving = false;
            Choose();  // a click on a line, or a double click
            return 0;
        case kPwlEvTimer:
            if (event->timer.id == gList.timer) {
                int x = 0, y = 0;
                pwl_native_driver()->cursor_pos(&x, &y);
                HotlinkListTick(x, y);
            }
            return 0;
        default:
            return 0;
    }
}

}  // namespace

void HotlinkStatusMessage(const char* text) {
    StatusBarSetMessage(text);
}

void HotlinkStatusPaneMessage(const char* text) {
    StatusBarSetPaneMessage(text, 0);
}

int HotlinkListLineAt(int y, int lineHeight, int top, int count) {
    if (y < 0 || lineHeight <= 0) return -1;
    const int line = top + y / lineHeight;
    return line < count ? line : -1;
}

void HotlinkListTick(int x, int y) {
    if (!gList.window || !gList.list) return;
    // A key that moved nothing leaves no mark for the next click.
    gList.keyMoving = false;
    PwlNativeDriver* d = pwl_native_driver();
    int ox = 0, oy = 0, ow = 0, oh = 0;
    d->get_outer_rect(gList.window->native, &ox, &oy, &ow, &oh);
    if (x < ox || y < oy || x >= ox + ow || y >= oy + oh) {
        Close();  // the pointer left the chooser
        return;
    }
    int lx = 0, ly = 0, lw = 0, lh = 0;
    d->client_origin(gList.list->native, &lx, &ly);
    d->get_client_size(gList.list->native, &lw, &lh);
    if (x < lx || y < ly || x >= lx + lw || y >= ly + lh) return;
    const int line = HotlinkListLineAt(y - ly, gList.lineHeight, gList.top, gList.count);
    if (line < 0 || line == gList.hovered) return;
    gList.hovered = line;
    if (gList.callbacks.hover) gList.callbacks.hover(line);
}

void FileListPopupSize(int lines, int widest, int lineHeight, int scrollBarWidth, int* width, int* height) {
    const int shown = std::min(std::max(lines, 0), kVisibleLines);
    int w = std::max(widest, kMinWidth);
    if (lines > kVisibleLines) w += scrollBarWidth;
    if (width) *width = w;
    if (height) *height = lineHeight * shown;
}

void FileListPopupPlace(int x, int y, int width, int height, int screenWidth, int screenHeight, int out[4]) {
    // Beside the pointer, turned to its other side near the screen's edges.
    const int left = x + width < screenWidth - 10 ? x - 10 : x - width + 10;
    const int top = y + height < screenHeight - 10 ? y - 5 : y - height + 5;
    out[0] = left;
    out[1] = top;
    out[2] = left + width;
    out[3] = top + height;
}

PwlWindow* HotlinkListCreate(PwlWindow* owner, int h, int v, const char* const* texts, int count,
                             const HotlinkListCallbacks* callbacks) {
    if (!owner || !texts || count < 2) return nullptr;
    HotlinkListDestroy(gList.window);
    PwlPoint at = pwl_point_make(S16(h), S16(v));
    if (Screen()) pwl_win_translate_points(owner, Screen(), &at, 1);
    PwlRect first{0, 0, 20, 80};
    pwl_attr_set(nullptr, kPwlAttrMdiAsPopups, 1);
    PwlWindow* w = pwl_win_create(kPwlTypePlain, &first, "", 0, Screen(), kPwlWinNoMenu | kPwlWinInvisible,
                                  0xffffffffu, reinterpret_cast<void*>(&ListEvents), 0);
    pwl_attr_set(nullptr, kPwlAttrMdiAsPopups, 0);
    if (!w) return nullptr;
    gList.window = w;
    gList.callbacks = callbacks ? *callbacks : HotlinkListCallbacks{};
    PwlRect client{};
    pwl_win_get_client_rect(w, &client);
    gList.list = pwl_ctl_create(kPwlCtlListBox, &client, "", w, 0, 0, kListId);
    if (!gList.list) {
        gList.callbacks = HotlinkListCallbacks{};
        HotlinkListDestroy(w);
        return nullptr;
    }
    int widest = 0;
    for (int i = 0; i < count; ++i) {
        pwl_list_insert(gList.list, -1, texts[i]);
        widest = std::max(widest, MapUiTextWidth(w, texts[i]));
    }
    // No line starts selected: the list box gives no change for a click on
    // the selected line, so every first click opens its line.
    gList.count = count;
    gList.shown = std::min(count, kVisibleLines);
    gList.lineHeight = LineHeight(w);
    int width = 0, height = 0;
    FileListPopupSize(count, widest + 8, gList.lineHeight, kScrollBarWidth, &width, &height);
    int r[4];
    FileListPopupPlace(pwl_point_h(at), pwl_point_v(at), width + 2 * kBorder, height + 2 * kBorder,
                       static_cast<int>(pwl_attr_get(nullptr, kPwlAttrScreenWidth)),
                       static_cast<int>(pwl_attr_get(nullptr, kPwlAttrScreenHeight)), r);
    PwlRect outer{S16(r[1]), S16(r[0]), S16(r[3]), S16(r[2])};
    pwl_win_move(w, &outer);
    PwlRect inside{0, 0, S16(height), S16(width)};
    pwl_win_move(gList.list, &inside);
    pwl_win_show(w, 1);
    pwl_win_set_front(w);
    pwl_native_driver()->set_focus(gList.list->native);
    HookInstall();
    gList.timer = pwl_timer_create(w, 50);
    return w;
}

void HotlinkListDestroy(PwlWindow* list) {
    if (!list || list != gList.window) return;
    if (gList.timer > 0) pwl_timer_kill(gList.timer);
    gList = ListWin{};  // events of the destruction find no chooser
    HookRemove();
    if (pwl_win_is_valid(list)) pwl_win_destroy(list);
}

int HotlinkListCount(PwlWindow* list) {
    return list && list == gList.window && gList.list ? static_cast<int>(pwl_list_count(gList.list)) : 0;
}

int HotlinkListSelected(PwlWindow* list) {
    return list && list == gList.window && gList.list ? static_cast<int>(pwl_list_first_selected(gList.list))
                                                      : -1;
}
