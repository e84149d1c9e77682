#pragma once
// Saving a copy of an open table (a base table, a join or a query result) as
// a new table: its columns, rows in the source's order, objects in the copy's
// coordinate system, indexes where the source's columns were indexed, and its
// description and metadata.
#include <cstdint>
#include <vector>

#include "coordsys/coordsys.h"
#include "core/types.h"

struct BaseTableRec;
struct TableRec;
union DriverBlock;

// newPath names the copy's definition (or, with dataOnly, its data file
// alone). The copy is written under a spare name beside newPath and takes
// newPath only once it is complete: a failed copy leaves whatever was there.
// driverOptions (may be null) are the driver's creation options; coordSys
// null keeps the source's; version -1 takes the highest of the source's
// tables. 1 on success, else 0 after a report.
Flag16 SaveTableCopy(TableRec* source, const char* newPath, int driverType, const DriverBlock* driverOptions,
                     int dataOnly, const CoordSysRec* coordSys, std::int32_t version, void* queryTarget);

struct ProgressTask;
// Copies every row of source into copy (a new table of the source's columns,
// as pending rows) under a progress run titled with the source's alias and,
// unless dataOnly, the new file's name: 1 when every row was copied; a
// cancel, or a row that failed or could not be read, gives 0.
Flag16 SaveCopyRows(TableRec* source, TableRec* copy, const char* newPath, int dataOnly);
// The progress step of SaveCopyRows: copies rows for up to 2 seconds a call;
// 0 when finished or failed.
Flag16 SaveCopyRowsStep(ProgressTask* task);

// One column of a restructured table, in its new place: name, type, width
// (characters for text and decimal columns) and decimals, and the old column
// it takes its values from (-1 for a new, empty column).
struct RestructureColumn {
    char name[32];
    std::uint8_t type;
    std::uint8_t width;
    std::uint8_t decimals;
    int from;
};

// Appends the columns of a base table as they stand, each from itself (a
// width for text and decimal columns, decimals for decimal ones).
void RestructureKeptColumns(const BaseTableRec* b, std::vector<RestructureColumn>* out);

struct SpareTable;
// Creates, beside the open base table old, an empty table of the listed
// columns in old's format and character set: hidden, under the spare names
// and alias that work then holds, with the indexes of the kept columns and,
// when old has objects, a map in old's coordinate system. The new table, or
// null after a report (work lets go of whatever was made).
TableRec* TableCreateRestructuredCopy(const RestructureColumn* columns, int count, TableRec* old,
                                      SpareTable* work);
// Copies the live rows of old into copy (made by TableCreateRestructuredCopy
// from the same list), each listed column converted from its old column,
// with their objects, and commits them: the deleted rows stay behind. A list
// without any old column copies nothing (message 424); a row that could not
// be read fails the copy. The success flag.
Flag16 TableCopyRowsRun(TableRec* old, TableRec* copy, const RestructureColumn* columns, int count);

// Gives an open base table (native or dBASE, without unsaved edits) the
// columns listed, in that order: a table of the new structure is written
// beside the old one (rows converted to the new types, objects, the indexes
// of kept columns, description and metadata) and takes the old files' names
// only once it is complete; the table is then open again under its alias.
// Any failure before that leaves the old table and its files as they were.
Flag16 TableRestructure(const char* alias, const RestructureColumn* columns, int count);
