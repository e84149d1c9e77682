// Map windows printed: the map's view drawn off screen at the size it has on
// screen and stretched onto the page's output rectangle, so that symbols and
// line widths keep their proportions to the map.
#include <cstring>
#include <vector>

#include "core/utils.h"
#include "frame/winprint.h"
#include "frame/winreg.h"
#include "mapwin/mapexport.h"
#include "mapwin/mapsys.h"
#include "pwlwin/src/pwl_draw.h"
#include "pwlwin/src/pwl_window.h"

namespace {

// Printer dots for one screen pixel (never below 1).
double PageScale(const PrintSettings* s) {
    auto dpi = static_cast<int>(pwl_attr_get(nullptr, kPwlAttrDpiX));
    double k = s->dpiX > 0 ? static_cast<double>(s->dpiX) / (dpi > 0 ? dpi : 96) : 1.0;
    return k < 1 ? 1 : k;
}

Flag16 OnePage(PwlWindow*, void**, PrintSettings*, int first) {
    return first ? 1 : 0;
}

// The map keeps its on-screen size, at the printer's resolution.
void Layout(PrintSettings* s) {
    int w = 0, h = 0;
    MapSysClientSize(s->window, &w, &h);
    double k = PageScale(s);
    s->wantWidth = RoundToInt(w * k);
    s->wantHeight = RoundToInt(h * k);
}

void DrawBand(PwlWindow* printWindow, void*, PrintSettings* s) {
    int outW = s->outRight - s->outLeft, outH = s->outBottom - s->outTop;
    if (outW < 1 || outH < 1) return;
    double k = PageScale(s);
    int w = RoundToInt(outW / k), h = RoundToInt(outH / k);
    if (w < 1) w = 1;
    if (h < 1) h = 1;
    std::vector<std::uint32_t> pixels;
    if (!MapWinRenderPixels(s->window, w, h, &pixels) || pixels.size() < static_cast<std::size_t>(w) * h)
        return;
    // A 32-bit memory image: the header, then the rows top-down.
    std::vector<std::uint8_t> image(sizeof(PwlBitmapDesc) + pixels.size() * 4);
    PwlBitmapDesc d{};
    d.type = 0;
    d.width = w;
    d.height = h;
    d.stride = w * 4;
    d.planes = 1;
    d.bpp = 32;
    std::memcpy(image.data(), &d, sizeof d);
    std::memcpy(image.data() + sizeof d, pixels.data(), pixels.size() * 4);
    PwlNobj bitmap = pwl_bitmap_from_memory(image.data(), image.size());
    if (!bitmap) return;
    PwlRect dest{static_cast<int16_t>(s->outTop), static_cast<int16_t>(s->outLeft),
                 static_cast<int16_t>(s->outBottom), static_cast<int16_t>(s->outRight)};
    pwl_pict_draw(printWindow, bitmap, &dest);
    pwl_gdi_delete_object(bitmap);
}

const WinPrintKindOps kMapPrint = {OnePage, nullptr, DrawBand, Layout, nullptr};

}  // namespace

void MapWinPrintInstall(int on) {
    WinPrintSetKindOps(kWinKindMap, on ? &kMapPrint : nullptr);
}
