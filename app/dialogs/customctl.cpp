// Picture controls: capture, toggling and the keys.
#include "dialogs/customctl.h"

#include <strings.h>

namespace {

// Decides how picture controls answer the mouse and the keys, without drawing anything. The shared
// gTrack names the one control that holds the mouse: a press sets it, moves update whether the
// pointer is inside, and the release clears it and decides on a click. The Space key works without
// this capture.
PicCtlTracking gTrack;

bool IsButton(int type) {
    return type == kPicPushButton || type == kPicToggleButton;
}
bool IsPicker(int type) {
    return type == kPicPicker || type == kPicPickerAlt;
}
void Toggle(PicCtlState* c) {
    // Any state other than latched becomes latched.
    c->state = c->state == kPicLatched ? kPicReleased : kPicLatched;
}

}  // namespace

PicCtlTracking* PicCtlTrack() {
    return &gTrack;
}

void BitmapCtlPress(PicCtlState* c, int origin) {
    if (!c) return;
    c->pressOrigin = static_cast<int16_t>(origin);
    gTrack.captured = c;
    gTrack.inside = 1;
}

Flag16 BitmapCtlMove(PicCtlState* c, int x, int y) {
    if (!c || gTrack.captured != c) return 0;
    // Coordinates count from the control's top left corner; a width of 20 takes x from 0 to 19.
    int16_t inside = x >= 0 && x < c->width && y >= 0 && y < c->height ? 1 : 0;
    // Only crossing the edge counts as a change.
    if (inside == gTrack.inside) return 0;
    gTrack.inside = inside;
    return 1;
}

Flag16 BitmapCtlRelease(PicCtlState* c, int x, int y) {
    if (!c || gTrack.captured != c) return 0;
    bool inside = x >= 0 && x < c->width && y >= 0 && y < c->height;
    // Letting go outside cancels the press, so the toggle keeps its state.
    if (c->type == kPicToggleButton && inside) Toggle(c);
    gTrack = PicCtlTracking{};
    return inside && !IsPicker(c->type) ? 1 : 0;
}

Flag16 BitmapCtlKeyDown(PicCtlState* c, int key, int repeated) {
    if (!c || key != ' ' || repeated || !IsButton(c->type)) return 0;
    c->pressOrigin = 0;
    // The click is reported when Space comes up, in BitmapCtlKeyUp.
    return 0;
}

Flag16 BitmapCtlKeyUp(PicCtlState* c, int key) {
    if (!c || key != ' ' || !IsButton(c->type)) return 0;
    if (c->type == kPicToggleButton) Toggle(c);
    return 1;
}

Flag16 BitmapCtlPressedLook(const PicCtlState* c) {
    if (!c) return 0;
    // While captured, the pointer decides: even a latched toggle looks released when dragged off.
    if (gTrack.captured == c) return gTrack.inside;
    return c->type == kPicToggleButton && c->state == kPicLatched ? 1 : 0;
}

int32_t BitmapCtlDialogCode(int type) {
    if (type == kPicPushButton) return 0x2000;
    if (type == kPicToggleButton) return 0x40;
    if (IsPicker(type)) return 1;
    return 0;
}

int32_t BitmapCtlHitTest(int type) {
    if (IsButton(type) || IsPicker(type)) return 1;
    return type == kPicStatic ? -1 : 0;
}

int32_t BitmapCtlMouseActivate(int type) {
    if (IsButton(type) || IsPicker(type)) return 1;
    return type == kPicStatic ? 3 : 0;
}

Flag16 FocusIsEditControl(const char* className, int hasParent, int parentIsModalFrame) {
    if (!className || !hasParent || parentIsModalFrame) return 0;
    return strcasecmp(className, "EDIT") == 0 || strcasecmp(className, "RICHEDIT") == 0 ? 1 : 0;
}
