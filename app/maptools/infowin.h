#pragma once
// The Info window (kind 12): the one floating window, made hidden at start,
// that shows what the Info tool found under a click. Record mode shows one row
// of one table, a line per column ("name: value"), with an edit control on
// each value that may be edited; what is typed is written into the row
// (undoably) when the window loses the focus, shows another row or closes.
// List mode, for a click on several objects, shows a line per hit ("table :
// value"); a click on a line shows that hit's row, "<<" and ">>" step through
// the hits and the list button goes back to the list. Closing only hides it.
#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"
#include "geometry/styles.h"
#include "pwlwin/src/pwl.h"

struct PwlWindow;
struct PwlEvent;
struct TableRec;
struct LayerRec;
struct ToolHit;
struct ProgEditCtl;
struct ColumnAssignment;
struct BaseTableRec;
struct CoordTransform;

constexpr int kInfoWinMaxLines = 30;
constexpr int kInfoWinFirstEditId = 100;
enum : int { kInfoWinButtonBack = 9000, kInfoWinButtonNext = 9001, kInfoWinButtonList = 9002 };

// One object the Info tool hit.
struct InfoHit {
    std::int32_t row;  // the row id in its table's base
    LayerRec* layer;
    TableRec* table;
    char tableName[32];
    char value[256];
    // A cell of a grid layer, or a line of a web map's feature information:
    // value is the cell's (or the line), there is no row.
    std::int16_t gridCell;
};

struct InfoEditSlot {
    ProgEditCtl* control;
    PwlRect rect;  // the line's box
};

struct InfoWinRec {
    std::int16_t shown;  // first: the floating window's shown flag
    FontStyle font;
    TableRec* source;  // the table of the shown row, or none
    std::int32_t row;  // its row number in that table
    std::int32_t readOnlyByTable;
    std::int32_t firstColumn;  // the column on the first line
    std::int32_t lines;        // the column lines shown (at most 30)
    std::int32_t widthW;
    std::int32_t lineHeight;
    std::int32_t textHeight;
    std::int32_t ascent;
    std::int32_t labelWidth;
    std::int32_t statusHeight;
    std::int16_t rowLoaded;           // the edit controls hold the row's values
    std::int16_t loading;             // the controls are being filled: their changes are not typing
    std::vector<std::string> values;  // the row's column texts, from its last fetch
    std::int32_t focusedLine;
    InfoEditSlot slots[kInfoWinMaxLines];
    ColumnAssignment* pending;  // typed values not yet written, newest first
    BaseTableRec* pendingBase;  // the base table they are written into
    std::int16_t undoOffered;
    std::int16_t committing;
    std::int16_t hasFocus;
    std::vector<InfoHit> hits;
    PwlWindow* hitWindow;
    std::int16_t listMode;
    std::int16_t refill;  // the hit list is shown again without new values
    std::int32_t hitLayers;
    std::int32_t indentWidth;
    std::int32_t listLabelWidth;
    std::int32_t listValueWidth;
    std::int32_t currentHit;
    std::int32_t visibleHitLines;
    PwlWindow* buttons[3];
    std::int32_t wantedWidth;
    std::int16_t fontChanged;
    std::int16_t relayingOut;
    LayerRec* layer;
    // What InfoWinMeasure found, in the pixels of the device it measured on:
    // the content's height and width and the widest value of record mode.
    std::int16_t measuredHeight;
    std::int16_t measuredWidth;
    std::int32_t valueWidth;
};

// Makes the window, hidden (position: its top left; null: the bottom right
// of the document area). Null when it cannot be made.
PwlWindow* InfoWinCreate(const PwlRect* position);
PwlWindow* InfoWindow();
InfoWinRec* InfoWinRecord();
// Frees the record (the end of the run).
void InfoWinFree();

// The hits of an Info tool click in `window`: one shows its row, several
// fill the list, none empties the window. A grid cell has no row: it is
// always shown as its line of the list, with the cell's value.
// Lines of a web map's feature information follow as hits without rows.
void InfoWinShowHits(PwlWindow* window, const std::vector<ToolHit>& hits,
                     const std::vector<InfoHit>* lines = nullptr);
// Record mode for one row of a table (show: the window is shown; keepList:
// the hits stay for "<<", ">>" and the list button). The result of the row's fetch.
Flag16 InfoWinSetRows(TableRec* table, std::int32_t row, int show, int keepList);
// List mode over the record's hits.
void InfoWinFill(int show);
void InfoWinSetLayer(InfoWinRec* rec, LayerRec* layer);
// Lets go of the web maps' feature information kept for the last click (the
// next click asks their services again) and of the shown row's layer.
void InfoWinClear();

// Record mode (rows, lines and the edits).
Flag16 InfoWinSetSource(InfoWinRec* rec, TableRec* table);
Flag16 InfoWinSetRow(std::int32_t row, InfoWinRec* rec, int force);
Flag16 InfoWinFetchRow(InfoWinRec* rec);
std::int32_t InfoWinColumnCount(const InfoWinRec* rec);
// A column's value as shown, and the text of its pending edit (0 when none).
Flag16 InfoWinValueText(InfoWinRec* rec, int column, char* out, int size);
Flag16 InfoWinPendingValueText(const InfoWinRec* rec, int column, char* out, int size);
void InfoWinLayoutRows(InfoWinRec* rec);
void InfoWinCollectEdits(InfoWinRec* rec);
void InfoWinNoteEdit(InfoWinRec* rec);
Flag16 InfoWinCommitEdits(InfoWinRec* rec);
void InfoEditListFree(ColumnAssignment** list);
// Undo of what was typed and not yet written: 1 when there was such typing.
Flag16 InfoWinUndoTyping();
void InfoWinScrollTo(std::int32_t index, InfoWinRec* rec, int moveFocus);
void InfoWinMoveFocus(int step, InfoWinRec* rec);

// The content measured on a device (the window itself, a picture, a page) as
// lines of text without the window's controls and status band: line height,
// label and value widths and the measured size, into `rec` (a copy of the
// window's record, as the window keeps its own metrics).
void InfoWinMeasure(PwlWindow* device, InfoWinRec* rec);
// Those lines drawn through a transform from the content's pixels (null: the
// identity), after InfoWinMeasure on the same device.
void InfoWinDrawRows(PwlWindow* device, InfoWinRec* rec, const CoordTransform* t);
// Window export: the record's measured size at the window's own resolution
// (0 by 0 when nothing could be measured), then the rows measured again and
// drawn on the picture's device, at its resolution.
Flag16 InfoWinExportBegin(PwlWindow* window);
Flag16 InfoWinExportDraw(PwlWindow* window, PwlWindow* device);

void InfoWindowEventHandler(PwlWindow* window, PwlEvent* event, void* record);
