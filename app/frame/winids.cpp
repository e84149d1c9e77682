// The language's window requests that the frame answers.
#include "frame/winids.h"

#include "frame/dispatch.h"
#include "frame/floatwin.h"
#include "frame/winreg.h"
#include "pwlwin/src/pwl_window.h"

Flag16 WinIdSpecialRequest(int kind, std::int32_t id, int value) {
    return SpecialWindowRequest(kind, WinIdWindow(id), value);
}

// Gives the serial of the window found, or 0. The kind is written only when the title matched, so
// a caller must set its own default beforehand.
std::int32_t WinIdFindByTitle(const char* title, int* kind) {
    int32_t k = 0;
    PwlWindow* w = nullptr;
    if (!WinFindByTitle(title, &k, &w)) return 0;
    if (kind) *kind = k;
    return pwl_win_is_valid(w) ? w->serial : 0;
}

void WinIdSendEvent(std::int32_t id, int kind) {
    PwlWindow* w = WinIdWindow(id);
    if (!w) return;
    // Zeroed, so the receiver finds no leftover data beside the kind.
    PwlEvent event{};
    event.kind = kind;
    DispatchWindowEvent(w, &event);
}
