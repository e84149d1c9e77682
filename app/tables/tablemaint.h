#pragma once
// Operations that change a table's set of files: drop, rename, create the
// files of a new table, give a table a map part, drop a column's index.
#include "coordsys/coordsys.h"
#include "core/types.h"

struct TableRec;
struct BaseTableRec;

Flag16 DropTable(const char* alias);
Flag16 DropMapPart(const char* alias);
Flag16 DropColumnIndex(TableRec* table, int column);
Flag16 RenameTableFiles(const char* alias, const char* newPath, const char* newAlias);
// The caller fills the record (its .TAB handle, alias, driver and columns) and
// keeps it; the .TAB handle is released in every case, and on success the new
// table is open (hidden when openFlags is nonzero).
Flag16 CreateTableFiles(BaseTableRec* baseTable, int openFlags);
Flag16 CreateMapForTable(TableRec* table, const CoordSysRec* coordsys);
Flag16 CreateMapForTableByName(const char* alias, const CoordSysRec* coordsys);
// Renames each file from[i] to to[i] (an empty from[i] is passed over). What
// lies at a destination (in any case) is moved aside first and removed once
// every file is in place; when a rename fails, the renames done are undone
// and the destination's files come back. 0 after message 864 with failPath.
Flag16 TableFilesPlace(const char* const* from, const char* const* to, int count, const char* failPath);
