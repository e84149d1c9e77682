// Where the frame first opens: where the user left it, else over most of the
// screen; and where it stands when the program ends, kept in the settings store.
// Both are the frame's own rectangle (the window manager's decoration left
// out), so a frame put back stands exactly where it stood.
#include <cstdio>
#include <string>

#include "frame/placement.h"
#include "platform/native/native.h"
#include "platform/registry/registry.h"
#include "pwlwin/src/pwl_window.h"

namespace {

constexpr const char* kFrameKey = "Software\\Orvane\\Orvane\\Frame";
constexpr const char* kPlacementName = "Placement";

PwlRect gFirst{};

int ScreenHeight() {
    return static_cast<int>(pwl_attr_get(nullptr, kPwlAttrScreenHeight));
}
int ScreenWidth() {
    return static_cast<int>(pwl_attr_get(nullptr, kPwlAttrScreenWidth));
}

// The saved rectangle when it is one the screen can show.
bool SavedPlacement(PwlRect* out) {
    RegValue v;
    if (!RegStoreGet(kFrameKey, kPlacementName, &v) || v.type != kRegText) return false;
    int top = 0, left = 0, bottom = 0, right = 0;
    if (std::sscanf(v.data.c_str(), "%d %d %d %d", &top, &left, &bottom, &right) != 4) return false;
    const int sw = ScreenWidth(), sh = ScreenHeight();
    if (right - left < 300 || bottom - top < 200) return false;
    // At least a corner of it on the screen, or it is no placement to come back to.
    if (sw > 0 && sh > 0 && (left >= sw - 50 || top >= sh - 50 || right <= 50 || bottom <= 50)) return false;
    *out = PwlRect{static_cast<std::int16_t>(top), static_cast<std::int16_t>(left),
                   static_cast<std::int16_t>(bottom), static_cast<std::int16_t>(right)};
    return true;
}

}  // namespace

void FrameChooseFirstPlacement() {
    PwlRect r{};
    if (!SavedPlacement(&r)) {
        const int sw = ScreenWidth(), sh = ScreenHeight();
        if (sw <= 0 || sh <= 0) return;
        // Nine tenths of the screen each way, centred: room for the panel and the decoration.
        const int w = sw * 9 / 10, h = sh * 9 / 10;
        const int left = (sw - w) / 2, top = (sh - h) / 2;
        r = PwlRect{static_cast<std::int16_t>(top), static_cast<std::int16_t>(left),
                    static_cast<std::int16_t>(top + h), static_cast<std::int16_t>(left + w)};
    }
    gFirst = r;
    pwl_attr_set(nullptr, kPwlAttrTaskRect, reinterpret_cast<PwlAttrValue>(&gFirst));
}

void FramePlaceAsChosen() {
    auto* frame = reinterpret_cast<PwlWindow*>(pwl_attr_get(nullptr, kPwlAttrTaskWindow));
    if (!pwl_win_is_valid(frame) || !frame->native || gFirst.right <= gFirst.left) return;
    PwlNativeDriver* d = pwl_native_driver();
    if (d->is_maximized(frame->native) || d->is_minimized(frame->native)) return;
    // Made for the rectangle before its menu bar and bars were in it: the
    // frame itself takes the rectangle now, before it is shown.
    d->set_own_rect(frame->native, gFirst.left, gFirst.top, gFirst.right - gFirst.left,
                    gFirst.bottom - gFirst.top);
}

void FrameStorePlacement() {
    auto* frame = reinterpret_cast<PwlWindow*>(pwl_attr_get(nullptr, kPwlAttrTaskWindow));
    if (!pwl_win_is_valid(frame) || !frame->native) return;
    PwlNativeDriver* d = pwl_native_driver();
    if (d->is_minimized(frame->native)) return;
    WinSavePlacement(frame);
    int x = 0, y = 0, w = 0, h = 0;
    d->get_own_rect(frame->native, &x, &y, &w, &h);
    if (w <= 0 || h <= 0) return;
    char text[64];
    std::snprintf(text, sizeof text, "%d %d %d %d", y, x, y + h, x + w);
    RegValue v;
    v.type = kRegText;
    v.data = text;
    RegStoreSet(kFrameKey, kPlacementName, v);
}
