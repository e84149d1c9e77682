// The device-context operations over the window layer.
#include "dialogs/popup.h"
#include "pwlwin/src/pwl_draw.h"

void* WinGetOwnDC(PwlWindow* w) {
    return reinterpret_cast<void*>(pwl_attr_get(w, kPwlAttrDcOverride));
}

void* WinGetDC(PwlWindow* w) {
    return pwl_gdi_get_window_dc(pwl_app_get_instance(), w);
}

void* WinGetDrawDC(PwlWindow* w) {
    void* own = WinGetOwnDC(w);
    return own ? own : WinGetDC(w);
}

Flag16 WinReleaseDrawDC(PwlWindow*, void*) {
    // The cached context stays with its window; an override belongs to its picture.
    return 1;
}

void* WinGetOutputDC(PwlWindow* w) {
    return pwl_gdi_get_text_dc(pwl_app_get_instance(), w);
}

Flag16 WinReleaseDC(PwlWindow*, void*) {
    return 1;
}
