#pragma once
// A copy of an open table made on a database server: a new server table with
// the source's columns and a key column, every row sent as bound values in
// one transaction, and, when the source has points, X and Y columns and the
// table's row of the map catalogue.
#include <string>

#include "core/types.h"

struct CoordSysRec;
struct SrvConnection;
struct TableRec;

struct SrvCopyResult {
    std::string tableRef;  // the new table as the server's statements name it
    bool mapped = false;   // the catalogue has its row
};

// coordSys null keeps the coordinate system of the source's objects. A failure
// after the table was made drops it again; 1 on success, else 0 after a report.
Flag16 SrvSaveTableCopy(TableRec* source, SrvConnection* connection, const char* table,
                        const CoordSysRec* coordSys, SrvCopyResult* result);
