// The statement language's window requests, answered by the frame.
#include "core/hooks.h"
#include "frame/winids.h"
#include "kestrel/hooks.h"

// Copies each current table and changes one slot, so hooks that others filled survive.
void FrameLanguageHooksInstall() {
    KestrelHooks w = *KestrelGetHooks();
    w.windowEvent = WinIdSendEvent;
    KestrelSetHooks(&w);
    CoreHooks core = *CoreGetHooks();
    core.findWindowByTitle = WinIdFindByTitle;
    CoreSetHooks(&core);
}

// Clears the same two slots, whoever filled them last, and keeps the rest of both tables.
void FrameLanguageHooksRemove() {
    KestrelHooks w = *KestrelGetHooks();
    w.windowEvent = nullptr;
    KestrelSetHooks(&w);
    CoreHooks core = *CoreGetHooks();
    core.findWindowByTitle = nullptr;
    CoreSetHooks(&core);
}
