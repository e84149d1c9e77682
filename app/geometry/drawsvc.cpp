#include "geometry/drawsvc.h"

#include "core/utils.h"

namespace {
std::int32_t gOutputScale = 0;
std::int32_t gResolution = 96;
}  // namespace

void SetPenDeviceResolution(std::int32_t pixelsPerInch) {
    if (pixelsPerInch > 0) gResolution = pixelsPerInch;
}

std::int32_t PenDeviceResolution() {
    return gResolution;
}

void SetOutputScaleFactor(std::int32_t factor) {
    gOutputScale = factor;
}

std::int32_t OutputScaleFactor() {
    return gOutputScale;
}

double TenthPointsToDevice(double v) {
    return gResolution * v / 720.0;
}

std::int32_t PenWidthPixels(std::int16_t code) {
    if (code >= 10) return static_cast<std::int32_t>(TenthPointsToDevice(code - 10));
    if (code <= 1) return 1;
    return gOutputScale > 0 ? code * gOutputScale : code;
}

double PenWidthScale(double x, std::int16_t code) {
    if (code >= 10) return x * TenthPointsToDevice(code - 10);
    if (code <= 0) return x;
    return gOutputScale > 0 ? x * code * gOutputScale : x * code;
}

std::int32_t PenPatternScaledWidth(std::int32_t n, std::int16_t code) {
    return RoundToInt(PenWidthScale(n, code));
}
