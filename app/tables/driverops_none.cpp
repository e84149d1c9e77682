// Tables without rows in a file: type 0 only counts its rows, and the
// no-rows type has none at all.
#include "tables/driverops.h"

namespace {

Flag16 NoDriverAppendRow(BaseFileRec* f, ColumnDesc*, std::int32_t* row) {
    ++f->rowCount;
    *row = f->rowCount;
    return 1;
}

Flag16 NoDriverWriteRow(BaseFileRec* f, ColumnDesc*, std::int32_t row) {
    f->currentRow = row;
    return 1;
}

Flag16 NoDriverDeleteRow(BaseFileRec* f, std::int32_t row) {
    f->currentRow = row;
    return 1;
}

}  // namespace

const TableDriverOps kNoDriverOps = {
    .name = "none",
    .flags = kDriverOpsNoDataFile,
    .create = DriverOpsNothing,
    .openStructure = DriverOpsNothing,
    .open = DriverOpsOpenNothing,
    .appendRow = NoDriverAppendRow,
    .writeRow = NoDriverWriteRow,
    .deleteRow = NoDriverDeleteRow,
};

const TableDriverOps kNoRowsDriverOps = {
    .name = "no rows",
    .fileKinds = {44, 69},
    .create = DriverOpsNothing,
    .open = DriverOpsOpenNothing,
};
