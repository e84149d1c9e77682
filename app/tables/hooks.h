#pragma once
// The table engine's calls up: to the selection, to the frame's statement
// queue, to the raster layer and to the dialogs that ask the user (columns,
// commit conflicts). None goes to the statement language: stored expressions
// carry their own operations (tables/storedexpr.h), views, saved queries and
// linked tables go through the drivers the interpreter registers
// (tables/driverops.h), and what the windows hear of tables goes to the
// observers (tables/observe.h).
#include <cstdint>

#include "core/hookcheck.h"
#include "core/types.h"
#include "geometry/idset.h"

struct BaseTableRec;
struct ColumnDesc;
struct CommitConflictRow;
struct QueryDef;
struct TableDefinitionContext;
struct TableRasterInfo;
struct TableRec;

struct TablesHooks {
    // ---- Engine services (tables/tablerec.h wraps them) ----
    // A statement to run later, at the frame's next heartbeat.
    void (*queueStatement)(const char* text);
    // Whether a row is selected.
    Flag16 (*selectionHasRow)(TableRec* table, std::int32_t row);
    // The alias of the current selection's query table, made when needed;
    // null without a selection.
    const char* (*selectionAlias)();
    // A name buffer (32 characters) reading "Selection" gets the alias of the
    // table of exactly the selected rows; 1 when replaced.
    Flag16 (*selectionByName)(char* name);
    // Shows a column list for the user to change names, widths, decimals and
    // types; 1 when accepted (the changes are in the columns), 0 when cancelled.
    Flag16 (*columnListBuild)(ColumnDesc* columns, int count);

    // ---- A table goes (TableForgetReferences; the windows observe it, tables/observe.h) ----
    void (*selectionForget)(TableRec* table);
    void (*clearSelectionOf)(BaseTableRec* base);

    // ---- What a table allows (tables/predicates.h) ----
    // What the raster layer knows of a raster table; 0: no raster record.
    Flag16 (*rasterInfo)(const TableRec* table, TableRasterInfo* out);
    // A raster definition was read: the base takes the context's raster
    // record and its picture opens (RasterTableDefine). Empty: refused as not available.
    Flag16 (*rasterDefine)(BaseTableRec* base, TableDefinitionContext* context, const char* definitionPath);
    // The raster part of a base record being freed closes its picture. Empty: freed as a plain block.
    void (*rasterFree)(BaseTableRec* base);
    // The recorded Select of a query table.
    const QueryDef* (*queryDef)(const TableRec* table);

    // ---- Storing objects (tables/objstore.h) ----
    TableRec* (*storeSelectionTable)();
    const IdSet* (*storeSelectionRows)();
    Flag16 (*nodeSelActive)();
    void (*nodeSelClear)();
    void (*selectionSetRow)(TableRec* table, std::int32_t row);
    Flag16 (*canMoveToRow)(TableRec* table, std::int32_t row);

    // ---- The editing target (tables/edittarget.h) ----
    // The selection is emptied once its rows became the target.
    void (*selectionClear)();

    // ---- Commits over rows another session changed (tables/commitconflict.h) ----
    // What to write of a row in conflict: the codes per column, the answer.
    int (*commitConflict)(const CommitConflictRow* row, int mode, std::int16_t* codes);
};

inline constexpr HookSlot kTablesHookSlots[] = {
    ORV_HOOK_WINDOWS(TablesHooks, queueStatement, "frame",
                     "kept in the engine's own list, which nothing runs"),
    ORV_HOOK_FILLED(TablesHooks, selectionHasRow, "selection"),
    ORV_HOOK_FILLED(TablesHooks, selectionAlias, "selection"),
    ORV_HOOK_FILLED(TablesHooks, selectionByName, "selection"),
    ORV_HOOK_WINDOWS(TablesHooks, columnListBuild, "dialogs", "the columns are taken as they are (1)"),
    ORV_HOOK_FILLED(TablesHooks, selectionForget, "selection"),
    ORV_HOOK_FILLED(TablesHooks, clearSelectionOf, "selection"),
    ORV_HOOK_FILLED(TablesHooks, rasterInfo, "raster"),
    ORV_HOOK_FILLED(TablesHooks, rasterDefine, "raster"),
    ORV_HOOK_FILLED(TablesHooks, rasterFree, "raster"),
    ORV_HOOK_HEADLESS(TablesHooks, queryDef, "no recorded Select"),
    ORV_HOOK_FILLED(TablesHooks, storeSelectionTable, "selection"),
    ORV_HOOK_FILLED(TablesHooks, storeSelectionRows, "selection"),
    ORV_HOOK_FILLED(TablesHooks, nodeSelActive, "selection"),
    ORV_HOOK_FILLED(TablesHooks, nodeSelClear, "selection"),
    ORV_HOOK_FILLED(TablesHooks, selectionSetRow, "selection"),
    ORV_HOOK_HEADLESS(TablesHooks, canMoveToRow, "the selection's owner: the object is not moved (0)"),
    ORV_HOOK_FILLED(TablesHooks, selectionClear, "selection"),
    ORV_HOOK_FILLED(TablesHooks, commitConflict, "commands"),
};

// Copies the table; null empties every hook. Each owner reads the table,
// changes its own entries and sets it again, so the other owners' entries
// survive.
void TablesSetHooks(const TablesHooks* hooks);
const TablesHooks* TablesGetHooks();
// The table for calls through it (never null).
inline const TablesHooks& TablesUp() {
    return *TablesGetHooks();
}

// Installs what the table layer gives the layers below (object values of rows).
void TablesStart();
