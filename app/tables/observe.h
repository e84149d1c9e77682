#pragma once
// What the table engine tells the layers above of table events: one list of
// observers, each an operations table and its context (TableObserve). Every
// event goes to the observers that fill its entry, in the order they
// registered; an empty entry hears nothing. The frame, the map windows, the
// browsers and graphs and the commands' dialogs observe.
#include <cstddef>
#include <cstdint>

#include "core/types.h"
#include "geometry/idset.h"

struct BaseTableRec;
struct DRect;
struct MapObject;
struct TableRec;

struct TableObserverOps {
    // ---- A table goes (TableForgetReferences, in this order) ----
    // The dialogs forget the choices they remembered of it.
    void (*tableForgetting)(void* ctx, TableRec* table) = nullptr;
    // The windows that show it hear that it goes (notification `code`).
    void (*tableGoing)(void* ctx, TableRec* table, int code) = nullptr;
    // The windows whose lists show it hear that it goes; the engine cuts the
    // column links that draw on it afterwards.
    void (*tableLeaving)(void* ctx, TableRec* table) = nullptr;
    // The windows of a base record's table and of views made from it hear that
    // its objects go; the engine cuts the links on it afterwards.
    void (*objectsLeaving)(void* ctx, BaseTableRec* base) = nullptr;
    // A table's record is about to be freed: no window keeps it in its lists.
    void (*tableFreed)(void* ctx, TableRec* table) = nullptr;

    // ---- Rows and objects ----
    // The layers showing a table hear of a change (row, value).
    void (*rowsChanged)(void* ctx, TableRec* table, std::int32_t a, std::int32_t b) = nullptr;
    // A new object was stored in a new row: the windows draw the area it covers.
    void (*objectStored)(void* ctx, TableRec* table, std::int32_t row, const DRect* area,
                         const MapObject* object) = nullptr;
    // A text is stored in a layout's table: the layout lays it out again.
    void (*layoutTextStored)(void* ctx, TableRec* table, MapObject* text) = nullptr;
    // A row's frame showed a window, or no longer does.
    void (*frameWindowChanged)(void* ctx, TableRec* table) = nullptr;

    // ---- The editing target (tables/edittarget.h) ----
    // The front window hears of a change of the target (notification `code`).
    void (*targetChanged)(void* ctx, int code) = nullptr;
    // The windows showing the target's table draw its target rows again.
    void (*targetRowsChanged)(void* ctx, TableRec* table, const IdSet* ids) = nullptr;
    // The windows of a table hear that an edit begins (1: values typed but
    // not written are written first) or that its edits were rolled back (0).
    void (*editBegins)(void* ctx, BaseTableRec* base, int value) = nullptr;

    // ---- The tables' state ----
    // The menus follow the tables' state again.
    void (*menusChanged)(void* ctx) = nullptr;
    // The one undo was recorded, undone, redone or dropped: the Undo item
    // names what it does next (UndoMenuState).
    void (*undoChanged)(void* ctx) = nullptr;
};

// Adds an observer at the end of the list; a pair already in it keeps its place.
Flag16 TableObserve(const TableObserverOps* ops, void* ctx);
// Takes the pair out of the list; an observer may leave while an event is told.
void TableUnobserve(const TableObserverOps* ops, void* ctx);

// ---- For the engine's own files: telling an event ----
struct TableObserverEntry {
    const TableObserverOps* ops;
    void* ctx;
};
// The observer at `index` while an event is told (a left one has null ops); 0 past the end.
Flag16 TableObserverAt(std::size_t index, TableObserverEntry* out);
// Holds the list in place while an event is told (leaving observers are taken out afterwards).
struct TableObserverTelling {
    TableObserverTelling();
    ~TableObserverTelling();
    TableObserverTelling(const TableObserverTelling&) = delete;
    TableObserverTelling& operator=(const TableObserverTelling&) = delete;
};

// Tells every observer that fills `event`: TableTell(&TableObserverOps::tableLeaving, table).
template <class Event, class... Args>
void TableTell(Event TableObserverOps::*event, Args... args) {
    TableObserverTelling telling;
    TableObserverEntry e{};
    for (std::size_t i = 0; TableObserverAt(i, &e); ++i)
        if (e.ops && e.ops->*event) (e.ops->*event)(e.ctx, args...);
}
