#pragma once
// The Data clause of the object-processing statements (column = value or
// aggregate) and the resolution of the tables those statements process.
#include "core/types.h"
#include "objects/objengine.h"

struct TableRec;
struct BaseTableRec;

// Items column "=" value, separated by ",", into *list (appended). The
// columns are those of `table`, the values bound to `objectTable`. With
// aggregates, sum, min, max, avg, count(*) and wtavg(value, weight) may be
// used; without them proportion(value). oneItem refuses wtavg (message 985).
// plainItem is set when an item without aggregate is read while aggregates
// are allowed. 0 after a report; the list is then freed.
Flag16 ParseDataClause(TableRec* table, TableRec* objectTable, DataItem** list, int aggregates,
                       int* plainItem, int oneItem);
// "Selection" or an open table with map objects; 311 / 318 otherwise.
Flag16 ResolveProcessTable(const char* name, TableRec** table, BaseTableRec** baseTable);
