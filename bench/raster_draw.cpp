// A 10,000 x 10,000 GeoTIFF drawn into a 1920 x 1080 map view through the
// map pipeline and the raster engine (the registration, the engine's plane at
// the step the view needs, brightness and contrast at their neutral values),
// full extent and zoomed to a tenth of it, against QPainter's own scaled
// draw of the same decoded picture into a QImage of that size. Both pictures
// must agree in at least 97 % of their pixels; the times and the ratio are
// printed. ORVANE_BENCH_RASTER_SIDE sets another side.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "coordsys/coordsys.h"
#include "core/errors.h"
#include "frame/startup.h"
#include "kestrel/runstate.h"
#include "mapwin/mapexport.h"
#include "mapwin/maphost.h"
#include "mapwin/maprec.h"
#include "mapwin/mapview.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
const int kSide =
    std::getenv("ORVANE_BENCH_RASTER_SIDE") ? std::atoi(std::getenv("ORVANE_BENCH_RASTER_SIDE")) : 10000;
const char* const kPath = "/tmp/orvane_bench_raster.tif";

// Colour bands that change every 250 pixels, so that both draws can be
// compared pixel by pixel after their different rounding.
void PixelAt(int x, int y, std::uint8_t* rgb) {
    rgb[0] = static_cast<std::uint8_t>((x / 250) * 37);
    rgb[1] = static_cast<std::uint8_t>((y / 250) * 53);
    rgb[2] = static_cast<std::uint8_t>(((x / 250 + y / 250) % 2) * 200);
}

// One metre a pixel in UTM zone 33 from (500000, 5000000 + side).
bool WriteGeoTiff() {
    TIFF* tif = TIFFOpen(kPath, "w8");
    if (!tif) return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kSide);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kSide);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
    static const TIFFFieldInfo kGeo[] = {
        {33550, -1, -1, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, const_cast<char*>("ModelPixelScale")},
        {33922, -1, -1, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, const_cast<char*>("ModelTiepoint")},
        {34735, -1, -1, TIFF_SHORT, FIELD_CUSTOM, 1, 1, const_cast<char*>("GeoKeyDirectory")},
    };
    TIFFMergeFieldInfo(tif, kGeo, 3);
    const double scale[3] = {1, 1, 0};
    const double tie[6] = {0, 0, 0, 500000, 5000000.0 + kSide, 0};
    const std::uint16_t keys[16] = {1, 1, 0, 3, 1024, 0, 1, 1, 1025, 0, 1, 1, 3072, 0, 1, 32633};
    TIFFSetField(tif, 33550, 3, scale);
    TIFFSetField(tif, 33922, 6, tie);
    TIFFSetField(tif, 34735, 16, keys);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(kSide) * 3);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) PixelAt(x, y, &row[static_cast<std::size_t>(x) * 3]);
        if (TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y), 0) < 0) {
            TIFFClose(tif);
            return false;
        }
    }
    TIFFClose(tif);
    return true;
}

struct Scene {
    PwlWindow* window = nullptr;
    QImage decoded;
    bool ok = false;
};

Scene& Build() {
    static Scene s;
    static bool built = false;
    if (built) return s;
    built = true;
    char why[256];
    if (!WriteGeoTiff() || !RuntimeStart(why, sizeof why) || !MapWinHostEnsure()) return s;
    MapWinStart();
    std::remove("/tmp/orvane_bench_raster.tab");
    if (!RunStatements("Register Table \"/tmp/orvane_bench_raster.tif\" Type \"RASTER\" Into "
                       "\"/tmp/orvane_bench_raster.tab\"\nOpen Table \"/tmp/orvane_bench_raster.tab\" As "
                       "Big\nMap From Big\n",
                       0, 0, nullptr))
        return s;
    s.window = MapWinLastWindow();
    QImageReader::setAllocationLimit(0);
    s.decoded = QImage(kPath).convertToFormat(QImage::Format_RGB32);
    s.ok = s.window && MapWinFromWindow(s.window) && !s.decoded.isNull();
    ErrClear();
    return s;
}

// The map's system with its view mapped onto the whole output: the part of
// the picture (its pixels, in which the map of a raster keeps its view) that
// the QPainter draw takes, the same picture pixels a window pixel across.
QRectF ShowPart(Scene& s, double fraction, CoordSysRec* viewSys) {
    MapWinRec* rec = MapWinFromWindow(s.window);
    const double perPixel = kSide * fraction / kWidth;
    const double w = kWidth * perPixel, h = kHeight * perPixel;
    const DRect view{kSide / 2.0 - w / 2, kSide / 2.0 - h / 2, kSide / 2.0 + w / 2, kSide / 2.0 + h / 2};
    *viewSys = rec->content->coordSys;
    const IntRect device{0, 0, kWidth, kHeight};
    CSysSetViewMapping(viewSys, &device, &view);
    return QRectF(view.x1, view.y1, w, h);
}

void RunDraw(benchmark::State& state, double fraction, const char* name) {
    Scene& s = Build();
    if (!s.ok) {
        state.SkipWithError("the raster map could not be made");
        return;
    }
    CoordSysRec viewSys{};
    const QRectF part = ShowPart(s, fraction, &viewSys);
    std::vector<std::uint32_t> pixels;
    MapWinRenderPixelsAt(s.window, kWidth, kHeight, 0, &viewSys, &pixels);  // the first decode is not timed
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    double mapMs = 0, qtMs = 0;
    int iterations = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        MapWinRenderPixelsAt(s.window, kWidth, kHeight, 0, &viewSys, &pixels);
        auto t1 = std::chrono::steady_clock::now();
        image.fill(Qt::white);
        {
            QPainter p(&image);
            p.drawImage(QRectF(0, 0, kWidth, kHeight), s.decoded, part);
        }
        auto t2 = std::chrono::steady_clock::now();
        mapMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        qtMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
        ++iterations;
    }
    long agree = 0, total = 0;
    if (pixels.size() == static_cast<std::size_t>(kWidth) * kHeight)
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const std::uint32_t a = pixels[static_cast<std::size_t>(y) * kWidth + x];
                const QRgb b = image.pixel(x, y);
                ++total;
                agree += std::abs(static_cast<int>((a >> 16) & 0xFF) - qRed(b)) <= 8 &&
                         std::abs(static_cast<int>((a >> 8) & 0xFF) - qGreen(b)) <= 8 &&
                         std::abs(static_cast<int>(a & 0xFF) - qBlue(b)) <= 8;
            }
    const double share = total ? static_cast<double>(agree) / static_cast<double>(total) : 0;
    if (share < 0.97) state.SkipWithError("the two pictures differ");
    state.counters["map_ms"] = mapMs / iterations;
    state.counters["qpainter_ms"] = qtMs / iterations;
    state.counters["ratio"] = mapMs / qtMs;
    std::printf(
        "raster_draw %s: map pipeline %.1f ms, QPainter scaled draw %.1f ms, ratio %.2f; "
        "pixels agreeing %.2f %%; %u cores\n",
        name, mapMs / iterations, qtMs / iterations, mapMs / qtMs, share * 100,
        std::thread::hardware_concurrency());
}

void BM_RasterFullExtent(benchmark::State& state) {
    RunDraw(state, 1.0, "full extent");
}
void BM_RasterZoomed(benchmark::State& state) {
    RunDraw(state, 0.1, "zoomed to a tenth");
}
BENCHMARK(BM_RasterFullExtent)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RasterZoomed)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
