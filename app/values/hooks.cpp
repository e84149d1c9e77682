/*
 * Keeps one shared hook table, replaced whole on each set; the getter's pointer stays valid.
 */
#include "values/hooks.h"

namespace {
ValuesHooks gHooks{};
ORV_HOOK_TABLE(ValuesHooks, gHooks, kValuesHookSlots);
}  // namespace

void ValuesSetHooks(const ValuesHooks* hooks) {
    gHooks = hooks ? *hooks : ValuesHooks{};
}

const ValuesHooks* ValuesGetHooks() {
    return &gHooks;
}
