// The tools' hook table for what lies above them.
#include "maptools/hooks.h"

namespace {
MapToolsHooks gMapToolsHooks{};
ORV_HOOK_TABLE(MapToolsHooks, gMapToolsHooks, kMapToolsHookSlots);
}  // namespace

void MapToolsSetHooks(const MapToolsHooks* hooks) {
    gMapToolsHooks = hooks ? *hooks : MapToolsHooks{};
}

const MapToolsHooks* MapToolsGetHooks() {
    return &gMapToolsHooks;
}
