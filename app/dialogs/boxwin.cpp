// The core's error, warning and question boxes as window-layer dialogs.
#include "dialogs/boxwin.h"

#include "core/hooks.h"
#include "pwlwin/src/pwl_alert.h"

namespace {

int Present(int kind, const char* text, const char* b1, const char* b2, const char* b3) {
    const char* t = text ? text : "";
    switch (kind) {
        case 1:
            pwl_msg_warning_v("%s", t);
            return 0;
        case 3: {
            if (!b1) return 0;
            int pressed = pwl_msg_ask_v(b1, b2, b3, "%s", t);
            return pressed < 0 ? 0 : pressed;
        }
        default:
            // Errors; a fatal error ends the program after its box, in the core.
            pwl_msg_error_v("%s", t);
            return 0;
    }
}

}  // namespace

void FrameBoxesInstall(int on) {
    CoreHooks core = *CoreGetHooks();
    core.presentBox = on ? Present : nullptr;
    CoreSetHooks(&core);
}
