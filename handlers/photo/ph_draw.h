#pragma once
// The view of a band (its pixels against storage coordinates) and the
// drawing of a map's tiles into it.
#include <cmath>
#include <cstdint>

#include "handlers/photo/ph_util.h"

namespace photo {

class TMap;
class TMyBitmap;

class TDrawView {
  public:
    void SetSize(int dpiIndex, std::int32_t width, std::int32_t height, double physicalWidth,
                 double physicalHeight);
    void SetOrigin(double x, double y, double xScale, double yScale);
    void Shift(double dx, double dy);
    void Fit();
    SRect DeviceToStorage(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) const;

    std::int32_t width = 0, height = 0;
    SRect rect{0, 0, 0, 0};
    SRect previous{0, 0, 0, 0};
    double cornerX = 0, cornerY = 0;
    double xScale = 1, yScale = 1;
    double xInv = 1, yInv = 1;
    double aspect = 1;
    double scaleValue = 0;
    std::int32_t scaleValueInt = 0;
    bool keepPrevious = false;
    std::uint8_t dpiIndex = 1;
    double physicalWidth = 1, physicalHeight = 1;

  private:
    void Derive();
};

// The device rectangle GDI coordinates can take (narrower on the old
// platforms), and the screen's depth; module start-up measures them.
void InitDisplay();
struct DeviceRect {
    std::int32_t left, top, right, bottom;
};
DeviceRect SafeArea();
// The module's point buffer: (maximum points per stroke) x 8 bytes.
bool GrowPointBuffer(std::int64_t points);
void FreePointBuffer();
std::int64_t PointBufferBytes();
// Storage points to device points of the point buffer (the view's corner
// and reciprocals, taken when a layer's drawing starts).
void SetPointConversion(const TDrawView& view);
bool StorageToDevice(const double* xy, int n);
const std::int32_t* PointBuffer();

// Device coordinates of a storage coordinate: pixel edges, which lie half
// way between pixel centres, go to the pixel boundary after them.
inline std::int32_t DeviceRound(double v) {
    const double r = std::floor(v + 0.5);
    if (r != r) return 0;
    return r < -2147483647.0 ? -2147483647 : r > 2147483646.0 ? 2147483646 : static_cast<std::int32_t>(r);
}

}  // namespace photo
