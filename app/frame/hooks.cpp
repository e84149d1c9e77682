// The frame shell's hook table for what lies above it.
#include "frame/hooks.h"

namespace {
FrameHooks gHooks{};
ORV_HOOK_TABLE(FrameHooks, gHooks, kFrameHookSlots);
}  // namespace

void FrameSetHooks(const FrameHooks* hooks) {
    gHooks = hooks ? *hooks : FrameHooks{};
}

const FrameHooks* FrameGetHooks() {
    return &gHooks;
}
