// The map window's hook table for what lies above it.
#include "mapwin/hooks.h"

namespace {
MapWinHooks gHooks{};
ORV_HOOK_TABLE(MapWinHooks, gHooks, kMapWinHookSlots);
}  // namespace

void MapWinSetHooks(const MapWinHooks* hooks) {
    gHooks = hooks ? *hooks : MapWinHooks{};
}

const MapWinHooks* MapWinGetHooks() {
    return &gHooks;
}
