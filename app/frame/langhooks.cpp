// The statement language's window questions, answered by the registry.
#include "core/hooks.h"
#include "frame/winids.h"
#include "kestrel/clauses.h"
#include "kestrel/hooks.h"

void FrameLanguageHooksInstall() {
    KestrelHooks w = *KestrelGetHooks();
    w.windowOf = WinIdWindow;
    w.kindOf = WinIdKind;
    w.closeBoxEnable = WinIdEnableCloseBox;
    w.windowEvent = WinIdSendEvent;
    w.lastOfKind = WinIdLastOfKind;
    w.special = WinIdSpecial;
    KestrelSetHooks(&w);
    CoreHooks core = *CoreGetHooks();
    core.findWindowByTitle = WinIdFindByTitle;
    CoreSetHooks(&core);
}

void FrameLanguageHooksRemove() {
    KestrelHooks w = *KestrelGetHooks();
    w.windowOf = nullptr;
    w.kindOf = nullptr;
    w.closeBoxEnable = nullptr;
    w.windowEvent = nullptr;
    w.lastOfKind = nullptr;
    w.special = nullptr;
    KestrelSetHooks(&w);
    CoreHooks core = *CoreGetHooks();
    core.findWindowByTitle = nullptr;
    CoreSetHooks(&core);
}
