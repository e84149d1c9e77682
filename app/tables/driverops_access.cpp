// Access tables: one table of an Access database, read and written through
// the platform's database engine (access.h); the table lives inside the
// database file, so it keeps no data file of its own.
#include <cstring>

#include "core/charset.h"
#include "core/strings.h"
#include "res/msgids.h"
#include "tables/access.h"
#include "tables/driverops.h"
#include "tables/tabfile.h"
#include "tables/tablerec.h"

namespace {

void AccessOpsInitBlock(int, DriverBlock* block) {
    block->access.charset = SysCharset();
}

// After the database changed: its table must still have the definition's columns.
Flag16 AccessOpsStillMatches(BaseTableRec* b, BaseFileRec* f) {
    return AccessStructureFits(f, b->columns);
}

int AccessOpsCharset(const BaseFileRec* f) {
    return f->block.access.charset;
}

Flag16 AccessOpsWriteWarning(BaseFileRec* f) {
    return (f->block.access.flags & 1) ? 1 : 0;
}

Flag16 AccessOpsReadRow(BaseFileRec* f, ColumnDesc* columns, std::int32_t row) {
    return AccessReadRow(f, row, columns, nullptr);
}

Flag16 AccessOpsAppendRow(BaseFileRec* f, ColumnDesc* columns, std::int32_t* row) {
    return AccessAppendRow(f, row, columns);
}

Flag16 AccessOpsWriteRow(BaseFileRec* f, ColumnDesc* columns, std::int32_t row) {
    return AccessWriteRow(f, row, columns);
}

// Old definitions cannot name an Access table.
Flag16 AccessOpsTypeClause(const TypeClauseWriter& w, std::string* out) {
    if (w.legacy || !w.extras || !w.extras->accessTable[0]) return 0;
    *out = TypeClauseWord(kStrTypeAccess) + " " + TypeClauseWord(kMsgWordTable) + " " +
           TypeClauseQuoted(w.extras->accessTable) + TypeClauseCharset(w, BaseFileCharset(&w.table->file));
    return 1;
}

void AccessOpsApplyTypeOptions(BaseTableRec* b, const DriverTypeOptions& o) {
    AccessDriverBlock& a = b->file.block.access;
    a.charset = o.charset;
    a.owner = b;
    a.version = static_cast<std::uint8_t>(o.accessVersion == 4 ? 4 : 5);
    // The password is kept in memory only: no definition names it.
    std::memset(a.password, 0, sizeof a.password);
    if (o.password) StrCopyBounded(a.password, o.password, sizeof a.password);
    TableDefinitionExtras* x = TableDefinitionExtrasFor(b, 1);
    if (!x) return;
    x->accessTable[0] = '\0';
    if (o.tableName) StrCopyBounded(x->accessTable, o.tableName, sizeof x->accessTable);
    // A database named apart from the definition is its File.
    if (o.databasePath && o.databasePath[0]) StrCopyBounded(x->dataFile, o.databasePath, sizeof x->dataFile);
}

}  // namespace

const TableDriverOps kAccessDriverOps = {
    .name = "Access",
    .flags = kDriverOpsNoDataFile | kDriverOpsForeignData | kDriverOpsTextBuffers | kDriverOpsDataNotOwned |
             kDriverOpsUndoInFlags | kDriverOpsSharedData,
    .fileKinds = {63},
    .initBlock = AccessOpsInitBlock,
    .create = AccessCreateTable,
    .openStructure = AccessOpenStructure,
    .readStructure = AccessReadStructure,
    .open = AccessOpenFile,
    .stillMatches = AccessOpsStillMatches,
    .close = AccessCloseFile,
    .free = AccessFreeStructure,
    .readRow = AccessOpsReadRow,
    .appendRow = AccessOpsAppendRow,
    .writeRow = AccessOpsWriteRow,
    .deleteRow = AccessDeleteRow,
    .charset = AccessOpsCharset,
    .writeWarning = AccessOpsWriteWarning,
    .typeClause = AccessOpsTypeClause,
    .applyTypeOptions = AccessOpsApplyTypeOptions,
};
