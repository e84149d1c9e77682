// Window ids of the statement language over the registry.
#include "frame/winids.h"

#include "frame/dispatch.h"
#include "frame/floatwin.h"
#include "frame/msgwin.h"
#include "frame/winreg.h"
#include "pwlwin/src/pwl_window.h"

namespace {
PwlWindow* WindowOf(std::int32_t id) {
    if (id == 0) return nullptr;
    PwlWindow* w = pwl_win_from_word(id);
    return WinIsRegistered(w) ? w : nullptr;
}
std::int32_t IdOf(PwlWindow* w) {
    return pwl_win_is_valid(w) ? w->serial : 0;
}
}  // namespace

Flag16 WinIdIsRegistered(std::int32_t id) {
    return WindowOf(id) ? 1 : 0;
}

PwlWindow* WinIdWindow(std::int32_t id) {
    return WindowOf(id);
}

int WinIdKind(std::int32_t id) {
    int32_t kind = 0;
    if (PwlWindow* w = WindowOf(id)) GetWindowKind(w, &kind, nullptr);
    return kind;
}

std::int32_t WinIdLastOfKind(int kind) {
    return IdOf(kind == kWinKindNone ? GetLastDocumentWindow() : WinLastOfKind(kind));
}

std::int32_t WinIdSpecial(int number) {
    // A closed special window is only hidden: Open Window shows it again.
    switch (number) {
        case 1003:
            return IdOf(MessageWindow());
        case 1007:
            return IdOf(WinLastOfKind(kWinKindRuler));
        case 1008:
            return IdOf(WinLastOfKind(kWinKindInfo));
        case 1009:
            return IdOf(WinLastOfKind(kWinKindLegend));
        case 1010:
            return IdOf(WinLastOfKind(kWinKindStatistics));
        default:
            return 0;
    }
}

Flag16 WinIdSpecialRequest(int kind, std::int32_t id, int value) {
    return SpecialWindowRequest(kind, WindowOf(id), value);
}

std::int32_t WinIdFindByTitle(const char* title, int* kind) {
    int32_t k = 0;
    PwlWindow* w = nullptr;
    if (!WinFindByTitle(title, &k, &w)) return 0;
    if (kind) *kind = k;
    return IdOf(w);
}

void WinIdEnableCloseBox(std::int32_t id, int enable) {
    if (PwlWindow* w = WindowOf(id)) WinEnableCloseBox(w, enable);
}

void WinIdSendEvent(std::int32_t id, int kind) {
    PwlWindow* w = WindowOf(id);
    if (!w) return;
    PwlEvent event{};
    event.kind = kind;
    DispatchWindowEvent(w, &event);
}
