// The windows the exit questions go through, in registry order.
#include "frame/exitprompt.h"
#include "frame/winreg.h"

PwlWindow* ExitNextMapWindow(PwlWindow* after) {
    WinCursor cursor;
    bool passed = after == nullptr;
    for (PwlWindow* w = NextDocumentWindow(1, &cursor); w; w = NextDocumentWindow(0, &cursor)) {
        if (!passed) {
            passed = w == after;
            continue;
        }
        std::int32_t kind = 0;
        GetWindowKind(w, &kind, nullptr);
        if (kind == kWinKindMap) return w;
    }
    return nullptr;
}
