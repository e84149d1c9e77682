// The map window's hook table for what lies above it.
#include "mapwin/hooks.h"

namespace {
MapWinHooks gHooks{};
}

void MapWinSetHooks(const MapWinHooks* hooks) {
    gHooks = hooks ? *hooks : MapWinHooks{};
}

const MapWinHooks* MapWinGetHooks() {
    return &gHooks;
}
