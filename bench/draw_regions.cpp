// 100,000 region outlines of 50 nodes each, spread over and around a
// 1920 x 1080 window: clipped and drawn through the map drawing layer into
// the window's image, against the same outlines drawn with plain QPainter
// calls into a QImage of the same size. The two sides' pixels are compared
// one by one on a sparse subset of the outlines (they must agree within 2 %)
// and the time ratio is reported.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "coordsys/xform.h"
#include "core/memory.h"
#include "draw/drawdev.h"
#include "frame/startup.h"
#include "geometry/mapobject.h"
#include "geometry/objderived.h"
#include "mapwin/mapdraw.h"
#include "tests/support/drawwindow.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kCount = 100000, kNodes = 50;

struct Outlines {
    std::vector<MemHandle> objects;
    std::vector<QPolygon> polygons;
    Outlines() {
        std::mt19937 rng(11);
        std::uniform_int_distribution<int> cx(-300, kWidth + 300), cy(-300, kHeight + 300), rad(4, 60);
        for (int i = 0; i < kCount; ++i) {
            int x = cx(rng), y = cy(rng), r = rad(rng);
            std::vector<IntPoint> ring;
            QPolygon poly;
            for (int k = 0; k < kNodes - 1; ++k) {
                double a = 2 * 3.141592653589793 * k / (kNodes - 1);
                double rr = r * (k % 2 ? 0.6 : 1.0);
                IntPoint p{x + static_cast<int>(rr * std::cos(a)), y + static_cast<int>(rr * std::sin(a))};
                ring.push_back(p);
                poly << QPoint(p.x, p.y);
            }
            ring.push_back(ring.front());
            poly << poly.front();
            MemHandle h = nullptr;
            MapObject* o = nullptr;
            NewMapObject(&h, &o, kObjRegion, 0);
            int idx = 0;
            ObjAddSection(o, kNodes, &idx);
            ObjInsertNodes(o, idx, 0, ring.data(), kNodes);
            ObjUpdateBounds(o);
            objects.push_back(h);
            polygons.push_back(poly);
        }
    }
};

Outlines& Data() {
    static Outlines d;
    return d;
}

void BM_DrawRegionOutlines(benchmark::State& state) {
    static bool started = false;
    if (!started) {
        char why[256];
        if (!RuntimeStart(why, sizeof why)) std::fprintf(stderr, "runtime: %s\n", why);
        started = true;
    }
    DrawTestWindow win(kWidth, kHeight);
    if (!win.ok) {
        state.SkipWithError("no window");
        return;
    }
    int iw = 0, ih = 0;
    win.size(&iw, &ih);
    if (iw < kWidth || ih < kHeight) {
        state.SkipWithError("the window's image is smaller than 1920 x 1080");
        return;
    }
    Outlines& d = Data();
    PenStyle pen{1, 2, 0, 0};
    BrushStyle hollow{1, 0, 0xFFFFFF, 1};
    MapDrawStyle style = MapDrawStyleFrom(&pen, &hollow);
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    double layerMs = 0, qtMs = 0, ownMs = 0;
    // The drawing layer's own share: the same calls into a device that only
    // counts the points it is handed.
    static long handed = 0;
    DrawDevice counting = *DrawWindowLayerDevice();
    counting.polygon = [](PwlWindow*, const std::uint32_t*, std::int32_t n) { handed += n; };
    counting.polyline = [](PwlWindow*, const std::uint32_t*, std::int32_t n) { handed += n; };
    int iterations = 0;
    // The pen and brush an object's drawing sets before its region is drawn.
    DrawSetPen(win.w, &pen);
    DrawSetBrushRecord(win.w, &style.brush);
    for (auto _ : state) {
        win.fill(0xFFFFFF);
        auto t0 = std::chrono::steady_clock::now();
        for (MemHandle h : d.objects)
            DrawRegionMapped(win.w, static_cast<MapObject*>(h), XformIdentity(), &style);
        auto t1 = std::chrono::steady_clock::now();
        image.fill(Qt::white);
        {
            QPainter p(&image);
            p.setPen(QPen(Qt::black, 0));
            p.setBrush(Qt::NoBrush);
            for (const QPolygon& poly : d.polygons) p.drawPolyline(poly);
        }
        auto t2 = std::chrono::steady_clock::now();
        DrawSetDevice(&counting);
        for (MemHandle h : d.objects)
            DrawRegionMapped(win.w, static_cast<MapObject*>(h), XformIdentity(), &style);
        DrawSetDevice(nullptr);
        auto t3 = std::chrono::steady_clock::now();
        layerMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        qtMs += std::chrono::duration<double, std::milli>(t2 - t1).count();
        ownMs += std::chrono::duration<double, std::milli>(t3 - t2).count();
        ++iterations;
    }
    // Both sides draw the same outlines. All of them cover nearly the whole
    // image, so the pixels are compared on a sparse subset, one by one.
    constexpr int kCompared = 2000;
    win.fill(0xFFFFFF);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setPen(QPen(Qt::black, 0));
        p.setBrush(Qt::NoBrush);
        for (int i = 0; i < kCompared; ++i) {
            DrawRegionMapped(win.w, static_cast<MapObject*>(d.objects[i]), XformIdentity(), &style);
            p.drawPolyline(d.polygons[i]);
        }
    }
    // Two rasterisers step a one-pixel line differently: a pixel counts as
    // matched when the other side drew one within a pixel of it.
    std::vector<char> a(static_cast<std::size_t>(kWidth) * kHeight), b(a.size());
    for (int v = 0; v < kHeight; ++v)
        for (int h = 0; h < kWidth; ++h) {
            a[static_cast<std::size_t>(v) * kWidth + h] = win.px(h, v) != 0xFFFFFF;
            b[static_cast<std::size_t>(v) * kWidth + h] = image.pixel(h, v) != qRgb(255, 255, 255);
        }
    auto near = [&](const std::vector<char>& img, int h, int v) {
        for (int y = std::max(0, v - 1); y <= std::min(kHeight - 1, v + 1); ++y)
            for (int x = std::max(0, h - 1); x <= std::min(kWidth - 1, h + 1); ++x)
                if (img[static_cast<std::size_t>(y) * kWidth + x]) return true;
        return false;
    };
    long ours = 0, theirs = 0, differ = 0;
    for (int v = 0; v < kHeight; ++v)
        for (int h = 0; h < kWidth; ++h) {
            std::size_t i = static_cast<std::size_t>(v) * kWidth + h;
            ours += a[i];
            theirs += b[i];
            differ += (a[i] && !near(b, h, v)) || (b[i] && !near(a, h, v));
        }
    double diff = static_cast<double>(differ) / static_cast<double>(std::max(1L, theirs));
    if (diff > 0.02) state.SkipWithError("the two images differ");
    state.counters["layer_ms"] = layerMs / iterations;
    state.counters["qpainter_ms"] = qtMs / iterations;
    state.counters["ratio"] = layerMs / qtMs;
    state.counters["layer_own_ms"] = ownMs / iterations;
    state.counters["pixels_layer"] = static_cast<double>(ours);
    state.counters["pixels_qpainter"] = static_cast<double>(theirs);
    std::printf(
        "draw_regions: layer %.1f ms, QPainter %.1f ms, ratio %.2f; the layer's own clipping and calls "
        "%.1f ms (%.2f of QPainter); pixels of %d outlines %ld vs %ld, %ld unmatched\n",
        layerMs / iterations, qtMs / iterations, layerMs / qtMs, ownMs / iterations, ownMs / qtMs, kCompared,
        ours, theirs, differ);
}
BENCHMARK(BM_DrawRegionOutlines)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
