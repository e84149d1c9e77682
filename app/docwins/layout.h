#pragma once
// The layout window (kind 3): a page, or a grid of pages, composed of frames
// that show other windows and of drawing objects (texts, lines, shapes). The
// objects are the rows of the layout's own hidden table, whose coordinates
// are inches with twips (1,440 an inch) as integers, (0, 0) the first page's
// top-left corner and y growing down the page. Row order is drawing order.
#include <cstdint>
#include <string>
#include <vector>

#include "coordsys/coordsys.h"
#include "coordsys/xform.h"
#include "core/types.h"
#include "frame/wintoolstate.h"
#include "geometry/idset.h"
#include "geometry/mapobject.h"
#include "geometry/rect.h"

struct CoordSysRec;
struct DRect;
struct PwlWindow;
struct TableRec;
struct BaseTableRec;
struct PrintSettings;
struct MapContent;
struct MapWinRec;
struct LegendWinRecord;
struct InfoWinRec;
struct StatsWinRecord;

constexpr std::int32_t kTwipsPerInch = 1440;
// 3,600 inches: the most a layout reaches across or down.
constexpr std::int32_t kLayoutMaxTwips = 5184000;
constexpr double kLayoutZoomMin = 1.0 / 16, kLayoutZoomMax = 8;

enum : std::int16_t { kFrameContentsOff = 0, kFrameContentsActive = 1, kFrameContentsOn = 2 };

// The paper of the layout's printer, in twips; the resolution in dots per inch.
struct LayoutPaper {
    std::int32_t paperWidth = 0, paperHeight = 0;
    std::int32_t leftMargin = 0, topMargin = 0;  // the printable area's offset from the paper's edge
    std::int32_t printableWidth = 0, printableHeight = 0;
    std::int16_t resX = 0, resY = 0;
};
bool operator==(const LayoutPaper& a, const LayoutPaper& b);

struct LayoutRec {
    PwlWindow* window = nullptr;
    // The view: a system in inches bound to the view area of the client
    // (the client less the ruler bands while the ruler shows).
    CoordSysRec viewSys{};
    DRect whole{};     // the whole extent, inches
    DRect view{};      // shown now
    DRect previous{};  // before the last change
    std::int16_t coordUnit = 2, distUnit = 2, areaUnit = 2;
    std::uint8_t reshape = 0;
    std::uint8_t autoscroll = 1;
    std::int16_t ruler = 1;
    std::int16_t pageBreaks = 1;
    std::int16_t frameContents = kFrameContentsOn;
    double zoom = 1;  // screen size over paper size
    std::int32_t twipsPerUnit = kTwipsPerInch;
    std::int16_t majorSubdivisions = 2;
    std::int16_t labelStep = 5;
    std::int32_t totalWidth = 0, totalHeight = 0;
    LayoutPaper paper;
    std::int32_t bandHeight = 0, bandWidth = 0, labelBaseline = 0;
    PrintSettings* print = nullptr;
    std::int32_t pagesAcross = 1, pagesDown = 1;
    TableRec* table = nullptr;
    BaseTableRec* base = nullptr;
    IdSet drawnFrames = nullptr;  // frame rows last drawn with their contents
    CoordTransform display{};     // table -> window pixels
    std::int16_t closing = 0;
    MapLayoutToolState tools = kMapLayoutToolStateDefault;  // snap mode and threshold, given to the registry
};

// ---- the page arithmetic (plain: the record's numbers only) ----
// The paper unit's twips and ruler steps.
void LayoutSetPaperUnits(PwlWindow* window, LayoutRec* layout);
// Page counts bounded, total size and whole extent recomputed.
void LayoutUpdateExtent(PwlWindow* window, LayoutRec* layout);
// The page counts the objects need (right and bottom edge in twips).
void LayoutPagesForExtent(const LayoutRec* layout, std::int32_t right, std::int32_t bottom,
                          std::int32_t* across, std::int32_t* down);
// The paper block from print-setting numbers: paper rectangle and printable
// size in printer pixels (printable area at 0, 0), the resolutions.
LayoutPaper LayoutPaperFromPixels(std::int32_t paperLeft, std::int32_t paperTop, std::int32_t paperRight,
                                  std::int32_t paperBottom, std::int32_t printableWidth,
                                  std::int32_t printableHeight, std::int32_t resX, std::int32_t resY);
std::int32_t LayoutRightMargin(const LayoutRec* layout);
std::int32_t LayoutBottomMargin(const LayoutRec* layout);
// The non-earth system of layout tables: inches, twips as integers.
void LayoutCoordSysInit(CoordSysRec* sys);
// The screen's resolution (x, y) in pixels per inch.
void LayoutScreenDpi(int* x, int* y);

// ---- the window ----
// Opens a layout window; placement {top, left, bottom, right} in pixels or
// null. 1 on success; the window in *window.
Flag16 LayoutCreate(const std::int16_t* placement, PwlWindow** window = nullptr);
Flag16 LayoutInitOnCreate(LayoutRec* layout, PwlWindow* window);
void LayoutClose(PwlWindow* window, LayoutRec* layout);
LayoutRec* LayoutFromWindow(PwlWindow* window);
// The most recent layout window, or null.
PwlWindow* LayoutLastWindow();
Flag16 LayoutUpdatePageGeometry(PwlWindow* window, LayoutRec* layout);
Flag16 LayoutExtentsToFit(PwlWindow* window, LayoutRec* layout, int force);
// The view area of the client in pixels.
IntRect LayoutViewArea(PwlWindow* window, const LayoutRec* layout);
Flag16 LayoutSetViewRect(PwlWindow* window, LayoutRec* layout, const DRect* rect, int redraw,
                         int keepPrevious);
Flag16 LayoutSetView(PwlWindow* window, LayoutRec* layout, const DPoint* centre, double width, int redraw,
                     int keepPrevious);
// The zoom tool's rectangle in window pixels (zoomOut: the view goes into it).
Flag16 LayoutZoomToRect(PwlWindow* window, LayoutRec* layout, const IntRect* rect, int zoomOut);
Flag16 LayoutSetZoom(PwlWindow* window, LayoutRec* layout, double zoom);
void LayoutRebuildTransforms(PwlWindow* window, LayoutRec* layout);
void LayoutShowZoomText(PwlWindow* window, LayoutRec* layout);
// The total size in screen pixels at zoom 1.
void LayoutPixelSize(const LayoutRec* layout, std::int32_t* width, std::int32_t* height);
TableRec* LayoutTargetTable(PwlWindow* window);
// "Set CoordSys Layout Units ..." for the most recent layout.
Flag16 LayoutSetCurrentCoordSys();
// Window pixels and layout inches.
void LayoutPixelToInches(const LayoutRec* layout, double h, double v, DPoint* out);
void LayoutInchesToPixel(const LayoutRec* layout, const DPoint* in, double* h, double* v);
void LayoutInvalidate(PwlWindow* window);
// The window-changed notice and a repaint.
void LayoutChanged(PwlWindow* window, LayoutRec* layout);

// ---- scrolling ----
// The bars from where the view lies on the pages.
void LayoutUpdateScrollBars(PwlWindow* window, LayoutRec* layout);
// Shifts the view by (dh, dv) pixels (positive: the page moves right and
// down) without touching the screen.
Flag16 LayoutScrollApply(PwlWindow* window, LayoutRec* layout, int dh, int dv);
// Scrolls by a pixel offset kept within the pages and repaints the page and
// the rulers; the view before becomes the previous view. 1 when it moved.
Flag16 LayoutScrollBy(PwlWindow* window, LayoutRec* layout, int dh, int dv);
// Keeps the rulers in step with a scroll of the page.
void LayoutScrollRulers(PwlWindow* window, LayoutRec* layout, int dh, int dv);
// A scroll-bar event: a line is a tenth of the view area, a page nine tenths.
void LayoutHandleScroll(PwlWindow* window, struct PwlEvent* event, Flag16* scrolled);
// Autoscroll of one drag: begun at the press, stepped while the mouse (h, v)
// is outside the view area shrunk by 2 pixels, ended at the release.
void LayoutAutoscrollBegin(PwlWindow* window, LayoutRec* layout);
Flag16 LayoutAutoscrollDo(PwlWindow* window, LayoutRec* layout, int h, int v, int* dh, int* dv);
Flag16 LayoutAutoscrollEnd(PwlWindow* window, LayoutRec* layout);

// ---- the objects, in row order ----
struct LayoutObject {
    std::int32_t row = 0;
    MapObject object{};
};
// Every object of the layout table by row (the caller frees them with LayoutObjectsFree).
Flag16 LayoutReadObjects(const LayoutRec* layout, std::vector<LayoutObject>* out);
void LayoutObjectsFree(std::vector<LayoutObject>* objects);
// Writes objects to rows in the given order of rows (row order is drawing
// order): rows[i] gets objects[i]; the first store carries the undo tag.
Flag16 LayoutStoreObjects(LayoutRec* layout, const std::vector<std::int32_t>& rows,
                          std::vector<LayoutObject>* objects, std::int32_t tag);

// ---- frames ----
// What a frame holds: its window (null for an empty frame) and kind.
PwlWindow* LayoutFrameWindow(const MapObject* frame, int* kind);
// The window whose theme legends a legend frame's window shows: a legend
// window's source, or the map or graph itself; null for a legend window without one.
PwlWindow* LayoutFrameLegendSource(PwlWindow* shown);
// What a frame of a theme legend, Info or statistics window shows: a copy of
// the window's record measured on a device, its size in the device's pixels.
struct LayoutFrameContent {
    int kind = 0;
    LegendWinRecord* legend = nullptr;
    InfoWinRec* info = nullptr;
    StatsWinRecord* stats = nullptr;
    std::int32_t width = 0, height = 0;
    LayoutFrameContent() = default;
    LayoutFrameContent(const LayoutFrameContent&) = delete;
    LayoutFrameContent& operator=(const LayoutFrameContent&) = delete;
    ~LayoutFrameContent();
};
// 0 for another kind, a window without content, or no memory.
Flag16 LayoutFrameContentMeasure(PwlWindow* device, int kind, PwlWindow* shown, LayoutFrameContent* out);
// Draws it through `t` from the content's pixels, after measuring on the same device.
void LayoutFrameContentDraw(PwlWindow* device, LayoutFrameContent* content, const CoordTransform* t);
Flag16 LayoutCreateFrameText(double width, double height, const DPoint* topLeft, int kind, PwlWindow* window);
// Command 604: the New Layout dialog and its frames.
Flag16 NewLayoutCommand();
Flag16 LayoutAddFrameFor(double dx, double dy, PwlWindow* window, int wholeBox, int kind);
Flag16 LayoutAddFramesForAll();
// A text object of the layout in the current text font: its top-left corner
// (or, centred, its centre) at the point in inches; a trailing line feed is
// dropped and an empty text makes nothing (0).
Flag16 LayoutCreateTextAt(PwlWindow* window, DPoint at, std::string text, int centred);
// The defaults of a frame drawn with the frame tool (Create Frame's pen and
// brush, FillFrame on) and the window it proposes to show, offered in the
// frame's dialog; 1 (also when there is no window to show, without the dialog).
Flag16 LayoutNewFrameDialog(PwlWindow* window, TableRec* table, MapObject* frame);
// A frame for every cartographic legend of a map window (kind 1); 0 when one failed.
Flag16 LayoutAddLegendFramesOf(int kind, PwlWindow* window);
// The box the printable area of the most recent layout gives a frame (inches).
void LayoutPrintableBox(PwlWindow* window, double* height, DPoint* topLeft, double* width);
void LayoutFitBoxCentered(double* height, DPoint* topLeft, double* width);
void LayoutFrameBoxFor(DPoint* topLeft, int kind, PwlWindow* window, double dx, double dy, int wholeBox,
                       double* width, double* height);
Flag16 LayoutHasFrameOf(TableRec* table, PwlWindow* window, int kind);
Flag16 LayoutFindMapFrame(LayoutRec* layout, IntRect* out, PwlWindow* window);
// The content's rectangle (twips, top-left kept) of a window of a kind in a frame rectangle.
void LayoutFrameContentRect(PwlWindow* layoutWindow, LayoutRec* layout, PwlWindow* window, int kind,
                            int fillFrame, IntRect* rect);
// The rectangle alignment, shadows and selection boxes use (twips).
void LayoutFrameRect(PwlWindow* layoutWindow, LayoutRec* layout, const MapObject* frame, IntRect* out);
// A map frame's scale: map distance per paper distance.
double LayoutFrameScale(PwlWindow* layoutWindow, const MapObject* frame, DRect* rect, double* zoomWidth,
                        std::int16_t* zoomUnit);
// The system of a map shown in a frame rectangle of window pixels (FillFrame:
// the map's zoom and centre over the whole frame; else its view fitted, and
// the frame rectangle shrunk to it).
Flag16 MapViewIntoFrame(const MapContent* map, IntRect* frameRect, CoordSysRec* out, int fillFrame);
using LayoutFrameFn = Flag16 (*)(PwlWindow* window, LayoutRec* layout, const MapObject* frame, void* arg);
void LayoutForEachFrame(PwlWindow* window, LayoutRec* layout, LayoutFrameFn fn, void* arg);
Flag16 LayoutFrameMarkDrawn(LayoutRec* layout, std::int32_t row, int drawn);
Flag16 LayoutFrameIsDrawn(const LayoutRec* layout, std::int32_t row);
void LayoutRefreshFrames(PwlWindow* window, LayoutRec* layout, int force);
void LayoutInvalidateFramesOf(int kind, LayoutRec* layout, PwlWindow* window, PwlWindow* layoutWindow);
void LayoutDetachFramesOf(LayoutRec* layout, PwlWindow* closing, PwlWindow* layoutWindow);
void LayoutRebuildDependents(PwlWindow* layoutWindow, LayoutRec* layout);

// ---- drawing ----
// Where a drawing of the layout goes: the window drawn on, the transform
// from the table's twips to its pixels, its resolution and zoom, whether it
// prints (no highlights, placeholders or drawn-frame bookkeeping) or exports.
struct LayoutDrawTarget {
    PwlWindow* draw = nullptr;
    CoordTransform transform{};
    double zoom = 1;
    std::int32_t resolution = 96;
    std::int16_t printing = 0;
    std::int16_t exporting = 0;
    std::int16_t front = 1;  // the layout is the front window
    IntRect clip{};          // pixels of `draw`
};
void LayoutRedraw(PwlWindow* window, LayoutRec* layout, const IntRect* update);
void LayoutPaintBackground(PwlWindow* window);
void LayoutDrawRulers(PwlWindow* window, LayoutRec* layout, const IntRect* client, int horizontal,
                      int vertical, const IntRect* clip);
void LayoutRulerTicks(PwlWindow* window, LayoutRec* layout, int horizontal, int baseX, int baseY, int length,
                      double spacing, double step);
// The label step (paper units) and its pixels at p pixels per paper unit.
void LayoutRulerLabelStep(double pixelsPerUnit, int increment, double* step, double* pixels);
void LayoutDrawPaper(const IntRect* twips, LayoutRec* layout, PwlWindow* window);
void LayoutDrawPageBreaks(LayoutRec* layout, const IntRect* twips, PwlWindow* window);
void LayoutDrawObjects(LayoutRec* layout, LayoutDrawTarget* target);
Flag16 LayoutDrawFrame(LayoutRec* layout, LayoutDrawTarget* target, const MapObject* frame);
// A map frame (FillFrame off, in `frameSys`) that shows the map just as its
// window does (the window's system moved to the frame's corner, the style
// scale the layout's zoom, nothing drawn in the window that a frame leaves
// out, its picture whole) copies the part of `frame` inside `clip` from the
// window's kept picture instead of drawing the map again. 1 when copied.
Flag16 LayoutMapFrameFastCopy(const IntRect* frame, PwlWindow* mapWindow, const LayoutDrawTarget* target,
                              const BrushStyle* frameBrush, const IntRect* clip, const CoordSysRec* frameSys);
// The transform of a frame's content: its units run from the frame's top left
// corner, one a screen pixel at zoom 1, scaled by the zoom.
void LayoutFrameTransformInit(const IntRect* frame, double zoom, CoordTransform* out);
void LayoutFrameClipToContent(IntRect* frame, IntRect* clip, double contentWidth, double contentHeight,
                              double zoom, int shrink);
// The transform of a layout drawn onto a window: the whole extent (or the
// view) onto a pixel rectangle.
void LayoutTransformFor(const LayoutRec* layout, const DRect* inches, const IntRect* pixels,
                        CoordTransform* out, CoordSysRec* sys);

// ---- printing and export ----
Flag16 LayoutPrint(PwlWindow* window, LayoutRec* layout);
// Draws the whole layout into a rectangle of a target window at a resolution.
Flag16 LayoutRenderInto(PwlWindow* layoutWindow, PwlWindow* target, const IntRect* rect,
                        std::int32_t resolution);
// The page rectangles of a print, row by row (printer pixels of the whole
// layout, and the place of each on its sheet).
struct LayoutPrintPage {
    IntRect page;   // in the whole layout at the printer's resolution
    IntRect sheet;  // where it goes on the sheet (printable-area pixels)
};
void LayoutPrintPages(const LayoutRec* layout, std::int32_t resX, std::int32_t resY, std::int32_t paperLeft,
                      std::int32_t paperTop, std::vector<LayoutPrintPage>* pages);
// The page callbacks of the kind (its table's print entry).
struct WinPrintKindOps;
const WinPrintKindOps* LayoutPrintKindOps();
// Registers (1) or takes back (0) the kind operations of layout windows.
void LayoutKindInstall(int on);
// The print loop's page steps (first: the first sheet; 0 when none
// follows), its test that a sheet holds an object, and a sheet's drawing.
Flag16 LayoutPrintNextPageProc(PwlWindow* printWindow, void** data, PrintSettings* settings, int first);
Flag16 LayoutPrintPickProc(PwlWindow* printWindow, void* data, PrintSettings* settings);
void LayoutPrintPageProc(PwlWindow* printWindow, void* data, PrintSettings* settings);

// ---- events, menus, commands, tools ----
void LayoutEventHandler(PwlWindow* window, struct PwlEvent* event, void* record);
Flag16 LayoutWindowCommand(PwlWindow* window, std::int32_t command, LayoutRec* layout);
void LayoutUpdateMenus(LayoutRec* layout, PwlWindow* window);
void LayoutUpdateTools(LayoutRec* layout);
Flag16 ToolAllowedInLayout(const LayoutRec* layout, int tool);
void LayoutOnFocus(PwlWindow* window, LayoutRec* layout);
Flag16 LayoutZoomCommand(PwlWindow* window, LayoutRec* layout);
Flag16 LayoutOptionsCommand(PwlWindow* window, LayoutRec* layout);
// The layout's own mouse tools (select, zoom, grabber); 1 when the tool is one of them.
Flag16 LayoutToolMouse(PwlWindow* window, LayoutRec* layout, struct PwlEvent* event);
void LayoutToolsAbort(PwlWindow* window);
// A closing window's drag ends and its typing goes unstored.
void LayoutToolsForget(PwlWindow* window);
// The text tool's typing: a key (1 when it took it) and the text drawn so far.
Flag16 LayoutTextKey(PwlWindow* window, int key);
void LayoutDrawTyping(PwlWindow* window, LayoutRec* layout);
// One step of the window's object search over a rectangle of its pixels
// (the tools' search of a layout window): the next object, as its table
// holds it, and the layout's table.
Flag16 LayoutSearchStep(struct SearchCursor* state, PwlWindow* window, MapObject* object, const IntRect* rect,
                        int first, TableRec** table);
// The objects under a window pixel, the topmost first.
void LayoutHitObjects(PwlWindow* window, LayoutRec* layout, int h, int v, std::vector<std::int32_t>* rows);

// ---- arrangement ----
struct LayoutKeyed {
    std::int32_t row;
    std::int32_t key;
};
std::int32_t LayoutSelectedObjects(PwlWindow* window, LayoutRec* layout, std::vector<LayoutKeyed>* out,
                                   int keyKind);
Flag16 LayoutSelectionBox(PwlWindow* window, std::int32_t sums[2], LayoutRec* layout, IntRect* box);
Flag16 LayoutFrontBack(PwlWindow* window, LayoutRec* layout, int front);
Flag16 LayoutAlignCommand(PwlWindow* window, LayoutRec* layout);
Flag16 LayoutAlignRun(PwlWindow* window, LayoutRec* layout, int hType, int hRef, int vType, int vRef);
// The moves of alignment for objects' rectangles (plain arithmetic): target
// box, the objects' rectangles in list order, the offsets out.
struct LayoutAlignSpec {
    int hType = 0, hRef = 0, vType = 0, vRef = 0;
};
void LayoutAlignOffsets(const LayoutAlignSpec& spec, const IntRect& target, const std::vector<IntRect>& rects,
                        std::vector<IntPoint>* offsets);
// Moves the selected objects by the alignment's offsets against a target box.
Flag16 LayoutAlignObjects(PwlWindow* window, LayoutRec* layout, const LayoutAlignSpec& spec,
                          const IntRect& target);
// The target box of alignment for a selection box.
IntRect LayoutAlignTarget(const LayoutRec* layout, const LayoutAlignSpec& spec, const IntRect& selection);
Flag16 LayoutShadowCommand(PwlWindow* window, LayoutRec* layout);
Flag16 LayoutDropShadow(PwlWindow* window, LayoutRec* layout, std::int32_t dx, std::int32_t dy);

// ---- start ----
// The kind's handler, statements, workspace lines, printing and hooks.
void LayoutStart();
void LayoutStop();
// The workspace writer of the kind (its table's workspace entry).
struct WsKindWriter;
const WsKindWriter* LayoutWsWriter();
// The layout's coordinate system (of its own table) for the statements that
// name the window, and the maps its frames show: its table's entries.
std::int16_t LayoutKindCoordSys(PwlWindow* window, CoordSysRec* out, DRect* bounds);
std::int16_t LayoutKindInsertObject(PwlWindow* window, MapObject* object, std::int32_t* ref);
std::int32_t LayoutForEachMap(PwlWindow* window, int legends, std::int32_t (*each)(void* record, void* data),
                              void* data);
