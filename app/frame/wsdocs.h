#pragma once
// The workspace statements of the document windows other than maps: browsers,
// graphs, layouts, redistricters, theme legend and cartographic legend
// windows, and the printer, export and digitizer settings. The windows
// themselves are built by their owners; each writer here works on a record of
// what its statements need, which the owner fills from its window.
#include <cstdint>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "core/types.h"
#include "geometry/rect.h"
#include "geometry/styles.h"

struct TableRec;
struct MapObject;

// Where a window stands, in inches, and its size state (1 min, 2 max).
struct WsPlacement {
    double left = 0, top = 0, width = 0, height = 0;
    int sizeState = 0;
};

struct WsBrowserColumn {
    std::string expression;  // as text; a table column's expression is its name
    std::string title;
};
struct WsBrowserRec {
    TableRec* table = nullptr;
    std::vector<WsBrowserColumn> columns;
    bool tableColumnsInOrder = true;  // the shown columns are the table's, in its order
    WsPlacement placement;
    std::int32_t firstRow = 1;
    std::int32_t firstColumn = 0;
    bool fontDiffers = false;  // from the default browser font
    FontStyle font{};
    bool gridOff = false;
};
Flag16 WsWriteBrowser(const WsBrowserRec& browser, std::string* out);

struct WsGraphRec {
    TableRec* table = nullptr;
    std::vector<std::string> expressions;
    WsPlacement placement;
    std::string settings;  // the graph's own settings text, written after its statement
};
Flag16 WsWriteGraph(const WsGraphRec& graph, std::string* out);

struct WsLayoutRec {
    WsPlacement placement;
    CoordSysRec coordSys{};                 // of the layout's table, bounds included
    std::vector<const MapObject*> objects;  // the layout's objects
    bool ruler = false, pageBreaks = false;
    int frameContents = 0;  // 0 off, 1 active, 2 on
    double zoom = 1;        // 1 is 100 per cent
    DPoint centre{};        // paper coordinates
    bool autoscroll = true, smartPan = false;
    bool snapMode = false;
    std::int16_t threshold = -1;  // the window's own snap threshold, -1 none
};
Flag16 WsWriteLayout(const WsLayoutRec& layout, std::string* out);

// Statistics of a redistricter: kind 1 count, 2 sum, 3 percent, 5 brush, 6 pen, 7 symbol.
struct WsRedistrictStat {
    int kind = 1;
    std::string column;
};
struct WsRedistricterRec {
    std::string target;  // the districts' table
    std::string column;  // the district column
    std::vector<WsRedistrictStat> statistics;
    std::int32_t layer = 1;  // the districts layer's number
    WsPlacement placement;
    std::string shade;   // the districts theme's Shade statement
    std::string legend;  // its legend clause
};
Flag16 WsWriteRedistricter(const WsRedistricterRec& r, std::string* out);

// Theme legend windows of one map or graph.
struct WsThemeLegendRec {
    bool docked = false;  // docked in its parent
    bool shown = true;
    WsPlacement placement;
};
Flag16 WsWriteCartLegends(const std::vector<WsThemeLegendRec>& legends, int singleWindow, std::string* out);

// A cartographic legend window.
struct WsLegendRow {
    std::string label;
    int kind = 1;  // 1 area, 2 line, 3 symbol, 4 collection
    PenStyle pen{};
    BrushStyle brush{};
    PenStyle linePen{};
    SymbolStyle symbol{};
    bool hasSymbol = false, hasLine = false, hasRegion = false;  // the parts of a collection
};
struct WsLegendFrame {
    std::int32_t layer = 1;
    bool themeFrame = false;
    WsPlacement placement;  // of a frame of the custom orientation
    PenStyle border{};
    std::string title, subtitle;
    bool titleFont = false, subtitleFont = false;
    FontStyle titleFontStyle{}, subtitleFontStyle{};
    bool titleWanted = false;   // a default title exists or the table carries the legend title key
    std::string column, label;  // the item column and label expression
    FontStyle style{};
    bool noRefresh = false;
    std::vector<WsLegendRow> rows;
};
struct WsCartographicLegendRec {
    std::int32_t sourceWindowId = 0;  // written in a single-window text
    WsPlacement placement;
    std::string title;
    bool scrollBars = true;
    int orientation = 0;  // 0 portrait, 1 landscape, -1 custom
    bool styleLarge = false;
    std::string defaultTitle, defaultSubtitle, defaultStyle;
    FontStyle defaultTitleFont{}, defaultSubtitleFont{}, defaultStyleFont{};
    PenStyle defaultBorder{};
    std::vector<WsLegendFrame> frames;
};
Flag16 WsWriteCartographicLegend(const WsCartographicLegendRec& legend, int singleWindow, std::string* out);

struct WsPrinterRec {
    bool hasPrinter = false;  // a printer of the window's own (kept by preference)
    std::string device;
    int orientation = 1;  // 2 landscape
    unsigned copies = 1;
    bool paperSizeSet = false;
    unsigned paperSize = 0;
    bool hasMargins = false;
    double margins[4] = {};  // left, right, top, bottom in inches
    bool hasOptions = false;
    bool trueColor = false, border = false;
    int method = 0;  // 1 device, 2 emf
    int dither = 1;  // 1 halftone, else error diffusion
    bool rasterRop = false, vectorInternal = false, scalePatterns = false;
};
Flag16 WsWritePrinter(const WsPrinterRec& printer, std::string* out);

struct WsExportSettingsRec {
    bool trueColor = false, border = false;
    int dither = 1;
    bool rasterRop = false, vectorInternal = false;
};
Flag16 WsWriteExportSettings(const WsExportSettingsRec& settings, std::string* out);

struct WsDigitizerPoint {
    DPoint map{};
    std::int32_t tabletX = 0, tabletY = 0;
    std::string label;
};
struct WsDigitizerRec {
    std::vector<WsDigitizerPoint> points;
    std::string coordSysClause;
    std::string units;  // short name of degrees or of the system's units
    std::int32_t width = 0, height = 0, resolutionX = 0, resolutionY = 0;
    int button1 = 0, button2 = 0;
    bool mode = false;
};
Flag16 WsWriteDigitizer(const WsDigitizerRec& digitizer, std::string* out);
