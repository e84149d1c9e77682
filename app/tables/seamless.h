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
