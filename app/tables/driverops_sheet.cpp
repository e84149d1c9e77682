// Spreadsheet tables. Lotus worksheets are read through the worksheet reader;
// the Excel driver's file kinds and options are known, every operation refused.
#include "tables/driverops.h"
#include "tables/wks.h"

namespace {

Flag16 LotusReadStructure(BaseFileRec* f, const char*, ColumnDesc** columns) {
    return WksOpenStructure(f, columns);
}

Flag16 LotusOpen(BaseFileRec* f, int access, std::uint32_t*) {
    return WksDriverOpen(f, access);
}

Flag16 LotusReadRow(BaseFileRec* f, ColumnDesc* columns, std::int32_t row) {
    return WksReadRow(f, row, columns);
}

}  // namespace

const TableDriverOps kLotusDriverOps = {
    .name = "Lotus",
    .flags = kDriverOpsTextBuffers,
    .fileKinds = {20},
    .openStructure = WksCheckStructure,
    .readStructure = LotusReadStructure,
    .open = LotusOpen,
    .close = WksDriverClose,
    .free = WksDriverFree,
    .readRow = LotusReadRow,
};

const TableDriverOps kExcelDriverOps = {
    .name = "Excel",
    .flags = kDriverOpsTextBuffers,
    .fileKinds = {21},
};
