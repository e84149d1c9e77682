#pragma once
// Seamless tables: a table whose rows describe sheets, tables of one
// structure that it stands for as if they were one. The first column of a
// row names the sheet's table definition (relative to the seamless table's
// own folder), the second describes it, and the row's object is the sheet's
// boundary. The record kept here lists the sheets opened for the table; the
// map layers that show it open the sheets their view meets and share them by
// use counts (mapwin/seamlesslayer.h).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/types.h"

struct BaseTableRec;
struct TableRec;

// One opened sheet: its table, its file name as the first column gives it,
// and the number of layer entries that draw it.
struct SeamlessSheet {
    TableRec* table;
    char name[260];
    std::int32_t uses;
};

struct SeamlessRec {
    std::vector<SeamlessSheet*> sheets;
    std::int16_t closing = 0;
    // 1: the table is its own sheet index (its base table is its own); 0: it
    // stands for its sheets (its base table is the first sheet's).
    std::int16_t indexMode = 1;
    TableRec* picked = nullptr;         // the sheet under the current pick
    TableRec* previous = nullptr;       // the sheet of the last pick
    TableRec* templateSheet = nullptr;  // the first row's sheet, opened with the record
};

// The record of a seamless table, or null.
SeamlessRec* TableSeamless(const TableRec* table);
// Makes the record with its template sheet; 0 (and no record) when the
// first row names no sheet that opens.
Flag16 TableLinkedInit(TableRec* table);
// Closes the sheets of a seamless table and frees its record.
void TableLinkedListClose(TableRec* table);
// The template sheet: kept, else found again from the first row; null while
// the table closes.
TableRec* TableLinkedSource(TableRec* table);
// The sheet of a file name: the node of that exact name, else the sheet is
// opened (hidden) and a node appended. Null when it cannot be opened or is
// itself seamless or a grid; such a file is closed again at once.
SeamlessSheet* SeamlessSheetOpen(const char* fileName, TableRec* seamless);
// The sheet a row names (its first column), read without moving the
// table's current row; 0 when the row has none.
Flag16 SeamlessRowSheetName(TableRec* seamless, std::int32_t row, char* out, std::size_t size);
// Sets the index mode and gives the one it had (0 for a table that is not
// seamless). Searching the sheets' boundaries wants 1; asking what kinds of
// objects the table holds wants 0, its sheets' kinds.
std::int16_t SeamlessSetIndexMode(TableRec* table, int flag);
// The base table BaseTableOf gives a seamless table: its own in index mode,
// else the first sheet's (the template sheet's while none is listed), its
// own when that sheet has none.
BaseTableRec* TableLinkedBase(const TableRec* table);
// Holds a seamless table in one index mode for a scope (nothing for any other table).
class SeamlessIndexModeScope {
  public:
    SeamlessIndexModeScope(TableRec* table, int flag)
        : table_(table), was_(SeamlessSetIndexMode(table, flag)) {}
    ~SeamlessIndexModeScope() {
        if (TableSeamless(table_)) SeamlessSetIndexMode(table_, was_);
    }
    SeamlessIndexModeScope(const SeamlessIndexModeScope&) = delete;
    SeamlessIndexModeScope& operator=(const SeamlessIndexModeScope&) = delete;

  private:
    TableRec* table_;
    std::int16_t was_;
};

// The picked sheet, or null.
TableRec* TableLinkedDisplayTable(const TableRec* seamless);
// Takes the node out of the record and frees it; with `close` its sheet is
// closed (one open undone). The picks and the template forget the sheet.
void SeamlessSheetDrop(TableRec* seamless, SeamlessSheet* node, int close);
// 1 when the table is a sheet of an open user seamless table: its structure
// is the seamless table's too, so it is not changed on its own.
Flag16 TableIsLinkedMember(const TableRec* table);
// A table is being closed: every seamless table that lists it as a sheet
// lets its node go (the sheet is not closed again).
void SeamlessForgetSheet(TableRec* sheet);
