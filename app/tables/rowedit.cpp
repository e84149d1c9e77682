// Placeholder bodies until the edit record is written.
#include "tables/rowedit.h"

#include "core/errors.h"
#include "tables/tables_min.h"

Flag16 TableCommit(BaseTableRec*, int) {
    ReportError(kSevError, 1790, "Commit Table");
    return 0;
}

Flag16 TableRollback(BaseTableRec* baseTable) {
    PendingEditMinFree(baseTable);
    return 1;
}
