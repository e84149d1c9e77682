// The memory-row driver's operations: rows kept in memory, no data file.
#include "core/charset.h"
#include "tables/driverops.h"
#include "tables/memrows.h"

namespace {

// The memory rows keep the character set in the dBASE block's place.
void MemoryInitBlock(int, DriverBlock* block) {
    block->dbf.charset = SysCharset();
}

Flag16 MemoryReadRow(BaseFileRec* f, ColumnDesc* columns, std::int32_t row) {
    return MemRowRead(f, row, columns);
}

// Rows may come back at an earlier number: the count only grows.
Flag16 MemoryAppendRow(BaseFileRec* f, ColumnDesc* columns, std::int32_t* row) {
    if (!MemoryRowsAppend(f, *row, columns)) return 0;
    if (*row > f->rowCount) f->rowCount = *row;
    f->currentRow = *row;
    return 1;
}

Flag16 MemoryWriteRow(BaseFileRec* f, ColumnDesc* columns, std::int32_t row) {
    return MemRowWrite(f, row, columns);
}

}  // namespace

const TableDriverOps kMemoryDriverOps = {
    .name = "memory rows",
    .flags = kDriverOpsOwnStructure,
    .initBlock = MemoryInitBlock,
    .create = MemoryRowsCreate,
    .openStructure = MemoryRowsCreate,
    .open = DriverOpsOpenNothing,
    .free = MemRowsFree,
    .readRow = MemoryReadRow,
    .appendRow = MemoryAppendRow,
    .writeRow = MemoryWriteRow,
    .deleteRow = MemRowDelete,
};
