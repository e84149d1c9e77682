// The chooser's window: a plain popup holding one list box, placed beside
// the pointer and sized to its lines.
#include <algorithm>
#include <cstring>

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
};
ListWin gList;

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
    gList.callbacks.choose(static_cast<int>(pwl_list_first_selected(gList.list)));
}

int32_t ListEvents(PwlWindow* window, PwlEvent* event) {
    if (window != gList.window) return 0;
    switch (event->kind) {
        case kPwlEvFocus:
            // The chooser goes when the user turns elsewhere.
            if (!event->focus.active && pwl_win_get_focus() != gList.list) Close();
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
            if (event->control.id == kListId) Choose();
            return 0;
        default:
            return 0;
    }
}

}  // namespace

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
    pwl_list_select(gList.list, 0, 1);
    int width = 0, height = 0;
    FileListPopupSize(count, widest + 8, LineHeight(w), kScrollBarWidth, &width, &height);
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
    return w;
}

void HotlinkListDestroy(PwlWindow* list) {
    if (!list || list != gList.window) return;
    gList = ListWin{};  // events of the destruction find no chooser
    if (pwl_win_is_valid(list)) pwl_win_destroy(list);
}

int HotlinkListCount(PwlWindow* list) {
    return list && list == gList.window && gList.list ? static_cast<int>(pwl_list_count(gList.list)) : 0;
}

int HotlinkListSelected(PwlWindow* list) {
    return list && list == gList.window && gList.list ? static_cast<int>(pwl_list_first_selected(gList.list))
                                                      : -1;
}
