// Commit Table and Rollback Table.
#include "kestrel/commitstmt.h"

#include "core/errors.h"
#include "kestrel/clauses.h"
#include "kestrel/kwids.h"
#include "kestrel/lexer.h"
#include "res/msgids.h"
#include "tables/rowedit.h"
#include "tables/tablerec.h"

namespace {

// "Table <alias>": the base table whose edits are meant, or null after a report.
BaseTableRec* ReadEditedTable() {
    AdvanceToken();  // "commit" or "rollback"
    if (!ExpectKeyword(kKwTable)) return nullptr;
    char name[32];
    TableRec* table = ParseOpenTable(name);
    if (!table) return nullptr;
    // Only a table over one file of its own holds edits.
    if ((table->kind != kTableBase && table->kind != kTableFourth) || table->baseCount != 1 ||
        !table->bases[0]) {
        ReportError(kSevError, kMsgCannotChange, name);
        return nullptr;
    }
    return table->bases[0];
}

}  // namespace

Flag16 CommitStatement() {
    BaseTableRec* base = ReadEditedTable();
    if (!base) return 0;
    int interactive = 0;
    if (TestKeyword(kKwInteractive)) {
        AdvanceToken();
        interactive = 1;
    }
    // Server tables ask about conflicts only when interactive.
    return TableCommit(base, interactive ? 0 : 1);
}

Flag16 RollbackStatement() {
    BaseTableRec* base = ReadEditedTable();
    if (!base) return 0;
    // A table without edits has nothing to throw away; that is no failure.
    TableRollback(base);
    return 1;
}
