#pragma once
// Cartographic legends (window kind 27): for one source map window, a set of
// legend frames, one per chosen layer. The legend's kind record is a map
// record whose layers are the frames; each frame is a layer over a hidden
// table of its own, in inches on a non-earth page of 300 by 300 inches, whose
// rows are the frame's border, its title, its subtitle and one style sample
// per entry with the entry's text in "ObjLabel". A legend is drawn, printed,
// exported and shown in layout frames as the map it is (MapRender).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/types.h"
#include "draw/surface.h"
#include "geometry/rect.h"
#include "geometry/stylegroup.h"
#include "geometry/stylelist.h"
#include "geometry/styles.h"

struct PwlWindow;
struct PwlEvent;
struct MapContent;
struct MapWinRec;
struct LayerRec;
struct MapObject;
struct TableRec;
struct NotifyEvent;
struct MapRenderTarget;
struct MapRenderSettings;

enum : std::int32_t { kCartPortrait = 0, kCartLandscape = 1, kCartCustom = -1 };
enum : std::uint32_t { kCartFrameFollows = 0x1 };  // CartFrameRec::flags

// Owner of a legend item (the Using clause).
struct CartItemFree {
    void operator()(ExprItem* item) const;
};
using CartItemPtr = std::unique_ptr<ExprItem, CartItemFree>;

// ---- statement records ------------------------------------------------------

// The Default Frame clauses.
struct CartDefaultFrame {
    std::string title, subtitle, style;
    FontStyle titleFont{}, subtitleFont{}, styleFont{};
    PenStyle border{0, 1, 0, 0};
};

// One explicit entry of a frame's Style clause.
struct CartEntryStmt {
    StyleSet set{};  // type, styles, part mask
    std::string text;
};

// One "Frame From Layer" clause.
struct CartFrameStmt {
    std::int32_t layer = 0;  // 0-based in the source map
    bool noRefresh = false;
    double x = -1, y = -1;
    std::string title, subtitle, styleText;
    FontStyle titleFont{}, subtitleFont{}, styleFont{};
    bool titleGiven = false, subtitleGiven = false;  // by a clause of the frame itself
    PenStyle border{0, 1, 0, 0};
    bool hasEntries = false;
    std::vector<CartEntryStmt> entries;
    CartItemPtr item;
};

// Create Cartographic Legend and Add Cartographic Frame.
struct CartLegendStmt {
    std::int32_t window = 0;  // Create: the source map window; Add: the legend window
    double x = -1, y = -1;
    double width = 0, height = 0;
    bool hasTitle = false;
    std::string windowTitle;
    std::int16_t scrollBars = 1;
    std::int32_t orientation = kCartPortrait;  // Add: -2 when Custom is not given
    std::vector<CartFrameStmt> frames;
    bool behind = false;
    std::int16_t styleSize = 0;  // 1 large
};

// One row change of an Alter Cartographic Frame Id clause.
struct CartRowChange {
    std::int32_t entry = 0;   // 1-based
    std::uint32_t flags = 0;  // bit 0 text, bit 1 style
    std::string text;
    std::int32_t kind = 0;
    StyleGroup style{};
};
// One Id clause of Alter Cartographic Frame.
enum : std::uint32_t {
    kCartChangePosition = 0x1,
    kCartChangeTitle = 0x2,
    kCartChangeTitleFont = 0x4,
    kCartChangeSubtitle = 0x8,
    kCartChangeSubtitleFont = 0x10,
    kCartChangeStyleFont = 0x20,
    kCartChangeBorder = 0x40,
    kCartChangeRows = 0x80,
};
struct CartFrameChange {
    std::uint32_t flags = 0;
    std::int32_t frame = 0;  // 0-based
    double x = -1, y = -1;
    std::string title, subtitle;
    FontStyle titleFont{}, subtitleFont{}, styleFont{};
    PenStyle border{};
    std::vector<CartRowChange> rows;
};

// ---- the records of a legend -----------------------------------------------

struct CartFrameLayout {
    const CartFrameStmt* stmt = nullptr;
    double x = 0, y = 0;           // upper-left corner, inches
    double width = 0, height = 0;  // inches
    double sampleCentre = 0;
    double hMargin = 0.075, vMargin = 0;
    std::int32_t totalHeight = 0;
    std::int32_t widestTitle = 0;
    std::int32_t widestSample = 0;
    std::int32_t widestLabel = 0;
    std::uint32_t gap = 0;
    std::int32_t labelOffset = 0;  // points, at most 200
};

struct CartFrameRec {
    LayerRec* sourceLayer = nullptr;
    std::uint32_t flags = 0;
    CartItemPtr item;
    CartFrameLayout layout;
    // The fonts the title and subtitle rows carry of their own, and the entries'.
    bool titleFontOwn = false, subtitleFontOwn = false;
    FontStyle titleFont{}, subtitleFont{};
};

struct CartLegendRec {
    MapWinRec* sourceMap = nullptr;
    PwlWindow* sourceWindow = nullptr;
    IntRect bounds{0, 0, 300, 300};
    CartLegendStmt* stmt = nullptr;
    std::int32_t orientation = kCartPortrait;
    std::unique_ptr<CartDefaultFrame> defaults;
    std::int16_t scrollBarState = 1;
    std::int32_t alignWord = 2;
    std::int32_t widestSample = 0;
    std::uint32_t largestGap = 0;
    std::int16_t sampleCode = 700;
    std::int32_t boxWidth = 40, boxHeight = 15;
    std::int16_t busy = 0;  // frames being removed: map notifications are ignored
};

// ---- records and frames -----------------------------------------------------

MapWinRec* CartLegendRecAlloc();
CartLegendRec* CartLegendOf(const MapWinRec* legend);
Flag16 CartLegendRecInit(MapWinRec* legend, CartLegendStmt* stmt, std::unique_ptr<CartDefaultFrame> defaults);
void CartLegendRecFree(MapWinRec* legend);
LayerRec* CartFrameCreate(MapWinRec* legend, const IntRect* bounds);
void CartFrameLinkSource(MapWinRec* source, LayerRec* frame, const CartFrameStmt* stmt);
Flag16 CartLegendCreateFrames(MapWinRec* legend);
void CartLegendFreeFrame(LayerRec** frame);
void CartLegendFreeDefaults(MapWinRec* legend);
void CartLegendSetDefaults(MapWinRec* legend, std::unique_ptr<CartDefaultFrame> defaults);
void CartLegendSetSampleSize(CartLegendRec* legend, int large);
// The next backing-table name of the temporary folder ("...LGND%04d.TAB") and its alias.
Flag16 CartFrameTableName(char* path, std::size_t pathSize, char* alias, std::size_t aliasSize);
void CartFrameNameCounterSet(int value);  // the next try takes value + 1
void CartLegendClose(PwlWindow* window);
// Every frame of the legend freed with its table (the map record's teardown).
void CartLegendReleaseFrames(MapWinRec* legend);
// Inches of the legend page in a frame table's coordinates, and back.
IntPoint CartFramePointOf(LayerRec* frame, double x, double y);
double CartFrameUnitsPerInch(LayerRec* frame, int vertical);
// The object of a title or subtitle row: its text at `top` (inches) in the
// font, or a bare text point when the text is empty.
Flag16 CartFrameMakeTitleObject(LayerRec* frame, const std::string& text, const FontStyle* font, double x,
                                double top, double width, MemHandle* handle, MapObject** object);
// A copy of a row's object (the caller frees it with ObjFreeData); 0 for a row without one.
Flag16 CartFrameRowObject(LayerRec* frame, std::int32_t row, MapObject* out);
Flag16 CartFrameMakeRect(LayerRec* frame, double x1, double y1, double x2, double y2, const PenStyle* pen,
                         const BrushStyle* brush, MemHandle* handle, MapObject** object);

// ---- accessors ---------------------------------------------------------------

Flag16 MapWinIsCartLegend(const MapWinRec* rec);
MapWinRec* CartLegendOfWindow(PwlWindow* window);  // the legend's map record, or null
PwlWindow* CartLegendSourceWindow(const MapWinRec* legend);
std::int32_t CartLegendOrientation(const MapWinRec* legend);
std::int32_t CartLegendOrientationCode(const MapWinRec* legend);
std::int32_t CartLegendSetOrientation(MapWinRec* legend, std::int32_t value);
void CartLegendSetOrientationCode(MapWinRec* legend, std::int32_t code);
std::int32_t CartLegendLayoutWord(const MapWinRec* legend);
std::int32_t CartLegendSetAlignWord(MapWinRec* legend, std::int32_t value);
std::int32_t CartLegendSampleSize(const MapWinRec* legend);
Flag16 CartLegendStyleSizeLarge(const MapWinRec* legend);
Flag16 CartLegendSampleBox(MapWinRec* legend, std::int32_t* width, std::int32_t* height);
const CartDefaultFrame* MapWinCartLegendStyle(const MapWinRec* legend);
MapWinRec* WinLegendLink(const MapWinRec* legend);
Flag16 CartLegendBounds(const MapWinRec* legend, DRect* out);
CartFrameRec* CartFrameOf(const LayerRec* frame);
LayerRec* LayerLegendFrameRef(const LayerRec* frame);
Flag16 CartLegendFrameIsTheme(const LayerRec* frame);
Flag16 CartLegendLayerIsTheme(const LayerRec* frame);
Flag16 CartLegendFrameFlag(const LayerRec* frame);
const ExprItem* CartFrameItemRec(const LayerRec* frame);
Flag16 CartLegendFrameItemText(const LayerRec* frame, char* out, std::size_t size);
Flag16 CartLegendFrameItemExpr(const LayerRec* frame, char* out, std::size_t size);
std::int32_t CartLegendFrameLayerIndex(const MapWinRec* legend, const LayerRec* frame);
Flag16 MapWinFindLayerByFrameRef(const MapWinRec* legend, const LayerRec* source, LayerRec** frame);
CartFrameLayout* CartFrameLayoutRec(LayerRec* frame);
Flag16 CartFrameFetchBorder(LayerRec* frame, MapObject* out);
Flag16 CartLegendFrameObjectRect(LayerRec* frame, IntRect* out);
Flag16 CartFrameBorderRect(LayerRec* frame, IntRect* out);
Flag16 CartLegendFrameBorderPen(LayerRec* frame, PenStyle* out);
// The border rectangle in inches: upper-left corner, width and height (each may be null).
Flag16 CartLegendFramePosition(LayerRec* frame, DPoint* corner, double* width, double* height);
Flag16 CartLegendFrameTitle(LayerRec* frame, char* out, std::size_t size);
Flag16 CartLegendFrameSubtitle(LayerRec* frame, char* out, std::size_t size);
Flag16 CartLegendFrameTitleFont(LayerRec* frame, FontStyle* out);
Flag16 CartLegendFrameSubtitleFont(LayerRec* frame, FontStyle* out);
Flag16 CartLegendFrameFont(LayerRec* frame, FontStyle* out);
std::int32_t CartLegendCountStyles(LayerRec* frame);
Flag16 CartLegendFrameStyleRow(LayerRec* frame, std::int32_t n, MapObject* out);
std::int32_t CartLegendStyleRowKind(LayerRec* frame, std::int32_t n);
Flag16 CartLegendFrameRowLabel(LayerRec* frame, std::int32_t n, char* out, std::size_t size);
std::int32_t CartFrameRowLabelFlag(LayerRec* frame, std::int32_t row);
// The legend window of a map window: -2 none, -1 busy, else its window id.
std::int32_t CartLegendFindForMap(PwlWindow* map);
// Every legend window, in registry order.
std::vector<PwlWindow*> CartLegendWindows();

// ---- row writers (0 for theme frames) ------------------------------------------

Flag16 LayerCommitTable(LayerRec* layer);
Flag16 CartFrameInsertBorder(const CartFrameLayout* layout, LayerRec* frame);
Flag16 CartFrameInsertText(LayerRec* frame, const std::string& text, const FontStyle* font, double x,
                           double y);
Flag16 CartFrameInsertStyleRow(LayerRec* frame, MapObject* object, const char* label);
Flag16 CartFrameSetRowLabel(LayerRec* frame, std::int32_t row, const char* text);
Flag16 CartFrameSetTitleText(LayerRec* frame, const char* text);
Flag16 CartFrameSetSubtitleText(LayerRec* frame, const char* text);
Flag16 CartFrameSetStyleText(LayerRec* frame, std::int32_t n, const char* text);
Flag16 CartFrameSetTextFont(LayerRec* frame, std::int32_t row, const FontStyle* font);
Flag16 CartFrameSetTitleFont(LayerRec* frame, const FontStyle* font);
Flag16 CartFrameSetSubtitleFont(LayerRec* frame, const FontStyle* font);
Flag16 CartFrameSetStyleFont(LayerRec* frame, const FontStyle* font);
Flag16 CartFrameStoreRow(LayerRec* frame, MapObject* object, std::int32_t row);
Flag16 CartFrameStoreBorder(LayerRec* frame, MapObject* object);
Flag16 CartFrameStoreStyleRow(LayerRec* frame, MapObject* object, std::int32_t n);
Flag16 CartFrameSetBorderPen(LayerRec* frame, const PenStyle* pen);
Flag16 CartFrameDeleteRow(LayerRec* frame, std::int32_t row);

// ---- legend metadata of tables -------------------------------------------------

Flag16 TableLegendTitle(TableRec* table, char* out, int size);
Flag16 TableLegendSubtitle(TableRec* table, char* out, int size);
Flag16 TableLegendColumn(TableRec* table, char* out, int size);
Flag16 TableLegendLabel(TableRec* table, char* out, int size);
Flag16 TableLegendAllPoints(TableRec* table, char* out, int size);
Flag16 TableLegendAllLines(TableRec* table, char* out, int size);
Flag16 TableLegendAllRegions(TableRec* table, char* out, int size);
Flag16 TableSetLegendTitle(TableRec* table, const char* value);
Flag16 TableSetLegendSubtitle(TableRec* table, const char* value);
Flag16 TableSetLegendColumn(TableRec* table, const char* value);
Flag16 TableSetLegendLabel(TableRec* table, const char* value);
Flag16 TableHasMetadataKey(TableRec* table, const char* key);
Flag16 CartFrameHasTitleKey(LayerRec* frame);
Flag16 CartFrameHasSubtitleKey(LayerRec* frame);

// ---- layer questions ------------------------------------------------------------

// Whether the layer's legend is shown: a theme's legend flag and the layer's display.
Flag16 LayerThemeLegendFlag(const LayerRec* layer);
// Whether the layer's own override styles leave its objects invisible.
Flag16 LayerHasVisibleLines(const LayerRec* layer);
// The pattern (string 4107) replaced by the value; "\" before it keeps it literal.
std::string ExpandPatternText(const std::string& text, const std::string& pattern, const std::string& value);
std::string ExpandLegendTitle(const std::string& text, std::int32_t layer, const MapContent* map);
std::string ExpandLegendKindText(std::int32_t type, const std::string& text);
std::string LegendFrameText(const std::string& text, std::int32_t layer, PwlWindow* legend);
// The preferences' legend defaults (title, subtitle and style fonts, border pen,
// default texts), with a usable font where the preferences hold none.
void CartLegendPrefsDefaults(CartDefaultFrame* out);
std::int16_t CartLegendPrefsStyleSize();

// ---- layout ---------------------------------------------------------------------

void CartFrameLayoutInit(CartFrameLayout* layout, const PenStyle* border);
Flag16 CartFrameMeasure(MapWinRec* legend, LayerRec* frame);
Flag16 CartFrameMeasureNew(MapWinRec* legend, LayerRec* frame, const CartFrameStmt* stmt);
Flag16 CartFrameMeasureTheme(MapWinRec* legend, LayerRec* frame, CartFrameStmt* stmt);
Flag16 CartFrameMeasureAny(MapWinRec* legend, LayerRec* frame);
Flag16 CartLegendThemeFrameSize(MapWinRec* legend, LayerRec* frame, double* width, double* height);
void CartLegendClearMaxima(CartLegendRec* legend);
void CartLegendAccumMaxima(CartLegendRec* legend, const CartFrameLayout* layout);
void CartFrameComputeSize(DrawSurface* surface, CartLegendRec* legend, CartFrameLayout* layout);
Flag16 CartFrameApplySize(MapWinRec* legend, LayerRec* frame);
Flag16 CartLegendRemeasureAll(MapWinRec* legend);
Flag16 CartLegendFrameReposition(MapWinRec* legend, LayerRec* frame, double width, double height);
MessageId CartLegendCheckFrameRect(const MapWinRec* legend, double x, double y, double width, double height);
Flag16 CartFramePlaceRows(MapWinRec* legend, LayerRec* frame);
Flag16 CartFrameMoveRows(LayerRec* frame, const DPoint* from, const DPoint* to);
Flag16 CartFrameMoveTo(MapWinRec* legend, LayerRec* frame, double x, double y);
Flag16 CartLegendPlaceNewFrames(MapWinRec* legend, int mode, int first, double x0, double y0);
Flag16 CartLegendPlaceNewFramesCustom(MapWinRec* legend, int first);
Flag16 CartFrameBuildRows(MapWinRec* legend, LayerRec* frame);
Flag16 CartLegendFrameLayout(MapWinRec* legend, double x0, double y0, int mode);
Flag16 CartLegendLayoutInitial(MapWinRec* legend);
void CartLegendStartPoint(const MapWinRec* legend, double* x0, double* y0);
Flag16 CartLegendFirstCorner(MapWinRec* legend, double* x0, double* y0);
void CartLegendRecomputeBounds(MapWinRec* legend);
void CartLegendSetWholeBounds(MapWinRec* legend, const DRect* extent);
void CartLegendScrollToFirst(MapWinRec* legend);
void CartLegendDefaultSize(std::int32_t orientation, double* width, double* height);
// The view at 1:1 with its upper-left corner at (left, top), inches.
void CartLegendViewAt(MapWinRec* legend, double left, double top, int redraw);
// The frame's client area shrunk by a window frame and a scroll bar on each side, in inches.
Flag16 CartLegendInnerArea(double* width, double* height);

// ---- statements and refresh --------------------------------------------------------

Flag16 CartLegendCreateFromStatement(CartLegendStmt* stmt, std::unique_ptr<CartDefaultFrame> defaults,
                                     PwlWindow** created = nullptr);
Flag16 CartLegendAddFrames(CartLegendStmt* stmt, std::unique_ptr<CartDefaultFrame> defaults);
Flag16 CartLegendAddFramesRun(CartLegendStmt* stmt, std::unique_ptr<CartDefaultFrame> defaults);
Flag16 CartLegendRemoveFrames(MapWinRec* legend, const std::vector<std::int32_t>& frames);
Flag16 CartLegendSetRedraw(MapWinRec* legend, int on);
Flag16 CartLegendSetRun(MapWinRec* legend, int refresh, std::int32_t orientation,
                        const std::vector<std::int32_t>& order, std::int32_t alignWord, int styleSizeGiven,
                        int large);
Flag16 CartLegendApplyFrameChanges(MapWinRec* legend, std::vector<CartFrameChange>* changes);
Flag16 CartLegendReorderFrames(MapWinRec* legend, const std::vector<std::int32_t>& indexes);
Flag16 CartLegendRefreshAll(MapWinRec* legend);
Flag16 CartFrameRefreshFromSource(LayerRec* frame, MapWinRec* legend);
void CartLegendRefreshThemeFrames(MapWinRec* legend);
// After a frame was dragged: the legend is custom, its bounds follow.
void CartLegendRefresh(MapWinRec* legend);
// The notifications a legend hears of its source map (codes 33, 35 to 38).
enum : std::int32_t {
    kCartNtThemeChanged = 33,
    kCartNtSourceClosing = 35,
    kCartNtLayerRemoved = 36,
    kCartNtDisplayChanged = 37,
    kCartNtThemesRebuilt = 38,
};
Flag16 CartLegendNotify(MapWinRec* legend, const NotifyEvent* n);
// What a map window tells its legends: it closes, a layer of it goes, a layer's display changed.
void CartLegendsMapClosing(PwlWindow* map);
void CartLegendsLayerGoing(LayerRec* layer);
void CartLegendsDisplayChanged(PwlWindow* map, LayerRec* layer);
void CartLegendAfterChange(MapWinRec* legend);
// A frame's own table closed by someone else: the frame goes; 0 when no frame shows it.
Flag16 CartLegendTableGoing(MapWinRec* legend, TableRec* table);
void CartReportFrameError(MessageId message, std::int32_t frame);

// Remove Cartographic Frame, entered on "cartographic" (the Remove statement's own reader hands it on).
Flag16 RemoveCartographicFrameStmt();

// ---- the window ---------------------------------------------------------------------

void CartLegendWindowRect(const CartLegendStmt* stmt, std::int16_t rect[4]);
PwlWindow* CartLegendWindowOpen(const std::int16_t rect[4], MapWinRec* legend, int scrollBars, int behind);
void CartLegendEventHandler(PwlWindow* window, PwlEvent* event, void* record);
// What a legend window frees closed without its close event.
void CartLegendReleaseRecord(PwlWindow* window);
// 0 when handled, 1 otherwise.
Flag16 CartLegendCommand(std::int32_t command, MapWinRec* legend);
Flag16 CartLegendDeleteSelectedFrame(MapWinRec* legend);
void CartLegendUpdateMenus(MapWinRec* legend);
Flag16 CartLegendWindowStateNormal(PwlWindow* window);
// The window's client area made width x height inches, its corner kept.
void CartLegendResizeWindow(PwlWindow* window, double width, double height);
void CartLegendMenuText(MapWinRec* legend);
// The frame holding the selection, or null.
LayerRec* CartLegendSelectedFrame(MapWinRec* legend);
// Draws the legend into a target: its whole extent (or `area`, inches) fitted
// onto the device rectangle, through the map render entry (the settings'
// view is the legend's own).
Flag16 CartLegendRender(MapWinRec* legend, MapRenderTarget* target, const IntRect* device,
                        const MapRenderSettings* settings, const DRect* area = nullptr);
// The legend's whole extent in pixels of the options' resolution, for an export at its own size.
Flag16 CartLegendRenderPixels(MapWinRec* legend, std::int32_t resolution, std::int32_t* width,
                              std::int32_t* height, std::vector<std::uint32_t>* pixels);

// ---- start ----------------------------------------------------------------------------

// Statements, functions and window kind (map window start and stop).
void CartLegendInstall(int on);
void CartLegendStatementsInstall(int on);
void CartLegendFunctionsInstall(int on);
// The workspace writer of legend windows (their kind table's workspace entry).
struct WsKindWriter;
const WsKindWriter* CartLegendWsWriter();
// The workspace text of a legend window; of every legend of a map after it.
Flag16 WsWriteCartographicLegendOf(PwlWindow* window, int singleWindow, std::string* out);
Flag16 WsWriteMapCartographicLegends(PwlWindow* map, int flags, std::string* out);
