// The dBASE driver's operations.
#include "core/charset.h"
#include "res/msgids.h"
#include "tables/dbase.h"
#include "tables/dbflayer.h"
#include "tables/driverops.h"
#include "tables/tabfile.h"
#include "tables/tablerec.h"

namespace {

void DbaseInitBlock(int, DriverBlock* block) {
    block->dbf.charset = SysCharset();
}

Flag16 DbaseCreate(BaseFileRec* f, ColumnDesc* columns) {
    // The file is opened only when creating it succeeded, so a successful create hands back a file
    // that is already open, and either failure gives 0.
    return DbfCreate(f, columns) && DbfOpen(f, columns);
}

Flag16 DbaseReadStructure(BaseFileRec* f, const char*, ColumnDesc** columns) {
    return DbfReadStructure(f, columns);
}

// The file changed on disk: its columns are read once more beside the open
// handle and compared with the table's.
Flag16 DbaseStillMatches(BaseTableRec* b, BaseFileRec* f) {
    DbfDriverBlock& blk = f->block.dbf;
    std::int32_t count = 0;
    // The live record gets the new row count before it is copied. Without a layer handle, or when
    // the count cannot be read, the old count stays.
    if (blk.layer && DbfLayerRecordCount(blk.layer, &count) == kDbfOk) f->rowCount = count;
    BaseFileRec scratch = *f;
    // The copy would otherwise share the open layer handle and the record buffer with the live
    // file, so both pointers and the use count are cleared before the structure is read into it.
    scratch.block.dbf.layer = nullptr;
    scratch.block.dbf.record = nullptr;
    scratch.useCount = 0;
    ColumnDesc* cols = nullptr;
    Flag16 match = 0;
    // A file whose structure cannot be read leaves match at 0 and so counts as changed. The
    // columns are compared and freed with the copy's column count, not the live file's, since the
    // two may differ.
    if (DbfReadStructure(&scratch, &cols)) {
        match = ColumnDescsMatch(b, cols, scratch.columnCount);
        ColumnDescsFree(cols, scratch.columnCount);
    }
    return match;
}

Flag16 DbaseReadRow(BaseFileRec* f, ColumnDesc* columns, std::int32_t row) {
    return DbfReadRow(f, row, columns);
}

Flag16 DbaseAppendRow(BaseFileRec* f, ColumnDesc* columns, std::int32_t* row) {
    // A failed append leaves before DriverRowAppended, so that call sees only rows that were
    // stored, under the number left in row.
    if (!DbfAppendRow(f, row, columns)) return 0;
    DriverRowAppended(f, *row);
    return 1;
}

Flag16 DbaseWriteRow(BaseFileRec* f, ColumnDesc* columns, std::int32_t row) {
    return DbfWriteRow(f, row, columns);
}

int DbaseCharset(const BaseFileRec* f) {
    return f->block.dbf.charset;
}

Flag16 DbaseTypeClause(const TypeClauseWriter& w, std::string* out) {
    const BaseFileRec& f = w.table->file;
    *out = TypeClauseWord(f.block.dbf.shapefile ? kStrTypeShapefile : kStrTypeDbase) +
           TypeClauseCharset(w, BaseFileCharset(&f));
    return 1;
}

}  // namespace

// File kind 18 is listed by kShapefileDriverOps too, so the kind alone does not tell the two
// drivers apart.
const TableDriverOps kDbaseDriverOps = {
    .name = "dBASE",
    .flags = kDriverOpsTextBuffers | kDriverOpsRebuildIndexes | kDriverOpsRegistered,
    .fileKinds = {18, 76},
    .initBlock = DbaseInitBlock,
    .create = DbaseCreate,
    .openStructure = DbfOpen,
    .readStructure = DbaseReadStructure,
    .open = DbfFileOpen,
    .stillMatches = DbaseStillMatches,
    .close = DbfFileClose,
    .free = DriverBufferFree,
    .readRow = DbaseReadRow,
    .appendRow = DbaseAppendRow,
    .writeRow = DbaseWriteRow,
    .deleteRow = DbfDeleteRow,
    .charset = DbaseCharset,
    .writeWarning = DbfHasMemo,
    .typeClause = DbaseTypeClause,
};
