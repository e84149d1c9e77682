// The native driver's operations: native data files are laid out as dBASE
// files, so opening, closing and deleting rows go through the dBASE layer.
#include "core/charset.h"
#include "core/errors.h"
#include "res/msgids.h"
#include "tables/dbase.h"
#include "tables/dbflayer.h"
#include "tables/driverops.h"
#include "tables/nativedat.h"
#include "tables/tabfile.h"
#include "tables/tablerec.h"

namespace {

void NativeInitBlock(int, DriverBlock* block) {
    block->dbf.charset = SysCharset();
}

Flag16 NativeCreate(BaseFileRec* f, ColumnDesc* columns) {
    return DatCreate(f, columns) && DatCheckStructure(f, columns);
}

// A native table's columns live in its definition; a data file cannot supply them.
Flag16 NativeReadStructure(BaseFileRec*, const char* path, ColumnDesc**) {
    ReportError(kSevError, kMsgFileNotFoundOrDiskFull, path);
    return 0;
}

// The driver checks its own structure; only the row count is taken again.
Flag16 NativeStillMatches(BaseTableRec*, BaseFileRec* f) {
    DbfLayerHandle* layer = f->block.dbf.layer;
    std::int32_t count = 0;
    if (layer && DbfLayerRecordCount(layer, &count) == kDbfOk) f->rowCount = count;
    return 1;
}

Flag16 NativeReadRow(BaseFileRec* f, ColumnDesc* columns, std::int32_t row) {
    return DatReadRow(f, row, columns);
}

Flag16 NativeAppendRow(BaseFileRec* f, ColumnDesc* columns, std::int32_t* row) {
    if (!DatAppendRow(f, row, columns)) return 0;
    DriverRowAppended(f, *row);
    return 1;
}

Flag16 NativeWriteRow(BaseFileRec* f, ColumnDesc* columns, std::int32_t row) {
    return DatWriteRow(f, row, columns);
}

int NativeCharset(const BaseFileRec* f) {
    return f->block.dbf.charset;
}

Flag16 NativeTypeClause(const TypeClauseWriter& w, std::string* out) {
    MessageId word = w.table->linked ? kStrTypeLinked : w.table->wfs ? kStrTypeWfs : kStrTypeNative;
    *out = TypeClauseWord(word) + TypeClauseCharset(w, BaseFileCharset(&w.table->file));
    return 1;
}

}  // namespace

const TableDriverOps kNativeDriverOps = {
    .name = "native",
    .flags = kDriverOpsTextBuffers | kDriverOpsOwnStructure,
    .fileKinds = {17, 1, 2},
    .initBlock = NativeInitBlock,
    .create = NativeCreate,
    .openStructure = DatCheckStructure,
    .readStructure = NativeReadStructure,
    .open = DbfFileOpen,
    .stillMatches = NativeStillMatches,
    .close = DbfFileClose,
    .free = DriverBufferFree,
    .readRow = NativeReadRow,
    .appendRow = NativeAppendRow,
    .writeRow = NativeWriteRow,
    .deleteRow = DbfDeleteRow,
    .charset = NativeCharset,
    .typeClause = NativeTypeClause,
};
