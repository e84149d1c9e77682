#pragma once
// A new table made as a hidden table under a spare name beside the definition
// it is meant for, through the same steps as any new table, so that its files
// are written by the code that writes every table. Only when it is complete
// and closed do its files take the names meant: a failure part-way leaves
// whatever was there before, and the spare files go with the record.
#include "core/path.h"
#include "core/types.h"

struct BaseTableRec;
struct TableRec;

constexpr int kTableSetFiles = 5;  // definition, data, map, id, index

struct SpareTable {
    char alias[32] = {};
    char spare[kTableSetFiles][kPathSize] = {};
    char finals[kTableSetFiles][kPathSize] = {};
    bool open = false;
    bool made = false;
    SpareTable() = default;
    SpareTable(const SpareTable&) = delete;
    SpareTable& operator=(const SpareTable&) = delete;
    // An open table is rolled back and closed; spare files are removed.
    ~SpareTable();
};

// The final and spare paths of a definition for the driver, and a free alias
// made from aliasFrom. With dataOnly only the data file (the definition path
// itself) is meant. 0 after a report when a final file is held open or no
// spare name is free.
Flag16 SpareTableBegin(SpareTable* t, const char* definition, int driverType, int dataOnly,
                       const char* aliasFrom);
// The same for a table that takes the place of the open table whose files
// the final names are: they may be held open until the table closes.
Flag16 SpareTableBeginInPlace(SpareTable* t, const char* definition, int driverType, const char* aliasFrom);
// Creates the table, open and hidden, from a record the caller filled with
// its driver, versions and columns; its alias and definition handle are set
// here. The record stays the caller's. The open table, or null after a report.
TableRec* SpareTableCreate(SpareTable* t, BaseTableRec* b);
// Closes the table and gives its files their final names; 0 after a report.
Flag16 SpareTablePlace(SpareTable* t, int dataOnly, const char* target);
// Closes the table (made with the columns, format and map kind of the open
// base table b) and puts its data, map and id files in the place of those b
// reads, which then reads the new ones: b stays open under its alias, with
// its definition, and its windows keep it. 0 after a report: b keeps its own
// files when they could not move (or it holds them open), else the new ones
// could not be read.
Flag16 SpareTablePlaceUnder(SpareTable* t, BaseTableRec* b);
