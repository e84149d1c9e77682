#pragma once
// Packing a table: its rows rewritten without the deleted ones (the row
// numbers close up) and its map objects rewritten without the space of
// deleted and replaced objects. The new files are written beside the old
// ones and take their names only when complete, so a pack that fails leaves
// the table's files as they were.
#include <cstdint>

#include "core/types.h"

struct TableRec;

struct PackRequest {
    TableRec* table;
    std::int16_t data;     // rows without the deleted ones (the objects follow them)
    std::int16_t objects;  // the map file without its unused space
};

// A table with pending edits is refused (message 968). Packing the data
// closes the table and opens it again under its alias.
Flag16 PackTable(const PackRequest* request);
// The data part: the table given its own columns anew (TableRestructure),
// so its live rows are copied beside its files, which the copy's replace.
Flag16 TableRebuildData(const char* alias, const PackRequest* request);
