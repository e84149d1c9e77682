#include "geometry/drawsvc.h"

namespace {
std::int32_t gOutputScale = 0;
std::int32_t gResolution = 96;
}  // namespace

void SetPenDeviceResolution(std::int32_t pixelsPerInch) {
    if (pixelsPerInch > 0) gResolution = pixelsPerInch;
}

void SetOutputScaleFactor(std::int32_t factor) {
    gOutputScale = factor;
}

std::int32_t PenWidthPixels(std::int16_t code) {
    if (code >= 10) {
        return static_cast<std::int32_t>(static_cast<std::int64_t>(gResolution) * (code - 10) / 720);
    }
    if (code <= 1) return 1;
    return gOutputScale > 0 ? code * gOutputScale : code;
}
