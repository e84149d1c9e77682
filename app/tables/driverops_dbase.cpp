// The dBASE driver's operations.
#include "core/charset.h"
#include "res/msgids.h"
#include "tables/dbase.h"
#include "tables/dbflayer.h"
#include "tables/driverops.h"
#include "tables/tabfile.h"
#include "tables/tablerec.h"

namespace {

void InitBlock(int, DriverBlock* block) {
    block->dbf.charset = SysCharset();
}

Flag16 Create(BaseFileRec* f, ColumnDesc* columns) {
    return DbfCreate(f, columns) && DbfOpen(f, columns);
}

Flag16 ReadStructure(BaseFileRec* f, const char*, ColumnDesc** columns) {
    return DbfReadStructure(f, columns);
}

// The file changed on disk: its columns are read once more beside the open
// handle and compared with the table's.
Flag16 StillMatches(BaseTableRec* b, BaseFileRec* f) {
    DbfDriverBlock& blk = f->block.dbf;
    std::int32_t count = 0;
    if (blk.layer && DbfLayerRecordCount(blk.layer, &count) == kDbfOk) f->rowCount = count;
    BaseFileRec scratch = *f;
    scratch.block.dbf.layer = nullptr;
    scratch.block.dbf.record = nullptr;
    scratch.useCount = 0;
    ColumnDesc* cols = nullptr;
    Flag16 match = 0;
    if (DbfReadStructure(&scratch, &cols)) {
        match = ColumnDescsMatch(b, cols, scratch.columnCount);
        ColumnDescsFree(cols, scratch.columnCount);
    }
    return match;
}

Flag16 ReadRow(BaseFileRec* f, ColumnDesc* columns, std::int32_t row) {
    return DbfReadRow(f, row, columns);
}

Flag16 AppendRow(BaseFileRec* f, ColumnDesc* columns, std::int32_t* row) {
    if (!DbfAppendRow(f, row, columns)) return 0;
    DriverRowAppended(f, *row);
    return 1;
}

Flag16 WriteRow(BaseFileRec* f, ColumnDesc* columns, std::int32_t row) {
    return DbfWriteRow(f, row, columns);
}

int Charset(const BaseFileRec* f) {
    return f->block.dbf.charset;
}

Flag16 TypeClause(const TypeClauseWriter& w, std::string* out) {
    const BaseFileRec& f = w.table->file;
    *out = TypeClauseWord(f.block.dbf.shapefile ? kStrTypeShapefile : kStrTypeDbase) +
           TypeClauseCharset(w, BaseFileCharset(&f));
    return 1;
}

}  // namespace

const TableDriverOps kDbaseDriverOps = {
    .name = "dBASE",
    .flags = kDriverOpsTextBuffers | kDriverOpsRebuildIndexes | kDriverOpsRegistered,
    .fileKinds = {18, 76},
    .initBlock = InitBlock,
    .create = Create,
    .openStructure = DbfOpen,
    .readStructure = ReadStructure,
    .open = DbfFileOpen,
    .stillMatches = StillMatches,
    .close = DbfFileClose,
    .free = DriverBufferFree,
    .readRow = ReadRow,
    .appendRow = AppendRow,
    .writeRow = WriteRow,
    .deleteRow = DbfDeleteRow,
    .charset = Charset,
    .writeWarning = DbfHasMemo,
    .typeClause = TypeClause,
};
