// Query tables: their rows come from the query engine, not from a data file.
#include "tables/driverops.h"

const TableDriverOps kQueryDriverOps = {
    .name = "query",
    .fileKinds = {67},
    .create = DriverOpsNothing,
};
