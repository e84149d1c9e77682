// Spreadsheet tables (Lotus and Excel). The sheet drivers are not built yet:
// their file kinds and options are known, every operation is refused.
#include "tables/driverops.h"

const TableDriverOps kLotusDriverOps = {
    .name = "Lotus",
    .flags = kDriverOpsTextBuffers | kDriverOpsStreamed,
    .fileKinds = {20},
};

const TableDriverOps kExcelDriverOps = {
    .name = "Excel",
    .flags = kDriverOpsTextBuffers,
    .fileKinds = {21},
};
