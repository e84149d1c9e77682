#pragma once
// What the OGC services reach above themselves: the wait of the GML
// library's requests, which keeps the desktop drawn and lets Esc stop them.
// The slot stands in the list below the table; empty, it answers as written
// there.
#include "core/hookcheck.h"

struct OgcHooks {
    // A request of the GML library's clients: its begin (phase 0), one turn
    // of its wait (phase 1, about every 100 ms: true when the user stopped
    // it) and its end (phase 2), as gmlbridge.h numbers them. Empty: nothing
    // waits for the user; the time-outs end a dead server (false).
    bool (*requestWait)(int phase);
};

inline constexpr HookSlot kOgcHookSlots[] = {
    ORV_HOOK_FILLED(OgcHooks, requestWait, "interchange"),
};

// Copied; null empties every hook.
void OgcSetHooks(const OgcHooks* hooks);
const OgcHooks* OgcGetHooks();
