#pragma once
// What the OGC services reach above themselves: the wait of the GML
// library's requests, which keeps the desktop drawn and lets Esc stop them.
// The slot stands in the list below the table; empty, it answers as written
// there.
#include "core/hookcheck.h"

struct OgcHooks {
    // One turn of a request's wait (about every 100 ms): true when the user
    // stopped it. Empty: nothing waits for the user; the time-outs end a
    // dead server (false).
    bool (*requestWait)();
};

inline constexpr HookSlot kOgcHookSlots[] = {
    ORV_HOOK_FILLED(OgcHooks, requestWait, "interchange"),
};

// Copied; null empties every hook.
void OgcSetHooks(const OgcHooks* hooks);
const OgcHooks* OgcGetHooks();
