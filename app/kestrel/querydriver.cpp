#include "kestrel/querydriver.h"

#include "core/errors.h"
#include "core/memory.h"
#include "core/path.h"
#include "core/strings.h"
#include "kestrel/filerun.h"
#include "kestrel/query.h"
#include "kestrel/queryfile.h"
#include "kestrel/runstate.h"
#include "res/msgids.h"
#include "selection/selection.h"
#include "tables/driverops.h"
#include "tables/querydef.h"

namespace {

TableDriverOps gQueryDriverOps;

Flag16 RunDefinitionStatements(TableDefinitionContext* definition) {
    return RunFileByHeader(nullptr, 0, definition, 0);
}

// The query file beside a saved query's definition read, its Into set to the
// alias the table opens under, and its Select run; what it reports is not shown.
constexpr FileKind kQueryDefinitionKind = 67;

Flag16 OpenSavedQuery(const char* defPath, const char* alias) {
    char qry[kPathSize];
    PathCopyWithKindExt(qry, defPath, kQueryDefinitionKind);
    char found[kPathSize];
    if (PathFindCase(qry, found, sizeof found)) StrCopyBounded(qry, found, sizeof qry);
    QueryDef def{};
    if (!LoadQueryFile(&def, qry)) {
        QueryDefFree(&def);
        ReportError(kSevError, kMsgOpenTableFailed, alias);
        return 0;
    }
    MemHandle text = nullptr;
    Flag16 ok = TextBufferGrow(&def.into, 32);
    if (ok) StrCopyBounded(static_cast<char*>(def.into), alias, 32);
    if (ok) ok = QueryDefBuild(&text, &def, nullptr);
    QueryDefFree(&def);
    if (ok && text) {
        const int before = ErrCount();
        ok = RunStatements(static_cast<const char*>(text), 0, 0, nullptr);
        if (before == 0) ErrClear();
    } else {
        ok = 0;
    }
    FreeHandle(&text);
    return ok;
}

// A closing table lets the selection go before its result is freed.
void ReleaseQueryTable(TableRec* table) {
    SelectionTableDropped(table);
    QueryResultFree(table);
}

}  // namespace

void QueryDriverStart() {
    gQueryDriverOps = kQueryDriverOps;
    gQueryDriverOps.readDefinition = RunDefinitionStatements;
    gQueryDriverOps.openSavedQuery = OpenSavedQuery;
    gQueryDriverOps.refreshRows = QueryViewRefresh;
    gQueryDriverOps.releaseTable = ReleaseQueryTable;
    TableDriverRegister(kDriverQuery, &gQueryDriverOps);
}
