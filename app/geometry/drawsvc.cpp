/*
 * Turns pen width codes into device pixels or into scale factors for pattern lengths. The
 * calculations take their device as an argument, while the screen variants read one shared
 * resolution, so a width computed before that is set uses 96 pixels per inch.
 */
#include "geometry/drawsvc.h"

#include "core/utils.h"

namespace {
std::int32_t gScreenResolution = 96;
}  // namespace

void SetPenDeviceResolution(std::int32_t pixelsPerInch) {
    if (pixelsPerInch > 0) gScreenResolution = pixelsPerInch;
}

std::int32_t PenDeviceResolution() {
    return gScreenResolution;
}

PenDevice ScreenPenDevice() {
    return PenDevice{gScreenResolution, 0};
}

double TenthPointsToDevice(double v, std::int32_t resolution) {
    return resolution * v / 720.0;
}

std::int32_t PenWidthPixels(std::int16_t code, const PenDevice& device) {
    // At 96 pixels per inch code 30 means 20 tenths of a point: 96 * 20 / 720 = 2.67, cut to 2.
    // Code 10 gives 0.
    if (code >= 10) return static_cast<std::int32_t>(TenthPointsToDevice(code - 10, device.resolution));
    if (code <= 1) return 1;
    return device.factor > 0 ? code * device.factor : code;
}

std::int32_t PenWidthPixels(std::int16_t code) {
    return PenWidthPixels(code, ScreenPenDevice());
}

double PenWidthScale(double x, std::int16_t code, const PenDevice& device) {
    if (code >= 10) return x * TenthPointsToDevice(code - 10, device.resolution);
    if (code <= 0) return x;
    return device.factor > 0 ? x * code * device.factor : x * code;
}

std::int32_t PenPatternScaledWidth(std::int32_t n, std::int16_t code, const PenDevice& device) {
    return RoundToInt(PenWidthScale(n, code, device));
}
