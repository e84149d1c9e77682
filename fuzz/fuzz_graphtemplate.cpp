// Fuzzes graph template files: a file is read as a template, then, when it
// reads, its preview is drawn, a graph loaded from it is laid out and drawn
// with data and written back, and the written file is read again.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "fuzz/fuzzsupport.h"
#include "platform/chart/chart.h"

namespace {

// Runs a template file through the chart library's whole cycle: load, fill with data, draw through
// a port of empty callbacks, save and load again. Drawing needs the graph, a draw environment and
// the port together, and the environment is freed before the graph is saved. The preview is loaded
// separately from the path and does not depend on the graph loading. Seeds are copied from
// templates in the source tree, read whole by this function, which gives an empty string for a
// file that cannot be opened.
std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A port that draws nothing, so layout and drawing run without a window.
void NoPen(void*, std::uint32_t, std::int32_t, int) {}
void NoBrush(void*, std::uint32_t, int) {}
void NoPoints(void*, const ChartPoint*, std::int32_t) {}
void NoText(void*, std::int32_t, std::int32_t, const char*, const ChartFont*) {}
void NoInvert(void*, int) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzStart();
    if (FuzzWantSeeds()) {
        const std::string root = std::string(ORV_SOURCE_DIR) + "/res/graphs/";
        // Each pair is the seed's name, then its path below the graphs folder.
        const char* const seeds[][2] = {
            {"bars.3tf", "Bar/Clustered Bars.3tf"},
            {"bars3d.3tf", "3D Bar/3D Bars.3tf"},
            {"areas.3tf", "Area/Areas.3tf"},
            {"lines.3tf", "Line/Lines.3tf"},
            {"pie.3tf", "Pie/Pies.3tf"},
            {"bubble.3tf", "Bubble/Bubbles.3tf"},
            {"scatter.3tf", "Scatter/Labelled Scatter.3tf"},
        };
        for (const auto& seed : seeds) {
            std::string text = ReadWhole(root + seed[1]);
            // A template that is missing or empty is left out and the others are still written.
            if (!text.empty()) FuzzWriteSeed(seed[0], text);
        }
        std::exit(0);
    }
    // Without the library no input could be tested, so a failed start ends the process at once.
    if (InitTDGLIB() != 0) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput scope;
    const std::string folder = FuzzFreshFolder("run");
    const std::string path = folder + "/in.3tf";
    FuzzWriteFile(path, data, size);
    ChartPicture picture;
    ThumbWIN_LoadThumbnail(path.c_str(), &picture);
    ChartHandle graph = AllocGraphPtr();
    if (graph == 0) return 0;
    if (Load_TIFFGraph(graph, kChartLoadRestore, path.c_str()) == kChartErrNone) {
        ChartDataInfo info{};
        info.series = 3;
        info.groups = 4;
        if (SetGraphDataInfo(graph, &info) == kChartErrNone) {
            // The values cover negative, zero and positive: group 0 of series 0 gets -12.5, group
            // 1 is 0 in each series, and group 3 of series 2 gets 3 * 2 * 12.5 = 75.
            for (int s = 0; s < 3; ++s)
                for (int g = 0; g < 4; ++g) SetGraphRowColData(graph, s, g, (s + 1) * (g - 1) * 12.5);
        }
        // Zeroed so that members not set below hold no stray values.
        ChartPort port{};
        port.pen = NoPen;
        port.brush = NoBrush;
        port.polygon = NoPoints;
        port.polyline = NoPoints;
        port.text = NoText;
        port.invert = NoInvert;
        ChartHandle env = AllocDrawEnvPtr(nullptr, 1);
        if (env != 0) {
            DESetPortInfo(env, &port, 3);
            const ChartRect device{0, 0, 320, 240};
            DESetDestRect(env, &device);
            DrawBegin(env);
            DrawTheGraph(env, graph, 0, 0, 0);
            DrawEnd(env);
            ChartNode node = 0;
            // Made after drawing, so the lookup runs on a graph that has been laid out.
            FindDetNode(graph, ChartPoint{0, 0}, &node);
            FreeDrawEnvPtr(env);
        }
        const std::string copy = folder + "/out.3tf";
        if (Save_TIFFGraph(graph, kChartSaveAll, 0, 0, copy.c_str()) == kChartErrNone) {
            ChartHandle again = AllocGraphPtr();
            if (again != 0) {
                // A file the library reports as saved must load again; the abort makes a failure
                // here show up as a crash.
                if (Load_TIFFGraph(again, kChartLoadRestore, copy.c_str()) != kChartErrNone) std::abort();
                FreeGraphPtr(again);
            }
        }
    }
    // Reached whether or not the template loaded, so the graph is freed on both paths.
    FreeGraphPtr(graph);
    return 0;
}
