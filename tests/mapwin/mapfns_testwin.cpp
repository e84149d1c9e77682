// Registered windows of kinds the map window functions do not own, for the
// map function tests (the window layer's headers stay out of the map's).
#include "frame/pads.h"
#include "frame/winreg.h"
#include "frame/winwrap.h"
#include "pwlwin/src/pwl_window.h"

int MapFnsTestMakeWindow(int kind) {
    PwlWindow* w = WinCreate({.title = "Other",
                              .layerType = kPwlTypeDocument,
                              .resizable = 1,
                              .closeBox = 1,
                              .background = -1,
                              .kind = kind});
    return pwl_win_is_valid(w) ? w->serial : 0;
}

void MapFnsTestDropWindow(int id) {
    PwlWindow* w = pwl_win_from_word(id);
    if (w && WinIsRegistered(w)) CloseDocumentWindow(w);
}

// The pad statements as the frame's start-up installs them.
void MapFnsTestPadsBegin() {
    ButtonPadsTestReset();
    ButtonPadsInit();
    ButtonPadsSetStartupMode(0);
}

void MapFnsTestPadsEnd() {
    ButtonPadsTestReset();
}
