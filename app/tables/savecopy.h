#pragma once
// Saving a copy of an open table (a base table, a join or a query result) as
// a new table: its columns, rows in the source's order, objects in the copy's
// coordinate system, indexes where the source's columns were indexed, and its
// description and metadata.
#include <cstdint>

#include "coordsys/coordsys.h"
#include "core/types.h"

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
