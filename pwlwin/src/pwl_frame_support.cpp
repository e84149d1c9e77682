// Frame support entries of the layer.
#include "pwlwin/src/pwl_frame_support.h"

#include "platform/native/native.h"
#include "pwlwin/src/pwl_winstate.h"

void pwl_frame_set_accelerators(const PwlFrameAccel* entries, int count) {
    PwlWinState& s = pwl_ws();
    s.accelerators.clear();
    for (int i = 0; entries && i < count; ++i) {
        const PwlFrameAccel& e = entries[i];
        PwlAccel a{0, e.key, e.tag};
        if (e.flags & 0x04) a.mods |= PWLN_MOD_SHIFT;
        if (e.flags & 0x08) a.mods |= PWLN_MOD_CONTROL;
        if (e.flags & 0x10) a.mods |= PWLN_MOD_ALT;
        if (!(e.flags & 0x01)) {
            // A character key: control characters stand for Ctrl and a letter.
            if (e.key >= 1 && e.key <= 26) {
                a.key = 'A' + e.key - 1;
                a.mods |= PWLN_MOD_CONTROL;
            } else if (e.key >= 'a' && e.key <= 'z') {
                a.key = e.key - 'a' + 'A';
            }
        }
        s.accelerators.push_back(a);
    }
}

int pwl_frame_accelerator_count() {
    return static_cast<int>(pwl_ws().accelerators.size());
}

int pwl_frame_grab_window(const char* title, const char* pngPath, int* menuItems) {
    return pwl_native_grab_window(title, pngPath, menuItems);
}
