#pragma once
// Notifications between windows: an internal event (kind 18, subtype 100)
// whose payload is a NotifyEvent, delivered synchronously through
// DispatchWindowEvent to the windows the sending operation picks.
#include <cstdint>

#include "core/types.h"
#include "geometry/idset.h"

struct PwlWindow;
struct TableRec;
struct BaseTableRec;

enum NotifyCode : int32_t {
    kNotifySelectionChanged = 1,
    kNotifyTableLeaving = 2,
    kNotifyQueryChanged = 3,
    kNotifyMenusRebuilt = 4,
    kNotifyShowRow = 6,  // a row of the table (`row`) to be brought into view
    kNotifyTableData = 8,
    kNotifyColumnValues = 9,
    kNotifyEditBegins = 10,
    kNotifyObjectStored = 11,
    kNotifyTableRenamed = 12,
    kNotifyPrintSettings = 13,
    kNotifyWindowChanged = 20,
    kNotifyWindowClosing = 21,
    kNotifyObjectsChanged = 22,
    kNotifyFloatShown = 24,
    kNotifyDependencyAdded = 25,
    kNotifyTableValue = 32,
    kNotifyThemeAdded = 33,
    kNotifyGridReopened = 39,
};

struct NotifyEvent {
    int32_t code;
    int32_t subcode;
    PwlWindow* sender;
    TableRec* table;  // the receiver's own table that matched (code 20: the sender's kind record)
    int32_t row;      // row or marker
    int16_t shortValue;
    uint8_t area[32];
    uint8_t objectInfo[72];
    int16_t first, second;
    int32_t senderKind;
    int32_t value;
    int32_t column;
    int32_t data;
    // Code 1: the changed row ids (null for the single `row`; `shortValue` is
    // the mode, 1 added or 0 removed). Code 18: the node range whose state
    // changed (`shortValue` 1 selected, 0 no longer).
    const IdSet* ids;
    int32_t nodeSection, nodeFirst, nodeLast;
};

// The record of a notification event (null for other events).
NotifyEvent* EventNotify(const struct PwlEvent* event);
// Delivers one record to one window (null: the default handler).
void NotifyDeliver(PwlWindow* window, NotifyEvent* record);

void WinSendNotify(PwlWindow* window, int32_t code);
void WinSendNotifyValue(PwlWindow* window, int32_t code, int32_t value);
void FrontWinSendNotify(int32_t code);
void BroadcastNotifyCode(int32_t code, PwlWindow* window);
void BroadcastNotify(int32_t code);
// To every cartographic legend, about a window (and, for some codes, an item of it).
void WinNotifyOthers(PwlWindow* window, int32_t code);
void WinBroadcastNotify(PwlWindow* window, void* item, int32_t code);

// About a window, to the windows that depend on it.
void NotifyDependents(PwlWindow* window, NotifyEvent* record);
void NotifyWindowChanged(PwlWindow* window);
// Code 20 claiming the theme legend kind: the legend content of a window changed.
void NotifyWindowKind13(PwlWindow* window);
void NotifyWindowClosing(PwlWindow* window);
// Code 33 (a layer or theme changed): the dependants, then the cartographic legends.
void NotifyDependentsCode33(PwlWindow* window, int32_t data);

// About a table (a base-table record), to the windows that show it.
void NotifyTableWindows(BaseTableRec* table, NotifyEvent* record);
void NotifyWindowsShowingTable(TableRec* table, NotifyEvent* record);
void NotifyTableChangedArea(BaseTableRec* table, const void* area, const void* objectInfo, int first,
                            int second, int flags);
// A query table's notices go to the windows of the table it was made from,
// any other table's to the windows that show it.
void NotifyTableFamily(TableRec* table, NotifyEvent* record);
// Code 8 for the base table of the selection, or of the editing target.
void NotifyTargetSourceChanged();
void NotifyEditTargetChanged();
// Code 10: 1 before an edit begins (typed values are written first), 0 at a
// rollback. Not entered again while one runs.
void NotifyTableCode10(BaseTableRec* table, int16_t value);
// Code 11: an object stored in a row, with the area it covers (as code 8's).
void NotifyTableCode11(BaseTableRec* table, int32_t row, const void* area, const void* objectInfo, int first,
                       int second);
// Code 22: the objects of rows changed (a frame showing a window among them).
void NotifyTableCode22(BaseTableRec* table);
// Code 39: a grid's file was made or shaded again (its themes read it anew).
void NotifyTableCode39(BaseTableRec* table);
// Code 32 with a row set (the editing target's).
void NotifyTableValue(BaseTableRec* table, const IdSet* set);
// A base record's objects go (code 3 to the windows of its table and of views
// made from it); the engine cuts the column links on its owner afterwards.
void NotifyTableViaSource(BaseTableRec* base);
// A table goes (code 2 to the windows whose lists show it); the engine cuts
// the column links that draw on it afterwards.
void NotifyTableViaSource2(TableRec* table);

// The close prompt marks the table it asks about (null clears the mark); the
// test answers for that table's first base table.
void TableClosingSet(TableRec* table);
Flag16 TableIsCurrentTarget(const BaseTableRec* base);

// The lists a window's registry record keeps.
Flag16 WinTableListAdd(int reset, PwlWindow* window, TableRec* table);
// A closing table leaves every window's list of shown tables.
void WinTableListDropEverywhere(TableRec* table);
Flag16 WinDependentAdd(int reset, PwlWindow* window, PwlWindow* dependency, int32_t value);
int32_t WinDependentCount(PwlWindow* window);

// Whether a window shows a table (or a table on its last base); whether it
// shows the current selection.
Flag16 WinShowsTableOf(TableRec* table, PwlWindow* window);
Flag16 WinShowsSelection(PwlWindow* window);
