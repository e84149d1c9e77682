#pragma once
// Hotlinks: a layer's expression whose value, per row, names a file or a web
// address; the record's operations, the layer-side wrappers, and what a click
// of the hotlink tool opens. Targets come from table data, so they are
// checked before anything is opened and never reach a shell.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/types.h"
#include "geometry/rect.h"

struct PwlWindow;
struct MapWinRec;
struct LayerRec;
struct TableRec;
struct HotlinkRec;
struct QueryColumn;

enum : std::int32_t { kHotlinkLabels = 0, kHotlinkObjects = 1, kHotlinkBoth = 2 };

// The record (null when it cannot be made) and its release (with the expression).
HotlinkRec* HotlinkAlloc();
void HotlinkFree(HotlinkRec** rec);
// Expression, table, mode and relative flag; 1 when all were copied.
Flag16 HotlinkCopy(HotlinkRec* target, const HotlinkRec* source);
// Cleared, attached to the table and filled from its metadata keys
// "\ActiveObject\Expr", "\ActiveObject\Mode" and "\ActiveObject\Relative".
void HotlinkReset(HotlinkRec* rec, TableRec* table);
// The table's stored settings (its metadata keys under \ActiveObject) into
// the record; 1 when all three were read.
Flag16 HotlinkLoadMetadata(HotlinkRec* rec);
// The record's settings as the table's stored ones, written with the table's
// definition; 0 (its errors cleared) when they cannot be kept.
Flag16 HotlinkSaveMetadata(const HotlinkRec* rec, TableRec* table);
// -1 without a record.
std::int32_t HotlinkGetMode(const HotlinkRec* rec);
// Modes outside 0..2 are refused and change nothing.
Flag16 HotlinkSetMode(HotlinkRec* rec, std::int32_t mode);
// The expression's text (empty when none); its length.
int HotlinkExprText(const HotlinkRec* rec, char* buffer, int size);
// Compiles the text and binds it to the record's table; an empty text or ""
// clears the expression. A text that does not compile leaves the old one.
Flag16 HotlinkSetExpr(HotlinkRec* rec, const char* text);
std::int16_t HotlinkGetRelative(const HotlinkRec* rec);
void HotlinkSetRelative(HotlinkRec* rec, int on);
Flag16 HotlinkHasExpr(const HotlinkRec* rec);
// Whether the expression still binds to the table (it is cleared when not).
Flag16 HotlinkValidate(HotlinkRec* rec);
struct HotlinkEvalArgs {
    HotlinkRec* rec;
    TableRec* table;
    char* buffer;
    int size;
};
// The expression for the table's current row; a relative target that is not
// an address is taken from the folder of the table's file. Its length.
int HotlinkEvalTarget(const HotlinkEvalArgs* args);
struct HotlinkFindColumnArgs {
    HotlinkRec* rec;
    const QueryColumn* columns;
    std::int32_t count;
    std::int32_t* index;  // the column found, -1 when none
};
// The first of the columns whose compiled expression is the hotlink's, bound
// afresh to the record's table: the column a browser shows the targets in. 1
// when one was found.
Flag16 HotlinkFindColumn(const HotlinkFindColumnArgs* args);
// Whether a target names an address ("http://...", "mailto:...") rather than a file.
Flag16 HotlinkTargetIsUrl(const char* target);

// The layer's settings.
std::int32_t LayerGetHotlink(const LayerRec* layer);
Flag16 LayerSetHotlinkMode(LayerRec* layer, std::int32_t mode);
int LayerHotlinkExprText(const LayerRec* layer, char* buffer, int size);
Flag16 LayerSetHotlinkExpr(LayerRec* layer, const char* text);
std::int16_t LayerHotlinkRelative(const LayerRec* layer);
void LayerSetHotlinkRelative(LayerRec* layer, int on);
Flag16 LayerValidateHotlink(LayerRec* layer);
// The target of one row (its base row) of the layer's table; its length, 0 when none.
int LayerHotlinkTargetForRow(LayerRec* layer, TableRec* table, std::int32_t row, char* buffer, int size);
Flag16 LayerHasHotlinkTarget(LayerRec* layer, TableRec* table, std::int32_t row);
// A layer selectable at the map's zoom with a hotlink expression.
Flag16 LayerHasHotlinkAtZoom(const LayerRec* layer, const MapWinRec* map);

// The hotlink target under a window point, from the top layer down; 1 and
// the target when there is one, the "several targets" text when objects of
// other rows name targets too.
Flag16 HotlinkTargetAt(PwlWindow* window, const IntPoint* point, char* target, int size);

// One target under a click.
struct HotlinkTarget {
    char path[261];
    char text[513];  // what the chooser shows: the layer's text for the row, else the path
    PwlWindow* window;
    LayerRec* layer;
    TableRec* table;
    std::int32_t row;
    std::int32_t position;  // the layer's place in the map, from 1
};
// Every row under the point (each row once per layer) that names a target.
int HotlinkCollectTargets(PwlWindow* window, const IntPoint* point, std::vector<HotlinkTarget>* out);
// Publishes a followed hotlink for programs before it is opened:
// CommandInfo 17 the window's id, 18 the table's name, 19 the row, 20 the
// layer's position (-1 from a browser), 21 the target.
void HotlinkSetCommandInfo(PwlWindow* window, const TableRec* table, std::int32_t row, std::int32_t layer,
                           const char* target);
// A click of the hotlink tool: one target is opened, several are offered
// in a list at the pointer.
Flag16 HotlinkToolClick(PwlWindow* window, const IntPoint* point);

struct PwlEvent;
// The hotlink tool's events: only a button release acts, opening what lies
// under it (HotlinkToolClick); 1 when something was opened or offered.
Flag16 HotlinkToolEvent(PwlWindow* window, const PwlEvent* event);
// While the hotlink tool moves: the target under the pointer, or the
// several-targets text, goes on the status bar's message pane; 1 when there is one.
Flag16 HotlinkToolStatus(PwlWindow* window, const IntPoint* point);

// The chooser: a small list at the point (window pixels) of the window,
// one line per target, at most four lines shown; Enter or a click opens the
// line's target, Esc or the focus leaving closes it. It takes the targets;
// fewer than two are refused.
Flag16 FileListPopup(PwlWindow* window, const IntPoint* point, std::vector<HotlinkTarget>* targets);
PwlWindow* FileListPopupWindow();
int FileListPopupCount();
// Opens the target of a line (as Enter does) and closes the chooser.
Flag16 FileListPopupChoose(int index);
// The pointer rests on a line: its path goes on the status bar.
void FileListPopupHover(int index);
void FileListPopupClose();
// Opens a target: a workspace or compiled program is run, a table opened,
// any other file or an address handed to the desktop. 0 after a report.
Flag16 HotlinkOpenTarget(const char* target);
