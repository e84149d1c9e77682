// The engine's own small rasteriser: a port that draws into an image of
// 0x00RRGGBB pixels, for template previews. Polygons fill by the even-odd
// rule, lines are one pixel wide, texts show as a bar of their colour.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/chart/chartint.h"

namespace {

ChartRaster* RasterOf(void* c) {
    return static_cast<ChartRaster*>(c);
}

// Clipping happens here, pixel by pixel, so the shape functions may pass coordinates outside the
// image. While inverting is set the given colour is ignored and the pixel's 24 colour bits are
// flipped, so plotting the same pixel a second time restores it.
void Plot(ChartRaster* r, std::int32_t x, std::int32_t y, std::uint32_t colour) {
    if (x < 0 || y < 0 || x >= r->width || y >= r->height) return;
    std::uint32_t& p = r->pixels[static_cast<std::size_t>(y) * r->width + x];
    p = r->inverting ? (p ^ 0xFFFFFF) : (colour & 0xFFFFFF);
}

// Walks from a to b with an integer error term and plots both ends. From (0,0) to (2,1), err
// starts at 2 - 1 = 1; the first pass steps both axes, the second only x, giving (0,0), (1,1),
// (2,1).
void Segment(ChartRaster* r, ChartPoint a, ChartPoint b) {
    std::int32_t dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
    const std::int32_t sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    std::int32_t err = dx + dy;
    for (int guard = 0; guard < 100000; ++guard) {
        Plot(r, a.x, a.y, r->penColour);
        if (a.x == b.x && a.y == b.y) break;
        const std::int32_t e2 = 2 * err;
        if (e2 >= dy) err += dy, a.x += sx;
        if (e2 <= dx) err += dx, a.y += sy;
    }
}

// Style 0 means no stroke: RasterPolyline then draws nothing and RasterPolygon leaves out its
// outline.
void RasterPen(void* c, std::uint32_t colour, std::int32_t, int style) {
    RasterOf(c)->penColour = colour;
    RasterOf(c)->penStyle = style;
}

void RasterBrush(void* c, std::uint32_t colour, int solid) {
    RasterOf(c)->brushColour = colour;
    RasterOf(c)->brushSolid = solid;
}

void RasterPolyline(void* c, const ChartPoint* p, std::int32_t n) {
    ChartRaster* r = RasterOf(c);
    if (r->penStyle == 0) return;
    for (std::int32_t i = 1; i < n; ++i) Segment(r, p[i - 1], p[i]);
}

void RasterPolygon(void* c, const ChartPoint* p, std::int32_t n) {
    ChartRaster* r = RasterOf(c);
    if (n < 2) return;
    if (r->brushSolid) {
        std::int32_t top = p[0].y, bottom = p[0].y;
        for (std::int32_t i = 1; i < n; ++i) top = std::min(top, p[i].y), bottom = std::max(bottom, p[i].y);
        top = std::max(top, 0);
        bottom = std::min(bottom, r->height - 1);
        std::vector<double> xs;
        for (std::int32_t y = top; y <= bottom; ++y) {
            xs.clear();
            // Rows are sampled at their centre. Vertices are whole numbers, so none lies on the
            // sample line: crossings come in pairs, and a horizontal edge never reaches the
            // division by b.y - a.y.
            const double sy = y + 0.5;
            for (std::int32_t i = 0, j = n - 1; i < n; j = i++) {
                const ChartPoint a = p[i], b = p[j];
                if ((a.y > sy) != (b.y > sy)) xs.push_back(a.x + (sy - a.y) * (b.x - a.x) / (b.y - a.y));
            }
            std::sort(xs.begin(), xs.end());
            for (std::size_t k = 0; k + 1 < xs.size(); k += 2) {
                // A pixel is filled when its centre lies between the two crossings. Crossings 2.0
                // and 5.0 give ceil(1.5) = 2 to floor(4.5) = 4, three pixels.
                const std::int32_t from = static_cast<std::int32_t>(std::ceil(xs[k] - 0.5));
                const std::int32_t to = static_cast<std::int32_t>(std::floor(xs[k + 1] - 0.5));
                for (std::int32_t x = std::max(from, 0); x <= std::min(to, r->width - 1); ++x)
                    Plot(r, x, y, r->brushColour);
            }
        }
    }
    // The outline goes over the fill, and the extra segment closes the shape from the last point
    // to the first.
    if (r->penStyle != 0) {
        for (std::int32_t i = 1; i < n; ++i) Segment(r, p[i - 1], p[i]);
        Segment(r, p[n - 1], p[0]);
    }
}

void RasterText(void* c, std::int32_t x, std::int32_t y, const char* text, const ChartFont* font) {
    ChartRaster* r = RasterOf(c);
    if (!text || !font || font->height < 3) return;
    // The width formula must stay equal to the one in RasterMeasure, or the bar won't fill the
    // measured space. Four bytes at height 10 give a bar 20 wide, on rows y + 3 to y + 5.
    const std::int32_t w = static_cast<std::int32_t>(std::strlen(text)) * font->height / 2;
    const std::int32_t t = y + font->height / 3, h = std::max(1, font->height / 3);
    for (std::int32_t yy = t; yy < t + h; ++yy)
        for (std::int32_t xx = x; xx < x + w; ++xx) Plot(r, xx, yy, font->colour);
}

void RasterMeasure(void*, const char* text, const ChartFont* font, std::int32_t* width,
                   std::int32_t* height) {
    const std::int32_t n = text ? static_cast<std::int32_t>(std::strlen(text)) : 0;
    *width = n * font->height / 2;
    *height = font->height;
}

void RasterInvert(void* c, int on) {
    RasterOf(c)->inverting = on;
}

}  // namespace

// The port keeps the bare raster pointer as the context for its functions, so the raster must
// outlive it.
ChartPort ChartRasterPort(ChartRaster* raster) {
    return ChartPort{raster,         &RasterPen,  &RasterBrush,   &RasterPolyline,
                     &RasterPolygon, &RasterText, &RasterMeasure, &RasterInvert};
}
