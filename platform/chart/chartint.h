#pragma once
// The chart engine's records: a graph (its look, data and the items of its
// last layout), a draw environment and a selection list, each behind a
// handle of the engine's own tables.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/chart/chart.h"

// The object ids of the items the engine lays out.
enum : std::int16_t {
    kChObjChart = 1,
    kChObjTitle = 2,
    kChObjSubtitle = 3,
    kChObjFootnote = 4,
    kChObjGroupTitle = 5,
    kChObjY1Title = 6,
    kChObjLegendSwatch = 8,  // stands for its series
    kChObjLegendText = 9,
    kChObjBar = 256,
    kChObjLine = 258,
    kChObjMarker = 259,
    kChObjLegend = 260,
    kChObjY2Title = 268,
    kChObjLegendTitle = 276,
    kChObjArea = 286,
    kChObjSlice = 341,
    kChObjSliceLabel = 342,
    kChObjSliceFeeler = 343,
    kChObjAreaEdge = 396,
    kChObjAreaDepth = 397,
    kChObjPointLabel = 513,
    kChObjPlot = 516,
    kChObjScatter = 520,
    kChObjValueLine = 521,
    kChObjValueGrid = 522,
    kChObjValueLabels = 523,
    kChObjBubble = 527,
    kChObjGroupLine = 528,
    kChObjGroupLabels = 529,
    kChObjGroupGrid = 530,
    kChObjRiserFront = 540,
    kChObjRiserSide = 541,
    kChObjRiserTop = 542,
};

// How an item is drawn.
enum class ChartShape : std::uint8_t { kNone, kPolygon, kPolyline, kText };

struct ChartItem {
    std::int16_t objectId = 0, series = -1, group = -1;
    ChartShape shape = ChartShape::kNone;
    ChartRect box{};                  // engine coordinates
    std::vector<ChartPoint> points;   // the outline (polygons) or the line (polylines)
    std::vector<std::int32_t> parts;  // polylines of several parts: where each starts
    std::uint32_t fill = 0xFFFFFF, line = 0;
    std::int16_t filled = 1, lineStyle = 1, lineWidth = 1;
    std::string text;
    std::int32_t textHeight = 0;  // engine units
    std::int16_t bold = 0;
    ChartNodeRef ref{};
};

// The look of a text item.
struct ChartTextLook {
    std::int32_t height = 0;  // engine units; 0 the default of the item
    std::int16_t bold = -1;   // -1 the default
    std::uint32_t colour = 0;
    std::int16_t shown = 1;
};

struct ChartGraph {
    std::int16_t type = 0, subtype = 0;
    std::int16_t orientation = 0, pickMode = 1, depth = 0, legend = 1, grid = 1, scaleAuto = 1, angle = 40;
    double scaleMin = 0, scaleMax = 100;
    std::int32_t series = 1, groups = 1;
    std::vector<double> data;  // series x groups, series-major
    std::vector<std::string> seriesLabels, groupLabels;
    std::string texts[kChartTextCount];
    std::map<int, std::uint32_t> seriesColours;
    std::map<int, ChartTextLook> looks;  // by object id
    std::uint32_t background = 0xFFFFFF, plotFill = 0xFFFFFF;
    std::map<int, ChartRect> places;  // items the user moved
    std::vector<ChartItem> items;     // the last layout, in drawing order
};

struct ChartEnv {
    ChartPort port{};
    bool hasPort = false;
    std::int32_t mode = 1;
    ChartRect dest{0, 0, 640, 480};
    bool drawing = false;
};

struct ChartList {
    ChartSelItem* first = nullptr;
    std::int32_t count = 0;
};

ChartGraph* ChartGraphOf(ChartHandle graph);
ChartEnv* ChartEnvOf(ChartHandle environment);
ChartList* ChartListOf(ChartHandle list);

// The default look of a text item and the colour of a series.
ChartTextLook ChartLookOf(const ChartGraph& g, int objectId);
std::uint32_t ChartSeriesColour(const ChartGraph& g, int series);
double ChartValue(const ChartGraph& g, int series, int group);
const char* ChartTextOfObject(const ChartGraph& g, int objectId);

// Lays the graph out for a device rectangle (text measured through the port
// when it has one).
void ChartLayout(ChartGraph* g, const ChartEnv* env);
// Draws the items of the last layout.
void ChartDrawItems(const ChartGraph& g, const ChartEnv* env);
// Engine to device coordinates.
ChartPoint ChartToDevice(const ChartEnv* env, ChartPoint p);
std::int32_t ChartDeviceHeightOf(const ChartEnv* env, std::int32_t engineHeight);

// Template text: the graph written out, and read back into a fresh graph
// (0, or the kChartErr of the first line that cannot be read).
std::string ChartTemplateText(const ChartGraph& g);
std::int32_t ChartTemplateRead(const std::string& text, ChartGraph* g, bool texts);

// The engine's own drawing into pixels, for previews: a port over a
// width x height image of 0x00RRGGBB pixels.
struct ChartRaster {
    std::int32_t width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t penColour = 0, brushColour = 0;
    int penStyle = 1, brushSolid = 1, inverting = 0;
};
ChartPort ChartRasterPort(ChartRaster* raster);
