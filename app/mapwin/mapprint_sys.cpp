// The window-layer side of map printing: a page's pixels put onto the print
// window one to one.
#include <cstring>
#include <vector>

#include "draw/scratchdc.h"
#include "mapwin/mapsys.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_window.h"

Flag16 MapSysBlitPixels(PwlWindow* window, int x, int y, int width, int height,
                        const std::vector<std::uint32_t>& pixels) {
    if (!window || width < 1 || height < 1 || pixels.size() < static_cast<std::size_t>(width) * height)
        return 0;
    // A 32-bit memory image: the header, then the rows top-down.
    std::vector<std::uint8_t> image(sizeof(PwlBitmapDesc) + static_cast<std::size_t>(width) * height * 4);
    PwlBitmapDesc d{};
    d.type = 0;
    d.width = width;
    d.height = height;
    d.stride = width * 4;
    d.planes = 1;
    d.bpp = 32;
    std::memcpy(image.data(), &d, sizeof d);
    std::memcpy(image.data() + sizeof d, pixels.data(), static_cast<std::size_t>(width) * height * 4);
    PwlNobj bitmap = pwl_bitmap_from_memory(image.data(), image.size());
    if (!bitmap) return 0;
    PwlRect dest{static_cast<int16_t>(y), static_cast<int16_t>(x), static_cast<int16_t>(y + height),
                 static_cast<int16_t>(x + width)};
    Flag16 drawn = pwl_pict_draw(window, bitmap, &dest) ? 1 : 0;
    GdiDeleteObject(bitmap);
    return drawn;
}
