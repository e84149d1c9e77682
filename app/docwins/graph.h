#pragma once
// The graph window (kind 4): the rows of one open table charted, each row a
// category. A built-in graph is laid out and drawn by the program from its
// own data matrix, series and wedge records, axes, title and legend block;
// an engine graph is a chart of the chart engine (platform/chart) filled from
// the table and made from a template file, of which the window keeps only
// the engine's handles, a row map and the row linking. The form is fixed
// when the window is made.
#include <cstdint>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "coordsys/xform.h"
#include "core/types.h"
#include "geometry/styles.h"
#include "winkinds/winkind.h"

struct PwlWindow;
struct PwlEvent;
struct TableRec;
struct QueryColumn;

constexpr int kGraphKind = kWinKindGraph;
// The plane of a built-in graph: plot units 0..20000 each way, y upward.
constexpr std::int32_t kGraphPlotSize = 20000;
// The cells a built-in graph holds, and the rows an engine graph takes.
constexpr std::int32_t kGraphMaxCells = 6144;
constexpr std::int32_t kGraphMaxEngineRowsSeriesInRows = 1000;
constexpr std::int32_t kGraphMaxEngineRowsSeriesInColumns = 8000;

enum : std::int16_t { kGraphArea = 0, kGraphBar = 1, kGraphLine = 2, kGraphPie = 3, kGraphXY = 4 };

// Automatic flags of an axis.
enum : std::uint16_t {
    kAxisAutoMin = 1,
    kAxisAutoMax = 2,
    kAxisAutoMajor = 4,
    kAxisAutoMinor = 8,
    kAxisAutoCross = 16,
    kAxisAutoAll = 31,
};
// Tick kinds and label positions.
enum : std::uint8_t { kTickNone = 0, kTickInside = 1, kTickOutside = 2, kTickCross = 3 };
enum : std::uint8_t { kLabelsNone = 0, kLabelsAtAxis = 1, kLabelsLow = 2, kLabelsHigh = 3 };

struct GraphTextBlock {
    FontStyle font;
    PenStyle pen;  // not read by the drawing
    std::int16_t vertical;
    std::int32_t x1, y1, x2, y2;  // plot units, after measuring and placing
};

struct GraphAxis {
    double min, max, majorUnit, minorUnit, cross;
    std::uint16_t automatic;
    std::int16_t reversed;
    std::int16_t crossAtMax;
    std::uint8_t majorTick, minorTick, labelPosition;
    PenStyle linePen;
    GraphTextBlock labels, titleBlock;
    char title[256];
    std::int16_t majorGrid;
    PenStyle majorGridPen;
    std::int16_t minorGrid;
    PenStyle minorGridPen;
    std::int32_t x1, y1, x2, y2;  // the axis line, plot units
    std::int16_t staggered;
    std::int16_t upright;
    std::int32_t labelExtent;  // the widest tick label in window pixels times the scale
};

struct GraphLegendBlock {
    char title[80], subtitle[80];
    FontStyle titleFont, subtitleFont, rangeFont;
};

struct GraphSeries {
    std::int32_t column;
    double minValue, maxValue;
    double minSum, maxSum;
    double absSum;
    PenStyle linePen, borderPen;
    BrushStyle brush;
    FontStyle font;
    SymbolStyle symbol;
    std::int32_t scratch[4];
    GraphTextBlock text;
    char title[256];
};

struct GraphWedge {
    BrushStyle brush;
    PenStyle borderPen;
    std::int32_t explode;
};

struct GraphRec {
    // The view block, as a map window record begins.
    CoordSysRec viewSys;
    double wholeBounds[4];
    double previousView[4];
    double currentView[4];
    CoordSysRec planeSys;
    CoordTransform xform;
    std::int16_t type;
    std::int16_t stacked, overlapped, dropLines, rotated, show3D;
    std::int32_t overlap, gutter, angle;
    GraphTextBlock titleBlock;
    char title[256];
    BrushStyle outerBrush;
    PenStyle outerPen;
    BrushStyle plotBrush;
    PenStyle plotPen;
    std::uint32_t background;
    GraphAxis labelAxis, valueAxis;
    GraphLegendBlock legend;
    std::int32_t plotLeft, plotBottom, plotRight, plotTop;
    MemHandle matrix;     // doubles
    MemHandle series;     // GraphSeries
    MemHandle wedges;     // GraphWedge
    MemHandle rowLabels;  // KeyList
    std::int16_t seriesStyleSet, wedgeStyleSet;
    TableRec* table;
    MemHandle columns;  // QueryColumn, owned
    std::int32_t columnCount;
    std::int32_t seriesCount;
    std::int32_t rowCount;
    std::int16_t refillPending;
    std::int16_t builtIn;
    std::int16_t readOnly;
    std::uint32_t engineGraph, drawEnv, formatList;
    char templatePath[260];
    std::int16_t restore, seriesInRows;
    MemHandle rowMap;  // int32
    std::int32_t rowMapLength;
    std::int16_t linking;
    std::uint32_t highlightList;
    std::int16_t seriesPicked;
    // The table's change stamp and row count when it was last read: tables
    // tell no window of every change, so a paint compares them itself.
    std::uint32_t readStamp;
    std::int32_t readRows;
};

// ---- the record (graphrec.cpp) ----
enum : int { kGraphFlagRestore = 1, kGraphFlagSeriesInColumns = 2 };
// The Graph statement's window: the query columns pass to the graph, which
// frees them when it fails. rect is {top, left, bottom, right} or none.
Flag16 GraphWinCreateFromStatement(const char* tableName, std::int32_t columnCount, MemHandle columns,
                                   const std::int16_t* rect, const char* templatePath, int flags,
                                   const std::int16_t* suppress, PwlWindow** window);
Flag16 GraphInitRecord(GraphRec* graph, const char* tableName, std::int32_t columnCount, MemHandle columns,
                       const char* templatePath, int flags);
// Frees what GraphInitRecord allocated (and the query columns).
void GraphFreeRecordParts(GraphRec* graph);
Flag16 GraphWinOnCreate(PwlWindow* window, GraphRec* graph);
Flag16 GraphFillBuiltIn(GraphRec* graph);
void GraphRefill(PwlWindow* window, GraphRec* graph);
// A refill is owed: the table changed since it was read, or was said to.
Flag16 GraphNeedsRefill(GraphRec* graph);
// Notes the table's state as read.
void GraphNoteRead(GraphRec* graph);
void GraphResetWedgeStyles(GraphRec* graph, std::int32_t from);
Flag16 GraphEnsureWedges(GraphRec* graph);
void GraphWinClose(PwlWindow* window, GraphRec** record, GraphRec* graph);
TableRec* GraphWinTable(const GraphRec* graph);
Flag16 GraphWinIsBuiltIn(PwlWindow* window);
Flag16 GraphCellValue(const GraphRec* graph, std::int32_t row, std::int32_t column, double* out);
GraphRec* GraphFromWindow(PwlWindow* window);
GraphSeries* GraphSeriesOf(const GraphRec* graph);
GraphWedge* GraphWedgesOf(const GraphRec* graph);
// The label of a row (1-based) of a built-in graph.
Flag16 GraphRowLabel(const GraphRec* graph, std::int32_t row, char* out, std::size_t size);
// The defaults of a series, a wedge and the text blocks.
void GraphDefaultTextBlock(GraphTextBlock* block, int font);
void GraphSeriesDefaults(GraphRec* graph, GraphSeries* s, std::int32_t n);

// ---- layout of built-in graphs (graphlayout.cpp) ----
void GraphSetViewBox(GraphRec* graph, const PwlRect* rect);
void GraphSetPlotRect(PwlWindow* window, GraphRec* graph, const PwlRect* rect, double scale);
void GraphLayout(PwlWindow* window, GraphRec* graph, const PwlRect* rect, double scale);
void GraphAxisLabelText(const GraphRec* graph, char* out, std::size_t size, double value, int rowLabels);
void GraphMeasureText(PwlWindow* window, GraphRec* graph, const char* text, int vertical, double scale,
                      GraphTextBlock* block);
// The automatic values of an axis over its data range.
void GraphAxisRound(GraphAxis* axis);

// ---- drawing of built-in graphs (graphdraw.cpp) ----
struct GraphResolution {
    std::int16_t horizontal, vertical;
};
void GraphDrawBuiltIn(PwlWindow* window, GraphRec* graph, const GraphResolution* resolution);
void GraphPaintBuiltIn(GraphRec* graph, PwlWindow* window);
void GraphDrawBuiltInClipped(PwlWindow* window, GraphRec* graph, const GraphResolution* resolution,
                             const PwlRect* rect);
void GraphDrawBuiltInInFrame(GraphRec* graph, double scale, const PwlRect* frame, const PwlRect* clip,
                             PwlWindow* window);
void GraphRenderBuiltInCopy(GraphRec* graph, const void* legendKey, PwlWindow* window, const PwlRect* rect);
void GraphDrawTextBlock(const GraphTextBlock* block, PwlWindow* window, GraphRec* graph, const char* text);

// ---- engine graphs (graphengine.cpp, graphpick.cpp) ----
Flag16 GraphEngineOpen(GraphRec* graph, PwlWindow* window);
void GraphFillEngine(GraphRec* graph);
std::int32_t GraphRowOfTableRow(const GraphRec* graph, std::int32_t rowId);
std::int32_t GraphTableRowOfRow(const GraphRec* graph, std::int32_t graphRow);
Flag16 GraphCheckDataShape(int type, int subtype, std::int32_t series, std::int32_t groups, int report);
// The engine's type and subtype.
void GraphEngineType(const GraphRec* graph, std::int16_t* type, std::int16_t* subtype);
// Modes: 0 a graph window with its marks, 1 a printer, 2 a picture.
void GraphDrawEngine(PwlWindow* window, GraphRec* graph, std::uint32_t environment, std::uint32_t selection,
                     std::uint32_t highlights, int mode, const PwlRect* rect);
void GraphPaintEngine(GraphRec* graph, PwlWindow* window);
void GraphDrawEngineInFrame(PwlWindow* window, GraphRec* graph, const PwlRect* rect, const PwlRect* clip);
void GraphMouseDispatch(PwlWindow* window, PwlEvent* event, GraphRec* graph);
// A row (0: none) and a set of rows became selected (add 1) or not (0).
void GraphHighlightRows(PwlWindow* window, GraphRec* graph, std::int32_t row, const void* rows, int add);
// Highlights the current selection's rows when they are the graph's table's.
void GraphHighlightSelection(PwlWindow* window, GraphRec* graph);
void GraphRedrawSelection(PwlWindow* window, GraphRec* graph);
// The engine drawing port over a window.
struct ChartPort;
struct ChartSelItem;
ChartPort GraphEnginePort(PwlWindow* window);
// Draws (and, drawn again, takes away) the highlight of one row's item.
void GraphDrawRowHighlightItem(PwlWindow* window, GraphRec* graph, ChartSelItem* item);

// ---- the legend of a built-in graph (graphlegend.cpp) ----
// The legend's box in the theme legend window: its content size, pixels.
struct GraphLegendBox {
    std::int32_t width, height;
};
// Measures the legend block's title and subtitle and the entry rows on `w`.
void GraphLegendMeasure(PwlWindow* w, GraphLegendBox* box, GraphRec* graph);
// Draws them from content height *y down through the transform, each
// centred in the box; *y ends below the last row.
void GraphDrawLegendItems(PwlWindow* w, GraphRec* graph, const GraphLegendBox* box, std::int32_t* y,
                          const CoordTransform* t);
// The legend dialog over the graph's legend block; 1 when OK changed it.
Flag16 GraphLegendDialog(PwlWindow* window, GraphRec* graph);

// ---- events, commands, output (graphevents.cpp, graphout.cpp) ----
void GraphEventHandler(PwlWindow* window, PwlEvent* event, void* record);
// What a graph window frees closed without its close event.
void GraphRelease(PwlWindow* window);
void GraphFrontChanged(PwlWindow* window, GraphRec* graph);
void GraphUpdateMenus(PwlWindow* window, GraphRec* graph);
Flag16 GraphHandleCommand(PwlWindow* window, GraphRec* graph, int command);
void GraphOnFontChange(PwlWindow* window, GraphRec* graph);
void GraphDrawInFrame(GraphRec* graph, PwlWindow* window, double scale, const PwlRect* frame,
                      const PwlRect* clip);
// Draws a graph window's graph onto any target window over a rectangle
// (window export, pictures); a pending refill is done first.
Flag16 GraphRenderForExport(PwlWindow* graphWindow, PwlWindow* target, const PwlRect* rect);
Flag16 GraphCopyToClipboard(PwlWindow* window, GraphRec* graph);
Flag16 GraphPrint(PwlWindow* window, GraphRec* graph);
// The page callbacks of the kind (its table's print entry).
struct WinPrintKindOps;
const WinPrintKindOps* GraphPrintKindOps();
// Registers (1) or takes back (0) the kind operations of graph windows.
void GraphKindInstall(int on);

// ---- workspaces and templates (graphws.cpp) ----
Flag16 GraphWriteWorkspace(PwlWindow* window, GraphRec* graph, std::string* out, int flags);
Flag16 GraphWriteAxisText(const char* name, const GraphAxis* axis, std::string* out, GraphRec* graph);
Flag16 GraphWriteBuiltInText(PwlWindow* window, GraphRec* graph, std::string* out, int flags);
Flag16 GraphWriteEngineText(PwlWindow* window, GraphRec* graph, std::string* out, int flags);
Flag16 GraphTemplateFileName(PwlWindow* window, char* path, std::size_t size);
void GraphTemplatePath(const GraphRec* graph, char* out, std::size_t size);
void GraphSanitizeName(char* text);
// The workspace writer of the kind (its table's workspace entry).
struct WsKindWriter;
const WsKindWriter* GraphWsWriter();
// The kind's Set Window setting (read-only) and whether a graph (its record)
// shows its own legend: its table's entries.
std::int16_t GraphWindowOption(PwlWindow* window, int option, int value);
std::int16_t GraphShowsLegend(void* record);

// ---- formatting (graphdlgs.cpp, graphkit.cpp) ----
Flag16 ChartLibraryStart();
void ChartLibraryStop();
Flag16 ChartDialogsLoad(const char* templateFolder);
// The folder of the chart templates (file kind 71) and the root of the
// gallery's categories in it.
void GraphTemplateFolder(char* out, std::size_t size);
void GraphTemplatesRoot(char* out, std::size_t size);
// The names in a folder that match a pattern ("*.3tf"): its folders (without
// "." and "..") or its files, sorted without regard to case.
std::vector<std::string> GraphListFolder(const char* folder, const char* pattern, bool folders);
// One of the built-in graph's dialogs: 1300 type, 1340 an axis (which 0
// the label axis, 1 the value axis), 1500 series, 1520 wedges; 1 on OK.
Flag16 GraphRunDialog(PwlWindow* window, GraphRec* graph, int dialogId, int which);
Flag16 GraphEngineFormatCommand(GraphRec* graph, PwlWindow* window, int command);

// ---- statements (graphstmts.cpp) ----
// A template at the path as given, beside the statement file being read, or
// by its name in the template folder; the path found replaces the given one.
Flag16 FindGraphTemplate(char* path, std::size_t size);
// Font clauses and texts in any order: the last text and font are kept.
Flag16 ParseTitleClause(char* title, std::size_t size, FontStyle* font);

// ---- the kind's start (graphstmts.cpp) ----
void GraphStart();
void GraphStop();
