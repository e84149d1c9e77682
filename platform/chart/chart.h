#pragma once
// The chart engine: engine graphs (series and groups of values with their
// look: the chart type, titles, axes, grid lines, legend, colours, fonts and
// where items were moved), laid out in a virtual square, drawn through a
// port the caller gives, picked item by item, gathered into selection lists
// and kept in template files (".3tf", docs/graph-templates.md). It uses
// nothing of the program: a caller draws by handing it a ChartPort over its
// own drawing calls. Handles are 32-bit numbers, 0 none.
#include <cstdint>

using ChartHandle = std::uint32_t;

// Every graph lies in the virtual square 0..kChartVirtual (y grows
// downwards), mapped onto the destination rectangle of the environment.
constexpr std::int32_t kChartVirtual = 16000;

struct ChartPoint {
    std::int32_t x, y;
};
struct ChartRect {
    std::int32_t left, top, right, bottom;
};

struct ChartFont {
    char face[32];
    std::int32_t height;  // character height in device pixels
    std::int16_t bold, italic;
    std::uint32_t colour;  // 0xRRGGBB
};

// The drawing calls the engine draws with, in device pixels.
struct ChartPort {
    void* context;
    // style 0 no line, 1 solid, 2 dotted; width in pixels.
    void (*pen)(void* context, std::uint32_t colour, std::int32_t width, int style);
    // solid 0 hollow.
    void (*brush)(void* context, std::uint32_t colour, int solid);
    void (*polyline)(void* context, const ChartPoint* points, std::int32_t count);
    void (*polygon)(void* context, const ChartPoint* points, std::int32_t count);
    // The text's top-left corner at x, y.
    void (*text)(void* context, std::int32_t x, std::int32_t y, const char* text, const ChartFont* font);
    // Null: the engine guesses from the font's height.
    void (*measure)(void* context, const char* text, const ChartFont* font, std::int32_t* width,
                    std::int32_t* height);
    // Inverting (on) or plain drawing; selection marks are drawn inverting.
    void (*invert)(void* context, int on);
};

// ---- the library ----
// 0 when the engine is ready.
std::int32_t InitTDGLIB();
void FiniTDGLIB();

// ---- graphs ----
ChartHandle AllocGraphPtr();
void FreeGraphPtr(ChartHandle graph);
// A copy of everything the graph holds; 0 when it cannot be made.
ChartHandle Clone_TIFFGraph(ChartHandle graph);

// Template files. Load modes: kChartLoadLook reads the look and leaves the
// texts empty; kChartLoadRestore also keeps the template's texts. 0 on
// success, else a kChartErr code (the graph is then left as it was).
enum : std::int32_t { kChartLoadLook = 1247, kChartLoadRestore = 1279, kChartSaveAll = 1535 };
enum : std::int32_t {
    kChartErrNone = 0,
    kChartErrOpen = 1,     // the file cannot be opened, read or written
    kChartErrFormat = 2,   // not a template, or a line that cannot be read
    kChartErrHandle = 3,   // no such graph
    kChartErrTooMany = 4,  // more data than a graph holds
};
std::int32_t Load_TIFFGraph(ChartHandle graph, std::int32_t mode, const char* path);
std::int32_t Save_TIFFGraph(ChartHandle graph, std::int32_t parts, std::int32_t a, std::int32_t b,
                            const char* path);
// A template's preview, 80 by 60 pixels 0x00RRGGBB, rows top-down.
constexpr int kChartThumbWidth = 80, kChartThumbHeight = 60;
struct ChartPicture {
    std::int32_t width, height;
    std::uint32_t pixels[kChartThumbWidth * kChartThumbHeight];
};
std::int32_t ThumbWIN_LoadThumbnail(const char* path, ChartPicture* picture);

// ---- attributes ----
// (graph, layer 1, object id, series, group: -3 for any, attribute, value).
// The value's type depends on the attribute (docs/graph-templates.md):
enum : std::int32_t {
    kChartAttrType = 585,          // two int16: type, subtype
    kChartAttrOrientation = 560,   // int16: series in columns were put into rows
    kChartAttrPickMode = 549,      // int16: 1 series, 2 groups, 4 no data items
    kChartAttrDepth = 62,          // int16: area charts drawn with depth
    kChartAttrLegend = 100,        // int16: legend shown
    kChartAttrGrid = 101,          // int16 bits: 1 value grid, 2 group grid
    kChartAttrScaleAuto = 102,     // int16: the value scale is automatic
    kChartAttrScaleMin = 103,      // double
    kChartAttrScaleMax = 104,      // double
    kChartAttrAngle = 105,         // int16: depth of 3D charts, 0..60 per cent of a bar
    kChartAttrSeriesColour = 110,  // uint32 of series `series`
    kChartAttrTextHeight = 111,    // int32: virtual height of the text of object id
    kChartAttrTextBold = 112,      // int16
    kChartAttrTextColour = 113,    // uint32
    kChartAttrFillColour = 114,    // uint32: background (object 1) or plot area (516)
    kChartAttrShown = 115,         // int16: the text item of object id is shown
};
std::int32_t GetGraphAttr(ChartHandle graph, std::int32_t layer, std::int32_t objectId, std::int32_t series,
                          std::int32_t group, std::int32_t attribute, void* value);
std::int32_t SetGraphAttr(ChartHandle graph, std::int32_t layer, std::int32_t objectId, std::int32_t series,
                          std::int32_t group, std::int32_t attribute, const void* value);
// Whether the engine draws a type and subtype.
std::int32_t ChartTypeKnown(std::int32_t type, std::int32_t subtype);

// ---- data ----
struct ChartDataInfo {
    std::int16_t series, groups;
    std::int16_t reserved[6];
};
std::int32_t GetGraphDataInfo(ChartHandle graph, ChartDataInfo* info);
// Sizes the data (values kept where series and group remain); kChartErrTooMany
// above kChartMaxCells.
constexpr std::int32_t kChartMaxCells = 4000000;
std::int32_t SetGraphDataInfo(ChartHandle graph, const ChartDataInfo* info);
std::int32_t SetGraphRowColData(ChartHandle graph, std::int32_t series, std::int32_t group, double value);
std::int32_t GetGraphRowColData(ChartHandle graph, std::int32_t series, std::int32_t group, double* value);
std::int32_t SetGraphSeriesLabel(ChartHandle graph, std::int32_t series, const char* text);
std::int32_t SetGraphGroupsLabel(ChartHandle graph, std::int32_t group, const char* text);
// The texts of a graph.
enum : int {
    kChartTextTitle = 0,
    kChartTextSubtitle,
    kChartTextFootnote,
    kChartTextGroups,
    kChartTextSeries,
    kChartTextY1,
    kChartTextY2,
    kChartTextCount
};
std::int32_t SetGraphTitle(ChartHandle graph, const char* text);
std::int32_t SetGraphSubTitle(ChartHandle graph, const char* text);
std::int32_t SetGraphFootNote(ChartHandle graph, const char* text);
std::int32_t SetGraphGroupsTitle(ChartHandle graph, const char* text);
std::int32_t SetGraphSeriesTitle(ChartHandle graph, const char* text);
std::int32_t SetGraphY1AxisTitle(ChartHandle graph, const char* text);
std::int32_t SetGraphY2AxisTitle(ChartHandle graph, const char* text);
// A text of the graph (kChartText...) into out, at most size bytes.
std::int32_t GetGraphText(ChartHandle graph, int which, char* out, std::int32_t size);
std::int32_t SetGraphText(ChartHandle graph, int which, const char* text);

// ---- drawing ----
// An environment binds a graph's drawing to a port and a device rectangle.
ChartHandle AllocDrawEnvPtr(void* nativeWindow, std::int32_t kind);
void FreeDrawEnvPtr(ChartHandle environment);
// mode 1 a screen, 3 a picture.
std::int32_t DESetPortInfo(ChartHandle environment, const ChartPort* port, std::int32_t mode);
std::int32_t DESetDestRect(ChartHandle environment, const ChartRect* device);
std::int32_t DrawBegin(ChartHandle environment);
std::int32_t DrawEnd(ChartHandle environment);
// Lays the graph out for the destination and draws it (the dry run only lays out).
std::int32_t DrawTheGraph(ChartHandle environment, ChartHandle graph, std::int32_t a, std::int32_t b,
                          std::int32_t c);
std::int32_t DryRunTheGraph(ChartHandle environment, ChartHandle graph, std::int32_t a, std::int32_t b,
                            std::int32_t c);
// Device to engine coordinates and back, in place.
void dvPoint(ChartHandle environment, ChartPoint* point);
void dvRect(ChartHandle environment, ChartRect* rect);
void vdRect(ChartHandle environment, ChartRect* rect);
void vdPoint(ChartHandle environment, ChartPoint* point);

// ---- items (detection nodes) of the last layout ----
using ChartNode = std::uint32_t;  // 0 none
struct ChartNodeRef {
    std::int16_t series, group;  // -1 when the item belongs to none
};
// The topmost item under an engine point; 0 when none.
std::int32_t FindDetNode(ChartHandle graph, ChartPoint point, ChartNode* node);
// An item by object id, series and group (-3 any); 0 when none.
std::int32_t GetDetNode(ChartHandle graph, std::int32_t objectId, std::int32_t series, std::int32_t group,
                        std::int32_t rest, ChartNode* node);
ChartNodeRef* LockDetNodeRef(ChartHandle graph, ChartNode node);
void UnlockDetNodeRef(ChartHandle graph, ChartNode node);
std::int32_t GetDetNodeObjectID(ChartHandle graph, ChartNode node);

// ---- selection lists ----
struct ChartSelItem {
    std::int16_t objectId, series, group;
    std::int16_t selected;  // the item itself was chosen, not only related to it
    std::int32_t box[4];    // left, top, right, bottom in engine coordinates
    ChartSelItem* next;
    // Set by Select_CalcHandlesList: the item's box in device pixels.
    std::int32_t device[4];
};
ChartHandle Select_AllocList();
void Select_FreeList(ChartHandle list);
void Select_ClearList(ChartHandle list);
std::int32_t Select_AddItem(ChartHandle graph, ChartHandle list, ChartNode node);
// Every item of the object id related to the node: mode 0 the node's own
// series and group, 1 its series, 2 its group, 3 its series and group
// (every face), 4 every item of the id; 0 when none was added.
std::int32_t Select_AddRelatedItems(ChartHandle graph, ChartHandle list, ChartNode node, std::int32_t mode,
                                    std::int32_t selected, std::int32_t objectId);
std::int32_t Select_RemoveItem(ChartHandle list, ChartSelItem* item);
ChartSelItem* Select_GetFirstItem(ChartHandle list, std::int32_t reserved);
ChartSelItem* Select_GetNextItem(ChartSelItem* item, std::int32_t reserved);
std::int32_t Select_GetListInfo(ChartHandle list, std::int32_t reserved);
// Takes each item's box from the graph's last layout; items gone are dropped.
std::int32_t Select_RebuildList(ChartHandle graph, ChartHandle list);
std::int32_t Select_CalcHandlesList(ChartHandle environment, ChartHandle list);
// The handle under a device point: kind 2 a corner, 6 an edge (codes 0 top
// left, 1 top right, 2 bottom left, 3 bottom right, 4 top, 5 right, 6 left,
// 7 bottom), 1 inside a selected box item, 0 none.
std::int32_t Select_HandleHitTest(ChartHandle list, std::int32_t x, std::int32_t y, std::int32_t* handle,
                                  ChartSelItem** item);
// Whether an object id is moved and sized by its box.
std::int32_t ChartIsBoxItem(std::int32_t objectId);
// The item's mark drawn inverting (a second drawing takes it away).
void Select_DrawXorItem(ChartHandle environment, ChartHandle graph, ChartSelItem* item);
// An item's outline in device pixels; the caller destroys it.
struct ChartOutline {
    std::int32_t count;
    ChartPoint* points;
    std::int32_t parts;    // a line's outline: the count of polylines
    std::int32_t* breaks;  // where each part starts
};
std::int32_t CreateSelItemOutline(ChartHandle environment, ChartHandle graph, const ChartSelItem* item,
                                  ChartOutline* outline);
void DestroySelItemOutline(ChartOutline* outline);
// Gives a box item a new place (engine coordinates).
std::int32_t MoveSelectedItem(ChartHandle environment, ChartHandle graph, ChartSelItem* item,
                              const ChartRect* rect);

// ---- scales ----
// Nice numbers: an axis from lo to hi with about `ticks` steps of 1, 2 or 5
// times a power of ten, widened to whole steps.
void ChartNiceScale(double lo, double hi, int ticks, double* min, double* max, double* step);
