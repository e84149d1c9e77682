// Server tables. The server driver is not built yet: a table is created
// with its data file left to the server, and every other operation is refused.
#include "tables/driverops.h"

const TableDriverOps kServerDriverOps = {
    .name = "server",
    .flags = kDriverOpsForeignData | kDriverOpsDataNotOwned | kDriverOpsRemote,
    .create = DriverOpsNothing,
};
