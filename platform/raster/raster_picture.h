#pragma once
// Inside the raster engine: a picture reader gives the size, kind and
// registration of a file at once and decodes its pixels into a plane on
// demand, every step-th pixel when the whole picture would not fit.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/raster/ovraster.h"

enum class PlaneFormat : std::uint8_t { kIndex8, kRgb24, kArgb32 };

struct Plane {
    std::int32_t width = 0, height = 0;  // of the plane (the picture's divided by step)
    std::int32_t step = 1;
    PlaneFormat format = PlaneFormat::kRgb24;
    std::uint32_t palette[256] = {};  // 0xAARRGGBB of the indexed format
    std::vector<std::uint8_t> bits;   // rows top down, width x bytes-per-pixel each

    int BytesPerPixel() const {
        return format == PlaneFormat::kIndex8 ? 1 : format == PlaneFormat::kRgb24 ? 3 : 4;
    }
    std::uint32_t At(std::int32_t x, std::int32_t y) const {
        const std::uint8_t* p = bits.data() + (static_cast<std::size_t>(y) * width + x) * BytesPerPixel();
        switch (format) {
            case PlaneFormat::kIndex8:
                return palette[*p];
            case PlaneFormat::kRgb24:
                return 0xFF000000u | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
            default:
                return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[0]} << 16) |
                       (std::uint32_t{p[1]} << 8) | p[2];
        }
    }
};

// The bytes a plane of the picture takes at a step.
inline std::uint64_t PlaneBytes(std::int32_t width, std::int32_t height, int bytesPerPixel,
                                std::int32_t step) {
    const std::uint64_t w = (static_cast<std::uint64_t>(width) + step - 1) / step;
    const std::uint64_t h = (static_cast<std::uint64_t>(height) + step - 1) / step;
    return w * h * static_cast<std::uint64_t>(bytesPerPixel);
}

class PictureReader {
  public:
    virtual ~PictureReader() = default;
    std::int32_t width = 0, height = 0;
    std::int32_t kind = kOvKindColour;
    int bytesPerPixel = 3;  // of the plane it decodes into
    std::vector<OvControlPoint> points;
    std::int32_t projectionKind = kOvProjectionNone;
    std::int32_t code = 0;
    // Fills the plane at `step`; 0 with an error code and a reason on failure
    // (the plane is then left empty).
    virtual int Decode(Plane* plane, std::int32_t step, std::int32_t* error, std::string* why) = 0;
};

// Limits of what a file may claim before anything is allocated for it.
constexpr std::int32_t kPictureMaxSide = 1 << 20;
constexpr std::uint64_t kPictureMaxBand = std::uint64_t{256} << 20;

// A TIFF (or GeoTIFF) from a file, or from memory (the bytes must outlive the
// reader). Null with an error code and a reason when it cannot be read.
std::unique_ptr<PictureReader> OpenTiffPicture(const std::string& path, std::int32_t* error,
                                               std::string* why);
std::unique_ptr<PictureReader> OpenTiffPictureMemory(const std::uint8_t* data, std::size_t size,
                                                     std::int32_t* error, std::string* why);
// PNG, JPEG, BMP and GIF through Qt's image readers.
std::unique_ptr<PictureReader> OpenQtPicture(const std::string& path, std::int32_t* error, std::string* why);
// Whether the first bytes are those of a TIFF file.
bool LooksLikeTiff(const std::uint8_t* head, std::size_t size);
