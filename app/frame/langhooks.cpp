// The statement language's window questions, answered by the registry.
#include "core/hooks.h"
#include "frame/winids.h"
#include "kestrel/clauses.h"

void FrameLanguageHooksInstall() {
    ClauseWindowHooks w = *GetClauseWindowHooks();
    w.isRegistered = WinIdIsRegistered;
    w.kindOf = WinIdKind;
    w.lastOfKind = WinIdLastOfKind;
    w.special = WinIdSpecial;
    SetClauseWindowHooks(&w);
    CoreHooks core = *CoreGetHooks();
    core.findWindowByTitle = WinIdFindByTitle;
    CoreSetHooks(&core);
}

void FrameLanguageHooksRemove() {
    ClauseWindowHooks w = *GetClauseWindowHooks();
    w.isRegistered = nullptr;
    w.kindOf = nullptr;
    w.lastOfKind = nullptr;
    w.special = nullptr;
    SetClauseWindowHooks(&w);
    CoreHooks core = *CoreGetHooks();
    core.findWindowByTitle = nullptr;
    CoreSetHooks(&core);
}
