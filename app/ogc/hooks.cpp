// The OGC services' hook table for what lies above them.
#include "ogc/hooks.h"

namespace {
OgcHooks gOgcHooks{};
ORV_HOOK_TABLE(OgcHooks, gOgcHooks, kOgcHookSlots);
}  // namespace

void OgcSetHooks(const OgcHooks* hooks) {
    gOgcHooks = hooks ? *hooks : OgcHooks{};
}

const OgcHooks* OgcGetHooks() {
    return &gOgcHooks;
}
