#pragma once
// The theme legend windows (kind 13): one floating window, made hidden at
// start, that follows the map window with the focus and shows the legend of
// every visible theme of it whose legend is on, stacked from the top; with
// none it says so. It is hidden rather than closed, and its shown state checks
// the command that shows it (606). Create Legend makes more, each bound to one
// map and closed with it; one made while the next document's parent is that
// map sits inside it, takes its content's size and is dragged with the mouse.
// A window keeps where each legend ends, so a point finds its layer without
// measuring again.
#include <cstdint>
#include <string>

#include "core/types.h"
#include "frame/floatwin.h"

struct PwlWindow;
struct PwlEvent;
struct PwlRect;
struct LayerRec;
struct CoordTransform;
struct CoordSysRec;
struct IntRect;
struct IntPoint;

constexpr int kLegendWinMaxLegends = 512;

struct LegendPlacement {
    std::int16_t bottom;  // the content height reached below this legend
    LayerRec* layer;
};

struct LegendWinRecord {
    ScrollState scroll;  // its shown flag first
    PwlWindow* source;   // the map window whose legends are shown, or none
    std::int32_t widestRow;
    LegendPlacement placements[kLegendWinMaxLegends];
    std::int32_t legendCount;
    std::int16_t attached;  // a child inside its source, framed, sized to its content
};

// Makes the floating window, hidden, at `position` (its top left; null: the
// bottom right of the document area). 0 when it cannot be made.
PwlWindow* LegendWinCreate(const PwlRect* position);
// Create Legend: a legend window bound to `source` (a map window, or none),
// at `position` or the floating windows' place; inside the source when the
// next document's parent is the source's own native window. Shown unless
// `keepHidden`. 0 when it cannot be made.
PwlWindow* LegendWinCreateFor(const PwlRect* position, PwlWindow* source, int keepHidden);
// Whether a window has legends to show: a map with a themed layer whose
// legend is on.
Flag16 WinHasLegendContent(PwlWindow* window);
// The legend windows bound to a source, other than the floating one, in the
// order they were made (at most `size`); their count.
int LegendWinsOfSource(PwlWindow* source, PwlWindow** out, int size);
LegendWinRecord* LegendWinRecordOf(PwlWindow* window);
// The workspace statements that make a source's bound legend windows again
// (in a single-window text only those docked in it); 0 when a write failed.
Flag16 LegendWinsWriteOfSource(PwlWindow* source, int flags, std::string* out);
// Pushes a rectangle (in the window's parent's client coordinates) inside the
// parent's client area: up, left, down, right in that order, then cut at the
// parent's bottom and right; 1 when it moved.
Flag16 LegendWinClampToParent(PwlWindow* window, PwlRect* rect);
// The kind's release: a bound window's record goes with it.
void LegendWinRelease(PwlWindow* window);

// The floating window and its record (null before it is made).
PwlWindow* LegendWinFloating();
LegendWinRecord* LegendWinFloatingRecord();
// Frees the floating window's record and those of the bound windows left (the end of the run).
void LegendWinFree();

// A source window changed (MapWinHooks::legendNotify): 0 it closes for good,
// 1 its themes changed, 2 it got the focus, 3 it asks its legends to redraw,
// 4 it was moved or resized.
void LegendWinNotify(PwlWindow* source, int change);

// Measures the legends of the record's source on `w` (content size, widest
// entry row, placements).
void LegendWinLayout(PwlWindow* w, LegendWinRecord* rec);
// Draws them through the transform (null: the identity, the window's pixels); with
// `exporting` the window's scroll positions and clip are left alone.
void LegendWinPaint(PwlWindow* w, LegendWinRecord* rec, const CoordTransform* t, int exporting);
// The legends bound inside map window `key`, drawn into an export or print
// of it: each laid out for `target` at its own size, its corner at the same
// share of targetRect as of the map's client area (less the tile's origin
// when printing in tiles). The number of such legends; with target null
// they are only counted.
Flag16 LegendWinsRenderForKey(const IntPoint* tileOrigin, PwlWindow* key, PwlWindow* target,
                              const IntRect* targetRect);
// The transform from a legend's own coordinates to its place in targetRect.
Flag16 LegendWinMapToTarget(const IntRect* targetRect, PwlWindow* legendWindow,
                            const LegendWinRecord* legendRec, const IntPoint* tileOrigin,
                            CoordSysRec* legendSys, CoordSysRec* targetSys, CoordTransform* transform);
// The output scale factor of an attached window's source map (0: not
// attached, no map, or the map draws at its own sizes).
double LegendWinSourceScale(const LegendWinRecord* rec);
// What the window draws through: for an attached window whose map draws its
// styles enlarged, its content enlarged as much; else the identity.
void LegendWinTransform(CoordTransform* out, const LegendWinRecord* rec);
// Window export: a copy of the window's record laid out on the export's
// device and painted there from its top left corner; 0 when no copy could be made.
Flag16 LegendWinExport(PwlWindow* window, PwlWindow* device);
// The layer whose legend lies at a content height (the last one below them
// all); null without legends.
LayerRec* LegendWinLayerAt(const LegendWinRecord* rec, int v);
// A double click at content height `v`: the properties of the theme whose
// legend lies there, or of a graph's legend; a report when the source has none.
void LegendEntryEdit(PwlWindow* window, LegendWinRecord* rec, int v);

void LegendWindowEventHandler(PwlWindow* window, PwlEvent* event, void* record);
