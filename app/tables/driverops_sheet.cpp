// Spreadsheet tables: Lotus worksheets and Excel workbooks, read only.
#include "tables/driverops.h"
#include "tables/wks.h"
#include "tables/xls.h"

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

Flag16 ExcelReadStructure(BaseFileRec* f, const char*, ColumnDesc** columns) {
    return XlsOpenStructure(f, columns);
}

Flag16 ExcelOpen(BaseFileRec* f, int access, std::uint32_t*) {
    return XlsDriverOpen(f, access);
}

Flag16 ExcelReadRow(BaseFileRec* f, ColumnDesc* columns, std::int32_t row) {
    return XlsReadRow(f, row, columns);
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
    .openStructure = XlsCheckStructure,
    .readStructure = ExcelReadStructure,
    .open = ExcelOpen,
    .close = XlsDriverClose,
    .free = XlsDriverFree,
    .readRow = ExcelReadRow,
};
