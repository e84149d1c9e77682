// Access tables. The Access driver is not built yet: the table lives inside
// the database file, so it keeps no data file of its own; the character set
// and the write warning are known, every other operation is refused.
#include "core/charset.h"
#include "core/strings.h"
#include "res/msgids.h"
#include "tables/driverops.h"
#include "tables/tabfile.h"
#include "tables/tablerec.h"

namespace {

void InitBlock(int, DriverBlock* block) {
    block->access.charset = SysCharset();
}

Flag16 StillMatches(BaseTableRec*, BaseFileRec*) {
    return 1;
}

int Charset(const BaseFileRec* f) {
    return f->block.access.charset;
}

Flag16 WriteWarning(BaseFileRec* f) {
    return (f->block.access.flags & 1) ? 1 : 0;
}

// Old definitions cannot name an Access table.
Flag16 TypeClause(const TypeClauseWriter& w, std::string* out) {
    if (w.legacy || !w.extras || !w.extras->accessTable[0]) return 0;
    *out = TypeClauseWord(kStrTypeAccess) + " " + TypeClauseWord(kMsgWordTable) + " " +
           TypeClauseQuoted(w.extras->accessTable) + TypeClauseCharset(w, BaseFileCharset(&w.table->file));
    return 1;
}

void ApplyTypeOptions(BaseTableRec* b, const DriverTypeOptions& o) {
    b->file.block.access.charset = o.charset;
    TableDefinitionExtras* x = TableDefinitionExtrasFor(b, 1);
    if (!x) return;
    x->accessTable[0] = '\0';
    if (o.tableName) StrCopyBounded(x->accessTable, o.tableName, sizeof x->accessTable);
}

}  // namespace

const TableDriverOps kAccessDriverOps = {
    .name = "Access",
    .flags = kDriverOpsNoDataFile | kDriverOpsForeignData | kDriverOpsTextBuffers | kDriverOpsDataNotOwned |
             kDriverOpsUndoInFlags,
    .fileKinds = {63},
    .initBlock = InitBlock,
    .stillMatches = StillMatches,
    .charset = Charset,
    .writeWarning = WriteWarning,
    .typeClause = TypeClause,
    .applyTypeOptions = ApplyTypeOptions,
};
