// The raster code's hook table for what lies above it.
#include "raster/hooks.h"

namespace {
RasterHooks gRasterHooks{};
ORV_HOOK_TABLE(RasterHooks, gRasterHooks, kRasterHookSlots);
}  // namespace

void RasterSetHooks(const RasterHooks* hooks) {
    gRasterHooks = hooks ? *hooks : RasterHooks{};
}

const RasterHooks* RasterGetHooks() {
    return &gRasterHooks;
}
