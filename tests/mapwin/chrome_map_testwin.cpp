// The frame and its queue for the chrome test of map windows (the window
// layer's headers stay out of the map's).
#include "tests/mapwin/chrome_map_testwin.h"

#include "frame/statusbar.h"
#include "frame/tile.h"
#include "pwlwin/src/pwl_frame_support.h"
#include "tests/frame/frame_support.h"

namespace {

// Runs one whole frame for a test and feeds it input: each input helper posts a message to a
// window's queue and then pumps. The single run lives here. Begin creates it once and merely
// reports its state again on later calls, while end deletes it and clears the pointer so that
// another begin can start afresh.
FrameRun* gRun = nullptr;

// Vertical goes into the high 16 bits and horizontal into the low. The masks stop a negative h
// from spilling over v: (-1, 2) packs as 0x0002FFFF.
intptr_t Packed(int h, int v) {
    return static_cast<intptr_t>((static_cast<uint32_t>(v & 0xFFFF) << 16) |
                                 static_cast<uint32_t>(h & 0xFFFF));
}

void Post(PwlWindow* w, uint32_t msg, uintptr_t wp, intptr_t lp) {
    if (w && w->native) pwl_queue_post(w->native, msg, wp, lp, 0);
}

}  // namespace

bool ChromeFrameBegin() {
    if (gRun) return gRun->ok;
    gRun = new FrameRun(true);
    return gRun->ok;
}

void ChromeFrameEnd() {
    delete gRun;
    gRun = nullptr;
}

void ChromePump() {
    FrameRun::pump();
}

void ChromeWheel(PwlWindow* w, int delta, int h, int v) {
    // The delta is cut to 16 bits before the shift, so -120 travels as 0xFF88 in the high word and
    // leaves the low word zero.
    Post(w, PWLM_MOUSEWHEEL, static_cast<uintptr_t>(static_cast<uint16_t>(delta)) << 16, Packed(h, v));
    ChromePump();
}

void ChromeMiddle(PwlWindow* w, int down, int h, int v) {
    Post(w, down ? PWLM_MBUTTONDOWN : PWLM_MBUTTONUP, 0, Packed(h, v));
    ChromePump();
}

void ChromeMove(PwlWindow* w, int h, int v) {
    Post(w, PWLM_MOUSEMOVE, 0, Packed(h, v));
    ChromePump();
}

bool ChromeStatusBarAtTheBottom() {
    if (!StatusBarWindow() || !StatusBarIsShown()) return false;
    PwlRect client{}, bar{}, area{};
    pwl_win_get_client_rect(FrameRun::frame(), &client);
    pwl_win_get_outer_rect(StatusBarWindow(), &bar);
    FrameGetClientArea(&area);
    return bar.bottom == client.bottom && bar.bottom - bar.top == StatusBarHeight() && area.bottom <= bar.top;
}

void ChromeStatusText(int pane, const char* text) {
    StatusBarSetPaneText(pane, text);
    ChromePump();
}

int ChromeGrabFrame(const char* png) {
    int menuItems = 0;
    return pwl_frame_grab_window("Orvane", png, &menuItems);
}
