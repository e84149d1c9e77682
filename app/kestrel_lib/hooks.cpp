/*
 * Holds a private copy of the hook table, so the caller's struct can go away and an empty
 * commandInfo hook answers 0.
 */
#include "kestrel_lib/hooks.h"

namespace {
KestrelLibHooks gHooks{};
ORV_HOOK_TABLE(KestrelLibHooks, gHooks, kKestrelLibHookSlots);
}  // namespace

void KestrelLibSetHooks(const KestrelLibHooks* hooks) {
    gHooks = hooks ? *hooks : KestrelLibHooks{};
}

Flag16 KestrelLibCommandInfo(ValueCell* cell, int slot) {
    return gHooks.commandInfo ? gHooks.commandInfo(cell, slot) : 0;
}

const KestrelLibHooks* KestrelLibGetHooks() {
    return &gHooks;
}
