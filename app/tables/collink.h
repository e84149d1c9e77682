#pragma once
// Column links: columns that Add Column adds to an open table. A link keeps
// the column's values by row of its base table in a value file of its own,
// for as long as the table is open; the table's column reads them. A linked (dynamic) column computes its
// values again when its tables changed since it last did.
#include <cstdint>

#include "core/types.h"
#include "tables/tabledriver.h"

struct TableRec;
struct BaseTableRec;
struct ValueCell;
struct ColumnLinkValues;

enum : std::uint8_t { kLinkPlain = 1, kLinkDynamic = 2 };
enum : std::int32_t { kLinkNotComputed = -1, kLinkComputed = -2, kLinkComputing = -3 };

struct ColumnLink {
    std::uint8_t kind;
    std::uint8_t type;  // the column's type, whatever its cell holds
    ColumnDesc column;  // name, width, decimals; its cell is the value handed out
    ColumnLinkValues* values;
    std::int32_t state;
    TableRec* table;   // the table the column was added to
    TableRec* source;  // a dynamic link's source table
    std::uint32_t stamp;
    // The row whose value the cell holds (0: none); a reader of the same row
    // gets the same cell, so texts read in place stay valid.
    std::int32_t cellRow;
    // A dynamic link computes its values again through these; dispose frees data.
    Flag16 (*recompute)(ColumnLink* link, void* data);
    void (*dispose)(void* data);
    void* data;
    // A dynamic link's defining clause as statement text (" From ... Dynamic"),
    // so that a workspace can add the column again; null when it has none.
    MemHandle definition;
};

// Adds a column of the type to the table (a base table or a query over one):
// a link on its first base table and a table column that reads it. 0 after
// message 891 (a table that cannot take one) or 757 (the name is taken).
Flag16 ColumnLinkAdd(TableRec* table, const char* name, int type, int width, int decimals, ColumnLink** out);
// Drops the column a link added, with its link (after a failed fill).
void ColumnLinkRemove(ColumnLink* link);
// Stores a value for a base-table row, converted to the column's type.
Flag16 ColumnLinkStoreValue(ColumnLink* link, std::int32_t baseRow, const ValueCell* value);
// Puts one value (null: an empty one) into row `row` of the link's value
// file, appending empty rows while the file has fewer.
Flag16 AddColumnReadRows(ColumnLink* link, const ValueCell* value, std::int32_t row);
// The link's value file: a temporary native data file of the link's one
// column, open for as long as the link lives; made by ColumnLinkAdd.
Flag16 ColumnLinkFileCreate(ColumnLink* link);
void ColumnLinkFileDelete(ColumnLink* link);
// Makes the link dynamic: its values are computed again when its tables change.
void ColumnLinkMakeDynamic(ColumnLink* link, TableRec* source, Flag16 (*recompute)(ColumnLink*, void*),
                           void (*dispose)(void*), void* data);
// Keeps a copy of the clause that defines a dynamic link (see `definition`).
Flag16 ColumnLinkSetDefinition(ColumnLink* link, const char* text);
// The number of links of a base table and link n of them.
int ColumnLinkCount(BaseTableRec* base);
ColumnLink* ColumnLinkAt(BaseTableRec* base, int entry);
// The value a link holds for a base-table row, brought up to date first
// (an empty value of the column's type for a row it has none for). The cell
// stays the link's, valid until the link is read again.
const ValueCell* ColumnLinkFetch(ColumnLink* link, std::int32_t baseRow);
// The change stamp of the link's tables as they are now.
std::uint32_t ColumnLinkTablesStamp(const ColumnLink* link);

// The value of link `entry` of the base for the base's current row (an
// empty value of the column's type for a row it has none for).
const ValueCell* ColumnLinkValue(BaseTableRec* base, int entry);
// kind: the link kind (kLinkDynamic for a column that follows its tables).
const char* ColumnLinkName(BaseTableRec* base, int entry, int* type, int* width, int* kind);
// A table goes: links that read it keep the values they have and stop following it.
void ColumnLinksForgetTable(TableRec* table);
// Frees every link of a base table.
void ColumnLinkFree(BaseTableRec* base);
