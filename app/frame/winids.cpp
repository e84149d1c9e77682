// Window ids of the statement language over the registry.
#include "frame/winids.h"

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

int WinIdKind(std::int32_t id) {
    int32_t kind = 0;
    if (PwlWindow* w = WindowOf(id)) GetWindowKind(w, &kind, nullptr);
    return kind;
}

std::int32_t WinIdLastOfKind(int kind) {
    return IdOf(kind == 0 ? GetLastDocumentWindow() : WinLastOfKind(kind));
}

std::int32_t WinIdSpecial(int number) {
    if (number == 1003) {
        MessageWinRec* r = MessageWindowRecord();
        return r && r->shown ? IdOf(MessageWindow()) : 0;
    }
    return 0;
}

std::int32_t WinIdFindByTitle(const char* title, int* kind) {
    int32_t k = 0;
    PwlWindow* w = nullptr;
    if (!WinFindByTitle(title, &k, &w)) return 0;
    if (kind) *kind = k;
    return IdOf(w);
}
