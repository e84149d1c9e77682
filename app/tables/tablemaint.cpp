// Placeholder bodies until the table maintenance operations are written.
#include "tables/tablemaint.h"

#include "core/errors.h"

namespace {
Flag16 NotYet(const char* what) {
    ReportError(kSevError, 1790, what);
    return 0;
}
}  // namespace

Flag16 DropTable(const char*) { return NotYet("Drop Table"); }
Flag16 DropMapPart(const char*) { return NotYet("Drop Map"); }
Flag16 DropColumnIndex(TableRec*, int) { return NotYet("Drop Index"); }
Flag16 RenameTableFiles(const char*, const char*, const char*) { return NotYet("Rename Table"); }
Flag16 CreateTableFiles(BaseTableRec*, int) { return NotYet("Create Table"); }
Flag16 CreateMapForTable(TableRec*, const CoordSysRec*) { return NotYet("Create Map"); }
Flag16 CreateMapForTableByName(const char*, const CoordSysRec*) { return NotYet("Create Map"); }
